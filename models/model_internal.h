#pragma once

// What the model files share among themselves: the chunk-stream reader, mesh set-up and release.

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct CObject3D;
struct CRenderObject;

// Longest string of the chunk stream, terminator excluded.
constexpr size_t MODEL_STRING_LIMIT = 2047;

// Reads little-endian values from the joined chunk stream. Every read is checked against the
// bytes left: a short read yields zeros, leaves the position at the end and sets `failed`.
struct ModelChunkReader {
    const uint8_t* data;
    size_t position;
    size_t size;
    int failed;

    void Start(const uint8_t* bytes, size_t length);
    void Reset();
    size_t Remaining() const { return size - position; }
    bool AtEnd() const { return position >= size; }
    // True when n more bytes are there; sets `failed` when they are not.
    bool Has(uint64_t n);

    bool ReadBytes(void* out, size_t n);
    bool Skip(uint64_t n);
    uint32_t ReadU32();
    int32_t ReadInt() { return (int32_t)ReadU32(); }
    float ReadFloat();
    // A new malloc'ed copy of n bytes, null on a short read.
    uint8_t* ReadCopy(size_t n);
    // A new malloc'ed string; null (and `failed`) when no terminator comes within the limit.
    char* ReadString();
};

// The model loader's one reader: one load at a time.
extern ModelChunkReader g_ModelReader;

// Little-endian values from memory and from a file (missing bytes of a file read as 0).
int32_t ReadIntFromMemory(const uint8_t* bytes);
uint16_t ReadU16FromMemory(const uint8_t* bytes);
int32_t ReadLittleEndian16(FILE* file);
int32_t ReadLittleEndian32(FILE* file);
void WriteLittleEndian16(FILE* file, uint32_t value);
void WriteLittleEndian32(FILE* file, uint32_t value);
void WriteLittleEndianFloat(FILE* file, float value);

// A new mesh of V vertices and F faces, every field zeroed except the vertex colours (1, 1, 1, 1);
// null when the arrays cannot be had.
CObject3D* NewModelMesh(int vertexCount, int faceCount);
// Frees a mesh with its blend table (which the mesh's own Free leaves alone), then deletes it.
void FreeModelMesh(CObject3D* mesh);
// Releases and deletes a render object; the pointer becomes null.
void ReleaseModelRenderObject(CRenderObject*& object);
