/*
 * Hands the address to SDL, whose zero result means success.
 */
#include "platform/render/UrlOpener.h"

#include <SDL.h>

namespace vn {

bool OpenUrlInSystemBrowser(const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; }

}  // namespace vn
