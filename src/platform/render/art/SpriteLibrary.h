#pragma once
// Every picture the game shows, by name. Each sprite is drawn the first time it is asked
// for and kept, so start-up only pays for what the first frame needs.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/art/SpriteImage.h"

namespace vn::art {

class FontCache;
class SpriteLibrary;

struct ArtContext {
  SpriteLibrary& sprites;
  FontCache& fonts;
};

using SpriteGenerator = std::function<SpriteImage(ArtContext&)>;

class SpriteLibrary {
 public:
  SpriteLibrary();
  ~SpriteLibrary();
  SpriteLibrary(const SpriteLibrary&) = delete;
  SpriteLibrary& operator=(const SpriteLibrary&) = delete;

  // The sprite, drawn on first use; nullptr for a name the library does not know.
  // The pointer stays valid as long as the library.
  const SpriteImage* Find(std::string_view name);
  bool Has(std::string_view name) const;
  // Every sprite name, in a stable order (by group: board, pieces, dice, avatars, emoji, UI).
  std::vector<std::string> Names() const;
  // Drops every drawn sprite (they are drawn again on the next Find).
  void Clear();
  // A picture that arrived at run time, under `name` from now on (replacing one of that name).
  void Add(const std::string& name, SpriteImage image);

  FontCache& fonts() { return *fonts_; }

 private:
  std::vector<std::string> order_;
  std::map<std::string, SpriteGenerator, std::less<>> generators_;
  std::map<std::string, std::unique_ptr<SpriteImage>, std::less<>> cache_;
  std::unique_ptr<FontCache> fonts_;
};

}  // namespace vn::art
