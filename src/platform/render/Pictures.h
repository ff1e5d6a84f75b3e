#pragma once
// Pictures that arrive at run time (a profile picture downloaded by address): checked and
// decoded into a sprite, then handed to whatever shows sprites (the window's library), under
// a name the game then uses like any other sprite name.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/render/art/SpriteImage.h"

namespace vn::pictures {

// A downloaded picture is refused beyond these bounds.
inline constexpr std::size_t kMaxPictureBytes = 1024 * 1024;
inline constexpr int kMaxPictureSide = 1024;

// PNG, JPEG or BMP bytes (recognised by their signature, not by what the sender claims) of
// at most kMaxPictureBytes and kMaxPictureSide pixels a side, decoded to RGBA; otherwise no
// value and `error` says why.
std::optional<art::SpriteImage> Decode(std::string_view bytes, std::string* error = nullptr);

// Where decoded pictures go; none (headless) drops them. Set by the program that owns the
// window, cleared before the window goes.
using Sink = std::function<void(const std::string& name, art::SpriteImage image)>;
void SetSink(Sink sink);
// Hands a picture to the sink; false without one.
bool Add(const std::string& name, art::SpriteImage image);

}  // namespace vn::pictures
