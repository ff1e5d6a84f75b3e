#include "platform/render/art/Palette.h"

namespace vn::art {

Color ColorOf(PawnColor c) {
  switch (c) {
    case PawnColor::Red:
      return Rgb(192, 7, 13);
    case PawnColor::Blue:
      return Rgb(50, 189, 255);
    case PawnColor::Yellow:
      return Rgb(254, 210, 27);
    case PawnColor::Green:
      return Rgb(3, 164, 74);
  }
  return {};
}

std::string_view NameOf(PawnColor c) {
  switch (c) {
    case PawnColor::Red:
      return "red";
    case PawnColor::Blue:
      return "blue";
    case PawnColor::Yellow:
      return "yellow";
    case PawnColor::Green:
      return "green";
  }
  return "";
}

}  // namespace vn::art
