/*
 * Holds the recipe for each sound and the table that names them. A recipe layers tones, bells and
 * noise bursts at chosen start times in a Synth buffer of fixed length, then has Finish scale the
 * result to a peak, which sets its loudness relative to the other sounds. Find runs a recipe on
 * the first request and keeps the clip in cache_; Has and Names read only the table and synthesize
 * nothing.
 */
#include "platform/render/audio/SoundLibrary.h"

#include <array>
#include <functional>
#include <utility>

#include "platform/render/audio/Synth.h"

namespace vn::audio {
namespace {

// Note frequencies (Hz) used by the chimes.
constexpr float C4 = 261.63f, E4 = 329.63f, G4 = 392.0f, A4 = 440.0f;
constexpr float C5 = 523.25f, D5 = 587.33f, E5 = 659.25f, G5 = 783.99f, A5 = 880.0f;
constexpr float C6 = 1046.5f, E6 = 1318.5f, G6 = 1568.0f;

SoundClip DiceRoll() {
  // Dice rattling in a cup, then tumbling out: clacks that come further apart and softer.
  Synth s(0.62f);
  const float times[] = {0.0f, 0.045f, 0.1f, 0.14f, 0.2f, 0.255f, 0.32f, 0.39f, 0.47f};
  for (int i = 0; i < 9; ++i) {
    // Falls from 1.0 at the first clack to 0.44 at the ninth.
    const float amp = 1.0f - 0.07f * i;
    // Multiplying by 5 modulo 7 scatters the pitches instead of letting them climb: 1900, 3050,
    // 2590, 2130 Hz and so on.
    const float pitch = 1900.0f + 230.0f * ((i * 5) % 7);
    // A different seed for each clack keeps the bursts from sounding identical, yet the whole roll
    // comes out the same on every run.
    s.Noise(times[i], 0.05f, 2600.0f, 0.55f * amp, 0.008f, static_cast<uint32_t>(i + 3));
    s.Tone(times[i], 0.06f, pitch, pitch * 0.97f, 0.28f * amp, Wave::Sine, 0.001f, 0.012f);
    s.Tone(times[i], 0.05f, pitch * 0.52f, pitch * 0.5f, 0.16f * amp, Wave::Triangle, 0.001f,
           0.01f);
  }
  return s.Finish(0.75f);
}

SoundClip Hop(int i) {
  // A soft wooden "bloop" that rises a little; four notes of a pentatonic run.
  const float notes[kHopSounds] = {C5, D5, E5, G5};
  const float f = notes[i % kHopSounds];
  Synth s(0.13f);
  // Since 0.8 * 1.25 = 1, the exponential glide passes through the note itself halfway: for C5 it
  // runs from about 419 to 654 Hz.
  s.Tone(0, 0.12f, f * 0.8f, f * 1.25f, 0.7f, Wave::Sine, 0.004f, 0.04f);
  // Both ends are doubled, so this layer stays an octave above the first.
  s.Tone(0, 0.1f, f * 1.6f, f * 2.5f, 0.18f, Wave::Triangle, 0.004f, 0.025f);
  s.Noise(0, 0.02f, 3000, 0.12f, 0.004f, static_cast<uint32_t>(i + 11));
  return s.Finish(0.6f);
}

SoundClip KilledPawn() {
  // A cartoon fall: a wobbling slide down and a thump.
  Synth s(0.62f);
  // The last two arguments are the wobble: 14 times a second, 4 % up and down.
  s.Tone(0, 0.48f, 880, 150, 0.55f, Wave::SoftSquare, 0.005f, 0.5f, 14, 0.04f);
  s.Tone(0, 0.48f, 1760, 300, 0.12f, Wave::Sine, 0.005f, 0.3f, 14, 0.04f);
  s.Noise(0, 0.3f, 1200, 0.25f, 0.12f, 7);
  // The thump starts 20 ms before the slide ends, leaving no gap, and is over at 0.61 s, just
  // inside the buffer.
  s.Tone(0.46f, 0.15f, 120, 60, 0.7f, Wave::Sine, 0.002f, 0.05f);
  return s.Finish(0.8f);
}

SoundClip PawnHome() {
  // A bright rising arpeggio of chimes.
  Synth s(1.0f);
  const float notes[] = {C5, E5, G5, C6};
  for (int i = 0; i < 4; ++i) s.Bell(0.085f * i, notes[i], 0.5f + 0.1f * i, 0.22f);
  // 0.34 s is the next 85 ms step after the four notes. This bell would ring for 1.2 s; the buffer
  // cuts it at 1.0 s and the fade in Finish hides the cut.
  s.Bell(0.34f, E6, 0.25f, 0.3f);
  return s.Finish(0.75f);
}

SoundClip MyTurn() {
  Synth s(0.6f);
  s.Bell(0, G5, 0.6f, 0.18f);
  // Starts while the first bell still rings, so the two notes blend.
  s.Bell(0.12f, C6, 0.7f, 0.25f);
  return s.Finish(0.7f);
}

SoundClip OpponentTurn() {
  // A soft low marimba note.
  Synth s(0.35f);
  s.Tone(0, 0.33f, E4, E4, 0.7f, Wave::Sine, 0.003f, 0.09f);
  // The high partial dies in a fraction of the fundamental's time, which gives the knock of the
  // mallet at the start.
  s.Tone(0, 0.12f, E4 * 4, E4 * 4, 0.15f, Wave::Sine, 0.002f, 0.02f);
  s.Tone(0, 0.2f, E4 * 2, E4 * 2, 0.2f, Wave::Sine, 0.003f, 0.05f);
  return s.Finish(0.55f);
}

SoundClip TimerWarning() {
  Synth s(0.42f);
  // Two beeps of 90 ms with 110 ms of silence between them.
  for (float t : {0.0f, 0.2f}) {
    s.Tone(t, 0.09f, A5, A5, 0.6f, Wave::SoftSquare, 0.003f, 0.08f);
    s.Tone(t, 0.09f, A5 * 2, A5 * 2, 0.12f, Wave::Sine, 0.003f, 0.05f);
  }
  return s.Finish(0.6f);
}

SoundClip Win() {
  // A small fanfare: a quick triplet up to a held chord with a shimmer on top.
  Synth s(2.0f);
  const float lead[] = {G4, C5, E5};
  for (int i = 0; i < 3; ++i) {
    // Each note lasts 10 ms longer than the step to the next, and the third ends at 0.34 s,
    // exactly where the chord comes in. Moving one start time means moving the others.
    s.Tone(0.11f * i, 0.12f, lead[i], lead[i], 0.45f, Wave::Triangle, 0.004f, 0.2f);
    s.Bell(0.11f * i, lead[i] * 2, 0.15f, 0.1f);
  }
  for (float f : {C5, E5, G5, C6}) {
    // A slow vibrato of only 0.4 % keeps the held chord from sounding static.
    s.Tone(0.34f, 1.4f, f, f, 0.28f, Wave::Triangle, 0.01f, 0.7f, 5.5f, 0.004f);
  }
  s.Tone(0.34f, 1.4f, C4, C4, 0.3f, Wave::Sine, 0.01f, 0.6f);
  const float sparkle[] = {C6, E6, G6, E6, G6};
  for (int i = 0; i < 5; ++i) s.Bell(0.4f + 0.09f * i, sparkle[i], 0.18f, 0.15f);
  return s.Finish(0.8f);
}

SoundClip ButtonClick() {
  Synth s(0.05f);
  s.Noise(0, 0.02f, 4000, 0.4f, 0.003f, 5);
  s.Tone(0, 0.04f, 1400, 1100, 0.5f, Wave::Sine, 0.001f, 0.01f);
  return s.Finish(0.5f);
}

SoundClip PlayerLeft() {
  Synth s(0.6f);
  s.Tone(0, 0.22f, E4 * 2, E4 * 2, 0.5f, Wave::Triangle, 0.006f, 0.15f);
  // Overlaps the end of the first note by 20 ms, so the fall from E to C has no hole.
  s.Tone(0.2f, 0.38f, C4 * 2, C4 * 2, 0.5f, Wave::Triangle, 0.006f, 0.2f);
  s.Tone(0.2f, 0.38f, A4, A4, 0.2f, Wave::Sine, 0.006f, 0.2f);
  return s.Finish(0.55f);
}

SoundClip Coins() {
  Synth s(0.55f);
  const float pings[] = {2093.0f, 2637.0f, 2349.0f, 3136.0f};
  for (int i = 0; i < 4; ++i) {
    s.Tone(0.06f * i, 0.3f, pings[i], pings[i], 0.4f, Wave::Sine, 0.001f, 0.07f);
    // An overtone at a ratio that is not a whole number sounds metallic; Bell uses the same 2.76.
    // It fades faster than the ping below it.
    s.Tone(0.06f * i, 0.2f, pings[i] * 2.76f, pings[i] * 2.76f, 0.15f, Wave::Sine, 0.001f, 0.03f);
    s.Noise(0.06f * i, 0.015f, 6000, 0.12f, 0.003f, static_cast<uint32_t>(20 + i));
  }
  return s.Finish(0.6f);
}

SoundClip WheelTick() {
  Synth s(0.03f);
  s.Noise(0, 0.015f, 3500, 0.5f, 0.002f, 9);
  s.Tone(0, 0.025f, 2500, 2200, 0.35f, Wave::Sine, 0.0005f, 0.006f);
  return s.Finish(0.45f);
}

SoundClip ChatPop() {
  Synth s(0.12f);
  s.Tone(0, 0.1f, 380, 950, 0.7f, Wave::Sine, 0.003f, 0.035f);
  return s.Finish(0.55f);
}

SoundClip WindowOpen() {
  Synth s(0.22f);
  s.Noise(0, 0.2f, 1800, 0.25f, 0.08f, 13);
  s.Tone(0, 0.18f, 300, 700, 0.35f, Wave::Sine, 0.02f, 0.08f);
  return s.Finish(0.4f);
}

SoundClip Reward() {
  Synth s(0.9f);
  const float notes[] = {E5, G5, C6, E6, G6};
  // The last bell starts at 0.24 s and its longest partial rings 0.64 s, so it ends at 0.88 s,
  // within the buffer.
  for (int i = 0; i < 5; ++i) s.Bell(0.06f * i, notes[i], 0.4f, 0.16f);
  return s.Finish(0.7f);
}

SoundClip Banner() {
  // A bright "ta-da" under a banner that tells good news.
  Synth s(0.6f);
  s.Bell(0, G5, 0.5f, 0.2f);
  s.Bell(0.09f, C6, 0.6f, 0.3f);
  // Sounds together with the second bell, an octave below it, to give the chime some body.
  s.Tone(0.09f, 0.35f, C5, C5, 0.25f, Wave::Triangle, 0.005f, 0.2f);
  return s.Finish(0.65f);
}

SoundClip TurnLost() {
  // Two falling notes: the turn is gone (three sixes, a missed turn).
  Synth s(0.6f);
  s.Tone(0, 0.2f, G4, G4, 0.5f, Wave::Triangle, 0.005f, 0.12f);
  // Sags slightly from about 247 to 237 Hz while it sounds; the next line doubles it an octave
  // higher.
  s.Tone(0.18f, 0.38f, E4 * 0.75f, E4 * 0.72f, 0.55f, Wave::Triangle, 0.005f, 0.22f);
  s.Tone(0.18f, 0.38f, E4 * 1.5f, E4 * 1.44f, 0.15f, Wave::Sine, 0.005f, 0.2f);
  return s.Finish(0.6f);
}

using Maker = std::function<SoundClip()>;

// The table is built once, on the first call, and its order is the order Names returns. A new
// sound needs an entry here to be found.
const std::vector<std::pair<std::string, Maker>>& Makers() {
  static const std::vector<std::pair<std::string, Maker>> makers = [] {
    std::vector<std::pair<std::string, Maker>> m{{"dice_roll", DiceRoll}};
    for (int i = 0; i < kHopSounds; ++i) {
      // The index is captured by value because the recipe runs long after this loop has ended.
      m.emplace_back("hop" + std::to_string(i), [i] { return Hop(i); });
    }
    m.emplace_back("killed_pawn", KilledPawn);
    m.emplace_back("pawn_home", PawnHome);
    m.emplace_back("my_turn", MyTurn);
    m.emplace_back("opponent_turn", OpponentTurn);
    m.emplace_back("timer_warning", TimerWarning);
    m.emplace_back("win", Win);
    m.emplace_back("button_click", ButtonClick);
    m.emplace_back("player_left", PlayerLeft);
    m.emplace_back("coins", Coins);
    m.emplace_back("wheel_tick", WheelTick);
    m.emplace_back("chat_pop", ChatPop);
    m.emplace_back("window_open", WindowOpen);
    m.emplace_back("reward", Reward);
    m.emplace_back("banner", Banner);
    m.emplace_back("turn_lost", TurnLost);
    return m;
  }();
  return makers;
}

}  // namespace

const SoundClip* SoundLibrary::Find(std::string_view name) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second.get();
  for (const auto& [n, make] : Makers()) {
    if (n == name) {
      // The map owns each clip through a pointer, so the address returned stays valid as further
      // sounds are added, for as long as the library lives.
      return cache_.emplace(n, std::make_unique<SoundClip>(make())).first->second.get();
    }
  }
  return nullptr;
}

bool SoundLibrary::Has(std::string_view name) const {
  for (const auto& entry : Makers()) {
    if (entry.first == name) return true;
  }
  return false;
}

std::vector<std::string> SoundLibrary::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : Makers()) names.push_back(entry.first);
  return names;
}

}  // namespace vn::audio
