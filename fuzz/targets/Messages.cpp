// The wire codecs: backend and social requests as the server decodes them, their results
// as the game decodes them, and the realtime and chat messages in both directions. What
// decodes must encode to a text that decodes again.
#include <nlohmann/json.hpp>

#include "fuzz/FuzzTargets.h"
#include "protocol/BackendMessages.h"
#include "protocol/SocialMessages.h"
#include "protocol/WireError.h"
#include "protocol/chat/ChatMessages.h"
#include "protocol/realtime/RealtimeMessages.h"
#include "services/backend/FlatRequests.h"
#include "services/common/JsonApi.h"

namespace vn::fuzz {

namespace {

// Decodes `text` as the server's edge does, and re-reads what it encodes.
template <class... Requests>
void decodeRequests(std::string_view text) {
  // One request object serves every type in the pack. The round trip relies on req seeing what is
  // later assigned to http.body(); if it held a copy, the second decode would read the original
  // text again.
  server::HttpRequest http;
  http.body() = std::string(text);
  const server::IncomingRequest req{http, "/", "", "fuzz"};
  (
      [&] {
        // The comma fold runs this lambda once for each request type, left to right. A refusal is
        // a normal outcome and goes unchecked; only a decoded value is encoded and read again.
        auto decoded = server::decodeBody<Requests>(req);
        if (auto* r = std::get_if<Requests>(&decoded)) {
          const nlohmann::json again = *r;
          http.body() = again.dump();
          check(std::holds_alternative<Requests>(server::decodeBody<Requests>(req)),
                "an encoded request decodes again");
          // Puts the input back, or the next type in the pack would be given this type's encoding.
          http.body() = std::string(text);
        }
      }(),
      ...);
}

// The busiest requests are read without a tree; that reading must answer as the tree-based
// one does: the same refusal, or the same request.
template <class... Requests>
void compareFlatReading(std::string_view text) {
  server::HttpRequest http;
  http.body() = std::string(text);
  const server::IncomingRequest req{http, "/", "", "fuzz"};
  (
      [&] {
        auto tree = server::decodeBody<Requests>(req);
        auto flat = server::decodeFlatBody<Requests>(req);
        // Equal indexes mean both succeeded or both refused, which is what lets the std::get calls
        // below take the other variant's alternative without throwing.
        check(tree.index() == flat.index(), "the flat reading accepts what the tree accepts");
        if (auto* t = std::get_if<Requests>(&tree)) {
          // Compared as JSON, through to_json, so a field that to_json leaves out would not be
          // compared.
          check(nlohmann::json(*t) == nlohmann::json(std::get<Requests>(flat)),
                "the flat reading reads the same values");
        } else if (auto* f = std::get_if<server::Failure>(&flat)) {
          // Only the message is compared, not the rest of the Failure.
          check(std::get<server::Failure>(tree).message == f->message,
                "the flat reading refuses for the same reason");
        }
      }(),
      ...);
}

// Decodes `text` as the game's clients read answers.
template <class... Results>
void decodeResults(std::string_view text) {
  // With exceptions off, malformed text gives a discarded value. The text is parsed once and the
  // tree is shared by all the result types.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded()) return;
  (
      [&] {
        // The try sits inside the fold, so a type that does not fit the JSON leaves the later
        // types their turn. An exception of another kind is not caught and ends the run.
        try {
          (void)json.get<Results>();
        } catch (const nlohmann::json::exception&) {
        }
      }(),
      ...);
}

}  // namespace

int backendMessages(const std::uint8_t* data, std::size_t size) {
  namespace b = protocol::backend;
  const auto text = textOf(data, size);
  decodeRequests<b::LoginWithCustomIdRequest, b::LoginWithSocialRequest, b::LoginWithEmailRequest,
                 b::RegisterRequest, b::SendAccountRecoveryEmailRequest,
                 b::LinkSocialAccountRequest, b::UpdateDisplayNameRequest, b::GetUserDataRequest,
                 b::UpdateUserDataRequest, b::GetFriendsListRequest, b::FriendRequest,
                 b::GetRealtimeTokenRequest>(text);
  compareFlatReading<b::LoginWithCustomIdRequest, b::LoginWithSocialRequest, b::GetUserDataRequest,
                     b::UpdateUserDataRequest>(text);
  decodeResults<b::LoginResult, b::UpdateDisplayNameResult, b::GetUserDataResult,
                b::UpdateUserDataResult, b::GetFriendsListResult, b::GetRealtimeTokenResult>(text);
  // decodeError is given parsed JSON of any kind, such as a bare number or an array, not just
  // objects.
  if (const auto json = nlohmann::json::parse(text, nullptr, false); !json.is_discarded()) {
    (void)protocol::decodeError(json);
  }
  return 0;
}

int socialMessages(const std::uint8_t* data, std::size_t size) {
  namespace s = protocol::social;
  const auto text = textOf(data, size);
  decodeRequests<s::CreateAccountRequest, s::LoginRequest, s::AddFriendRequest, s::AppRequest,
                 s::ShareRequest>(text);
  decodeResults<s::AccountList, s::SocialAccount, s::AccessToken, s::AppRequestResult,
                s::ShareResult>(text);
  return 0;
}

int realtimeMessages(const std::uint8_t* data, std::size_t size) {
  namespace rt = protocol::realtime;
  const auto text = textOf(data, size);
  // The same bytes are tried as a request and as a report, since nothing in the input says which
  // direction it belongs to.
  auto request = rt::decodeRequest(text);
  if (auto* r = std::get_if<rt::Request>(&request)) {
    check(std::holds_alternative<rt::Request>(rt::decodeRequest(rt::encodeRequest(*r))),
          "an encoded realtime request decodes again");
  }
  if (auto report = rt::decodeReport(text)) {
    check(rt::decodeReport(rt::encodeReport(*report)).has_value(),
          "an encoded realtime report decodes again");
  }
  return 0;
}

int chatMessages(const std::uint8_t* data, std::size_t size) {
  namespace c = protocol::chat;
  const auto text = textOf(data, size);
  // A refused request does not end the work on this input: the text may still be a valid report.
  auto request = c::decodeRequest(text);
  if (auto* r = std::get_if<c::Request>(&request)) {
    check(std::holds_alternative<c::Request>(c::decodeRequest(c::encodeRequest(*r))),
          "an encoded chat request decodes again");
  }
  if (auto report = c::decodeReport(text)) {
    check(c::decodeReport(c::encodeReport(*report)).has_value(),
          "an encoded chat report decodes again");
  }
  return 0;
}

}  // namespace vn::fuzz
