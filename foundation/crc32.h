// CRC-32 of PNG chunks (reflected polynomial 0xEDB88320) and the big-endian helpers of the chunk layer.
#pragma once
#include <cstddef>
#include <cstdint>

extern uint32_t g_Crc32Table[256];
extern int g_Crc32TableReady;

void BuildCrc32Table();
// Register after running the CRC from 0xFFFFFFFF over the bytes, without the final inversion.
uint32_t Crc32Register(const uint8_t* data, size_t length);
// Continues a register over more bytes.
uint32_t Crc32Update(uint32_t reg, const uint8_t* data, size_t length);
// Standard CRC-32 of the 4 chunk-type bytes followed by the chunk data.
uint32_t ChunkCrc(const uint8_t* type, const uint8_t* data, size_t length);

uint32_t ReadBigEndian32(const uint8_t* bytes);
uint32_t ByteSwap32(uint32_t value);
void WriteBigEndian32(uint8_t* bytes, uint32_t value);
