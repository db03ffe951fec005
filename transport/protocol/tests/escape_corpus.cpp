// Prints random texts and how serialize_client_message writes them, one pair per line as hexadecimal bytes
// ("{text} {json}"), for escape_vs_node.mjs to compare with JSON.stringify.
// Usage: escape_corpus COUNT SEED

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "transport/protocol/client_message.hpp"

namespace {

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Characters drawn mostly from where escaping decisions lie: controls, quote, reverse solidus, solidus, DEL,
// the line and paragraph separators, the ends of each UTF-8 length, and characters above U+FFFF.
char32_t random_character(std::mt19937_64& random) {
    static constexpr char32_t edges[] = {0x00,   0x08,   0x09,   0x0A,   0x0C,    0x0D,    0x1F,
                                         0x20,   0x22,   0x2F,   0x5C,   0x7E,    0x7F,    0x80,
                                         0x85,   0xA0,   0x7FF,  0x800,  0x2028,  0x2029,  0xD7FF,
                                         0xE000, 0xFEFF, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    switch (random() % 4) {
        case 0:
            return edges[random() % std::size(edges)];
        case 1:
            return static_cast<char32_t>(random() % 0x80);
        case 2: {
            char32_t c = static_cast<char32_t>(random() % 0x10000);
            return c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c;  // lone surrogates are not text
        }
        default:
            return static_cast<char32_t>(0x10000 + random() % 0x100000);
    }
}

void print_hex(const std::string& bytes) {
    for (unsigned char byte : bytes) {
        std::printf("%02x", byte);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: escape_corpus COUNT SEED\n");
        return 2;
    }
    long count = std::stol(argv[1]);
    std::mt19937_64 random(std::stoull(argv[2]));
    for (long i = 0; i < count; ++i) {
        std::string text;
        std::size_t length = random() % 24;
        for (std::size_t j = 0; j < length; ++j) {
            append_utf8(text, random_character(random));
        }
        auto json = tarvik::protocol::serialize_client_message(tarvik::protocol::client::PinProfessor{text});
        if (!json) {
            std::fprintf(stderr, "could not write a valid text: %s\n", json.error().c_str());
            return 1;
        }
        print_hex(text);
        std::printf(" ");
        print_hex(*json);
        std::printf("\n");
    }
    return 0;
}
