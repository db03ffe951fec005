// The shared corpus of session messages: the web UI's schemas read the same file (desktop/web/src/lecture/
// messages.test.ts), so both sides must give each message the verdict written beside it.

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "transport/protocol/validation.hpp"

namespace tarvik::protocol {
namespace {

TEST(SessionCorpus, EveryMessageGetsItsVerdict) {
    std::ifstream corpus(TARVIK_SESSION_CORPUS);
    ASSERT_TRUE(corpus) << "cannot read " << TARVIK_SESSION_CORPUS;
    std::string line;
    int cases = 0;
    for (int number = 1; std::getline(corpus, line); ++number) {
        if (line.empty() || line.starts_with('#')) {
            continue;
        }
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << "line " << number << " has no verdict";
        const std::string verdict = line.substr(0, tab);
        ASSERT_TRUE(verdict == "valid" || verdict == "invalid") << "line " << number;
        const auto parsed = parse_server_message(std::string_view(line).substr(tab + 1));
        EXPECT_EQ(parsed.has_value(), verdict == "valid")
            << "line " << number << ": " << (parsed ? std::string("accepted") : parsed.error());
        ++cases;
    }
    EXPECT_GT(cases, 50);
}

}  // namespace
}  // namespace tarvik::protocol
