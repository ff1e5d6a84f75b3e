#pragma once
// The sprite generators of each group; SpriteLibrary registers them in this order.

#include <string>
#include <utility>
#include <vector>

#include "platform/render/art/Canvas.h"
#include "platform/render/art/SpriteLibrary.h"

namespace vn::art {

using SpriteRegistry = std::vector<std::pair<std::string, SpriteGenerator>>;

void RegisterBoardArt(SpriteRegistry& out);
void RegisterPieceArt(SpriteRegistry& out);
void RegisterDiceArt(SpriteRegistry& out);
void RegisterAvatarArt(SpriteRegistry& out);
void RegisterEmojiArt(SpriteRegistry& out);
void RegisterUiArt(SpriteRegistry& out);

// Larger copies for title art: a pawn of one colour and a tumbling dice frame at any
// resolution.
SpriteImage DrawPawnSprite(Color c, float pixelsPerUnit);
SpriteImage DrawDiceRollFrame(int frame, float pixelsPerUnit);

}  // namespace vn::art
