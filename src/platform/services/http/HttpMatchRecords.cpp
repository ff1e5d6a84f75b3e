/*
 * Fetches the player's recent matches and single match records, and checks what arrives before the
 * caller sees it. The list is parsed strictly, from ParseMyMatches down to each seat, and one
 * unusable entry fails the whole answer. A record is checked for size only and handed on as raw
 * text. The list request carries the session ticket when there is a source for it; the record
 * request carries none.
 */
#include "platform/services/http/HttpMatchRecords.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace vn {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kIdBytesMax = 64;
constexpr std::size_t kNameBytesMax = 128;
constexpr std::size_t kSeatsMax = 4;
// A stored record is at most 1 MiB; its JSON answer a little more.
constexpr std::size_t kRecordBytesMax = 1024 * 1024 + 4096;

// A missing key, a wrong type and an overlong text all give nullopt; the caller decides whether
// that refuses the entry or falls back to a default. The limit counts bytes, not characters.
std::optional<std::string> TextOf(const Json& o, const char* key, std::size_t max) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  const auto& s = it->get_ref<const std::string&>();
  if (s.size() > max) return std::nullopt;
  return s;
}

// Both bounds are inclusive, and hi must not be negative because it is cast to unsigned below.
std::optional<std::int64_t> IntegerOf(const Json& o, const char* key, std::int64_t lo,
                                      std::int64_t hi) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number_integer()) return std::nullopt;
  // Compared as unsigned first: 18446744073709551615 would turn into -1 in the signed conversion
  // and could pass for a small number.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(hi))
    return std::nullopt;
  const auto n = it->get<std::int64_t>();
  if (n < lo || n > hi) return std::nullopt;
  return n;
}

std::optional<MatchSummary> SummaryOf(const Json& m) {
  if (!m.is_object()) return std::nullopt;
  MatchSummary s;
  auto match = TextOf(m, "match", kIdBytesMax);
  auto mode = TextOf(m, "mode", 16);
  auto endedAt = IntegerOf(m, "endedAt", 0, INT64_MAX / 2);
  auto place = IntegerOf(m, "place", 0, static_cast<std::int64_t>(kSeatsMax));
  if (!match || !IsMatchId(*match) || !mode || !endedAt || !place) return std::nullopt;
  s.match = *match;
  s.mode = *mode;
  s.endedAt = *endedAt;
  s.place = static_cast<int>(*place);
  // Optional: a missing or unusable room becomes empty and does not refuse the match.
  s.room = TextOf(m, "room", kIdBytesMax).value_or("");
  // A missing stake keeps the default, but one that is present and out of range refuses the match,
  // so a wrong amount is not shown as none.
  if (m.contains("stake")) {
    auto stake = IntegerOf(m, "stake", 0, INT32_MAX);
    if (!stake) return std::nullopt;
    s.stake = *stake;
  }
  s.currency = TextOf(m, "currency", 8).value_or("coins");
  auto seats = m.find("seats");
  if (seats == m.end() || !seats->is_array() || seats->size() > kSeatsMax) return std::nullopt;
  for (const Json& seat : *seats) {
    if (!seat.is_object()) return std::nullopt;
    MatchSeatSummary ss;
    auto index = IntegerOf(seat, "seat", 0, kSeatsMax - 1);
    auto id = TextOf(seat, "id", kIdBytesMax);
    auto name = TextOf(seat, "name", kNameBytesMax);
    if (!index || !id || !name) return std::nullopt;
    ss.seat = static_cast<int>(*index);
    ss.id = *id;
    ss.name = *name;
    auto bot = seat.find("bot");
    // Only a JSON true marks a bot; a missing key or a number such as 1 counts as false.
    ss.bot = bot != seat.end() && bot->is_boolean() && bot->get<bool>();
    s.seats.push_back(std::move(ss));
  }
  return s;
}

}  // namespace

// FetchRecord builds a path from the id, so only 32 hex digits, in either case, are let through.
// The cast matters because isxdigit is undefined for negative char values.
bool IsMatchId(std::string_view id) {
  return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
         });
}

std::optional<std::vector<MatchSummary>> ParseMyMatches(std::string_view body) {
  // With exceptions off, broken JSON gives a discarded value, which the object test below refuses
  // too.
  const Json j = Json::parse(body, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  auto list = j.find("matches");
  if (list == j.end() || !list->is_array() ||
      list->size() > static_cast<std::size_t>(kMyMatchesMax))
    return std::nullopt;
  std::vector<MatchSummary> matches;
  for (const Json& m : *list) {
    auto s = SummaryOf(m);
    if (!s) return std::nullopt;
    matches.push_back(std::move(*s));
  }
  return matches;
}

HttpMatchRecords::HttpMatchRecords(const std::string& serverUrl, TicketSource ticket, World& world)
    : matches_(serverUrl + "/matches", "Match records", world),
      verify_(serverUrl + "/verify", "Match records", world),
      ticket_(std::move(ticket)) {}

void HttpMatchRecords::ListMyMatches(
    int limit, std::function<void(const std::vector<MatchSummary>&)> onSuccess,
    ErrorCallback onFailure) {
  // A limit of 0 or less asks for one match. The upper bound is the same one ParseMyMatches holds
  // the answer to.
  limit = std::clamp(limit, 1, kMyMatchesMax);
  net::HttpHeaders headers;
  // The source is asked on every call, so a new login is picked up without making this object
  // again.
  if (ticket_) headers.emplace_back("X-Session-Ticket", ticket_());
  matches_.Get(
      "/matches/mine?limit=" + std::to_string(limit), std::move(headers),
      [onSuccess = std::move(onSuccess), onFailure](const std::string& body) {
        auto matches = ParseMyMatches(body);
        if (!matches) {
          if (onFailure) onFailure(ServiceConnection::UnreadableAnswer());
          return;
        }
        if (onSuccess) onSuccess(*matches);
      },
      onFailure);
}

void HttpMatchRecords::FetchRecord(std::string matchId,
                                   std::function<void(const std::string&)> onSuccess,
                                   ErrorCallback onFailure) {
  if (!IsMatchId(matchId)) {
    // No request is sent for a malformed id; the refusal goes through the connection, not straight
    // to the callback.
    verify_.Refuse({"InvalidParams", "No such match.", "not a match id"}, std::move(onFailure));
    return;
  }
  verify_.Get(
      "/verify/" + matchId + ".json", {},
      [onSuccess = std::move(onSuccess), onFailure](const std::string& body) {
        // The bound is 1052672 bytes; a longer body is reported as unreadable.
        if (body.size() > kRecordBytesMax) {
          if (onFailure) onFailure(ServiceConnection::UnreadableAnswer());
          return;
        }
        if (onSuccess) onSuccess(body);
      },
      onFailure);
}

}  // namespace vn
