/*
 * Builds and reads the shared error body, and guards request readers against JSON that is not an
 * object.
 */
#include "protocol/WireError.h"

namespace vn::protocol {

nlohmann::json encodeError(const WireError& error) {
  return {{"error", {{"code", error.code}, {"message", error.message}}}};
}

std::optional<WireError> decodeError(const nlohmann::json& body) {
  if (!body.is_object()) return std::nullopt;
  auto it = body.find("error");
  if (it == body.end() || !it->is_object()) return std::nullopt;
  WireError e;
  if (auto c = it->find("code"); c != it->end() && c->is_string()) e.code = c->get<std::string>();
  if (auto m = it->find("message"); m != it->end() && m->is_string()) {
    e.message = m->get<std::string>();
  }
  // Members that are missing or not strings stay empty, so {"error":{}} still counts as an error
  // answer, with both texts empty.
  return e;
}

void requireObject(const nlohmann::json& j) {
  if (!j.is_object()) {
    throw nlohmann::json::type_error::create(302, "a request body must be a JSON object", &j);
  }
}

}  // namespace vn::protocol
