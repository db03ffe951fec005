#include "platform/shell/invoke.hpp"

#include <utility>

namespace tarvik::shell {

Resolver::Resolver(std::function<void(Answer)> deliver) : deliver_(std::move(deliver)) {}

Resolver::Resolver(Resolver&& other) noexcept : deliver_(std::exchange(other.deliver_, nullptr)) {}

Resolver& Resolver::operator=(Resolver&& other) noexcept {
    if (this != &other) {
        if (deliver_) {
            deliver_(Rejected{"the command ended without an answer"});
        }
        deliver_ = std::exchange(other.deliver_, nullptr);
    }
    return *this;
}

Resolver::~Resolver() {
    if (deliver_) {
        deliver_(Rejected{"the command ended without an answer"});
    }
}

void Resolver::answer(Answer answer) {
    if (auto deliver = std::exchange(deliver_, nullptr)) {
        deliver(std::move(answer));
    }
}

void Resolver::resolve(std::string json) {
    answer(Resolved{std::move(json)});
}

void Resolver::reject(std::string text) {
    answer(Rejected{std::move(text)});
}

}  // namespace tarvik::shell
