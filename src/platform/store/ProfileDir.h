#pragma once
// Where one "device" keeps its preferences and credentials when no --profile-dir is given.

#include <filesystem>

namespace vn::store {

// $XDG_DATA_HOME/vornelle, else $HOME/.local/share/vornelle, else ./vornelle-profile.
// Relative XDG_DATA_HOME values are ignored, as the XDG rules ask.
std::filesystem::path DefaultProfileDir();

}  // namespace vn::store
