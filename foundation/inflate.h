#pragma once
// The engine's own deflate decoder (RFC 1951): stored, fixed-code and dynamic-code blocks.
// It decodes PNG image data, "zzz"/"zzw" texts and every packed block. All state is global,
// so one decode runs at a time.

// The most bytes a call may write: the caller sets it to the size of the destination before
// each call.
extern unsigned int g_InflateOutputLimit;
// Kept for callers that reset it around each call; the decoder builds lookup tables, not node
// trees, so it holds no pool.
extern int g_InflateNodeCount;

// Decodes the raw deflate stream of sourceLength bytes at source into destination and returns
// the number of bytes written: at most g_InflateOutputLimit, less when the final block ends
// first. Decoding stops at the limit without reading further blocks. A malformed stream (a
// stored block whose NLEN is not the complement of its LEN, a match reaching before the start
// of the output, a code that is in no table, block type 3) or one that ends before its final
// block gives -1: copying such a stored block as data, or ending at the bad match with the count
// so far, would hand damaged bytes to the caller as a sound decode. Nothing outside either
// buffer is touched; bytes of the destination after the count returned, within the limit, may
// be overwritten.
int InflateRaw(const unsigned char* source, unsigned int sourceLength, unsigned char* destination);

// The same for a zlib stream: the two header bytes are skipped unexamined and the Adler-32
// checksum after the data is not read.
int InflateZlib(const unsigned char* source, unsigned int sourceLength, unsigned char* destination);

// What InflateRawWhole returns for a stream that needs more bits than the source holds.
constexpr int INFLATE_STREAM_CUT = -2;

// InflateRaw for callers that need the whole stream sound: a stream that fills the limit is
// read on, without writing, to the end of its final block (what it would decode past the limit
// is left out). Returns the count as InflateRaw does, INFLATE_STREAM_CUT when the source ends
// before the final block does (before or after the limit) and -1 for any other damage.
int InflateRawWhole(const unsigned char* source, unsigned int sourceLength, unsigned char* destination);
