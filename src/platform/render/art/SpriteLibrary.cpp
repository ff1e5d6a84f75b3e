/*
 * Gathers picture generators from six art groups by name, runs one when its name is first looked
 * up and caches the result. Generators receive the library and fonts through ArtContext, so
 * drawing one picture may look up another. Add replaces a generator and drops its cached picture,
 * so the next lookup uses the new one.
 */
#include "platform/render/art/SpriteLibrary.h"

#include <cassert>

#include "platform/render/art/ArtGenerators.h"
#include "platform/render/art/Fonts.h"

namespace vn::art {

SpriteLibrary::SpriteLibrary() : fonts_(std::make_unique<FontCache>()) {
  SpriteRegistry all;
  RegisterBoardArt(all);
  RegisterPieceArt(all);
  RegisterDiceArt(all);
  RegisterAvatarArt(all);
  RegisterEmojiArt(all);
  RegisterUiArt(all);
  for (auto& [name, make] : all) {
    const bool added = generators_.emplace(name, std::move(make)).second;
    assert(added && "every sprite name is registered once");
    if (added) order_.push_back(name);
  }
}

SpriteLibrary::~SpriteLibrary() = default;

const SpriteImage* SpriteLibrary::Find(std::string_view name) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second.get();
  auto gen = generators_.find(name);
  if (gen == generators_.end()) return nullptr;
  ArtContext ctx{*this, *fonts_};
  auto image = std::make_unique<SpriteImage>(gen->second(ctx));
  return cache_.emplace(std::string(name), std::move(image)).first->second.get();
}

bool SpriteLibrary::Has(std::string_view name) const { return generators_.contains(name); }

std::vector<std::string> SpriteLibrary::Names() const { return order_; }

void SpriteLibrary::Clear() { cache_.clear(); }

void SpriteLibrary::Add(const std::string& name, SpriteImage image) {
  auto picture = std::make_shared<SpriteImage>(std::move(image));
  if (!generators_.count(name)) order_.push_back(name);
  // std::function needs a copyable callable, so the pixels sit behind a shared pointer and each
  // run returns a fresh copy.
  generators_[name] = [picture](ArtContext&) { return *picture; };
  cache_.erase(name);
}

}  // namespace vn::art
