// Profile pictures of the social stand-in's people: a head-and-shoulders figure on a
// background whose colours come from the person's id, so every person keeps one picture.
#pragma once

#include <string>
#include <string_view>

namespace vn::server::social {

inline constexpr int kPictureSizeDefault = 200;
inline constexpr int kPictureSizeMin = 16;
inline constexpr int kPictureSizeMax = 512;

// A square 24-bit BMP (which SDL and every image loader read), `size` pixels wide.
std::string profilePictureBmp(std::string_view personId, int size);

}  // namespace vn::server::social
