#pragma once
// The sprite generators of each group; SpriteLibrary registers them in this order.

#include <string>
#include <utility>
#include <vector>

#include "platform/render/art/SpriteLibrary.h"

namespace vn::art {

using SpriteRegistry = std::vector<std::pair<std::string, SpriteGenerator>>;

void RegisterBoardArt(SpriteRegistry& out);
void RegisterPieceArt(SpriteRegistry& out);
void RegisterDiceArt(SpriteRegistry& out);
void RegisterAvatarArt(SpriteRegistry& out);
void RegisterEmojiArt(SpriteRegistry& out);
void RegisterUiArt(SpriteRegistry& out);

}  // namespace vn::art
