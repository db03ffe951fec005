/*
 * Checks the line reader through its public entry point, parse_tap_lines, from chunk splitting
 * down to single JSON values. Tests about buffering keep one TapLineBuffer across several calls to
 * feed, since what is left pending is part of the result; tests about a line's content use one,
 * which starts from a fresh buffer so that cases cannot affect each other. Failed lines are
 * recognised by the UnparsedTapLine alternative, mostly without fixing the error text.
 */
#include "audio-capture/tap_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik::capture {
namespace {

std::vector<TapLine> feed(TapLineBuffer& buffer, std::string_view chunk) {
    return parse_tap_lines(buffer,
                           std::span(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()));
}

// Reads one line, ended by a line feed, on a fresh buffer.
std::vector<TapLine> one(const std::string& line) {
    TapLineBuffer buffer;
    return feed(buffer, line + "\n");
}

// Requires exactly one result, so a line that gave nothing or was read as two events also fails
// the check.
bool unparsed(const std::vector<TapLine>& lines) {
    return lines.size() == 1 && std::holds_alternative<UnparsedTapLine>(lines[0]);
}

TapLine event(TapEvent e) {
    return TapLine{std::move(e)};
}

TEST(ParseTapLines, LinesAcrossChunks) {
    TapLineBuffer buffer;
    // The cuts fall inside a value and inside a key; nothing may come out until the line feed
    // arrives in the third chunk.
    EXPECT_TRUE(feed(buffer, R"({"type":"sto)").empty());
    EXPECT_TRUE(feed(buffer, R"(pped","fra)").empty());
    EXPECT_EQ(feed(buffer, "mes\":7}\n"), std::vector{event(TapStopped{7})});
    EXPECT_TRUE(buffer.pending.empty());

    // One chunk with a line ended by CR LF, a blank line that gives no result, an event with its
    // type last, and the start of a fourth line that must stay pending.
    auto two = feed(
        buffer,
        "{\"type\":\"level\",\"peak\":0.5,\"frames\":1}\r\n \t\n{\"frames\":2,\"type\":\"stopped\"}\n{\"ty");
    EXPECT_EQ(two, (std::vector{event(TapLevel{0.5, 1}), event(TapStopped{2})}));
    EXPECT_EQ(buffer.pending, "{\"ty");
    EXPECT_TRUE(feed(buffer, "").empty());
}

TEST(ParseTapLines, EventsThatRead) {
    struct Case {
        const char* line;
        TapEvent expected;
    };
    // Rows cover both the object and the array form. In the last one, FF and FE can never begin a
    // sequence and give one U+FFFD each, while the cut-off pair E2 82 gives a single one.
    const Case cases[] = {
        {R"({"type":"ready"})", TapReady{}},
        {R"({"outputFormat":{"sampleRate":16000,"channels":1,"bits":16},"type":"ready","outputDeviceUID":"dev",)"
         R"("tapFormat":{"sampleRate":44100.0,"channels":2,"extra":[1]}})",
         TapReady{TapFormat{44100, 2, std::nullopt}, TapFormat{16000, 1, 16}, "dev"}},
        {R"({"type":"ready","tapFormat":[48000,2],"outputFormat":null})",
         TapReady{TapFormat{48000, 2, std::nullopt}, {}, {}}},
        {R"({"type":"level","peak":0,"frames":10})", TapLevel{0.0, 10}},
        {R"({"type":"level","peak":1e-3,"frames":18446744073709551615,"unknown":{"a":1}})",
         TapLevel{0.001, 18446744073709551615u}},
        {R"({"type":"error","message":"tap failed","status":-50,"code":"!obj"})",
         TapError{"tap failed", -50, "!obj"}},
        {R"({"type":"error","message":"x","status":null})", TapError{"x", {}, {}}},
        {"\u00A0\u3000{\"type\":\"stopped\",\"frames\":0}\u2028", TapStopped{0}},
        {R"(["level",0.25,3])", TapLevel{0.25, 3}},
        {R"(["ready",[16000,1,16]])", TapReady{TapFormat{16000, 1, 16}, {}, {}}},
        {R"(["error","m"])", TapError{"m", {}, {}}},
        {"{\"type\":\"error\",\"message\":\"bad \xff\xfe byte \xe2\x82\"}",
         TapError{"bad \uFFFD\uFFFD byte \uFFFD", {}, {}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(one(c.line), std::vector{event(c.expected)}) << c.line;
    }
}

TEST(ParseTapLines, LinesThatDoNotRead) {
    // Several rows sit just past a limit: 9223372036854775808 is one above the largest signed
    // 64-bit value and 4294967296 one above the largest unsigned 32-bit one. 1e2 and 16.0 are
    // whole in value but not written as integers, and the array forms have one value too many or
    // too few.
    for (const char* line : {
             R"({"type":"level","peak":0.5,"frames":1.5})",
             R"({"type":"stopped","frames":-1})",
             R"({"type":"stopped","frames":1e2})",
             R"({"type":"error"})",
             R"({"type":"error","message":null})",
             R"({"type":"error","message":"a","status":9223372036854775808})",
             R"({"type":"Ready"})",
             R"({"type":"started"})",
             R"({"type":1})",
             R"({"frames":1})",
             R"({"type":"stopped","type":"stopped","frames":1})",
             R"({"type":"stopped","frames":1,"frames":2})",
             R"({"type":"ready","outputFormat":{"sampleRate":16000,"channels":1.0,"bits":16.0}})",
             R"({"type":"ready","outputFormat":{"sampleRate":16000,"channels":4294967296}})",
             R"({"type":"ready","tapFormat":[48000,2,16,1]})",
             R"({"type":"ready","outputDeviceUID":5})",
             R"(["level",0.5,1,2])",
             R"(["level",0.5])",
             R"([])",
             R"({"type":"stopped","frames":1}{"type":"stopped","frames":2})",
             R"("stopped")",
             R"({"type":"stopped","frames":1)",
         }) {
        EXPECT_TRUE(unparsed(one(line))) << line;
    }
    // With the line feed added by the helper this ends in CR LF, which trimming hides from the
    // parser but which the reported line must keep.
    auto crlf = one("{\"type\":\"nope\"}\r");
    ASSERT_TRUE(unparsed(crlf));
    const auto& bad = std::get<UnparsedTapLine>(crlf[0]);
    EXPECT_EQ(bad.line, "{\"type\":\"nope\"}\r\n");  // as received, line end included
    EXPECT_FALSE(bad.error.empty());
}

TEST(ParseTapLines, AnEndlessLineIsGivenUpWithoutGrowingTheBuffer) {
    TapLineBuffer buffer;
    const std::string block(64 * 1024, 'x');
    std::vector<TapLine> lines;
    // Sixteen blocks of 64 KiB make exactly 1048576 bytes, which still fits. The seventeenth goes
    // over and produces the one error; the other 23 are dropped without a further result.
    for (int i = 0; i < 40; ++i) {  // 2.5 MiB without a line feed
        for (auto& line : feed(buffer, block)) {
            lines.push_back(std::move(line));
        }
        ASSERT_LE(buffer.pending.size(), TapLineBuffer::kMaxLineBytes);
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::get<UnparsedTapLine>(lines[0]).error, "line longer than 1048576 bytes");
    // The rest of that line is dropped; the next line reads normally.
    EXPECT_EQ(feed(buffer, "xxx\n{\"type\":\"stopped\",\"frames\":3}\n"), std::vector{event(TapStopped{3})});
}

}  // namespace
}  // namespace tarvik::capture
