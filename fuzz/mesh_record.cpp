// The version-1001 mesh record and the packed mesh blob over any bytes. The first byte picks the
// path (bit 0: packed blob, else a raw record) and the record form (bit 1: plain, else extended).
// Seed corpus: records and blobs of a small keyed cube with a sub-object, written by
// CObject3D::WriteMesh and CObject3D::Pack, each behind its selector byte.
#include "foundation/memory_streams.h"
#include "mesh/object3d.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t selector = data[0];
    data++;
    size--;
    CObject3D o;
    o.extendedFormat = (selector & 2) ? 0 : 1;
    if (selector & 1) {
        // A blob owns its bytes; its declared packed size is held to what is there.
        if (size < 8) return 0;
        uint8_t* blob = (uint8_t*)malloc(size);
        memcpy(blob, data, size);
        uint32_t packed = blob[0] | blob[1] << 8 | blob[2] << 16 | (uint32_t)blob[3] << 24;
        packed = std::min<uint32_t>(packed, (uint32_t)size - 8);
        for (int i = 0; i < 4; i++) blob[i] = (uint8_t)(packed >> (8 * i));
        o.packedBlob = blob;
        o.Unpack();
    } else {
        CMemoryReader r;
        r.data = (unsigned char*)malloc(size + 1);
        memcpy(r.data, data, size);
        r.size = (int)size;
        while (o.ReadMesh(r) == 1 && r.pos < r.size) {
            o.Free();
        }
        r.Free();
    }
    o.Free();
    return 0;
}
