/*
 * Turns a rendered sound into a complete Ogg Vorbis file in memory. Libvorbis makes three header
 * packets, then takes the samples in slices and returns blocks that become packets; libogg gathers
 * packets into pages, whose bytes are appended to the result. Settings the encoder refuses end the
 * program.
 */
#include "tools/soundgen/Vorbis.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace soundgen {

namespace {

// Fixed, so that a build writes the same bytes every time.
constexpr int kStreamSerial = 0x47570001;
constexpr int kBlockFrames = 4096;

// The page only points into the stream's own buffers, which later stream calls may reuse, so its
// bytes are copied at once.
void appendPage(std::vector<std::uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<std::uint8_t> encodeVorbis(const Sound& sound, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, sound.channels, kSampleRate, quality) != 0) {
        std::fprintf(stderr, "soundgen: libvorbis refuses %d channels at quality %g\n", sound.channels,
                     static_cast<double>(quality));
        std::abort();
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, kStreamSerial);

    std::vector<std::uint8_t> out;
    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    // The headers end on a page of their own, so that audio starts on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(out, page);

    const std::size_t frames = sound.frames();
    const auto channels = static_cast<std::size_t>(sound.channels);
    std::size_t done = 0;
    bool ended = false;
    // 10000 frames go in as 4096, 4096 and 1808; the next pass finds none left and sends the zero
    // count.
    while (!ended) {
        const std::size_t n = std::min<std::size_t>(kBlockFrames, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0); // end of stream
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            // Libvorbis wants one array per channel, so interleaved samples are split: in stereo,
            // frame 5 reads samples 10 and 11.
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t c = 0; c < channels; ++c)
                    buffer[c][i] = std::clamp(sound.samples[(done + i) * channels + c], -1.0f, 1.0f);
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is requested here because the bitrate manager hands them out below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    appendPage(out, page);
                    // The end mark comes with the last packet, so it appears only after the zero
                    // count.
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
    }

    // The block depends on the encoder state, and that state on info, so info goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace soundgen
