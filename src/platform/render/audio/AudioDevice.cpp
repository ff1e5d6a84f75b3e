/*
 * Turns sound names into playing mixer channels. Play gets a mixer chunk from Chunk, which
 * synthesizes and converts a sound on first use, then records the channel's volume and a fresh
 * serial; the returned handle carries channel and serial back to Stop, IsPlaying and
 * EffectiveVolume. Channel volumes reach the mixer reduced by the limiter's headroom, and PostMix
 * runs the summed mix through the limiter, which restores the level. If the constructor leaves
 * open_ false, no call starts or stops anything.
 */
#include "platform/render/audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

namespace vn::audio {
namespace {

int MixVolume(float v) {
  return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

AudioDevice::AudioDevice(AudioOutput output, ErrorLog log) : log_(std::move(log)) {
  if (output == AudioOutput::Headless) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LogOnce(std::string("no audio device (") + SDL_GetError() + "); sounds are off");
    return;
  }
  // The mix is kept in floats so the headroom costs no precision; SDL converts to whatever
  // the device takes.
  if (Mix_OpenAudio(kSampleRate, AUDIO_F32SYS, 2, 1024) != 0) {
    LogOnce(std::string("could not open audio (") + Mix_GetError() + "); sounds are off");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Mix_AllocateChannels(kChannels);
  // Serials handed out start at 1, so the 0 stored here matches no play.
  serials_.assign(kChannels, 0);
  volumes_.assign(kChannels, 1.0f);
  int frequency = kSampleRate, channels = 2;
  Uint16 format = AUDIO_F32SYS;
  Mix_QuerySpec(&frequency, &format, &channels);
  floatMix_ = format == AUDIO_F32SYS;
  // Built from the spec the mixer reports, and before PostMix is registered, because the callback
  // uses limiter_ at once.
  limiter_ = std::make_unique<Limiter>(frequency, channels);
  if (floatMix_ || format == AUDIO_S16SYS) Mix_SetPostMix(&AudioDevice::PostMix, this);
  open_ = true;
}

void AudioDevice::PostMix(void* self, uint8_t* stream, int bytes) {
  auto* device = static_cast<AudioDevice*>(self);
  if (bytes <= 0) return;
  if (device->floatMix_) {
    // The span counts samples, not bytes: 8192 bytes of floats are 2048 samples, or 1024 stereo
    // frames.
    device->limiter_->Process(
        std::span<float>(reinterpret_cast<float*>(stream), static_cast<size_t>(bytes) / sizeof(float)));
  } else {
    device->limiter_->Process(std::span<int16_t>(reinterpret_cast<int16_t*>(stream),
                                                 static_cast<size_t>(bytes) / sizeof(int16_t)));
  }
}

// With volume 0.5 and master 1, the mixer gets 0.5 * 0.25 * 128 = 16.
void AudioDevice::ApplyVolume(int channel) {
  Mix_Volume(channel,
             MixVolume(volumes_[static_cast<size_t>(channel)] * master_ * Limiter::kHeadroom));
}

AudioDevice::~AudioDevice() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  // The callback holds a pointer to this object, so it is removed before the limiter goes away.
  Mix_SetPostMix(nullptr, nullptr);
  for (auto& [name, chunk] : chunks_) {
    // Failed loads are stored as null.
    if (chunk) Mix_FreeChunk(chunk);
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::LogOnce(std::string_view what) {
  // One flag covers every kind of failure, so only the first message gets out.
  if (logged_) return;
  logged_ = true;
  const std::string line = "audio: " + std::string(what);
  if (log_) {
    log_(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

Mix_Chunk* AudioDevice::Chunk(std::string_view name) {
  if (auto it = chunks_.find(name); it != chunks_.end()) return it->second;
  const SoundClip* clip = sounds_.Find(name);
  if (!clip) return nullptr;
  // The mixer converts the WAVE data to the device's own format and keeps its own copy.
  const std::vector<uint8_t> wav = ToWav(*clip);
  Mix_Chunk* chunk =
      Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
  if (!chunk) LogOnce(std::string("could not load sound ") + std::string(name));
  // A failed load is cached too and not tried again; an unknown name returned earlier and leaves
  // no entry.
  chunks_.emplace(std::string(name), chunk);
  return chunk;
}

PlayHandle AudioDevice::Play(std::string_view name, float volume, Loop loop) {
  if (!open_) return {};
  Mix_Chunk* chunk = Chunk(name);
  if (!chunk) return {};
  const int channel = Mix_PlayChannel(-1, chunk, loop == Loop::Forever ? -1 : 0);
  if (channel < 0 || channel >= kChannels) return {};
  volumes_[static_cast<size_t>(channel)] = std::clamp(volume, 0.0f, 1.0f);
  ApplyVolume(channel);
  // A new serial makes older handles to this channel stale.
  const uint64_t serial = nextSerial_++;
  serials_[static_cast<size_t>(channel)] = serial;
  return {channel, serial};
}

bool AudioDevice::IsPlaying(PlayHandle h) const {
  if (!open_ || !h.valid() || h.channel >= kChannels) return false;
  return serials_[static_cast<size_t>(h.channel)] == h.serial && Mix_Playing(h.channel) != 0;
}

float AudioDevice::EffectiveVolume(PlayHandle h) const {
  if (!IsPlaying(h)) return 0.0f;
  // Headroom is left out, since the limiter makes it up.
  return volumes_[static_cast<size_t>(h.channel)] * master_;
}

void AudioDevice::Stop(PlayHandle h) {
  if (IsPlaying(h)) Mix_HaltChannel(h.channel);
}

void AudioDevice::StopAll() {
  if (open_) Mix_HaltChannel(-1);
}

void AudioDevice::SetMasterVolume(float volume) {
  master_ = std::clamp(volume, 0.0f, 1.0f);
  // While closed, volumes_ is empty, so only the master value is kept.
  if (!open_) return;
  for (int c = 0; c < kChannels; ++c) ApplyVolume(c);
}

}  // namespace vn::audio
