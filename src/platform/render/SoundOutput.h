#pragma once
// The game's sound output on the machine's audio device: audio sources play through it.

#include <memory>

#include "platform/ui/Audio.h"

namespace vn {

// Opens the audio device (nothing plays when there is none); headless runs keep the silent
// output instead.
std::unique_ptr<AudioOutput> OpenSoundOutput();

}  // namespace vn
