#pragma once
// Byte data through memory: CBlockStream, a write stream that grows in 4096-byte blocks so that
// nothing written is ever moved, joined and deflated at the end; CMemoryReader, a cursor that
// reads the same little-endian values back from a packed blob {u32 packedSize, u32 rawSize,
// raw deflate}.

#include "foundation/list.h"
#include "foundation/packed_block.h"
#include "foundation/vector2.h"
#include "foundation/vector3.h"
#include "foundation/vector4.h"

constexpr int STREAM_BLOCK_SIZE = 4096;

struct StreamBlock {
    unsigned char* data;  // STREAM_BLOCK_SIZE bytes (new[])
    int used;             // bytes written into it

    static StreamBlock Make();
    // Appends n bytes at `used`; the caller keeps n within Room.
    void Write(const unsigned char* source, int n);
    // How many of n bytes still fit.
    int Room(int n) const { return used + n < STREAM_BLOCK_SIZE ? n : STREAM_BLOCK_SIZE - used; }
    int GetUsed() const { return used; }
    unsigned char* GetData() { return data; }
    void Free();
};

struct CBlockStream {
    CList<StreamBlock> blocks;
    PackedBlock* packed;  // made by Compress (malloc, its data too)
    unsigned char* flat;  // made by Flatten (new[])
    unsigned char scratch[4];

    CBlockStream();
    ~CBlockStream();
    CBlockStream(const CBlockStream&) = delete;
    CBlockStream& operator=(const CBlockStream&) = delete;

    // Empties the stream (blocks, flat copy and packed block) and returns its fresh first block.
    StreamBlock* Reset();
    StreamBlock* AddBlock();
    int GetSize() const;
    // One contiguous copy of everything written (owned by the stream until Reset).
    unsigned char* Flatten();
    // Deflates the flat copy with the fast settings into the stream's PackedBlock (mode 0) and
    // returns its data; CompressBest does the same with the normal settings.
    unsigned char* Compress();
    unsigned char* CompressBest();
    int GetPackedSize() const { return packed ? packed->packedSize : -1; }
    unsigned char* GetPackedData() const { return packed ? packed->data : nullptr; }

    void WriteByte(unsigned char value);
    void WriteShort(unsigned short value);
    void WriteInt(int value);
    void WriteFloat(float value);
    void WriteVector2(const Vector2& v);
    void WriteVector3(const Vector3& v);
    // The whole 128-byte name buffer, terminator and what follows it included.
    void WriteName(const char* name);
    void WriteBytes(const unsigned char* bytes, int n);
    // The text and its terminating zero.
    void WriteString(const char* text);

private:
    void Release();
    unsigned char* CompressWith(bool fast);
};

// Reads little-endian values from a buffer it owns. A read past the end yields zeros, leaves
// the position at the end and sets `overrun`, so a short blob cannot make a reader leave it.
struct CMemoryReader {
    unsigned char* data;  // malloc, owned by the reader
    int pos;
    int size;
    int overrun;  // 1 once a read went past the end

    CMemoryReader();
    void Free();
    // Unpacks the packed blob at `blob` (of blobLength bytes) into the reader and returns the
    // bytes of the blob it took (packedSize + 8). A blob with a zero size leaves the reader
    // empty. Returns -1, the reader empty, when the blob is shorter than its header says or its
    // data does not decode to rawSize bytes: unpacking on would read past the blob, or hand the
    // model and mesh readers bytes the blob never held as if they were its content.
    int LoadPacked(const unsigned char* blob, unsigned int blobLength);

    int ReadInt();
    unsigned char ReadByte();
    unsigned short ReadShort();
    float ReadFloat();
    Vector3 ReadVector3();
    Vector2 ReadVector2();

private:
    bool Take(void* destination, int n);
};

// Size in texels of one lightmap cell, 16 at start.
extern int g_LightmapCellSize;
void SetLightmapCellSize(int size);
// x, y, z and 1 into a four-float record.
void SetPointW(Vector4& record, float x, float y, float z);
void SetFloat4(Vector4& record, float x, float y, float z, float w);
