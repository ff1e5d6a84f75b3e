/*
 * Drives the running game from text commands: Execute takes one line, splits off the command word
 * and answers with a JSON object whose "ok" tells success from failure. Commands that name an
 * object pass its path to Resolve; Click, Type and SetToggle then tap or fill it, Dump describes
 * it, and Until runs frames until Holds reports its condition true. Frames and time move through
 * the two callbacks given to the constructor. Commands registered with AddCommand are tried after
 * the built-in ones.
 */
#include "platform/automation/AutomationDriver.h"

#include <charconv>
#include <cmath>
#include <set>

#include "platform/engine/Debug.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Audio.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace vn {
namespace {

using json = nlohmann::json;

json Fail(std::string error) { return {{"ok", false}, {"error", std::move(error)}}; }
json Ok() { return {{"ok", true}}; }

// Splits off the first word; the rest keeps its inner spaces.
std::pair<std::string, std::string> SplitWord(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  // Spaces between the two parts are dropped, but trailing ones stay in the rest: " type  //Name
  // Ann Lee" gives "type" and "//Name Ann Lee".
  const size_t sp = s.find(' ');
  if (sp == std::string_view::npos) return {std::string(s), {}};
  std::string_view rest = s.substr(sp + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return {std::string(s.substr(0, sp)), std::string(rest)};
}

std::optional<double> ParseSeconds(const std::string& s) {
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole string must be a number, so "2.5" passes while "2s" and an empty string fail. The
  // finite test is needed because from_chars also reads "inf" and "nan".
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v) || v < 0 ||
      v > AutomationDriver::kMaxWaitSeconds)
    return std::nullopt;
  return v;
}

json ColorJson(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// Destroyed objects can still be in the list and are passed over. Of several live objects with the
// same name, the first one wins.
GameObject* FindInList(const std::vector<std::unique_ptr<GameObject>>& list,
                       std::string_view name) {
  for (const auto& o : list)
    if (!o->destroyed() && o->name() == name) return o.get();
  return nullptr;
}

}  // namespace

// runFrame plays a single frame and is used by until, key and background; advance takes a number
// of seconds and serves the advance command.
AutomationDriver::AutomationDriver(FrameRunner runFrame, Advancer advance)
    : runFrame_(std::move(runFrame)), advance_(std::move(advance)) {}

// Registering a name again replaces the earlier handler. A name that a built-in command uses never
// reaches its handler, because Execute looks here last.
void AutomationDriver::AddCommand(const std::string& name, Query query) {
  commands_[name] = std::move(query);
}

GameObject* AutomationDriver::Resolve(std::string_view path) {
  if (path.starts_with("//")) {
    // "//Name" anywhere, then an optional path below it: "//InvitationDialog/window/text".
    path.remove_prefix(2);
    const size_t slash = path.find('/');
    // Inactive objects are found too, so a script can name a window that is not open yet.
    GameObject* found = GameObject::FindIncludingInactive(path.substr(0, slash));
    if (!found || slash == std::string_view::npos) return found;
    return found->FindPath(path.substr(slash + 1));
  }
  while (path.starts_with("/")) path.remove_prefix(1);
  if (path.empty()) return nullptr;
  const size_t slash = path.find('/');
  // Without a double slash the first name must be a root of the current world:
  // "Canvas/Window/Title" looks up the root "Canvas" and then follows "Window/Title" below it. One
  // leading slash makes no difference.
  GameObject* root = FindInList(World::Current().roots(), path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  return root->FindPath(path.substr(slash + 1));
}

// Describes an object, its components and its children down to depth. Depth 0 leaves out the
// "children" key, 1 lists the direct children without theirs, and -1 gives the whole tree, since
// counting down from it never meets 0.
json AutomationDriver::Dump(const GameObject* o, int depth) {
  const RectTransform& r = o->rect();
  json node = {{"name", o->name()},
               {"active", o->activeSelf()},
               {"activeInHierarchy", o->activeInHierarchy()},
               {"position", {r.anchoredPosition.x, r.anchoredPosition.y}},
               {"size", {r.size().x, r.size().y}},
               {"scale", {r.localScale.x, r.localScale.y}},
               {"rotation", r.rotation}};
  json comps = json::array();
  for (const auto& c : o->components()) {
    json j;
    if (auto* img = dynamic_cast<const Image*>(c.get())) {
      j = {{"type", "Image"}, {"sprite", img->sprite}, {"color", ColorJson(img->color)},
           {"fill", img->fillAmount()}};
    } else if (auto* t = dynamic_cast<const Text*>(c.get())) {
      j = {{"type", "Text"}, {"text", t->text}, {"color", ColorJson(t->color)}};
    } else if (auto* b = dynamic_cast<const Button*>(c.get())) {
      j = {{"type", "Button"}, {"interactable", b->interactable}};
    } else if (auto* tg = dynamic_cast<const Toggle*>(c.get())) {
      j = {{"type", "Toggle"}, {"interactable", tg->interactable}, {"isOn", tg->isOn()}};
    } else if (auto* f = dynamic_cast<const InputField*>(c.get())) {
      const bool secret = f->contentType == InputField::ContentType::Password;
      // A password is written as asterisks, one for each char of the stored string, so the dump
      // does not carry its text.
      j = {{"type", "InputField"}, {"interactable", f->interactable},
           {"text", secret ? std::string(f->text().size(), '*') : f->text()}};
    } else if (auto* s = dynamic_cast<const Slider*>(c.get())) {
      j = {{"type", "Slider"}, {"interactable", s->interactable}, {"value", s->value()}};
    } else if (auto* a = dynamic_cast<const Animator*>(c.get())) {
      j = {{"type", "Animator"}, {"state", a->currentState()}};
    } else {
      // Other component types are reported by their typeid name, whose spelling depends on the
      // compiler, so scripts should not compare it across platforms.
      std::string type = typeid(*c).name();
      j = {{"type", type}};
    }
    j["enabled"] = c->enabled();
    comps.push_back(std::move(j));
  }
  node["components"] = std::move(comps);
  if (depth != 0) {
    json kids = json::array();
    for (const auto& child : o->children())
      if (!child->destroyed()) kids.push_back(Dump(child.get(), depth - 1));
    node["children"] = std::move(kids);
  }
  return node;
}

// Each condition has its own error, so a script can tell a wrong path from an object that is
// hidden, disabled or refuses the tap. The whole argument is the path, so names with spaces work
// here.
json AutomationDriver::Click(const std::string& path) {
  World::InputScope input;
  GameObject* o = Resolve(path);
  if (!o) return Fail("no object at " + path);
  if (!o->activeInHierarchy()) return Fail(path + " is not active");
  auto* s = o->GetComponent<Selectable>();
  if (!s) return Fail(path + " has nothing to click");
  if (!s->interactable) return Fail(path + " is not interactable");
  if (!s->Tap()) return Fail(path + " refused the tap");
  return Ok();
}

json AutomationDriver::Type(const std::string& path, const std::string& text) {
  World::InputScope input;
  GameObject* o = Resolve(path);
  if (!o) return Fail("no object at " + path);
  auto* f = o->GetComponent<InputField>();
  if (!f) return Fail(path + " is not an input field");
  if (!o->activeInHierarchy()) return Fail(path + " is not active");
  if (!f->interactable) return Fail(path + " is not interactable");
  // The steps follow a player's entry: tap the field, change its text, finish editing. SetText
  // receives the complete new text, not an addition to the old one.
  f->Tap();
  f->SetText(text);
  f->EndEdit();
  return Ok();
}

json AutomationDriver::SetToggle(const std::string& path, const std::string& state) {
  if (state != "on" && state != "off") return Fail("toggle takes on or off");
  World::InputScope input;
  GameObject* o = Resolve(path);
  if (!o) return Fail("no object at " + path);
  auto* t = o->GetComponent<Toggle>();
  if (!t) return Fail(path + " is not a toggle");
  if (!o->activeInHierarchy()) return Fail(path + " is not active");
  if (!t->interactable) return Fail(path + " is not interactable");
  const bool want = state == "on";
  // A tap flips the toggle, so it is made only when the state differs; asking for "on" twice
  // leaves it on. The answer reads the state back after the tap.
  if (t->isOn() != want) t->Tap();
  return {{"ok", true}, {"isOn", t->isOn()}};
}

bool AutomationDriver::Holds(const std::string& kind, const std::string& arg) {
  if (kind == "scene") return SceneManager::activeSceneName() == arg;
  if (kind == "active" || kind == "inactive") {
    GameObject* o = Resolve(arg);
    const bool active = o && o->activeInHierarchy();
    // "inactive" needs an object that exists; for a missing one both "active" and "inactive" are
    // false, and "gone" is the condition to use.
    return kind == "active" ? active : (o && !active);
  }
  if (kind == "exists") return Resolve(arg) != nullptr;
  if (kind == "gone") return Resolve(arg) == nullptr;
  if (kind == "interactable") {
    GameObject* o = Resolve(arg);
    auto* s = o ? o->GetComponent<Selectable>() : nullptr;
    return s && s->CanBeTapped();
  }
  if (kind == "log") {
    // Lines logged before the wait began count as well, as long as they are among the last 200.
    for (const auto& line : Debug::Last(200))
      if (line.find(arg) != std::string::npos) return true;
    return false;
  }
  if (kind == "text") {
    auto [path, want] = SplitWord(arg);
    GameObject* o = Resolve(path);
    auto* t = o ? o->GetComponent<Text>() : nullptr;
    // The text must match exactly, not just contain the wanted words.
    return t && t->text == want;
  }
  return false;
}

// The timeout is the last word and the condition is everything before it: "text //Title Game Over
// 5" waits up to 5 seconds for the object Title to show "Game Over".
json AutomationDriver::Until(const std::string& args) {
  // until KIND ARG... TIMEOUT
  const size_t lastSpace = args.find_last_of(' ');
  if (lastSpace == std::string::npos) return Fail("until takes a condition and a timeout");
  auto timeout = ParseSeconds(args.substr(lastSpace + 1));
  if (!timeout) return Fail("bad timeout");
  auto [kind, arg] = SplitWord(args.substr(0, lastSpace));
  // These names must match the ones Holds knows. An unknown kind is refused here because Holds
  // would answer false for it and the wait would run to its timeout.
  static const std::set<std::string> kinds = {"scene", "active", "inactive", "exists",
                                              "gone", "interactable", "log", "text"};
  if (!kinds.count(kind)) return Fail("unknown condition " + kind);
  const double start = Time::unscaledTime();
  // The condition is tested before the clock, so a timeout of 0 checks it once without running a
  // frame, and a condition that comes true in the last frame still succeeds.
  while (!Holds(kind, arg)) {
    if (Time::unscaledTime() - start >= *timeout)
      return Fail("timed out waiting for " + kind + " " + arg);
    runFrame_();
    if (World::Current().quitRequested()) return Fail("the game quit");
  }
  return {{"ok", true}, {"waited", Time::unscaledTime() - start}};
}

json AutomationDriver::Execute(std::string_view line) {
  // The limit is applied before the line ending is removed, so those characters count towards it.
  if (line.size() > kMaxLineBytes) return Fail("command too long");
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  auto [cmd, args] = SplitWord(line);
  if (cmd.empty()) return Fail("empty command");
  try {
    if (cmd == "scene") return {{"ok", true}, {"scene", SceneManager::activeSceneName()}};
    if (cmd == "dump") {
      auto [path, depthText] = SplitWord(args);
      int depth = -1;
      if (!depthText.empty()) {
        auto [p, ec] = std::from_chars(depthText.data(), depthText.data() + depthText.size(), depth);
        // A depth given by the caller must be a whole number from 0 up; -1, meaning no limit,
        // comes only from leaving it out.
        if (ec != std::errc() || p != depthText.data() + depthText.size() || depth < 0)
          return Fail("bad depth");
      }
      // A bare "dump" has no path and describes every live root in full.
      if (path.empty()) {
        json roots = json::array();
        for (const auto& r : World::Current().roots())
          if (!r->destroyed()) roots.push_back(Dump(r.get(), depth < 0 ? -1 : depth));
        return {{"ok", true}, {"roots", roots}};
      }
      GameObject* o = Resolve(path);
      if (!o) return Fail("no object at " + path);
      return {{"ok", true}, {"node", Dump(o, depth)}};
    }
    if (cmd == "click") return Click(args);
    if (cmd == "type") {
      // The path ends at the first space, and the rest is the text with its inner spaces: "type
      // //Name Ann Lee" enters "Ann Lee".
      auto [path, text] = SplitWord(args);
      return Type(path, text);
    }
    if (cmd == "toggle") {
      auto [path, state] = SplitWord(args);
      return SetToggle(path, state);
    }
    if (cmd == "advance") {
      auto seconds = ParseSeconds(args);
      if (!seconds) return Fail("advance takes seconds");
      advance_(*seconds);
      return {{"ok", true}, {"time", Time::time()}};
    }
    if (cmd == "until") return Until(args);
    if (cmd == "log") {
      size_t n = 50;
      if (!args.empty()) {
        // The count is unsigned, so a negative one fails to parse. A large one is cut to the size
        // of the log ring below.
        auto [p, ec] = std::from_chars(args.data(), args.data() + args.size(), n);
        if (ec != std::errc() || p != args.data() + args.size()) return Fail("bad count");
      }
      return {{"ok", true}, {"lines", Debug::Last(std::min<size_t>(n, Debug::kRingLines))}};
    }
    if (cmd == "key") {
      if (args.empty() || args.size() > 32) return Fail("key takes a name");
      Input::PressKey(args);
      // One frame runs before the answer, so the game has had a frame with the key press when the
      // next command arrives.
      runFrame_();
      return Ok();
    }
    if (cmd == "background") {
      if (args != "on" && args != "off") return Fail("background takes on or off");
      World::Current().SetApplicationPaused(args == "on");
      runFrame_();
      return Ok();
    }
    if (cmd == "sounds")
      return {{"ok", true}, {"played", Audio::played()}, {"volume", Audio::volume()}};
    if (cmd == "quit") {
      quit_ = true;
      // No frame is run here; an until that sees the quit request after one of its frames ends
      // with an error.
      World::Current().Quit();
      return Ok();
    }
    if (auto it = commands_.find(cmd); it != commands_.end()) {
      json answer = it->second(args);
      // A handler may set "ok" itself to report a failure; otherwise its answer counts as a
      // success.
      if (!answer.contains("ok")) answer["ok"] = true;
      return answer;
    }
    return Fail("unknown command " + cmd);
  } catch (const std::exception& e) {
    // An exception from a command or a registered handler becomes a failed answer, so the caller
    // still gets a reply for its line.
    return Fail(std::string("command failed: ") + e.what());
  }
}

}  // namespace vn
