/*
 * Turns one text frame into a server message that has passed its checks, or into a single error
 * text. parse_server_message reads the frame, rejects leftover input, then lets std::visit choose
 * the validate overload for the message's type. The overloads combine small checks that return a
 * Result, and the order in which they are written decides which error is reported when several
 * rules are broken. Moving a check therefore changes the error text, even where the accepted
 * messages stay the same.
 */
#include "transport/protocol/validation.hpp"

#include <algorithm>

#include "platform/base/json/reader.hpp"
#include "platform/base/json/utf16_length.hpp"

namespace tarvik::protocol {
namespace {

using json::utf16_length;

// Looks at length alone, so a single space counts as not empty.
Result<void> not_empty(std::string_view value, std::string_view field) {
    if (value.empty()) {
        return fail(std::string(field) + " must not be empty");
    }
    return {};
}

// An absent value passes; a value that is present must have text, so an optional field may be left
// out but not sent as "".
Result<void> absent_or_not_empty(const std::optional<std::string>& value, std::string_view field) {
    return value ? not_empty(*value, field) : Result<void>{};
}

// The limit is inclusive: with a limit of 60, 60 units pass and 61 fail.
Result<void> at_most(std::string_view value, std::size_t limit, std::string_view field) {
    if (utf16_length(value) > limit) {
        return fail(std::string(field) + " must be at most " + std::to_string(limit) + " long");
    }
    return {};
}

// Runs the checks in order and stops at the first that fails.
template <class... Checks>
Result<void> first_failure(Checks&&... checks) {
    Result<void> outcome;
    // The fold over && runs left to right and stops once an assigned outcome converts to false,
    // leaving that failure in outcome. The checks arrive as lambdas so that the later ones are not
    // evaluated at all after a failure.
    static_cast<void>(((outcome = checks()) && ...));
    return outcome;
}

// Each element's checks, all of one element before the next.
template <class T, class Check>
Result<void> each(const std::vector<T>& list, Check check) {
    // An empty list passes, so a caller that needs at least one element has to check the size
    // itself. The error names the field but not the index of the element.
    for (const T& element : list) {
        if (auto outcome = check(element); !outcome) {
            return outcome;
        }
    }
    return {};
}

// The field names come from the caller because card fragments, a catch-up's now line and its
// bullets share this check but report different paths.
Result<void> keyed_fragment(const KeyedFragment& fragment, std::string_view text_field,
                            std::string_view key_field) {
    return first_failure([&] { return not_empty(fragment.text, text_field); },
                         [&] { return absent_or_not_empty(fragment.key, key_field); });
}

Result<void> window(std::uint8_t window_min) {
    if (window_min != 2 && window_min != 5 && window_min != 10) {
        // std::to_string has no overload for std::uint8_t, so the value is promoted and printed as
        // a number, not as a character.
        return fail("window_min must be 2, 5 or 10, not " + std::to_string(window_min));
    }
    return {};
}

// A code point decoded from valid UTF-8, and the bytes it took.
std::pair<char32_t, std::size_t> decode(std::string_view bytes) {
    // Going through unsigned char matters where char is signed: 0xC2 would otherwise be
    // sign-extended to 0xFFFFFFC2 and fail each length comparison below. The view must not be
    // empty, since byte(0) is read at once.
    auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[i])); };
    char32_t lead = byte(0);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the view is taken as one byte, which keeps the loop below
    // from reading past the end and still lets the caller advance.
    if (length > bytes.size()) {
        return {lead, 1};
    }
    // The shift strips the length marker from the lead byte: the mask is 0x1F for two bytes, 0x0F
    // for three and 0x07 for four.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        // Each continuation byte adds six bits. For C2 A0 the lead leaves 2, and (2 << 6) | 0x20
        // gives 0xA0, the no-break space.
        code = (code << 6) | (byte(i) & 0x3F);
    }
    return {code, length};
}

// The same code points that \s matches in JavaScript. U+0085 is not among them, so a link may
// contain it.
bool is_link_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
    // The size test must come first, because this form of std::equal reads prefix.size()
    // characters from text without checking its end.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // Folds A to Z only, independent of the locale; bytes of multi-byte characters are
               // compared unchanged.
               auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(a) == lower(b);
           });
}

Result<void> validate(const server::State& state) {
    return not_empty(state.session_id, "session_id");
}

Result<void> validate(const server::Card& card) {
    // Fragments come first and the source last, so a card with both an empty fragment key and an
    // empty answer reports the fragment key.
    return first_failure(
        [&] {
            return each(card.fragments, [](const KeyedFragment& fragment) {
                return keyed_fragment(fragment, "fragments[].text", "fragments[].key");
            });
        },
        [&] { return absent_or_not_empty(card.answer, "answer"); },
        [&] { return absent_or_not_empty(card.key, "key"); },
        [&] { return absent_or_not_empty(card.name, "name"); }, [&] { return validate_card_also(card.also); },
        [&] { return validate_web_source(card.source); });
}

// Only the owed texts are checked; an empty about or an empty gap passes.
Result<void> validate(const server::Wrap& wrap) {
    return each(wrap.owe, [](const Fragment& owed) { return not_empty(owed.text, "owe[].text"); });
}

Result<void> validate(const server::CatchUpResult& result) {
    return first_failure([&] { return window(result.window_min); },
                         [&]() -> Result<void> {
                             // With a now line the bullets may be empty; without one there must be
                             // at least one bullet. The bullets' own texts and keys wait for the
                             // next check.
                             if (result.now) {
                                 return keyed_fragment(*result.now, "now.text", "now.key");
                             }
                             if (result.bullets.empty()) {
                                 return fail("a catch-up needs a now line or a bullet");
                             }
                             return {};
                         },
                         [&] {
                             return each(result.bullets, [](const KeyedFragment& bullet) {
                                 return keyed_fragment(bullet, "bullets[].text", "bullets[].key");
                             });
                         },
                         [&] { return validate_alert_texts(result.alerts); });
}

Result<void> validate(const server::CatchUpEmpty& empty) {
    return window(empty.window_min);
}

Result<void> validate(const server::SuggestResult& result) {
    // The count is settled before any question is looked at, so four empty questions are reported
    // as too many, not as empty.
    if (result.questions.empty() || result.questions.size() > 3) {
        return fail("questions must hold one to three");
    }
    return each(result.questions, [](const Suggestion& question) {
        return first_failure([&] { return not_empty(question.text, "questions[].text"); },
                             [&] { return absent_or_not_empty(question.key, "questions[].key"); },
                             [&] { return absent_or_not_empty(question.quote, "questions[].quote"); });
    });
}

Result<void> validate(const server::Slides& slides) {
    return first_failure(
        [&] {
            return each(slides.decks, [](const SlideDeck& deck) { return not_empty(deck.id, "decks[].id"); });
        },
        [&]() -> Result<void> {
            // Absent means no switch is reported and passes, whereas a list that is present must
            // name at least one deck.
            if (!slides.switched_from) {
                return {};
            }
            // An empty list passes this step and is caught by the size test after it, so [""] and
            // [] get different errors.
            if (auto entries = each(*slides.switched_from,
                                    [](const std::string& id) { return not_empty(id, "switched_from[]"); });
                !entries) {
                return entries;
            }
            if (slides.switched_from->empty()) {
                return fail("switched_from must not be empty");
            }
            return {};
        });
}

Result<void> validate(const server::SlideNow& now) {
    return first_failure([&] { return not_empty(now.deck_id, "deck_id"); },
                         [&]() -> Result<void> {
                             if (now.n == 0) {
                                 return fail("n starts at 1");
                             }
                             return {};
                         });
}

Result<void> validate(const server::Points& points) {
    constexpr std::size_t max_items = 6;
    return first_failure([&] { return at_most(points.topic, 60, "topic"); },
                         [&]() -> Result<void> {
                             // An empty topic is allowed, and so is an empty item list; only the
                             // upper bound is enforced here.
                             if (points.items.size() > max_items) {
                                 return fail("items must hold at most " + std::to_string(max_items));
                             }
                             return {};
                         },
                         [&] {
                             return each(points.items, [](const DiscussionPoint& item) {
                                 // An empty text is reported as empty, never as a length.
                                 return first_failure([&] { return not_empty(item.id, "items[].id"); },
                                                      [&] { return at_most(item.id, 40, "items[].id"); },
                                                      [&] { return not_empty(item.text, "items[].text"); },
                                                      [&] { return at_most(item.text, 100, "items[].text"); },
                                                      [&] { return not_empty(item.say, "items[].say"); },
                                                      [&] { return at_most(item.say, 220, "items[].say"); });
                             });
                         });
}

// Variants without checks.
template <class Message>
Result<void> validate(const Message&) {
    // Overload resolution prefers the non-template functions above, so this takes just the message
    // types that have none. A type added to the variant lands here and is accepted unchecked until
    // it gets its own overload.
    return {};
}

}  // namespace

Result<void> validate_card_also(const std::optional<std::vector<CardAlso>>& also) {
    if (!also) {
        return {};
    }
    // A list that is present but empty fails, unlike an absent one.
    if (also->empty() || also->size() > 2) {
        return fail("also must hold one or two");
    }
    return each(*also, [](const CardAlso& entry) {
        return first_failure([&] { return not_empty(entry.context, "also[].context"); },
                             [&] { return not_empty(entry.answer, "also[].answer"); },
                             [&] { return absent_or_not_empty(entry.key, "also[].key"); });
    });
}

Result<void> validate_web_source(const std::optional<WebSource>& source) {
    if (!source) {
        return {};
    }
    // Length goes before form, so an overlong link with a wrong scheme is reported as too long.
    return first_failure([&] { return at_most(source->url, 2000, "source.url"); },
                         [&]() -> Result<void> {
                             if (!is_http_link(source->url)) {
                                 return fail("source.url must be an http(s) link");
                             }
                             return {};
                         },
                         [&] { return at_most(source->title, 300, "source.title"); },
                         [&]() -> Result<void> {
                             if (!source->icon) {
                                 return {};
                             }
                             // The limit covers the whole data URL: the prefix takes 22 units,
                             // which leaves 15978 for the payload.
                             if (auto length = at_most(*source->icon, 16000, "source.icon"); !length) {
                                 return length;
                             }
                             if (!is_png_data_url(*source->icon)) {
                                 return fail("source.icon must be a PNG data URL");
                             }
                             return {};
                         });
}

Result<void> validate_alert_texts(const std::vector<Fragment>& alerts) {
    return each(alerts, [](const Fragment& alert) { return not_empty(alert.text, "alerts[].text"); });
}

bool is_http_link(std::string_view url) {
    std::string_view rest;
    if (starts_with_ignoring_ascii_case(url, "https://")) {
        rest = url.substr(8);
    } else if (starts_with_ignoring_ascii_case(url, "http://")) {
        rest = url.substr(7);
    } else {
        return false;
    }
    if (rest.empty()) {
        return false;
    }
    // Walks whole code points, not bytes. A byte-wise test would take the second byte of "à" (C3
    // A0) for a no-break space and refuse a valid link.
    while (!rest.empty()) {
        auto [code, length] = decode(rest);
        if (is_link_white_space(code)) {
            return false;
        }
        // decode returns a length of at least 1 and at most what is left, so the loop ends and the
        // view is never cut beyond its size.
        rest.remove_prefix(length);
    }
    return true;
}

bool is_png_data_url(std::string_view text) {
    constexpr std::string_view prefix = "data:image/png;base64,";
    // Unlike the link scheme, the prefix must match in exact case.
    if (!text.starts_with(prefix)) {
        return false;
    }
    std::string_view payload = text.substr(prefix.size());
    // Only trailing "=" is removed, however many there are: "AB+/===" leaves "AB+/", while "A=B"
    // keeps its "=" and fails the character test below.
    while (payload.ends_with('=')) {
        payload.remove_suffix(1);
    }
    return !payload.empty() && std::all_of(payload.begin(), payload.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
               c == '/';
    });
}

Result<ServerMessage> parse_server_message(std::string_view frame) {
    auto read = deserialize_server_message(frame);
    if (!read) {
        return fail(std::move(read.error()));
    }
    // White space after the message counts as consumed, so anything still left is real content.
    if (read->consumed < frame.size()) {
        return fail(json::trailing_characters_error(frame, read->consumed));
    }
    // The visitor takes the message by const reference, so read still owns it and can hand it on
    // unchanged below.
    auto valid = std::visit([](const auto& message) { return validate(message); }, read->message);
    if (!valid) {
        return fail(std::move(valid.error()));
    }
    // The explicit move is needed because a member of a local object is not moved implicitly on
    // return.
    return std::move(read->message);
}

}  // namespace tarvik::protocol
