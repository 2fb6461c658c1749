// UnpackBlock over any filter mode, size and deflate data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/packed_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Byte 0: filter mode; bytes 1-3: raw size; the rest: the deflate stream.
    if (size < 4) return 0;
    const PackedBlock block = {data[0] % 6, static_cast<int>(size - 4), data[1] | data[2] << 8 | data[3] << 16,
                               const_cast<uint8_t*>(data + 4)};
    free(UnpackBlock(&block));
    return 0;
}
