/*
 * Collects written values in a chain of fixed-size blocks and reads such values back from a
 * compressed blob. Writes go through WriteBytes, which adds blocks as needed; compressing first
 * joins the chain into one buffer and then keeps the packed result in the stream. The reader
 * unpacks a blob into its own buffer and takes values from it in the same low-byte-first order.
 * Reading past the end yields zeros and sets a flag instead of failing outright.
 */
#include "foundation/memory_streams.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/deflate.h"

int g_LightmapCellSize = 16;

StreamBlock StreamBlock::Make() { return StreamBlock{new unsigned char[STREAM_BLOCK_SIZE], 0}; }

void StreamBlock::Write(const unsigned char* source, int n) {
    // There is no bounds check: the caller keeps n within the space left, as WriteBytes does
    // through Room.
    memcpy(data + used, source, static_cast<size_t>(n));
    used += n;
}

void StreamBlock::Free() {
    delete[] data;
    data = nullptr;
    used = 0;
}

// Starts with one block because WriteBytes uses blocks.last without testing it.
CBlockStream::CBlockStream() : packed(nullptr), flat(nullptr), scratch{} { AddBlock(); }

CBlockStream::~CBlockStream() { Release(); }

void CBlockStream::Release() {
    // The block buffers are released by hand before the nodes go. A released stream has no block
    // to write to, so Reset adds one at once.
    for (CListNode<StreamBlock>* n = blocks.first; n; n = n->next) n->value.Free();
    blocks.Clear();
    if (packed) {
        free(packed->data);
        free(packed);
    }
    delete[] flat;
    packed = nullptr;
    flat = nullptr;
}

StreamBlock* CBlockStream::Reset() {
    Release();
    return AddBlock();
}

StreamBlock* CBlockStream::AddBlock() { return &blocks.Append(StreamBlock::Make())->value; }

int CBlockStream::GetSize() const {
    // Counts on every block but the last being full: three blocks make two whole sizes plus the
    // used part of the third.
    return STREAM_BLOCK_SIZE * (blocks.count - 1) + (blocks.last ? blocks.last->value.used : 0);
}

unsigned char* CBlockStream::Flatten() {
    // A pointer returned by an earlier call becomes invalid here.
    delete[] flat;
    flat = new unsigned char[static_cast<size_t>(GetSize()) + 1];
    size_t offset = 0;
    // Walks with the list's own cursor, so a walk in progress on that cursor is lost.
    for (blocks.cursor = blocks.first; blocks.cursor; blocks.cursor = blocks.cursor->next) {
        memcpy(flat + offset, blocks.cursor->value.data, static_cast<size_t>(blocks.cursor->value.used));
        offset += STREAM_BLOCK_SIZE;
    }
    return flat;
}

unsigned char* CBlockStream::CompressWith(bool fast) {
    Flatten();
    const int size = GetSize();
    unsigned char* data = fast ? DeflateFast(flat, static_cast<unsigned int>(size))
                               : DeflateNormal(flat, static_cast<unsigned int>(size));
    // On failure the previous packed block stays in place. On success the returned pointer still
    // belongs to the stream and lasts until the next compression, Reset or Release.
    if (!data) return nullptr;
    PackedBlock* block = static_cast<PackedBlock*>(malloc(sizeof(PackedBlock)));
    if (!block) {
        free(data);
        return nullptr;
    }
    *block = {0, g_DeflateOutputSize, size, data};
    // A block left from an earlier filling is released: kept by no one once replaced, it would
    // leak with every filling compressed.
    if (packed) {
        free(packed->data);
        free(packed);
    }
    packed = block;
    return data;
}

unsigned char* CBlockStream::Compress() { return CompressWith(true); }

unsigned char* CBlockStream::CompressBest() { return CompressWith(false); }

void CBlockStream::WriteBytes(const unsigned char* bytes, int n) {
    while (n > 0) {
        StreamBlock* last = &blocks.last->value;
        // A block is added only when more bytes are waiting, so filling one exactly leaves no
        // empty block behind it.
        if (last->used == STREAM_BLOCK_SIZE) last = AddBlock();
        const int part = last->Room(n);
        last->Write(bytes, part);
        bytes += part;
        n -= part;
    }
}

void CBlockStream::WriteByte(unsigned char value) { WriteBytes(&value, 1); }

void CBlockStream::WriteShort(unsigned short value) {
    // Low byte first, whatever the machine's own order: 0x1234 is stored as 34 12.
    scratch[0] = static_cast<unsigned char>(value);
    scratch[1] = static_cast<unsigned char>(value >> 8);
    WriteBytes(scratch, 2);
}

void CBlockStream::WriteInt(int value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; i++) scratch[i] = static_cast<unsigned char>(v >> (8 * i));
    WriteBytes(scratch, 4);
}

void CBlockStream::WriteFloat(float value) {
    uint32_t bits;
    // Copies the bit pattern; a cast would convert the number and drop its fraction.
    memcpy(&bits, &value, 4);
    WriteInt(static_cast<int>(bits));
}

void CBlockStream::WriteVector2(const Vector2& v) {
    WriteFloat(v.x);
    WriteFloat(v.y);
}

void CBlockStream::WriteVector3(const Vector3& v) {
    WriteFloat(v.x);
    WriteFloat(v.y);
    WriteFloat(v.z);
}

// Always reads 128 bytes, so name must point to a buffer of at least that size, however short the
// text.
void CBlockStream::WriteName(const char* name) { WriteBytes(reinterpret_cast<const unsigned char*>(name), 128); }

void CBlockStream::WriteString(const char* text) {
    // The added 1 stores the terminating zero, which marks where the text ends.
    WriteBytes(reinterpret_cast<const unsigned char*>(text), static_cast<int>(strlen(text)) + 1);
}

CMemoryReader::CMemoryReader() : data(nullptr), pos(0), size(0), overrun(0) {}

void CMemoryReader::Free() {
    free(data);
    data = nullptr;
    pos = 0;
    size = 0;
    overrun = 0;
}

int CMemoryReader::LoadPacked(const unsigned char* blob, unsigned int blobLength) {
    Free();
    // The blob is the packed size, the raw size and then the packed bytes. Ruling out short blobs
    // first keeps blobLength - 8 from wrapping around. The result is the number of bytes used, 108
    // for a packed size of 100, so a caller can step to what follows; if either size is 0 the
    // reader stays empty but the length is still returned.
    if (blobLength < 8) return -1;
    const uint32_t packedSize = blob[0] | blob[1] << 8 | blob[2] << 16 | static_cast<uint32_t>(blob[3]) << 24;
    const uint32_t rawSize = blob[4] | blob[5] << 8 | blob[6] << 16 | static_cast<uint32_t>(blob[7]) << 24;
    // The reader's size is an int: a raw size beyond it would turn negative.
    if (packedSize > blobLength - 8 || rawSize > 0x7FFFFFF0u) return -1;
    if (packedSize != 0 && rawSize != 0) {
        const PackedBlock block = {0, static_cast<int>(packedSize), static_cast<int>(rawSize),
                                   const_cast<unsigned char*>(blob + 8)};
        data = UnpackBlock(&block);
        if (!data) return -1;
        size = static_cast<int>(rawSize);
    }
    return static_cast<int>(packedSize) + 8;
}

bool CMemoryReader::Take(void* destination, int n) {
    // Written as size - pos so that a large n cannot overflow pos + n. After a short read pos sits
    // at the end, so later reads of one byte or more give zeros too, and overrun stays set until
    // Free.
    if (pos < 0 || pos > size || size - pos < n) {
        memset(destination, 0, static_cast<size_t>(n));
        pos = size;
        overrun = 1;
        return false;
    }
    memcpy(destination, data + pos, static_cast<size_t>(n));
    pos += n;
    return true;
}

int CMemoryReader::ReadInt() {
    unsigned char b[4];
    Take(b, 4);
    // The top byte is widened to unsigned first, because shifting a value of 128 or more by 24
    // would not fit an int.
    return static_cast<int>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}

unsigned char CMemoryReader::ReadByte() {
    unsigned char b;
    Take(&b, 1);
    return b;
}

unsigned short CMemoryReader::ReadShort() {
    unsigned char b[2];
    Take(b, 2);
    return static_cast<unsigned short>(b[0] | b[1] << 8);
}

float CMemoryReader::ReadFloat() {
    const uint32_t bits = static_cast<uint32_t>(ReadInt());
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

Vector3 CMemoryReader::ReadVector3() {
    Vector3 v;
    // Separate statements fix the order x, y, z, matching WriteVector3.
    v.x = ReadFloat();
    v.y = ReadFloat();
    v.z = ReadFloat();
    return v;
}

Vector2 CMemoryReader::ReadVector2() {
    Vector2 v;
    v.x = ReadFloat();
    v.y = ReadFloat();
    return v;
}

void SetLightmapCellSize(int size) { g_LightmapCellSize = size; }

// With w = 1 a matrix applies its translation to the point.
void SetPointW(Vector4& record, float x, float y, float z) { record = {x, y, z, 1.0f}; }

void SetFloat4(Vector4& record, float x, float y, float z, float w) { record = {x, y, z, w}; }
