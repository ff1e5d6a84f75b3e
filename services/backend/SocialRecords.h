// How the social-network stand-in writes its values down, shared by every store of it:
// permissions as one comma-separated text, and the made-up address of a new person.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vn::server::social {

// The length of a new person's decimal id.
inline constexpr std::size_t kPersonIdDigits = 15;

std::string joinPermissions(const std::vector<std::string>& permissions);
std::vector<std::string> splitPermissions(const std::string& text);
// "Mira Castell", "123456789012345" -> "mira.castell.2345@social.invalid".
std::string personEmail(std::string_view name, std::string_view id);

}  // namespace vn::server::social
