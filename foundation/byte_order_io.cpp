#include "foundation/byte_order_io.h"

int g_BigEndianIo = 0;

void SetLittleEndianIo()
{
    g_BigEndianIo = 0;
}

void SetBigEndianIo()
{
    g_BigEndianIo = 1;
}

static void WriteOrdered(uint32_t value, int count, FILE* file)
{
    uint8_t bytes[4];
    for (int i = 0; i < count; i++) {
        const int shift = g_BigEndianIo ? 8 * (count - 1 - i) : 8 * i;
        bytes[i] = uint8_t(value >> shift);
    }
    fwrite(bytes, 1, size_t(count), file);
}

// A value cut off by the end of the file reads as 0: built from bytes that were never read, it
// would be whatever the buffer held.
static uint32_t ReadOrdered(int count, FILE* file)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (fread(bytes, 1, size_t(count), file) != size_t(count))
        return 0;
    uint32_t value = 0;
    for (int i = 0; i < count; i++) {
        const int shift = g_BigEndianIo ? 8 * (count - 1 - i) : 8 * i;
        value |= uint32_t(bytes[i]) << shift;
    }
    return value;
}

void WriteInt32(int32_t value, FILE* file)
{
    WriteOrdered(uint32_t(value), 4, file);
}

void WriteInt16(int32_t value, FILE* file)
{
    WriteOrdered(uint32_t(value), 2, file);
}

int ReadInt32(FILE* file)
{
    return int(int32_t(ReadOrdered(4, file)));
}

int ReadInt16(FILE* file)
{
    return int(int16_t(uint16_t(ReadOrdered(2, file))));
}
