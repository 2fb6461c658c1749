/*
 * Encodes float samples to Ogg Vorbis files for the tests and takes such files apart by page.
 * WriteTestOgg passes samples through libvorbis as blocks, packets and then pages, which WritePage
 * puts in the file. The page functions work on bytes in memory, with OggPageStarts finding the
 * boundaries for the other two.
 */
#include "ogg_encoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static void WritePage(FILE* f, const ogg_page& page)
{
    fwrite(page.header, 1, (size_t)page.header_len, f);
    fwrite(page.body, 1, (size_t)page.body_len, f);
}

bool WriteTestOgg(const char* path, int channels, int rate, const std::vector<float>& samples)
{
    FILE* f = fopen(path, "wb");
    if (!f)
        return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) {
        fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    // Flushes the three headers into pages of their own, since Vorbis audio has to begin on a
    // fresh page.
    while (ogg_stream_flush(&os, &page))
        WritePage(f, page);
    const int frames = (int)(samples.size() / channels);
    // The bound is <= so that a last pass runs with n = 0: 2000 frames go in as 1024, 976 and 0.
    // Reporting 0 frames marks the end of the stream; without samples that is the only pass.
    for (int at = 0; at <= frames;) {
        const int n = std::min(1024, frames - at);
        if (n > 0) {
            // The encoder wants one array per channel, so the interleaved frames are split up.
            float** buffer = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; i++)
                for (int c = 0; c < channels; c++)
                    buffer[c][i] = samples[(size_t)(at + i) * channels + c];
        }
        vorbis_analysis_wrote(&vd, n);
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                // Takes pages only once enough data has gathered; the flush after the loop writes
                // the rest.
                while (ogg_stream_pageout(&os, &page))
                    WritePage(f, page);
            }
        }
        if (n <= 0)
            break;
        at += n;
    }
    while (ogg_stream_flush(&os, &page))
        WritePage(f, page);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    // libvorbis wants the info cleared last, as the other states refer to it.
    vorbis_info_clear(&vi);
    fclose(f);
    return true;
}

std::vector<float> SineFrames(int frames, int channels, double hz, int rate, float amplitude)
{
    std::vector<float> s((size_t)frames * channels);
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            s[(size_t)i * channels + c] = amplitude * (float)std::sin(2 * M_PI * hz * i / rate);
    return s;
}

std::vector<uint8_t> ReadBytes(const char* path)
{
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path, "rb");
    if (!f)
        return bytes;
    // An int, so that the byte 0xFF stays distinct from EOF.
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back((uint8_t)c);
    fclose(f);
    return bytes;
}

void WriteBytes(const char* path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path, "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Start of each whole page: a 27-byte header, its lacing table, then the body.
static std::vector<size_t> OggPageStarts(const std::vector<uint8_t>& bytes)
{
    std::vector<size_t> starts;
    size_t at = 0;
    while (at + 27 <= bytes.size() && memcmp(&bytes[at], "OggS", 4) == 0) {
        const size_t segments = bytes[at + 26];
        if (at + 27 + segments > bytes.size())
            break;
        // The lacing values add up to the body size: 255, 255 and 10 make 520 bytes.
        size_t body = 0;
        for (size_t i = 0; i < segments; i++)
            body += bytes[at + 27 + i];
        starts.push_back(at);
        at += 27 + segments + body;
    }
    // The end of the last page closes the list, so page i runs from starts[i] to starts[i + 1].
    starts.push_back(at);
    return starts;
}

int OggPageCount(const std::vector<uint8_t>& bytes) { return (int)OggPageStarts(bytes).size() - 1; }

// page must be below OggPageCount. Later pages keep their sequence numbers, which lets a decoder
// notice the gap.
std::vector<uint8_t> WithoutOggPage(const std::vector<uint8_t>& bytes, int page)
{
    const std::vector<size_t> starts = OggPageStarts(bytes);
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + (long)starts[(size_t)page]);
    out.insert(out.end(), bytes.begin() + (long)starts[(size_t)page + 1], bytes.end());
    return out;
}
