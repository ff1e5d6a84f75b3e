// The error answer every HTTP service gives: a stable code that code can branch on and a
// message that the game can show as it is.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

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
template <class T>
void readRequired(const nlohmann::json& j, const char* name, T& out) {
  j.at(name).get_to(out);
}
template <class T>
void readOptional(const nlohmann::json& j, const char* name, T& out) {
  if (auto it = j.find(name); it != j.end() && !it->is_null()) it->get_to(out);
}
// Throws json::type_error unless `j` is an object: a request body is always one.
void requireObject(const nlohmann::json& j);

}  // namespace vn::protocol
