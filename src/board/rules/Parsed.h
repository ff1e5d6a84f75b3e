#pragma once
// The answer of a parser of untrusted text: a value, or why the text was refused.
#include <optional>
#include <string>
#include <utility>

namespace vn::rules {

template <class T>
struct Parsed {
  std::optional<T> value;
  std::string error;

  static Parsed ok(T v) { return {std::move(v), {}}; }
  static Parsed fail(std::string why) { return {std::nullopt, std::move(why)}; }
  explicit operator bool() const { return value.has_value(); }
};

}  // namespace vn::rules
