#pragma once
// The engine's own deflate encoder: turns a byte buffer into a raw deflate stream (RFC 1951, no
// zlib header, no checksum) that any standard inflater accepts. Two settings: fast (fixed
// codes, 2 tries, a 256-byte window) for the mesh blobs and the PNG writers, and normal
// (dynamic codes, 12 tries, a 16,384-byte window) for packed blocks and model chunks.

// 1: every block uses the fixed codes; 0: blocks holding a match use dynamic codes. Callers set
// it before each call.
extern unsigned char g_DeflateFastMode;
// After a call, the length of the stream in bytes.
extern int g_DeflateOutputSize;

// Compresses size bytes with matches found among the last `window` bytes (at most 32,768),
// a match search scanning back through the window and ending after maxTries improvements. Returns a malloc buffer holding the
// stream, g_DeflateOutputSize bytes long, that the caller frees.
unsigned char* DeflateCompress(const unsigned char* source, unsigned int size, int maxTries, unsigned int window);

// g_DeflateFastMode = 1, 2 tries, window 256.
unsigned char* DeflateFast(const unsigned char* source, unsigned int size);
// g_DeflateFastMode = 0, 12 tries, window 16,384.
unsigned char* DeflateNormal(const unsigned char* source, unsigned int size);
