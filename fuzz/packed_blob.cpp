// CMemoryReader::LoadPacked over any blob, then reads until the data is used up.
#include <cstddef>
#include <cstdint>

#include "foundation/memory_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemoryReader r;
    if (r.LoadPacked(data, static_cast<unsigned int>(size)) > 0) {
        while (!r.overrun) {
            r.ReadInt();
            r.ReadByte();
            r.ReadVector3();
        }
    }
    r.Free();
    return 0;
}
