/*
 * Holds the table behind the deployment settings, the code that checks and applies new values, and
 * the replaceable betting lists. Each table row ties a setting name to the static member it
 * writes, the kind of check it needs and its default. A configuration is first checked and
 * collected as pairs of row and value, JSON members before overrides, and the members are written
 * only after the last check has passed. The betting lists live outside the table, so a deployment
 * reset does not touch them.
 */
#include "foundation/StaticStrings.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <variant>

#include "platform/engine/Debug.h"

namespace vn {
namespace {

enum class Kind { Text, Url, Seconds };

// The kind and the pointer type in target must agree: Seconds goes with a float*, the other kinds
// with a std::string*. Staging picks the value type by kind and applying picks it by target, so a
// mismatched row would make std::get throw.
struct Setting {
  std::string_view name;
  Kind kind;
  std::variant<std::string*, float*> target;
  std::variant<std::string, float> defaultValue;
};

std::vector<Setting>& Settings() {
  using S = StaticStrings;
  // The defaults are the members' initial values, taken before anything configures them.
  static std::vector<Setting> settings = [] {
    std::vector<Setting> list = {
        {"AndroidPackageName", Kind::Text, &S::AndroidPackageName, {}},
        {"notificationTitle", Kind::Text, &S::notificationTitle, {}},
        {"notificationMessage", Kind::Text, &S::notificationMessage, {}},
        {"baseUrl", Kind::Url, &S::baseUrl, {}},
        {"baseUrlNew", Kind::Url, &S::baseUrlNew, {}},
        {"WaitTimeUntilStartWithBots", Kind::Seconds, &S::WaitTimeUntilStartWithBots, {}},
        {"PlayFabTitleID", Kind::Text, &S::PlayFabTitleID, {}},
        {"PhotonAppID", Kind::Text, &S::PhotonAppID, {}},
        {"PhotonChatID", Kind::Text, &S::PhotonChatID, {}},
        {"adMobAndroidID", Kind::Text, &S::adMobAndroidID, {}},
        {"adMobiOSID", Kind::Text, &S::adMobiOSID, {}},
        {"storeListingUrlPrefix", Kind::Url, &S::storeListingUrlPrefix, {}},
        {"facebookShareLinkTitle", Kind::Text, &S::facebookShareLinkTitle, {}},
        {"SharePrivateLinkMessage", Kind::Text, &S::SharePrivateLinkMessage, {}},
        {"SharePrivateLinkMessage2", Kind::Text, &S::SharePrivateLinkMessage2, {}},
        {"ShareScreenShotText", Kind::Text, &S::ShareScreenShotText, {}},
        {"facebookInviteMessage", Kind::Text, &S::facebookInviteMessage, {}},
        {"IWantPlayAgain", Kind::Text, &S::IWantPlayAgain, {}},
        {"cantPlayRightNow", Kind::Text, &S::cantPlayRightNow, {}},
        {"waitingForOpponent", Kind::Text, &S::waitingForOpponent, {}},
        {"addCoinsHackString", Kind::Text, &S::addCoinsHackString, {}},
    };
    // Each {} above starts as an empty string; this replaces it with the member's own value and
    // type, so the wait time's default becomes the float 20 and a reset can read it back as a
    // float.
    for (auto& s : list) std::visit([&](auto* p) { s.defaultValue = *p; }, s.target);
    return list;
  }();
  return settings;
}
// Builds the table during static initialization. Left to the first use, it would take as a default
// whatever had by then been assigned directly to a member such as baseUrl.
[[maybe_unused]] const bool kDefaultsTaken = (Settings(), true);

// Names match exactly, case included. The pointer stays good because the table is not resized once
// built; staged entries rely on that.
const Setting* Find(std::string_view name) {
  for (const auto& s : Settings())
    if (s.name == name) return &s;
  return nullptr;
}

constexpr float kMaxSeconds = 3600;

// A checked value for one setting, or the reason it is refused.
using Staged = std::variant<std::string, float>;

std::optional<std::string> CheckText(const Setting& s, const std::string& value) {
  const std::string where = "setting " + std::string(s.name) + ": ";
  if (value.size() > StaticStrings::kMaxSettingLength) return where + "value too long";
  // The bytes are read as unsigned so that UTF-8 bytes from 0x80 up pass; as signed chars they
  // would be negative and count as control characters.
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7f) return where + "control characters are not allowed";
  // An empty address passes, so a configuration can clear an endpoint.
  if (s.kind == Kind::Url && !value.empty() &&
      !(value.starts_with("http://") || value.starts_with("https://")))
    return where + "an address must start with http:// or https://";
  if (s.kind == Kind::Url && value.find(' ') != std::string::npos)
    return where + "an address may not contain spaces";
  return std::nullopt;
}

std::optional<std::string> CheckSeconds(const Setting& s, float value) {
  // NaN fails both comparisons, so without isfinite it would get through, and from_chars does
  // accept the text nan. Both limits are allowed values.
  if (!std::isfinite(value) || value < 0 || value > kMaxSeconds)
    return "setting " + std::string(s.name) + ": seconds must be from 0 to 3600";
  return std::nullopt;
}

std::optional<std::string> StageJson(const std::string& key, const nlohmann::json& value,
                                     std::vector<std::pair<const Setting*, Staged>>& out) {
  const Setting* s = Find(key);
  if (!s) return "unknown setting " + key.substr(0, 64);
  if (s->kind == Kind::Seconds) {
    if (!value.is_number()) return "setting " + key + ": a number is expected";
    const float seconds = value.get<float>();
    if (auto e = CheckSeconds(*s, seconds)) return e;
    out.emplace_back(s, seconds);
    return std::nullopt;
  }
  if (!value.is_string()) return "setting " + key + ": a text is expected";
  std::string text = value.get<std::string>();
  if (auto e = CheckText(*s, text)) return e;
  out.emplace_back(s, std::move(text));
  return std::nullopt;
}

std::optional<std::string> StageOverride(std::string_view line,
                                         std::vector<std::pair<const Setting*, Staged>>& out) {
  // Splits at the first '=', so the value may hold more of them: notificationTitle=a=b sets a=b.
  // Nothing is trimmed, and a space before the '=' makes the name unknown.
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return "an override must read key=value";
  const std::string_view key = line.substr(0, eq);
  const std::string_view value = line.substr(eq + 1);
  const Setting* s = Find(key);
  if (!s) return "unknown setting " + std::string(key.substr(0, 64));
  if (s->kind == Kind::Seconds) {
    float seconds = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // The number must use up the whole value: 20s stops at the s and is refused, while 2e1 is read
    // as 20.
    if (ec != std::errc() || end != value.data() + value.size() || value.empty())
      return "setting " + std::string(key) + ": a number is expected";
    if (auto e = CheckSeconds(*s, seconds)) return e;
    out.emplace_back(s, seconds);
    return std::nullopt;
  }
  std::string text(value);
  if (auto e = CheckText(*s, text)) return e;
  out.emplace_back(s, std::move(text));
  return std::nullopt;
}

}  // namespace

StaticStrings::Bids& StaticStrings::bids() {
  static Bids b = {{500, 2000, 10000, 50000, 250000, 1000000, 2000000, 5000000},
                   {"500", "2000", "10k", "50k", "250k", "1M", "2M", "5M"}};
  return b;
}

bool StaticStrings::SetBids(std::vector<int32_t> values, std::vector<std::string> labels) {
  if (values.size() != labels.size() || values.empty() || values.size() > kMaxBids) {
    Debug::LogError("Betting list refused: " + std::to_string(values.size()) + " values and " +
                    std::to_string(labels.size()) + " labels");
    return false;
  }
  // Both lists are replaced together, so a label keeps the index of its value. Iterators and
  // element references taken earlier are invalid from here on.
  bids() = {std::move(values), std::move(labels)};
  return true;
}

// Repeats the starting lists in bids(), so a change to one must be made in the other.
void StaticStrings::ResetBids() {
  SetBids({500, 2000, 10000, 50000, 250000, 1000000, 2000000, 5000000},
          {"500", "2000", "10k", "50k", "250k", "1M", "2M", "5M"});
}

bool StaticStrings::IsAddCoinsHackString(std::string_view nickname) {
  return !addCoinsHackString.empty() && nickname == addCoinsHackString;
}

std::string StaticStrings::StoreListingUrl() { return storeListingUrlPrefix + AndroidPackageName; }

std::optional<std::string> StaticStrings::Configure(std::string_view json,
                                                    std::span<const std::string> overrides) {
  if (json.size() > kMaxConfigBytes) return "configuration larger than 64 KiB";
  // Overrides are staged after the JSON members, so they win: a file with a wait of 30 and an
  // override of 5 leaves 5.
  std::vector<std::pair<const Setting*, Staged>> staged;
  if (!json.empty()) {
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return "configuration is not valid JSON";
    if (!doc.is_object()) return "configuration must be a JSON object";
    for (const auto& [key, value] : doc.items())
      if (auto e = StageJson(key, value, staged)) return e;
  }
  for (const auto& line : overrides)
    if (auto e = StageOverride(line, staged)) return e;
  // Everything is valid: apply in one step, later entries winning.
  for (auto& [setting, value] : staged) {
    if (auto* text = std::get_if<std::string*>(&setting->target))
      **text = std::get<std::string>(value);
    else
      *std::get<float*>(setting->target) = std::get<float>(value);
  }
  return std::nullopt;
}

std::optional<std::string> StaticStrings::ConfigureFromFile(
    const std::string& path, std::span<const std::string> overrides) {
  std::string text;
  if (!path.empty()) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot read configuration file " + path;
    // One byte over the limit is asked for, so an oversized file shows without being read whole:
    // 65536 bytes pass, 65537 are refused.
    text.resize(kMaxConfigBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxConfigBytes) return "configuration larger than 64 KiB";
    // Configure takes an empty text as no file, so an empty file has to be refused here or it
    // would pass unnoticed.
    if (text.empty()) return "configuration file " + path + " is empty";
  }
  return Configure(text, overrides);
}

void StaticStrings::ResetDeploymentDefaults() {
  for (auto& s : Settings()) {
    if (auto* text = std::get_if<std::string*>(&s.target))
      **text = std::get<std::string>(s.defaultValue);
    else
      *std::get<float*>(s.target) = std::get<float>(s.defaultValue);
  }
}

std::vector<std::string_view> StaticStrings::DeploymentSettingNames() {
  std::vector<std::string_view> names;
  for (const auto& s : Settings()) names.push_back(s.name);
  return names;
}

}  // namespace vn
