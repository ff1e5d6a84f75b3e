/*
 * Turns request bodies, query strings and handler outcomes into checked values and HTTP answers.
 * Bodies can be read in two ways: as a full JSON tree, or by a streaming reader that keeps only
 * the top-level members of one object and strings one level below them. The field readers then
 * pick typed values out of that flat object and report a wrong type by returning false. Handlers
 * registered here run only on an exact path match, and their failures become error responses in
 * one place.
 */
#include "services/common/JsonApi.h"

#include "services/common/Limits.h"

namespace vn::server {

namespace {
// Thrown from the parser callback to abandon a parse midway. It is unrelated to the library's
// exceptions, so the two catch clauses can give different messages.
struct TooDeep {};
}  // namespace

Failure badRequest(std::string message) {
  return Failure{http::status::bad_request, "invalid_request", std::move(message)};
}

Failure wrongFieldFailure() {
  return badRequest("The request is missing a field or has a field of the wrong type.");
}

Failure flatBodyFailure(FlatError error) {
  return badRequest(error == FlatError::kTooDeep ? "The request is nested too deeply."
                                                 : "The request is not valid JSON.");
}

namespace {

// The parser's events, kept as the top-level members of one object. `depth` counts the
// open objects and arrays; a key or value met inside more than `depthMax` of them, or a
// container opened there, ends the reading, as the tree parser's depth check does.
class FlatReader {
 public:
  using Json = nlohmann::json;
  explicit FlatReader(std::optional<int> depthMax) : depthMax_(depthMax) {}

  bool null() {
    return scalar([](FlatValue& v) { v.kind = FlatValue::Kind::Null; });
  }
  bool boolean(bool b) {
    return scalar([b](FlatValue& v) {
      v.kind = FlatValue::Kind::Bool;
      v.boolean = b;
    });
  }
  bool number_integer(Json::number_integer_t n) {
    return scalar([n](FlatValue& v) {
      v.kind = FlatValue::Kind::Integer;
      v.integer = n;
    });
  }
  bool number_unsigned(Json::number_unsigned_t n) {
    return scalar([n](FlatValue& v) {
      v.kind = FlatValue::Kind::Unsigned;
      v.unsignedInteger = n;
    });
  }
  bool number_float(Json::number_float_t, const Json::string_t&) {
    return scalar([](FlatValue& v) { v.kind = FlatValue::Kind::Float; });
  }
  // Strings do not go through scalar, because inside an open member they are collected rather than
  // spoiling it. Once the member is marked Other, further strings are dropped.
  bool string(Json::string_t& text) {
    if (tooDeep()) return false;
    if (atMember()) {
      FlatValue& v = fresh();
      v.kind = FlatValue::Kind::String;
      v.text = std::move(text);
    } else if (depth_ == 2 && member_) {
      if (member_->kind == FlatValue::Kind::StringObject) {
        member_->strings[innerKey_] = std::move(text);
      } else if (member_->kind == FlatValue::Kind::StringArray) {
        member_->items.push_back(std::move(text));
      }
    }
    return true;
  }
  bool binary(Json::binary_t&) {
    return scalar([](FlatValue& v) { v.kind = FlatValue::Kind::Other; });
  }
  bool start_object(std::size_t) { return open(FlatValue::Kind::StringObject); }
  bool start_array(std::size_t) { return open(FlatValue::Kind::StringArray); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(Json::string_t& name) {
    if (tooDeep()) return false;
    if (depth_ == 1) {
      key_ = std::move(name);
    } else if (depth_ == 2) {
      innerKey_ = std::move(name);
    }
    return true;
  }
  // Returning false makes sax_parse report failure instead of throwing; readFlatObject then uses
  // wasTooDeep to tell malformed text from a refused depth.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  bool wasTooDeep() const { return tooDeep_; }
  FlatObject take() { return std::move(object_); }

 private:
  bool tooDeep() {
    // With a limit of 1, {"a":{}} passes, since the inner object opens at depth 1 and closing is
    // not checked. {"a":{"b":1}} is refused at key b, where the depth is 2.
    if (depthMax_ && depth_ > *depthMax_) tooDeep_ = true;
    return tooDeep_;
  }

  // A value met here is a member of the top-level object (not an element of a top-level array).
  bool atMember() const { return depth_ == 1 && object_.isObject; }

  // The member named by the last top-level key, emptied: the later one of a name wins.
  FlatValue& fresh() {
    FlatValue& v = object_.members[key_];
    // Without this reset, {"a":{"x":"1"},"a":{"y":"2"}} would merge both objects under a instead
    // of keeping just the second.
    v = FlatValue{};
    return v;
  }

  // Handles a value that is not a string. At depth 1 it becomes a member; at depth 2 it turns the
  // enclosing member into Other, so {"m":{"a":"x","b":1}} does not read as a text map. Anything
  // deeper is ignored, because the container holding it has already marked the member.
  template <class Set>
  bool scalar(Set set) {
    if (tooDeep()) return false;
    if (atMember()) {
      set(fresh());
    } else if (depth_ == 2 && member_) {
      member_->kind = FlatValue::Kind::Other;  // not a string: the member is not all strings
    }
    return true;
  }

  // A container opened as a member starts out as all strings and keeps that kind until something
  // else turns up in it, so an empty one counts as a valid empty map or list. One opened at depth
  // 2 makes its member Other.
  bool open(FlatValue::Kind kind) {
    if (tooDeep()) return false;
    if (depth_ == 0) {
      object_.isObject = kind == FlatValue::Kind::StringObject;
    } else if (atMember()) {
      // The pointer stays valid while the container is open: new members are added only at depth
      // 1, and close clears it on the way back there.
      member_ = &fresh();
      member_->kind = kind;
    } else if (depth_ == 2 && member_) {
      member_->kind = FlatValue::Kind::Other;
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    if (depth_ == 1) member_ = nullptr;
    return true;
  }

  std::optional<int> depthMax_;
  int depth_ = 0;
  bool tooDeep_ = false;
  FlatObject object_;
  std::string key_;
  std::string innerKey_;
  FlatValue* member_ = nullptr;  // the member whose object or array is open
};

}  // namespace

const FlatValue* FlatObject::find(std::string_view name) const {
  auto it = members.find(name);
  return it == members.end() ? nullptr : &it->second;
}

// Success does not mean the text was an object: a top-level array or plain value also parses, but
// yields no members. A caller that needs to tell an array from an empty object has to look at
// isObject.
std::variant<FlatObject, FlatError> readFlatObject(std::string_view text,
                                                   std::optional<int> depthMax) {
  FlatReader reader(depthMax);
  if (!nlohmann::json::sax_parse(text, &reader)) {
    return reader.wasTooDeep() ? FlatError::kTooDeep : FlatError::kMalformed;
  }
  return reader.take();
}

namespace {

// nullptr: absent or null, which an optional field reads as "keep the default".
const FlatValue* present(const FlatObject& o, std::string_view name) {
  const FlatValue* v = o.find(name);
  return v && v->kind != FlatValue::Kind::Null ? v : nullptr;
}

}  // namespace

// Null counts as a wrong type here, unlike in the optional readers, and out is left untouched on
// failure.
bool readRequiredText(const FlatObject& o, std::string_view name, std::string& out) {
  const FlatValue* v = o.find(name);
  if (!v || v->kind != FlatValue::Kind::String) return false;
  out = v->text;
  return true;
}

// True means the field is acceptable, not that it was there: when it is absent or null, out keeps
// the default the caller put in it. False is returned only for a value of the wrong type. The
// other optional readers follow the same rule.
bool readOptionalText(const FlatObject& o, std::string_view name, std::string& out) {
  const FlatValue* v = present(o, name);
  if (!v) return true;
  return readRequiredText(o, name, out);
}

bool readOptionalBool(const FlatObject& o, std::string_view name, bool& out) {
  const FlatValue* v = present(o, name);
  if (!v) return true;
  if (v->kind != FlatValue::Kind::Bool) return false;
  out = v->boolean;
  return true;
}

bool readOptionalTextMap(const FlatObject& o, std::string_view name,
                         std::map<std::string, std::string>& out) {
  const FlatValue* v = present(o, name);
  if (!v) return true;
  // The kind is still StringObject only if every value inside was a string, so a single number or
  // nested object rejects the whole field rather than being skipped.
  if (v->kind != FlatValue::Kind::StringObject) return false;
  out = v->strings;
  return true;
}

bool readOptionalTextList(const FlatObject& o, std::string_view name,
                          std::vector<std::string>& out) {
  const FlatValue* v = present(o, name);
  if (!v) return true;
  if (v->kind != FlatValue::Kind::StringArray) return false;
  out = v->items;
  return true;
}

// Builds the whole tree, with the depth checked during parsing so that an overly nested body is
// dropped before the rest of it is read.
std::variant<nlohmann::json, Failure> parseJsonBody(std::string_view body) {
  try {
    return nlohmann::json::parse(body,
                                 [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
                                   if (depth > limits::kJsonDepthMax) throw TooDeep{};
                                   return true;
                                 });
  } catch (const TooDeep&) {
    return badRequest("The request is nested too deeply.");
  } catch (const nlohmann::json::exception&) {
    return badRequest("The request is not valid JSON.");
  }
}

HttpResponse answer(const HttpRequest& request, const Outcome& outcome) {
  if (const auto* f = std::get_if<Failure>(&outcome)) {
    return errorResponse(request, f->status, f->code, f->message);
  }
  return jsonResponse(request, http::status::ok, std::get<nlohmann::json>(outcome).dump());
}

// The view points into the request's own storage and must not outlive it. A missing header and an
// empty one both come back empty.
std::string_view headerValue(const HttpRequest& request, std::string_view name) {
  auto it = request.find(boost::beast::string_view(name.data(), name.size()));
  if (it == request.end()) return {};
  auto v = it->value();
  return {v.data(), v.size()};
}

void registerExactAsync(Router& router, http::verb method, std::string path,
                        AsyncHttpHandler handler) {
  router.registerHttpAsync(
      method, path,
      [path, handler = std::move(handler)](const IncomingRequest& req, HttpReply done) {
        // A request handed over for a different path is answered here and the handler never runs.
        // Either this branch or the handler gets done, not both.
        if (req.path != path) {
          done(errorResponse(req.http, http::status::not_found, "not_found",
                             "Nothing is served at this address."));
          return;
        }
        handler(req, std::move(done));
      });
}

void registerExact(Router& router, http::verb method, std::string path,
                   std::function<Outcome(const IncomingRequest&)> handler) {
  router.registerHttp(method, path,
                      [path, handler = std::move(handler)](const IncomingRequest& req) {
                        if (req.path != path) {
                          return errorResponse(req.http, http::status::not_found, "not_found",
                                               "Nothing is served at this address.");
                        }
                        return answer(req.http, handler(req));
                      });
}

}  // namespace vn::server

namespace vn::server {

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// The first pair with the name wins, and the name is compared as sent, without decoding. For
// "a=1&b=x%20y+z", b gives "x y z". A name without "=" gives an empty string, while an absent one
// gives nullopt.
std::optional<std::string> queryParam(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const auto eq = pair.find('=');
    if (pair.substr(0, eq) != name) continue;
    const std::string_view raw =
        eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // Both digits must exist and be hexadecimal, otherwise the percent sign is kept literally,
      // as in "50%". Decoded characters go straight to the output and are not looked at again, so
      // %2B stays a plus and does not become a space.
      if (raw[i] == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 &&
          hexValue(raw[i + 2]) >= 0) {
        out += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
        i += 2;
      } else {
        out += raw[i] == '+' ? ' ' : raw[i];
      }
    }
    return out;
  }
  return std::nullopt;
}

}  // namespace vn::server
