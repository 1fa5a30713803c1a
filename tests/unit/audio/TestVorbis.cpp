#include "tests/unit/audio/TestVorbis.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace engine::test {

namespace {

constexpr int kBlockLog2 = 8;                     // 256-sample blocks, short and long alike
constexpr int kHalfBlock = (1 << kBlockLog2) / 2; // new samples per packet
constexpr int kPartitionSize = 32;

// Vorbis packs fields least significant bit first.
class BitWriter {
public:
    void put(std::uint64_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            if (m_bit == 0) m_bytes.push_back(0);
            m_bytes.back() |= static_cast<std::uint8_t>(((value >> i) & 1u) << m_bit);
            m_bit = (m_bit + 1) % 8;
        }
    }
    void putText(std::string_view text) {
        for (char c : text)
            put(static_cast<std::uint8_t>(c), 8);
    }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
    int m_bit = 0;
};

// Vorbis's own float format: 21-bit mantissa, exponent biased by 788.
std::uint32_t vorbisFloat(int wholeValue) {
    const std::uint32_t sign = wholeValue < 0 ? 0x80000000u : 0u;
    std::uint32_t magnitude = static_cast<std::uint32_t>(wholeValue < 0 ? -wholeValue : wholeValue);
    int exponent = 788;
    while (magnitude < (1u << 20)) {
        magnitude <<= 1;
        --exponent;
    }
    return sign | (static_cast<std::uint32_t>(exponent) << 21) | (magnitude & 0x1fffffu);
}

std::vector<std::uint8_t> identificationHeader(int channels, int sampleRate) {
    BitWriter w;
    w.put(1, 8);
    w.putText("vorbis");
    w.put(0, 32); // version
    w.put(static_cast<std::uint64_t>(channels), 8);
    w.put(static_cast<std::uint64_t>(sampleRate), 32);
    w.put(0, 32);
    w.put(0, 32);
    w.put(0, 32);
    w.put(kBlockLog2, 4);
    w.put(kBlockLog2, 4);
    w.put(1, 1); // framing
    return w.take();
}

std::vector<std::uint8_t> commentHeader() {
    BitWriter w;
    w.put(3, 8);
    w.putText("vorbis");
    constexpr std::string_view kVendor = "gatewalker test";
    w.put(kVendor.size(), 32);
    w.putText(kVendor);
    w.put(0, 32); // no comments
    w.put(1, 1);
    return w.take();
}

std::vector<std::uint8_t> setupHeader() {
    BitWriter w;
    w.put(5, 8);
    w.putText("vorbis");
    // One codebook: two one-bit codewords mapping to the values -1 and +1.
    w.put(0, 8);
    w.put(0x564342, 24);
    w.put(1, 16); // dimensions
    w.put(2, 24); // entries
    w.put(0, 1);  // not ordered
    w.put(0, 1);  // not sparse
    w.put(0, 5);  // entry 0: length 1
    w.put(0, 5);  // entry 1: length 1
    w.put(1, 4);  // lookup type 1
    w.put(vorbisFloat(-1), 32);
    w.put(vorbisFloat(2), 32);
    w.put(0, 4); // one bit per multiplicand
    w.put(0, 1); // no sequence
    w.put(0, 1);
    w.put(1, 1);
    // Time-domain transforms: one placeholder.
    w.put(0, 6);
    w.put(0, 16);
    // One floor 1 with only its two end points.
    w.put(0, 6);
    w.put(1, 16);
    w.put(0, 5);              // no partitions
    w.put(0, 2);              // multiplier 1
    w.put(kBlockLog2 - 1, 4); // x range = half block
    // One residue 1 over the whole half block, one class decoded from the codebook.
    w.put(0, 6);
    w.put(1, 16);
    w.put(0, 24);
    w.put(kHalfBlock, 24);
    w.put(kPartitionSize - 1, 24);
    w.put(0, 6); // one classification
    w.put(0, 8); // class book
    w.put(1, 3); // class 0 decodes on pass 0 only
    w.put(0, 1);
    w.put(0, 8);
    // One mapping: one submap, no coupling.
    w.put(0, 6);
    w.put(0, 16);
    w.put(0, 1);
    w.put(0, 1);
    w.put(0, 2);
    w.put(0, 8);
    w.put(0, 8);
    w.put(0, 8);
    // One short-block mode.
    w.put(0, 6);
    w.put(0, 1);
    w.put(0, 16);
    w.put(0, 16);
    w.put(0, 8);
    w.put(1, 1);
    return w.take();
}

std::vector<std::uint8_t> audioPacket(int channels, std::uint32_t& seed) {
    BitWriter w;
    w.put(0, 1); // audio packet; the only mode needs no bits
    for (int c = 0; c < channels; ++c) {
        w.put(1, 1);   // floor in use
        w.put(180, 8); // a flat floor, well below full scale
        w.put(180, 8);
    }
    for (int partition = 0; partition < kHalfBlock / kPartitionSize; ++partition) {
        for (int c = 0; c < channels; ++c)
            w.put(0, 1); // class word
        for (int c = 0; c < channels; ++c) {
            for (int i = 0; i < kPartitionSize; ++i) {
                seed = seed * 1664525u + 1013904223u;
                w.put(seed >> 31, 1);
            }
        }
    }
    return w.take();
}

std::array<std::uint32_t, 256> crcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int k = 0; k < 8; ++k)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
        table[i] = r;
    }
    return table;
}

void appendPage(std::vector<std::uint8_t>& out, std::uint8_t flags, std::uint64_t granule,
                std::uint32_t sequence, const std::vector<std::vector<std::uint8_t>>& packets) {
    std::vector<std::uint8_t> lacing;
    for (const auto& p : packets) {
        std::size_t n = p.size();
        while (n >= 255) {
            lacing.push_back(255);
            n -= 255;
        }
        lacing.push_back(static_cast<std::uint8_t>(n));
    }
    const std::size_t start = out.size();
    auto put = [&out](std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    out.insert(out.end(), {'O', 'g', 'g', 'S'});
    put(0, 1);
    put(flags, 1);
    put(granule, 8);
    put(0x6761776b, 4); // stream serial
    put(sequence, 4);
    put(0, 4); // checksum, filled in below
    put(lacing.size(), 1);
    out.insert(out.end(), lacing.begin(), lacing.end());
    for (const auto& p : packets)
        out.insert(out.end(), p.begin(), p.end());

    static const auto table = crcTable();
    std::uint32_t crc = 0;
    for (std::size_t i = start; i < out.size(); ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ out[i]) & 0xffu];
    for (int i = 0; i < 4; ++i)
        out[start + 22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

} // namespace

TestVorbis makeTestVorbis(int channels, int sampleRate, std::size_t frames) {
    // The first packet only primes the overlap; each later one adds half a block.
    const std::size_t packets = 1 + (frames + kHalfBlock - 1) / kHalfBlock;
    std::vector<std::vector<std::uint8_t>> audio;
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < packets; ++i)
        audio.push_back(audioPacket(channels, seed));

    TestVorbis result;
    result.frames = frames;
    appendPage(result.bytes, 0x02, 0, 0, {identificationHeader(channels, sampleRate)});
    appendPage(result.bytes, 0x00, 0, 1, {commentHeader(), setupHeader()});
    // A page holds at most 255 lacing values; these packets are short, so 200 per page is safe.
    constexpr std::size_t kPacketsPerPage = 200;
    std::uint32_t sequence = 2;
    for (std::size_t first = 0; first < audio.size(); first += kPacketsPerPage) {
        const std::size_t last = std::min(audio.size(), first + kPacketsPerPage);
        const bool final = last == audio.size();
        const std::uint64_t granule = final ? frames : (last - 1) * kHalfBlock;
        appendPage(result.bytes, final ? 0x04 : 0x00, granule, sequence++,
                   std::vector<std::vector<std::uint8_t>>(audio.begin() + static_cast<std::ptrdiff_t>(first),
                                                          audio.begin() + static_cast<std::ptrdiff_t>(last)));
    }
    return result;
}

} // namespace engine::test
