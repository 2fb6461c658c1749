// The raw inflater, its whole-stream form and the zlib wrapper over any bytes: never outside
// their buffers; the whole-stream form gives what the plain one gives, or refuses the stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first two bytes choose the output limit, so that cuts inside blocks are reached.
    if (size < 2) return 0;
    const unsigned int limit = data[0] | data[1] << 8;
    std::vector<uint8_t> out(limit);
    g_InflateOutputLimit = limit;
    const int n = InflateRaw(data + 2, static_cast<unsigned int>(size - 2), out.data());
    if (n > static_cast<int>(limit)) __builtin_trap();
    g_InflateOutputLimit = limit;
    const int whole = InflateRawWhole(data + 2, static_cast<unsigned int>(size - 2), out.data());
    if (whole >= 0 ? whole != n : whole != -1 && whole != INFLATE_STREAM_CUT) __builtin_trap();
    g_InflateOutputLimit = limit;
    InflateZlib(data + 2, static_cast<unsigned int>(size - 2), out.data());
    return 0;
}
