/*
 * Tests the checksum against a fixed value and the muxer by parsing its output back into pages.
 * The parser recomputes checksums with the same routine the muxer uses, so the fixed value and the
 * libopusfile test are what tie the results to something outside this code. Packets are a real TOC
 * byte followed by filler, which is enough for libopus to count samples. Each muxer starts fresh,
 * so audio pages begin at sequence 2, after the two header pages.
 */
#include "encode/ogg_muxer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opusfile.h>

#include <cstring>
#include <string_view>

#include "encode/ogg_crc.hpp"

namespace tarvik::encode {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// TOC byte of a 20 ms SILK wideband mono frame: libopus counts 960 samples at 48 kHz for such a packet.
constexpr std::uint8_t kToc20ms = 0x48;
// Four different bytes, so a wrong byte order in the serial field would show.
constexpr std::uint32_t kSerial = 0x1234abcd;

// The size must be at least 1, because the first byte is overwritten. The TOC's low two bits are
// 0, meaning one frame, so the packet counts as 960 samples whatever its length.
OpusPacket packet_of(std::size_t bytes) {
    OpusPacket packet(bytes, 0x5a);
    packet[0] = kToc20ms;
    return packet;
}

// One parsed page. The payload holds the page's packets run together; only the lacing values tell
// where each ends.
struct Page {
    std::uint8_t header_type;
    std::uint64_t granule;
    std::uint32_t serial;
    std::uint32_t sequence;
    std::vector<std::uint8_t> lacing;
    std::vector<std::uint8_t> payload;
};

// Walks from the last byte down, so the most significant comes first: 0x38, 0x01 gives 1, then
// 0x138, which is 312.
std::uint64_t read_le(const std::uint8_t* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// Splits a buffer into pages, checking the capture pattern, the page bounds and each page's checksum.
std::vector<Page> parse_pages(const std::vector<std::uint8_t>& bytes) {
    std::vector<Page> pages;
    std::size_t at = 0;
    while (at < bytes.size()) {
        EXPECT_GE(bytes.size() - at, 27U);
        EXPECT_EQ(std::memcmp(&bytes[at], "OggS", 4), 0);
        const std::uint8_t* header = &bytes[at];
        // Fixed header offsets: type 5, granule 6, serial 14, sequence 18, lacing count 26, with
        // the lacing values from 27 on.
        Page page{header[5],
                  read_le(header + 6, 8),
                  static_cast<std::uint32_t>(read_le(header + 14, 4)),
                  static_cast<std::uint32_t>(read_le(header + 18, 4)),
                  {header + 27, header + 27 + header[26]},
                  {}};
        // The header stores no payload length; it is the sum of the lacing values, and the next
        // page starts right after it.
        std::size_t payload_bytes = 0;
        for (const auto value : page.lacing) {
            payload_bytes += value;
        }
        const std::size_t page_bytes = 27 + page.lacing.size() + payload_bytes;
        EXPECT_LE(at + page_bytes, bytes.size());
        page.payload.assign(header + 27 + page.lacing.size(), header + page_bytes);

        // The muxer summed the page with its checksum field at zero, so the check needs a copy
        // with those four bytes cleared.
        std::vector<std::uint8_t> zeroed(header, header + page_bytes);
        std::memset(&zeroed[22], 0, 4);
        EXPECT_EQ(read_le(header + 22, 4), ogg_crc32(zeroed)) << "page " << page.sequence;
        pages.push_back(std::move(page));
        at += page_bytes;
    }
    return pages;
}

OggMuxer make_muxer() {
    // A pre-skip of 312 is what a lookahead of 104 samples at 16 kHz gives.
    return OggMuxer({"libopus 1.3.1", 16000, 312}, kSerial);
}

TEST(OggCrc, MatchesTheNonReflectedCrc32WithZeroInitAndNoFinalXor) {
    constexpr std::string_view check = "123456789";
    EXPECT_EQ(ogg_crc32({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}), 0x89A1897FU);
    // With no bytes the initial value comes back unchanged, so a nonzero start or a final XOR
    // would show here.
    EXPECT_EQ(ogg_crc32({}), 0U);
}

TEST(OggMuxer, FirstBatchCarriesHeaderPagesAndOneAudioEntry) {
    OggMuxer muxer = make_muxer();
    const std::vector<OpusPacket> packets(5, packet_of(80));
    std::vector<OggPages> out;
    EXPECT_EQ(muxer.mux_packets(packets, out), 5U);

    // Two header entries and one for the audio.
    ASSERT_EQ(out.size(), 3U);
    const auto head = parse_pages(out[0]);
    ASSERT_EQ(head.size(), 1U);
    EXPECT_EQ(head[0].header_type, 2);
    EXPECT_EQ(head[0].sequence, 0U);
    EXPECT_EQ(head[0].granule, 0U);
    EXPECT_EQ(head[0].serial, kSerial);
    // 8 bytes of magic, then 1 + 1 + 2 + 4 + 2 + 1 make 19.
    EXPECT_THAT(head[0].lacing, ElementsAre(19));
    // Little-endian fields: 0x38, 0x01 is the pre-skip 312 and 0x80, 0x3e the rate 16000.
    const std::uint8_t opus_head[] = {'O',  'p',  'u',  's',  'H', 'e', 'a', 'd', 1, 1,
                                      0x38, 0x01, 0x80, 0x3e, 0,   0,   0,   0,   0};
    EXPECT_THAT(head[0].payload, ElementsAreArray(opus_head));

    const auto tags = parse_pages(out[1]);
    ASSERT_EQ(tags.size(), 1U);
    EXPECT_EQ(tags[0].header_type, 0);
    EXPECT_EQ(tags[0].sequence, 1U);
    EXPECT_EQ(tags[0].granule, 0U);
    const std::string_view tags_text(reinterpret_cast<const char*>(tags[0].payload.data()),
                                     tags[0].payload.size());
    // The length is given because the text contains zero bytes: 8 of magic, 4 of length, 13 of
    // vendor and 4 of comment count make 29.
    EXPECT_EQ(tags_text, std::string_view("OpusTags\x0d\0\0\0libopus 1.3.1\0\0\0\0", 29));

    const auto audio = parse_pages(out[2]);
    ASSERT_EQ(audio.size(), 1U);
    EXPECT_EQ(audio[0].header_type, 0);
    EXPECT_EQ(audio[0].sequence, 2U);
    // Five packets of 960 samples each.
    EXPECT_EQ(audio[0].granule, 4800U);
    EXPECT_THAT(audio[0].lacing, ElementsAre(80, 80, 80, 80, 80));

    // Later batches are one entry; granule and sequence run on.
    out.clear();
    muxer.mux_packets(packets, out);
    ASSERT_EQ(out.size(), 1U);
    const auto next = parse_pages(out[0]);
    EXPECT_EQ(next[0].sequence, 3U);
    EXPECT_EQ(next[0].granule, 9600U);
}

TEST(OggMuxer, LacingValuesEndEachPacketWithItsRemainder) {
    // The multiples of 255 are the edge cases: without the closing 0, a reader would take the
    // packet to continue.
    const struct {
        std::size_t bytes;
        std::vector<std::uint8_t> lacing;
    } cases[] = {
        {1, {1}}, {254, {254}}, {255, {255, 0}}, {256, {255, 1}}, {510, {255, 255, 0}},
    };
    for (const auto& c : cases) {
        OggMuxer muxer = make_muxer();
        std::vector<OggPages> out;
        const OpusPacket packets[] = {packet_of(c.bytes)};
        muxer.mux_packets(packets, out);
        ASSERT_EQ(out.size(), 3U);
        const auto pages = parse_pages(out[2]);
        ASSERT_EQ(pages.size(), 1U);
        EXPECT_EQ(pages[0].lacing, c.lacing) << c.bytes << " bytes";
        EXPECT_EQ(pages[0].payload, packets[0]);
    }
}

TEST(OggMuxer, LargestPacketFillsOnePageAndOneByteMoreDropsTheBatch) {
    OggMuxer muxer = make_muxer();
    std::vector<OggPages> out;
    // The good packet comes first, to show that a later bad one drops it too.
    const OpusPacket too_large[] = {packet_of(80), packet_of(kMaxOggPacketBytes + 1)};
    // The header pages stay; the batch's audio is gone and left no trace in granule or sequence.
    EXPECT_EQ(muxer.mux_packets(too_large, out), 0U);
    ASSERT_EQ(out.size(), 2U);

    out.clear();
    const OpusPacket largest[] = {packet_of(kMaxOggPacketBytes)};
    EXPECT_EQ(muxer.mux_packets(largest, out), 1U);
    ASSERT_EQ(out.size(), 1U);
    const auto pages = parse_pages(out[0]);
    ASSERT_EQ(pages.size(), 1U);
    EXPECT_EQ(pages[0].lacing.size(), 255U);
    // 65024 is 254 × 255 + 254, so 254 full values are followed by a last one of 254.
    EXPECT_EQ(pages[0].lacing.back(), 254);
    // The first audio page after the headers, with just its own 960 samples: the dropped batch
    // advanced neither counter.
    EXPECT_EQ(pages[0].sequence, 2U);
    EXPECT_EQ(pages[0].granule, 960U);
}

TEST(OggMuxer, PacketWithoutReadableSampleCountDropsTheBatch) {
    OggMuxer muxer = make_muxer();
    std::vector<OggPages> out;
    // A code-3 TOC byte needs a frame count byte after it.
    const OpusPacket truncated[] = {packet_of(80), OpusPacket{0x4b}};
    // The first packet is readable, yet none is written.
    EXPECT_EQ(muxer.mux_packets(truncated, out), 0U);
    EXPECT_EQ(out.size(), 2U);
}

TEST(OggMuxer, BatchBeyond255LacingValuesIsSplitIntoPagesOfOneMessage) {
    OggMuxer muxer = make_muxer();
    std::vector<OggPages> out;
    // 30000 bytes take 118 lacing values: two packets fit a page, a third does not.
    const std::vector<OpusPacket> packets = {packet_of(30000), packet_of(30000), packet_of(30000),
                                             packet_of(100)};
    EXPECT_EQ(muxer.mux_packets(packets, out), 4U);
    // The two audio pages share one entry, so there are three entries rather than four.
    ASSERT_EQ(out.size(), 3U);
    const auto pages = parse_pages(out[2]);
    ASSERT_EQ(pages.size(), 2U);
    EXPECT_EQ(pages[0].sequence, 2U);
    // Each page's granule covers the samples through its own end: two packets make 1920 here, and
    // all four make 3840 on the next page.
    EXPECT_EQ(pages[0].granule, 1920U);
    EXPECT_EQ(pages[0].lacing.size(), 236U);
    EXPECT_EQ(pages[1].sequence, 3U);
    EXPECT_EQ(pages[1].granule, 3840U);
    // 118 values for the 30000-byte packet and one for the 100-byte packet.
    EXPECT_EQ(pages[1].lacing.size(), 119U);
    EXPECT_EQ(pages[1].payload.size(), 30100U);
}

TEST(OggMuxer, EmptyBatchProducesNothingAndChangesNothing) {
    OggMuxer muxer = make_muxer();
    std::vector<OggPages> out;
    // The span type is spelled out to select one of the two overloads.
    EXPECT_EQ(muxer.mux_packets(std::span<const OpusPacket>{}, out), 0U);
    EXPECT_TRUE(out.empty());

    const OpusPacket packets[] = {packet_of(40)};
    muxer.mux_packets(packets, out);
    // The header pages come with the first batch that has packets, so the empty one did not use
    // them up.
    EXPECT_EQ(out.size(), 3U);
}

TEST(OggMuxer, SlicesAndOwnedPacketsGiveTheSameStream) {
    const std::vector<OpusPacket> owned = {packet_of(70), packet_of(300)};
    // The slices point into the owned packets, which must stay alive and unmoved while they are
    // used.
    const std::vector<std::span<const std::uint8_t>> slices(owned.begin(), owned.end());
    OggMuxer from_owned = make_muxer();
    // Both muxers need the same header and serial, or the outputs would differ for reasons other
    // than the packet type.
    OggMuxer from_slices = make_muxer();
    std::vector<OggPages> a;
    std::vector<OggPages> b;
    from_owned.mux_packets(owned, a);
    from_slices.mux_packets(slices, b);
    EXPECT_EQ(a, b);
}

TEST(OggMuxer, StreamOpensInLibopusfile) {
    OggMuxer muxer = make_muxer();
    std::vector<OggPages> out;
    const std::vector<OpusPacket> packets(5, packet_of(60));
    for (int chunk = 0; chunk < 3; ++chunk) {
        muxer.mux_packets(packets, out);
    }
    // Joining the entries in order gives the plain byte stream that an Ogg reader expects.
    std::vector<std::uint8_t> stream;
    for (const auto& pages : out) {
        stream.insert(stream.end(), pages.begin(), pages.end());
    }
    int error = 0;
    OggOpusFile* file = op_open_memory(stream.data(), stream.size(), &error);
    ASSERT_NE(file, nullptr) << "op_open_memory: " << error;
    const OpusHead* head = op_head(file, -1);
    EXPECT_EQ(head->channel_count, 1);
    EXPECT_EQ(head->pre_skip, 312U);
    EXPECT_EQ(head->input_sample_rate, 16000U);
    EXPECT_EQ(op_serialno(file, -1), kSerial);
    EXPECT_STREQ(op_tags(file, -1)->vendor, "libopus 1.3.1");
    // Three batches of 4800 samples end at granule 14400; taking off the pre-skip leaves 14088
    // playable samples.
    EXPECT_EQ(op_pcm_total(file, -1), 3 * 4800 - 312);
    op_free(file);
}

TEST(OggMuxer, PreSkipIsThreeTimesTheLookaheadCappedAt16Bits) {
    EXPECT_EQ(pre_skip_for_lookahead(0), 0);
    EXPECT_EQ(pre_skip_for_lookahead(104), 312);
    // 3 × 21845 is exactly 65535, the last value that fits; one more would give 65538 and is
    // capped.
    EXPECT_EQ(pre_skip_for_lookahead(21845), 65535);
    EXPECT_EQ(pre_skip_for_lookahead(21846), 65535);
}

TEST(OggMuxer, SerialsDifferBetweenConnections) {
    // Two equal draws in a row have a chance of 2^-32; eight in a row would mean no randomness at all.
    const std::uint32_t first = draw_stream_serial();
    bool differs = false;
    // Stops at the first draw that differs, so normally one extra draw is enough.
    for (int i = 0; i < 8 && !differs; ++i) {
        differs = draw_stream_serial() != first;
    }
    EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace tarvik::encode
