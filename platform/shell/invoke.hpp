#pragma once
// One IPC command from a page: a name, its JSON arguments and the resolver that answers it exactly once.

#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace tarvik::shell {

// A success carries one JSON value as text; a failure carries the error text the page's call rejects with.
struct Resolved {
    std::string json;
};
struct Rejected {
    std::string text;
};
using Answer = std::variant<Resolved, Rejected>;

// Move-only. The first answer wins and later ones are ignored; a resolver dropped unanswered rejects with
// "the command ended without an answer", so a page never waits for ever. Any thread may answer.
class Resolver {
  public:
    explicit Resolver(std::function<void(Answer)> deliver);
    Resolver(Resolver&& other) noexcept;
    Resolver& operator=(Resolver&&) noexcept;
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;
    ~Resolver();

    void resolve(std::string json);
    void reject(std::string text);
    void answer(Answer answer);

  private:
    std::function<void(Answer)> deliver_;
};

struct Invoke {
    std::string command;
    std::string args_json;  // always a JSON object
    std::string window_label;
    Resolver resolver;
    bool local_origin = false;  // the calling page was served from the program's own asset origin
};

}  // namespace tarvik::shell
