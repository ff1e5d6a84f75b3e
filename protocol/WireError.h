// The error answer every HTTP service gives: a stable code that code can branch on and a
// message that the game can show as it is.
#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>

namespace vn::protocol {

struct WireError {
  std::string code;
  std::string message;
};

// {"error":{"code":"...","message":"..."}}
nlohmann::json encodeError(const WireError& error);
// The error of an answer body, or nullopt when the body is not an error answer.
std::optional<WireError> decodeError(const nlohmann::json& body);

// Reading helpers for codecs: a missing required member or a member of the wrong type
// throws nlohmann::json::exception, which the receiving edge turns into an error answer.
// A whole number member must be a whole number within the type's range: a fraction or a
// number beyond it is refused rather than converted, which would be undefined.
template <class T>
void readValue(const nlohmann::json& v, T& out) {
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    using Limits = std::numeric_limits<T>;
    bool fits = false;
    if (v.is_number_unsigned()) {
      fits = v.get<std::uint64_t>() <= static_cast<std::uint64_t>(Limits::max());
    } else if (v.is_number_integer()) {
      const auto n = v.get<std::int64_t>();
      fits = n <= static_cast<std::int64_t>(Limits::max()) &&
             (Limits::is_signed ? n >= static_cast<std::int64_t>(Limits::min()) : n >= 0);
    }
    if (!fits) throw nlohmann::json::type_error::create(302, "not a whole number in range", &v);
    out = v.is_number_unsigned() ? static_cast<T>(v.get<std::uint64_t>())
                                 : static_cast<T>(v.get<std::int64_t>());
  } else {
    v.get_to(out);
  }
}
template <class T>
void readRequired(const nlohmann::json& j, const char* name, T& out) {
  readValue(j.at(name), out);
}
template <class T>
void readOptional(const nlohmann::json& j, const char* name, T& out) {
  if (auto it = j.find(name); it != j.end() && !it->is_null()) readValue(*it, out);
}
// As readValue, for an int read where no output variable stands ready.
inline int readInt(const nlohmann::json& v) {
  int out = 0;
  readValue(v, out);
  return out;
}
// Throws json::type_error unless `j` is an object: a request body is always one.
void requireObject(const nlohmann::json& j);

}  // namespace vn::protocol
