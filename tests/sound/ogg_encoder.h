// Writes small Ogg Vorbis files for the tests with libvorbisenc.
#pragma once

#include <cstdint>
#include <vector>

// `samples` are interleaved frames of `channels` channels. Returns false when encoding fails.
bool WriteTestOgg(const char* path, int channels, int rate, const std::vector<float>& samples);
// A sine tone of `frames` frames, the same on every channel.
std::vector<float> SineFrames(int frames, int channels, double hz, int rate, float amplitude);
// The file's bytes (for the fuzz seed corpus and for damaging).
std::vector<uint8_t> ReadBytes(const char* path);
void WriteBytes(const char* path, const std::vector<uint8_t>& bytes);
// The file's bytes with its page `page` (0 = the first) left out: the stream then has a hole.
std::vector<uint8_t> WithoutOggPage(const std::vector<uint8_t>& bytes, int page);
// How many pages the file holds.
int OggPageCount(const std::vector<uint8_t>& bytes);
