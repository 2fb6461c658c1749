#pragma once
// The engine's unit of compressed data: a raw deflate stream of bytes that first went through
// one of five reversible byte filters (none, or a delta at distance 2 split into two byte
// planes, 1, 4 or 3). UnpackBlock reads it back; the packers that make it are below.

struct PackedBlock {
    int filterMode;       // 0 to 4
    int packedSize;       // bytes of deflate data
    int rawSize;          // bytes of the unfiltered data
    unsigned char* data;  // the raw deflate stream (malloc)
};

// Inflates the block and undoes its filter into a new malloc buffer of rawSize bytes that the
// caller frees. Returns null when the stream is damaged, does not decode to exactly rawSize
// bytes, or the filter mode is not 0 to 4.
unsigned char* UnpackBlock(const PackedBlock* block);

// A new malloc'd block holding data filtered by mode (0 to 4) and deflated with the normal
// encoder settings; null for an unknown mode. The owner frees data, then the block.
PackedBlock* PackBlock(const unsigned char* data, int size, int mode);
PackedBlock* PackBlockMode1(const unsigned char* data, int size);
PackedBlock* PackBlockMode2(const unsigned char* data, int size);
PackedBlock* PackBlockMode3(const unsigned char* data, int size);
PackedBlock* PackBlockMode4(const unsigned char* data, int size);
// Mode 0 with the normal settings, and with the fast settings.
PackedBlock* PackBlockNormal(const unsigned char* data, int size);
PackedBlock* PackBlockFast(const unsigned char* data, int size);
