/*
 * Uploads a sprite's pixels into a new SDL texture, destroying it again if the upload fails.
 */
#include "platform/render/art/SpriteTexture.h"

namespace vn::art {

SDL_Texture* MakeTexture(SDL_Renderer* renderer, const SpriteImage& image) {
  if (!renderer || image.width <= 0 || image.height <= 0) return nullptr;
  SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                     image.width, image.height);
  if (!t) return nullptr;
  // The pitch counts bytes: four per pixel without row padding, so a 320-pixel row is 1280.
  if (SDL_UpdateTexture(t, nullptr, image.rgba.data(), image.width * 4) != 0) {
    SDL_DestroyTexture(t);
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

}  // namespace vn::art
