#pragma once
// Every sound the game plays, by name, synthesized on first use and kept.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/audio/SoundClip.h"

namespace vn::audio {

// Hop sounds form a cycle "hop0".."hop3" that a pawn plays one after another.
inline constexpr int kHopSounds = 4;

class SoundLibrary {
 public:
  // The clip, synthesized on first use; nullptr for an unknown name.
  const SoundClip* Find(std::string_view name);
  bool Has(std::string_view name) const;
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, std::unique_ptr<SoundClip>, std::less<>> cache_;
};

}  // namespace vn::audio
