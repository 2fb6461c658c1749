/*
 * Computes a reflected CRC-32 from lookup tables and converts 32-bit values to and from big-endian
 * bytes. The raw register passes from call to call, so data may come in pieces; the final
 * inversion happens only in ChunkCrc. The tables are shared globals, filled by the first update if
 * not built before.
 */
#include "foundation/crc32.h"

uint32_t g_Crc32Table[256];
int g_Crc32TableReady = 0;

// Seven further tables let the register advance 8 bytes per step; table k gives the effect of a
// byte followed by k zero bytes.
static uint32_t s_Crc32Slices[7][256];

void BuildCrc32Table()
{
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        g_Crc32Table[n] = c;
    }
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = g_Crc32Table[n];
        for (int k = 0; k < 7; k++) {
            // Appends one zero byte per pass, so s_Crc32Slices[0] stands for one trailing zero
            // byte and s_Crc32Slices[6] for seven.
            c = g_Crc32Table[c & 0xFF] ^ (c >> 8);
            s_Crc32Slices[k][n] = c;
        }
    }
    g_Crc32TableReady = 1;
}

uint32_t Crc32Update(uint32_t reg, const uint8_t* data, size_t length)
{
    if (!g_Crc32TableReady)
        BuildCrc32Table();
    while (length >= 8) {
        // The register folds into the first four bytes, lowest byte first on any host.
        const uint32_t lo = reg ^ (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                                   uint32_t(data[3]) << 24);
        // data[0] has seven bytes after it, hence slice 6; data[7] has none, hence the base table.
        reg = s_Crc32Slices[6][lo & 0xFF] ^ s_Crc32Slices[5][(lo >> 8) & 0xFF] ^
              s_Crc32Slices[4][(lo >> 16) & 0xFF] ^ s_Crc32Slices[3][lo >> 24] ^
              s_Crc32Slices[2][data[4]] ^ s_Crc32Slices[1][data[5]] ^ s_Crc32Slices[0][data[6]] ^
              g_Crc32Table[data[7]];
        data += 8;
        length -= 8;
    }
    // Handles the 0 to 7 bytes left over.
    for (size_t i = 0; i < length; i++)
        reg = g_Crc32Table[(reg ^ data[i]) & 0xFF] ^ (reg >> 8);
    return reg;
}

uint32_t Crc32Register(const uint8_t* data, size_t length)
{
    return Crc32Update(0xFFFFFFFFu, data, length);
}

uint32_t ChunkCrc(const uint8_t* type, const uint8_t* data, size_t length)
{
    return ~Crc32Update(Crc32Register(type, 4), data, length);
}

uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    // Bytes 0, 0, 1, 2 give 258.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

uint32_t ByteSwap32(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

void WriteBigEndian32(uint8_t* bytes, uint32_t value)
{
    bytes[0] = uint8_t(value >> 24);
    bytes[1] = uint8_t(value >> 16);
    bytes[2] = uint8_t(value >> 8);
    bytes[3] = uint8_t(value);
}
