/*
 * Turns the body of a wallet POST into one typed WalletRequest, or into an Error for the first
 * check it fails. requestFieldOf undoes the form encoding and yields the JSON text;
 * parseWalletRequest reads that text as a flat object, finds the member list for its methodName
 * and checks names, count and kinds. Only then does decode read the values, so its helpers look
 * members up without testing for absence. parseAmount is the shared reader for whole numbers sent
 * as text. Nothing is kept between calls apart from the constant member lists.
 */
#include "services/wallet/WalletRequest.h"

#include <curl/curl.h>

#include <optional>
#include <utility>
#include <vector>

#include "services/common/JsonApi.h"
#include "services/wallet/WalletLimits.h"

namespace vn::server::wallet {

namespace {

// Percent-decoding of one form component ('+' is a space there), by libcurl.
std::optional<std::string> formDecode(std::string_view component) {
  // The view is read-only, so the swap works on a copy. It comes before the percent-decoding so
  // that an encoded plus survives: a+b%2Bc becomes "a b%2Bc" and then "a b+c".
  std::string plus(component);
  for (char& c : plus) {
    if (c == '+') c = ' ';
  }
  int length = 0;
  char* raw = curl_easy_unescape(nullptr, plus.data(), static_cast<int>(plus.size()), &length);
  if (!raw) return std::nullopt;
  // The length reported by libcurl is used because a decoded %00 would end a C string early. The
  // buffer belongs to libcurl and goes back through curl_free once copied.
  std::string decoded(raw, static_cast<std::size_t>(length));
  curl_free(raw);
  return decoded;
}

enum class Kind { Text, Number };

struct Member {
  std::string_view name;
  Kind kind;
};

// The members each message carries besides "methodName".
const std::vector<Member>* membersOf(std::string_view method) {
  static const std::vector<Member> createNewUser = {{"PlayerID", Kind::Text},
                                                    {"Name", Kind::Text},
                                                    {"Cash", Kind::Text},
                                                    {"Is_Social", Kind::Text},
                                                    {"SocialID", Kind::Text}};
  static const std::vector<Member> player = {{"PlayerID", Kind::Text}};
  static const std::vector<Member> updateBalance = {
      {"PlayerID", Kind::Text}, {"coinvalue", Kind::Text}, {"ispg", Kind::Text}};
  static const std::vector<Member> amount = {{"PlayerID", Kind::Text}, {"Amount", Kind::Text}};
  static const std::vector<Member> none = {};
  static const std::vector<Member> rounds = {{"T_ID", Kind::Number}};
  static const std::vector<Member> join = {{"T_ID", Kind::Number}, {"T_joinstr", Kind::Text}};
  // T_ID is Text in this message but Number in the two lists above, which is why tournamentIdOf
  // reads both forms.
  static const std::vector<Member> room = {
      {"T_ID", Kind::Text}, {"PlayerID", Kind::Text}, {"RoundNo", Kind::Text}};
  if (method == "CreateNewUser") return &createNewUser;
  if (method == "GetBalance" || method == "TournamentDetails") return &player;
  if (method == "UpdateBalance") return &updateBalance;
  if (method == "DeductWallet" || method == "WithdrawalRequest") return &amount;
  if (method == "WinnerPercentage" || method == "BettingList") return &none;
  if (method == "TournamentRoundDetails") return &rounds;
  if (method == "Tournamentjoinplayer") return &join;
  if (method == "TouramentRoomCreate") return &room;
  return nullptr;
}

bool isPlayerIdChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == '@';
}

// A member whose kind parseWalletRequest has checked already.
const std::string& textOf(const FlatObject& object, std::string_view key) {
  return object.find(key)->text;
}

Result<std::string> playerIdOf(const FlatObject& object, std::string_view key) {
  std::string id = textOf(object, key);
  if (id.empty() || id.size() > limits::kMaxPlayerIdBytes) {
    return Error{std::string(key) + " must have 1 to 64 characters"};
  }
  for (char c : id) {
    if (!isPlayerIdChar(c)) return Error{std::string(key) + " has a character not allowed"};
  }
  return id;
}

Result<std::int64_t> amountOf(const FlatObject& object, std::string_view key) {
  auto amount = parseAmount(textOf(object, key));
  if (!amount) return Error{std::string(key) + " must be a whole number of coins"};
  return *amount;
}

Result<std::string> boundedText(const FlatObject& object, std::string_view key, std::size_t max) {
  std::string text = textOf(object, key);
  if (text.size() > max) return Error{std::string(key) + " is too long"};
  // Read as unsigned char so that UTF-8 bytes from 0x80 up pass: 0xC3 is 195 here, but as a signed
  // char it would be -61 and count as a control character.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return Error{std::string(key) + " has a control character"};
  }
  return text;
}

Result<std::int64_t> tournamentIdOf(const FlatObject& object) {
  const FlatValue& value = *object.find("T_ID");
  if (value.kind == FlatValue::Kind::Unsigned) {
    auto id = value.unsignedInteger;
    // The upper bound is tested while the value is still unsigned, so the cast below cannot turn a
    // huge number negative.
    if (id >= 1 && id <= static_cast<std::uint64_t>(limits::kMaxAmount)) {
      return static_cast<std::int64_t>(id);
    }
  } else if (value.kind == FlatValue::Kind::String) {
    auto id = parseAmount(value.text);
    if (id && *id >= 1) return *id;
  }
  return Error{"T_ID must name a tournament by its number"};
}

Result<WalletRequest> decode(std::string_view method, const FlatObject& o) {
// Unwraps a Result into a local named var, or leaves decode with its error, so the first failing
// member decides the message. It expands to several statements, so it needs a braced block and a
// name not yet used in that scope.
#define VN_TRY(var, expr)                       \
  auto var##Result = (expr);                    \
  if (!var##Result) return var##Result.error(); \
  auto var = std::move(var##Result.value())

  if (method == "CreateNewUser") {
    VN_TRY(id, playerIdOf(o, "PlayerID"));
    VN_TRY(name, boundedText(o, "Name", limits::kMaxNameBytes));
    VN_TRY(cash, amountOf(o, "Cash"));
    const std::string& social = textOf(o, "Is_Social");
    // Only these two spellings count, so "True" or "1" is refused instead of being read as false.
    if (social != "true" && social != "false") return Error{"Is_Social must be true or false"};
    VN_TRY(socialId, boundedText(o, "SocialID", limits::kMaxSocialIdBytes));
    return WalletRequest{CreateNewUser{id, name, cash, social == "true", socialId}};
  }
  if (method == "GetBalance") {
    VN_TRY(id, playerIdOf(o, "PlayerID"));
    return WalletRequest{GetBalance{id}};
  }
  if (method == "UpdateBalance") {
    VN_TRY(id, playerIdOf(o, "PlayerID"));
    VN_TRY(value, amountOf(o, "coinvalue"));
    const std::string& ispg = textOf(o, "ispg");
    if (ispg != "0" && ispg != "1") return Error{"ispg must be 0 or 1"};
    // 0 is a valid new total in the match form, but not a valid payment: wallet_payments has CHECK
    // (amount > 0).
    if (ispg == "1" && value == 0) return Error{"a top-up needs an amount above 0"};
    if (ispg == "1") return WalletRequest{UpdateBalanceTopUp{id, value}};
    return WalletRequest{UpdateBalance{id, value}};
  }
  if (method == "DeductWallet" || method == "WithdrawalRequest") {
    VN_TRY(id, playerIdOf(o, "PlayerID"));
    VN_TRY(amount, amountOf(o, "Amount"));
    if (amount == 0) return Error{"Amount must be above 0"};
    if (method == "DeductWallet") return WalletRequest{DeductWallet{id, amount}};
    return WalletRequest{WithdrawalRequest{id, amount}};
  }
  if (method == "WinnerPercentage") return WalletRequest{WinnerPercentage{}};
  if (method == "BettingList") return WalletRequest{BettingList{}};
  if (method == "TournamentDetails") {
    VN_TRY(id, playerIdOf(o, "PlayerID"));
    return WalletRequest{TournamentDetails{id}};
  }
  if (method == "TournamentRoundDetails") {
    VN_TRY(tid, tournamentIdOf(o));
    return WalletRequest{TournamentRoundDetails{tid}};
  }
  if (method == "Tournamentjoinplayer") {
    VN_TRY(tid, tournamentIdOf(o));
    // T_joinstr goes through the player id rules and lands in playerId, so the session check in
    // WalletService applies to it as well.
    VN_TRY(id, playerIdOf(o, "T_joinstr"));
    return WalletRequest{Tournamentjoinplayer{tid, id}};
  }
  // No name test is left here: the last method membersOf accepts is TouramentRoomCreate. A message
  // added there without a branch above would be decoded as this one.
  VN_TRY(tid, tournamentIdOf(o));
  VN_TRY(id, playerIdOf(o, "PlayerID"));
  auto round = parseAmount(textOf(o, "RoundNo"));
  if (!round || *round < 1) return Error{"RoundNo must be a round number"};
  return WalletRequest{TouramentRoomCreate{tid, id, *round}};
#undef VN_TRY
}

}  // namespace

std::optional<std::int64_t> parseAmount(std::string_view text) {
  // The length is limited before the loop so that value * 10 stays within 64 bits, which holds
  // while kMaxDecimalDigits is at most 18. Leading zeros count as digits, so 007 gives 7 if it
  // fits the limit.
  if (text.empty() || text.size() > limits::kMaxDecimalDigits) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > limits::kMaxAmount) return std::nullopt;
  return value;
}

Result<std::string> requestFieldOf(std::string_view formBody) {
  std::optional<std::string> request;
  while (!formBody.empty()) {
    std::size_t amp = formBody.find('&');
    std::string_view pair = formBody.substr(0, amp);
    // Takes one pair off the front. An ampersand at the very end leaves an empty rest and is
    // accepted, while a leading or doubled one gives an empty pair, which is refused below because
    // its name is not Request.
    formBody = amp == std::string_view::npos ? std::string_view() : formBody.substr(amp + 1);
    std::size_t eq = pair.find('=');
    auto name = formDecode(pair.substr(0, eq));
    if (!name || *name != "Request" || eq == std::string_view::npos) {
      return Error{"the form must carry exactly one field, Request"};
    }
    if (request) return Error{"the form carries Request twice"};
    request = formDecode(pair.substr(eq + 1));
    if (!request) return Error{"the Request field is not URL-encoded"};
  }
  if (!request) return Error{"the form has no Request field"};
  return std::move(*request);
}

Result<WalletRequest> parseWalletRequest(std::string_view requestText) {
  // Read from the parser's events: a request is one flat object, and no tree is built.
  // Nesting is not bounded here: a nested member is refused by its kind or as unexpected.
  auto read = readFlatObject(requestText, std::nullopt);
  const FlatObject* object = std::get_if<FlatObject>(&read);
  if (!object || !object->isObject) return Error{"Request is not a JSON object"};
  const FlatValue* method = object->find("methodName");
  if (!method || method->kind != FlatValue::Kind::String) return Error{"methodName is missing"};
  const std::string& name = method->text;
  const std::vector<Member>* members = membersOf(name);
  if (!members) return Error{"unknown methodName"};
  // The extra 1 is methodName. With the count equal and each listed name found below, there is no
  // room for an unlisted member: GetBalance must have exactly 2.
  if (object->members.size() != members->size() + 1) {
    return Error{"unexpected members in " + name};
  }
  for (const Member& m : *members) {
    const FlatValue* v = object->find(m.name);
    if (!v) return Error{std::string(m.name) + " is missing"};
    bool kindOk = m.kind == Kind::Text ? v->kind == FlatValue::Kind::String
                                       : v->kind == FlatValue::Kind::Unsigned;
    if (!kindOk) return Error{std::string(m.name) + " has the wrong kind of value"};
  }
  return decode(name, *object);
}

}  // namespace vn::server::wallet
