#pragma once

// A visitor made of several lambdas: std::visit(Overloaded{[](const A&) {...}, [](const B&) {...}}, v).

namespace tarvik {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Spelled out for compilers without aggregate deduction (clang before 17, which the lint runs on).
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace tarvik
