#define PCRE2_CODE_UNIT_WIDTH 8
#include "accounts/EmailAddress.h"

#include <pcre2.h>

#include <memory>

#include "accounts/AccountLimits.h"
#include "platform/engine/Debug.h"

namespace vn {
namespace {

// The conditions test the next character with a look-ahead: "(?(?=\")" is what a condition on
// a bare expression means. \w and \d take Unicode letters and digits, as the pattern always
// did; [a-z] stays ASCII.
constexpr std::string_view kPattern =
    R"re(^(?(?=")(".+?(?<!\\)"@)|(([0-9a-z]((\.(?!\.))|[-!#\$%&'\*\+/=\?\^`\{\}\|~\w])*)(?<=[0-9a-z])@))(?(?=\[)(\[(\d{1,3}\.){3}\d{1,3}\])|(([0-9a-z][-\w]*[0-9a-z]*\.)+[a-z0-9][\-a-z0-9]{0,22}[a-z0-9]))$)re";

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

const pcre2_code* CompiledPattern() {
  static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
    int error = 0;
    PCRE2_SIZE offset = 0;
    // "$" only at the very end: a trailing line break is not part of an address.
    pcre2_code* compiled =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern.data()), kPattern.size(),
                      PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr);
    if (!compiled) {
      PCRE2_UCHAR message[256];
      pcre2_get_error_message(error, message, sizeof message);
      Debug::LogError("E-mail pattern does not compile at " + std::to_string(offset) + ": " +
                      reinterpret_cast<const char*>(message));
    }
    return std::unique_ptr<pcre2_code, CodeDeleter>(compiled);
  }();
  return code.get();
}

}  // namespace

bool IsValidEmailAddress(std::string_view address) {
  if (address.empty() || address.size() > account_limits::kEmailMaxBytes) return false;
  const pcre2_code* code = CompiledPattern();
  if (!code) return false;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(code, nullptr));
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context(
      pcre2_match_context_create(nullptr));
  if (!data || !context) return false;
  pcre2_set_match_limit(context.get(), account_limits::kEmailPatternMatchLimit);
  // Text that is not UTF-8 fails the match with an error code, and so is refused.
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(address.data()), address.size(), 0,
                             0, data.get(), context.get());
  return rc >= 0;
}

}  // namespace vn
