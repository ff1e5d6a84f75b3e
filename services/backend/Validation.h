// Bounds and character sets of every field the backend and the social stand-in accept.
// A request with any field out of bounds is refused before anything is read or written.
#pragma once

#include <cstddef>
#include <string_view>

namespace vn::server::backend {

inline constexpr std::size_t kTitleIdMax = 32;
inline constexpr std::size_t kCustomIdMax = 100;
inline constexpr std::size_t kEmailMax = 254;
inline constexpr std::size_t kPasswordMin = 6;
inline constexpr std::size_t kPasswordMax = 100;
inline constexpr std::size_t kDisplayNameMin = 3;
inline constexpr std::size_t kDisplayNameMax = 25;  // characters
inline constexpr std::size_t kRecordKeyMax = 64;
inline constexpr std::size_t kRecordValueMax = 10'000;  // bytes
inline constexpr std::size_t kKeysPerWriteMax = 32;
inline constexpr std::size_t kRecordsPerAccountMax = 256;
inline constexpr std::size_t kPlayerIdMax = 32;
inline constexpr std::size_t kApplicationIdMax = 64;
inline constexpr std::size_t kBearerMax = 128;  // session tickets and access tokens
inline constexpr std::size_t kPersonNameMax = 64;
inline constexpr std::size_t kMessageMax = 1000;
inline constexpr std::size_t kLinkMax = 2000;
inline constexpr std::size_t kRecipientsMax = 50;

bool isTitleId(std::string_view s);        // letters, digits, '-', '_'
bool isCustomId(std::string_view s);       // visible ASCII
bool isEmail(std::string_view s);          // local@domain.tld, visible ASCII
bool isPassword(std::string_view s);       // no control characters
bool isDisplayName(std::string_view s);    // counted in characters; no control characters
bool isRecordKey(std::string_view s);      // letters, digits, '-', '_', '.'
bool isRecordValue(std::string_view s);    // no NUL
bool isPlayerId(std::string_view s);       // upper-case hexadecimal
bool isApplicationId(std::string_view s);  // letters, digits, '-'
bool isBearer(std::string_view s);         // URL-safe base64
bool isPersonId(std::string_view s);       // decimal digits
bool isPersonName(std::string_view s);     // 1..64 characters, no control characters
bool isFreeText(std::string_view s, std::size_t maxBytes);  // may be empty; no control chars
                                                            // other than newline

}  // namespace vn::server::backend
