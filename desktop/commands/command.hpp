#pragma once
// How an app command is declared, once: its name, where it runs, its arguments (a struct and the field table
// that reads it from the invoke's JSON object) and its answer. A body takes the arguments struct and returns
// the answer; CommandBodies holds one typed slot a command of the list.
//
//   struct CatchUp : Command<"catch_up", Runs::main> {
//       using Args = protocol::client::CatchUp;
//       static constexpr std::array fields{required<&Args::window_min,
//       read_unsigned<std::uint8_t>>("windowMin")};
//   };
//   bodies.set<CatchUp>([](const CatchUp::Args& args) -> Result<void> { ... });

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "platform/base/json/record.hpp"
#include "platform/base/result/result.hpp"

namespace tarvik::commands {

// `task`: off the main thread. `in_order`: off the main thread like a task, but one at a time in the order
// the commands arrived. `keychain`: the same on a queue of its own, so a keyring prompt left open holds up
// nothing else.
enum class Runs { main, task, in_order, keychain };

// A command's name as a template argument.
template <std::size_t N>
struct CommandName {
    consteval CommandName(const char (&text)[N]) { std::copy_n(text, N, chars); }
    [[nodiscard]] constexpr std::string_view view() const { return {chars, N - 1}; }
    char chars[N]{};
};

struct NoArguments {};

// The answer of a body that writes its JSON itself; the body returns the text.
struct JsonText {};

// Answers: void (null), bool, std::string (a JSON string), std::optional<std::string> (a string or null) or
// JsonText. A command with arguments hides Args and fields with its own.
template <CommandName Name, Runs Where, class AnswerType = void>
struct Command {
    static constexpr std::string_view name = Name.view();
    static constexpr Runs runs = Where;
    using Answer = AnswerType;
    using Args = NoArguments;
    static constexpr std::array<json::Field<NoArguments>, 0> fields{};
};

// An argument that must be present (a null goes to its reader, which may refuse it).
template <auto Member, auto Read>
constexpr auto required(std::string_view key) {
    return json::field<Member, Read>(key, json::Presence::required);
}

// An argument that may be left out or null; either leaves the member as the struct initialises it.
template <auto Member, auto Read>
constexpr auto optional(std::string_view key) {
    return json::field<Member, Read>(key, json::Presence::optional);
}

template <class Answer>
struct BodyAnswer {
    using type = Answer;
};
template <>
struct BodyAnswer<JsonText> {
    using type = std::string;
};

template <class C>
constexpr bool kTakesArguments = !std::is_same_v<typename C::Args, NoArguments>;

// What a body of C is: it takes C's arguments struct, if C has one, and returns C's answer.
template <class C>
using Body =
    std::conditional_t<kTakesArguments<C>,
                       std::function<Result<typename BodyAnswer<typename C::Answer>::type>(typename C::Args)>,
                       std::function<Result<typename BodyAnswer<typename C::Answer>::type>()>>;

template <class... Commands>
struct CommandList {
    static constexpr std::size_t size = sizeof...(Commands);

    // The page tells commands apart by name alone.
    static constexpr bool names_are_distinct() {
        std::array<std::string_view, size> names{Commands::name...};
        std::ranges::sort(names);
        return std::ranges::adjacent_find(names) == names.end();
    }
};

template <class List>
class BodyTable;

// One body slot a command; a slot left empty answers that its command is not available in this build. Setting
// or getting the body of a command outside the list does not compile.
template <class... Commands>
class BodyTable<CommandList<Commands...>> {
  public:
    template <class C>
    void set(Body<C> body) {
        std::get<Slot<C>>(slots_).body = std::move(body);
    }

    template <class C>
    [[nodiscard]] const Body<C>& get() const {
        return std::get<Slot<C>>(slots_).body;
    }

  private:
    template <class C>
    struct Slot {
        Body<C> body;
    };
    std::tuple<Slot<Commands>...> slots_;
};

}  // namespace tarvik::commands
