#pragma once
// A picture as the game passes it around: the sprite's name in the engine's picture table
// (downloaded pictures are registered there under their own names). Empty means none.

#include <string>

namespace vn {

using Sprite = std::string;

}  // namespace vn
