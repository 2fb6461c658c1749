// 16- and 32-bit integers read from and written to files in a byte order chosen by one switch.
#pragma once
#include <cstdint>
#include <cstdio>

extern int g_BigEndianIo;   // 0: lowest byte first (initial), 1: highest byte first

void SetLittleEndianIo();
void SetBigEndianIo();
void WriteInt32(int32_t value, FILE* file);
void WriteInt16(int32_t value, FILE* file);
// Missing bytes at the end of the file read as 0.
int ReadInt32(FILE* file);
int ReadInt16(FILE* file);   // sign-extended
