#pragma once
// Turns a sprite into an SDL texture the way it is meant to be drawn: RGBA32 pixels, alpha
// blending and linear filtering (sprites are drawn at twice their canvas size).

#include <SDL.h>

#include "platform/render/art/SpriteImage.h"

namespace vn::art {

// A new static texture holding the sprite, or nullptr when SDL refuses (SDL_GetError says
// why). The caller owns it (SDL_DestroyTexture).
SDL_Texture* MakeTexture(SDL_Renderer* renderer, const SpriteImage& image);

}  // namespace vn::art
