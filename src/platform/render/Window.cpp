/*
 * Shows the current World in an SDL window and turns SDL events into taps, scrolling, typing and
 * key presses. The caller opens the window, then pumps events and renders; Render hashes the scene
 * first and can skip drawing when nothing changed. Drawing walks the object tree from parent to
 * child, and the hit test walks it in the same order, so what is drawn last is also hit first.
 * Scene coordinates have their origin in the canvas centre with y upwards, and UpdateViewport sets
 * the scale and offsets that both conversions share. Scaled pictures and rendered texts are cached
 * and aged by frame_.
 */
#include "platform/render/Window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstdlib>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/Input.h"
#include "platform/engine/World.h"
#include "platform/render/art/Fonts.h"
#include "platform/render/art/SpriteLibrary.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ModalWindow.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace vn {
namespace {

constexpr Color kLetterbox = Color::FromRgb(12, 14, 24);
// Both cache limits are soft: reaching one drops entries not used lately, but a scene that shows
// more than this at once keeps them all.
constexpr size_t kMaxCachedTexts = 600;
constexpr size_t kMaxScaledImages = 800;
constexpr int kRoundedSize = 64;
// The radius must stay below half of kRoundedSize, so that the corners leave a straight middle for
// the nine slices to stretch.
constexpr int kRoundedRadius = 24;
constexpr float kTapSlop = 12;  // canvas units a press may move and still be a tap

// Channels are clamped before the conversion, so values outside 0 to 1 cannot wrap around in a
// byte. Adding 0.5 rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
SDL_Color ToSdl(const Color& c, float alphaScale = 1) {
  auto ch = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a * alphaScale)};
}

}  // namespace

// Returns null and writes the reason to error on failure, so error must not be null. The order
// matters: hints come before what they influence, the renderer before any texture, and
// UpdateViewport last, because it asks the renderer for its size.
std::unique_ptr<Window> Window::Open(const Options& options, std::string* error) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // An empty variable counts as unset. Either an X11 or a Wayland display is enough to go on.
  if ((!display || !*display) && (!wayland || !*wayland)) {
    *error = "no display found (DISPLAY is not set): run with --headless, or under a display";
    return nullptr;
  }
  if (options.software) {
    // No OpenGL at all: the software renderer draws into the window's own framebuffer
    // (shared memory on X11), and SDL does not open a GL context to decide that.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("cannot open the display: ") + SDL_GetError();
    return nullptr;
  }
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    *error = std::string("cannot start the font renderer: ") + TTF_GetError();
    return nullptr;
  }
  // From here on a failing return destroys w, and the destructor releases just the parts that were
  // already created.
  std::unique_ptr<Window> w(new Window());
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (!w->window_) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  // SDL reads this hint when a texture is created, so it must be set before the first one; "1"
  // asks for linear filtering.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  if (!options.software)
    w->renderer_ =
        SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // Reached both when software drawing was requested and when no accelerated renderer could be
  // made.
  if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!w->renderer_) {
    *error = std::string("cannot draw in the window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetRenderDrawBlendMode(w->renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info;
  // The renderer itself is asked, not options.software, because the fallback above may have chosen
  // software drawing too.
  w->software_ = SDL_GetRendererInfo(w->renderer_, &info) == 0 &&
                 (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  const Uint32 windowFormat = SDL_GetWindowPixelFormat(w->window_);
  // Just a four-byte format without alpha will do: pixels are later read and stored as 32-bit
  // values, and the pictures kept in this format are fully opaque.
  if (w->software_ && SDL_BYTESPERPIXEL(windowFormat) == 4 &&
      !SDL_ISPIXELFORMAT_ALPHA(windowFormat))
    w->opaqueFormat_ = windowFormat;
  w->sprites_ = std::make_unique<art::SpriteLibrary>();
  w->regularFont_ = art::FindFontFile(art::FontFace::Regular).value_or("");
  // Without a bold font the regular one stands in; if that is missing too, both paths are empty
  // and Font returns null.
  w->boldFont_ = art::FindFontFile(art::FontFace::Bold).value_or(w->regularFont_);
  if (w->regularFont_.empty()) Debug::LogError("no text font installed: labels are not drawn");
  // SDL sends SDL_TEXTINPUT events, which PumpEvents passes to the focused input field, just while
  // text input is on.
  SDL_StartTextInput();
  w->UpdateViewport();
  return w;
}

// Textures belong to the renderer and must go before it, and the renderer goes before its window.
// The checks for null also cover a window that Open gave up on halfway.
Window::~Window() {
  for (auto& [k, t] : texts_) {
    if (t.texture) SDL_DestroyTexture(t.texture);
    if (t.outline) SDL_DestroyTexture(t.outline);
  }
  for (auto& [k, t] : textures_)
    if (t) SDL_DestroyTexture(t);
  for (auto& [k, c] : scaled_) DestroyScaled(c);
  if (rounded_) SDL_DestroyTexture(rounded_);
  for (auto& [k, f] : fonts_) TTF_CloseFont(f);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Fits the whole canvas into the output and centres it. Were the canvas 1000 by 500 and the output
// 1200 by 500 pixels, the scale would be min(1.2, 1) = 1 and offsetX_ 100, a bar on either side.
// Must run again whenever the output size changes, or drawing and taps no longer match.
void Window::UpdateViewport() {
  SDL_GetRendererOutputSize(renderer_, &pixelW_, &pixelH_);
  scale_ = std::min(pixelW_ / World::kCanvasSize.x, pixelH_ / World::kCanvasSize.y);
  offsetX_ = (pixelW_ - World::kCanvasSize.x * scale_) / 2;
  offsetY_ = (pixelH_ - World::kCanvasSize.y * scale_) / 2;
}

// Shifts the origin from the canvas centre to its top-left corner and flips y, since the result is
// in output pixels with y downwards. The canvas centre lands at the offset plus half the scaled
// canvas.
Vec2 Window::CanvasToWindow(Vec2 p) const {
  return {offsetX_ + (p.x + World::kCanvasSize.x / 2) * scale_,
          offsetY_ + (World::kCanvasSize.y / 2 - p.y) * scale_};
}

// The inverse of CanvasToWindow, with one step before it: mouse positions come in window units,
// which on a high-density screen are larger than pixels. In a window 800 units and 1600 pixels
// wide, x = 400 first becomes pixel 800.
Vec2 Window::WindowToCanvas(float x, float y) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  const float px = ww > 0 ? x * pixelW_ / ww : x;
  const float py = wh > 0 ? y * pixelH_ / wh : y;
  return {(px - offsetX_) / scale_ - World::kCanvasSize.x / 2,
          World::kCanvasSize.y / 2 - (py - offsetY_) / scale_};
}

// --- input ---

namespace {
// Visits objects in drawing order and overwrites the hit each time, so the last one drawn under
// the point wins. An inactive or destroyed object hides its whole subtree, while an active one
// that misses the point does not: its children may reach beyond its rectangle.
void HitWalk(const GameObject* o, Vec2 p, const GameObject** hit) {
  if (!o->activeInHierarchy() || o->destroyed()) return;
  bool catches = false;
  for (const auto& c : o->components()) {
    if (!c->enabled()) continue;
    if (auto* img = dynamic_cast<const Image*>(c.get()); img && img->raycastTarget) catches = true;
    if (dynamic_cast<const Selectable*>(c.get())) catches = true;
  }
  if (catches && o->rect().ContainsWorldPoint(p)) *hit = o;
  for (const auto& child : o->children()) HitWalk(child.get(), p, hit);
}
}  // namespace

// Finds the topmost catching object, then climbs to the nearest Selectable, so a picture inside a
// button presses the button. A catching picture with no Selectable above it yields null and still
// blocks what lies beneath. The hitObject result is the object itself, which scrolling needs, and
// is null when nothing was hit.
Selectable* Window::HitTest(Vec2 p, GameObject** hitObject) const {
  const GameObject* hit = nullptr;
  for (const auto& root : World::Current().roots()) HitWalk(root.get(), p, &hit);
  if (hitObject) *hitObject = const_cast<GameObject*>(hit);
  for (const GameObject* o = hit; o; o = o->parent())
    if (auto* s = o->GetComponent<Selectable>()) return s;
  return nullptr;
}

void Window::HandleTap(Vec2 p) {
  // A tap beside an open window closes it and reaches nothing underneath.
  if (ModalWindow::TapOutsideCloses(p)) {
    InputField::ClearFocus();
    return;
  }
  Selectable* s = HitTest(p);
  if (!s) {
    InputField::ClearFocus();
    return;
  }
  if (auto* slider = dynamic_cast<Slider*>(s)) {
    // Corners 0 and 3 are the left and right ends of the slider, so the tap becomes a share of its
    // width: with ends at 100 and 300, a tap at 150 gives 0.25. A width of zero gives 0 instead of
    // a division by zero.
    const auto c = slider->rectTransform().WorldCorners();
    const float width = c[3].x - c[0].x;
    slider->TapAt(width > 0 ? (p.x - c[0].x) / width : 0);
    return;
  }
  // Tapping anything but a field ends typing. This comes before Tap, so that a focus set by the
  // tap's own handler is not cleared again.
  if (!dynamic_cast<InputField*>(s)) InputField::ClearFocus();
  s->Tap();
}

// Empties the event queue and returns false once a quit was seen; events queued behind the quit
// are still handled.
bool Window::PumpEvents() {
  World::InputScope input;
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_APP_WILLENTERBACKGROUND:
        if (World* w = World::CurrentOrNull()) w->SetApplicationPaused(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        if (World* w = World::CurrentOrNull()) w->SetApplicationPaused(false);
        break;
      case SDL_WINDOWEVENT:
        // The viewport is renewed at once, because mouse events later in the same queue are
        // converted with it.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateViewport();
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
            e.window.event == SDL_WINDOWEVENT_RESTORED) {
          if (World* w = World::CurrentOrNull())
            w->SetApplicationPaused(e.window.event == SDL_WINDOWEVENT_MINIMIZED);
        }
        // In these cases the window's content may be lost or stale although the scene is the same,
        // so the signature alone would not cause a redraw.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
            e.window.event == SDL_WINDOWEVENT_RESTORED)
          dirty_ = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          pressPoint_ = WindowToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
          dragging_ = false;
          // A press only records what lies under it; the tap itself waits for the release, when it
          // is known whether the press became a drag.
          pressed_ = Handle<GameObject>(nullptr);
          GameObject* hit = nullptr;
          HitTest(pressPoint_, &hit);
          pressed_ = hit;
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.state & SDL_BUTTON_LMASK) {
          const Vec2 p = WindowToCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
          // Only vertical movement counts, as lists scroll up and down: 13 units up turn the press
          // into a drag, a slide sideways does not. Once set, the flag stays until the button is
          // released, even if the pointer returns.
          if (std::fabs(p.y - pressPoint_.y) > kTapSlop) dragging_ = true;
          if (dragging_) {
            // The search starts from the object that was pressed, not the one now under the
            // pointer, so a drag keeps moving the same list after leaving it. The nearest scroll
            // view above it takes the movement.
            for (GameObject* o = pressed_.get(); o; o = o->parent())
              if (auto* sv = o->GetComponent<ScrollView>()) {
                sv->ScrollBy(static_cast<float>(e.motion.yrel) * -1.f / scale_ * -1.f);
                break;
              }
          }
        }
        break;
      case SDL_MOUSEBUTTONUP:
        // The tap is tested again at the point of release, so it goes to what is there now and not
        // to pressed_.
        if (e.button.button == SDL_BUTTON_LEFT && !dragging_)
          HandleTap(WindowToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        dragging_ = false;
        break;
      case SDL_MOUSEWHEEL: {
        int mx = 0, my = 0;
        // The wheel position is taken from the mouse state, and the nearest scroll view around the
        // object under it scrolls, whatever was pressed before.
        SDL_GetMouseState(&mx, &my);
        GameObject* hit = nullptr;
        HitTest(WindowToCanvas(static_cast<float>(mx), static_cast<float>(my)), &hit);
        for (GameObject* o = hit; o; o = o->parent())
          if (auto* sv = o->GetComponent<ScrollView>()) {
            sv->ScrollBy(static_cast<float>(-e.wheel.y) * 60.f);
            break;
          }
        break;
      }
      case SDL_TEXTINPUT:
        if (InputField* f = InputField::Focused()) f->TypeText(e.text.text);
        break;
      case SDL_KEYDOWN:
        switch (e.key.keysym.sym) {
          case SDLK_BACKSPACE:
            if (InputField* f = InputField::Focused()) f->Backspace();
            break;
          case SDLK_RETURN:
          case SDLK_KP_ENTER:
            // While a field has the focus, Return finishes the editing and does not reach the game
            // as a key press.
            if (InputField* f = InputField::Focused())
              f->EndEdit();
            else
              Input::PressKey("return");
            break;
          case SDLK_ESCAPE:
          // The Android back button acts as Escape.
          case SDLK_AC_BACK: Input::PressKey("escape"); break;
          default: break;
        }
        break;
      default: break;
    }
  }
  return open;
}

// --- drawing ---

SDL_Texture* Window::SpriteTexture(const std::string& name, const art::SpriteImage** info) {
  auto it = textures_.find(name);
  if (it != textures_.end()) {
    *info = spriteInfo_[name];
    return it->second;
  }
  const art::SpriteImage* img = sprites_->Find(name);
  SDL_Texture* tex = nullptr;
  if (!img) {
    Debug::LogError("no picture named " + name);
  } else if (img->width > 0 && img->height > 0) {
    tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, img->width,
                            img->height);
    if (tex) {
      SDL_UpdateTexture(tex, nullptr, img->rgba.data(), img->width * 4);
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    }
  }
  textures_[name] = tex;
  spriteInfo_[name] = img;
  // Opaque means that each pixel has alpha 255; a single softer pixel sends the whole picture down
  // the blending path.
  opaque_[name] = img && !img->rgba.empty() &&
                  std::all_of(img->rgba.begin(), img->rgba.end(),
                              [](uint32_t p) { return (p >> 24) == 0xFF; });
  *info = img;
  return tex;
}

// Builds a white rounded square once; being white, it takes on whatever colour tints it. Slice
// stretches its middle and keeps its corners, so one texture serves rectangles of different sizes
// and radii.
SDL_Texture* Window::RoundedTexture() {
  if (rounded_) return rounded_;
  std::vector<uint32_t> px(kRoundedSize * kRoundedSize);
  const float r = kRoundedRadius;
  for (int y = 0; y < kRoundedSize; ++y)
    for (int x = 0; x < kRoundedSize; ++x) {
      // Distance to the nearest corner circle, with a one-pixel soft edge.
      const float cx = std::clamp(x + 0.5f, r, kRoundedSize - r);
      const float cy = std::clamp(y + 0.5f, r, kRoundedSize - r);
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      const float a = std::clamp(r - d + 0.5f, 0.f, 1.f);
      px[y * kRoundedSize + x] = 0x00FFFFFFu | (static_cast<uint32_t>(a * 255) << 24);
    }
  rounded_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                               kRoundedSize, kRoundedSize);
  SDL_UpdateTexture(rounded_, nullptr, px.data(), kRoundedSize * 4);
  SDL_SetTextureBlendMode(rounded_, SDL_BLENDMODE_BLEND);
  return rounded_;
}

namespace {

// Local y runs upwards and v downwards, so y0, the lower edge, goes with v0, the larger v.
struct Quad {
  // Local-space rectangle and texture rectangle (texture v runs downwards).
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
};

// Splits a local rectangle into nine quads so the border keeps its size.
void Slice(std::vector<Quad>& out, Vec2 lo, Vec2 hi, float l, float t, float r, float b, float tl,
           float tt, float tr, float tb) {
  // Borders larger than the rectangle are limited to half of it, so opposite borders meet and
  // never cross: a border of 60 in a width of 100 becomes 50. The texture shares stay as they
  // were, so the corner is squeezed and not cut.
  l = std::min(l, (hi.x - lo.x) / 2);
  r = std::min(r, (hi.x - lo.x) / 2);
  t = std::min(t, (hi.y - lo.y) / 2);
  b = std::min(b, (hi.y - lo.y) / 2);
  const float xs[4] = {lo.x, lo.x + l, hi.x - r, hi.x};
  const float ys[4] = {hi.y, hi.y - t, lo.y + b, lo.y};  // top to bottom
  const float us[4] = {0, tl, 1 - tr, 1};
  const float vs[4] = {0, tt, 1 - tb, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      out.push_back({xs[i], ys[j + 1], xs[i + 1], ys[j], us[i], vs[j + 1], us[i + 1], vs[j]});
}

}  // namespace

// Builds the picture from quads or a fan in local space, converts the vertices to window pixels,
// then picks the cheapest way to draw: one fill for a plain rectangle, a cached scaled copy for a
// full picture on the axes, a pixel cut for an upright radial fill, and triangles for the rest.
void Window::DrawImage(const Image& image) {
  const GameObject* o = image.gameObject();
  const RectTransform& rt = o->rect();
  const Affine2 m = rt.localToWorld();
  Vec2 lo = rt.rectMin(), hi = rt.rectMax();
  // Besides saving work, this keeps the divisions by width and height below away from zero.
  if (hi.x - lo.x <= 0 || hi.y - lo.y <= 0 || image.color.a <= 0) return;

  const art::SpriteImage* info = nullptr;
  SDL_Texture* tex = nullptr;
  const bool plain = image.sprite.empty();
  if (!plain) {
    tex = SpriteTexture(image.sprite, &info);
    if (!tex) return;
  } else if (image.cornerRadius > 0) {
    tex = RoundedTexture();
  }

  if (info && image.preserveAspect && info->height > 0) {
    const float aspect = static_cast<float>(info->width) / info->height;
    const float w = hi.x - lo.x, h = hi.y - lo.y;
    Vec2 c = (lo + hi) * 0.5f;
    // The side that is too long shrinks and the centre stays. A square picture in a box of 200 by
    // 100 has aspect 1 against the box's 2, so the height rules and it is drawn 100 by 100.
    Vec2 half = w / h > aspect ? Vec2{h * aspect / 2, h / 2} : Vec2{w / 2, w / aspect / 2};
    lo = c - half;
    hi = c + half;
  }

  std::vector<Quad> quads;
  if (info && info->sliced()) {
    // Border sizes in picture pixels become local units through pixelsPerUnit, while the texture
    // shares are taken from the picture's own size.
    const float ppu = info->pixelsPerUnit;
    Slice(quads, lo, hi, info->sliceLeft / ppu, info->sliceTop / ppu, info->sliceRight / ppu,
          info->sliceBottom / ppu, static_cast<float>(info->sliceLeft) / info->width,
          static_cast<float>(info->sliceTop) / info->height,
          static_cast<float>(info->sliceRight) / info->width,
          static_cast<float>(info->sliceBottom) / info->height);
  } else if (plain && image.cornerRadius > 0) {
    const float rr = std::min({image.cornerRadius, (hi.x - lo.x) / 2, (hi.y - lo.y) / 2});
    // The corner takes 24 / 64 = 0.375 of the texture on each side, whatever radius it is drawn
    // with.
    const float tr = static_cast<float>(kRoundedRadius) / kRoundedSize;
    Slice(quads, lo, hi, rr, rr, rr, rr, tr, tr, tr, tr);
  } else {
    // The v values run from 1 to 0 because the lower edge of the rectangle shows the last row of
    // the picture.
    quads.push_back({lo.x, lo.y, hi.x, hi.y, 0, 1, 1, 0});
  }

  const float fill = image.fillAmount();
  const SDL_Color col = ToSdl(image.color);
  std::vector<SDL_Vertex> verts;
  std::vector<int> indices;
  // Adds one vertex and returns its index. Positions pass from local to canvas space through the
  // object's transform, then to window pixels.
  auto vertex = [&](float x, float y, float u, float v) {
    const Vec2 w = CanvasToWindow(m.Apply({x, y}));
    verts.push_back({{w.x, w.y}, col, {u, v}});
    return static_cast<int>(verts.size() - 1);
  };

  // Upright means no turn, no skew and no mirroring; scaling is allowed.
  const bool upright = std::fabs(m.b) < 1e-4f && std::fabs(m.c) < 1e-4f && m.a > 0 && m.d > 0;
  const bool radial = image.fillMethod == Image::FillMethod::Radial360 && fill < 1;
  // A radially filled picture (a turn timer) is cut from its scaled copy pixel by pixel: a
  // fan of triangles costs the software renderer far more than the whole rest of a table.
  const bool radialCut = radial && tex && upright && quads.size() == 1;
  if (radial && fill <= 0) return;
  if (radial && !radialCut) {
    // A fan from the centre, clockwise from the top, covering the filled share.
    const Vec2 c = (lo + hi) * 0.5f;
    const Vec2 half = (hi - lo) * 0.5f;
    // A full turn would take 48 steps of 7.5 degrees. A fill of 0.25 gives 12 segments, and a tiny
    // fill still gets two.
    const int segments = std::max(2, static_cast<int>(std::ceil(fill * 48)));
    const int center = vertex(c.x, c.y, 0.5f, 0.5f);
    int prev = -1;
    for (int i = 0; i <= segments; ++i) {
      const float a = 3.14159265f / 2 - fill * 2 * 3.14159265f * i / segments;
      // Project the ray onto the rectangle's border so the whole picture is covered.
      const float dx = std::cos(a), dy = std::sin(a);
      // Dividing by the larger part puts the point on the border of a square from -1 to 1, which
      // half then stretches to the rectangle. At 45 degrees both parts are about 0.707, k is
      // 1.414, and the point is the corner.
      const float k = 1.f / std::max(std::fabs(dx), std::fabs(dy));
      const float px = c.x + dx * k * half.x, py = c.y + dy * k * half.y;
      const int cur = vertex(px, py, 0.5f + dx * k * 0.5f, 0.5f - dy * k * 0.5f);
      if (prev >= 0) indices.insert(indices.end(), {center, prev, cur});
      prev = cur;
    }
  } else {
    for (Quad q : quads) {
      if (image.fillMethod == Image::FillMethod::Horizontal && fill < 1) {
        // The cut is measured over the whole picture and not per quad, so all nine slices end at
        // one common line: those beyond it are dropped, the one it crosses is shortened.
        const float cut = lo.x + (hi.x - lo.x) * fill;
        if (q.x0 >= cut) continue;
        if (q.x1 > cut) {
          // The texture edge moves by the same share as the rectangle's edge, so the picture is
          // cut and not squeezed. With a quad from 10 to 50 and the cut at 30, half of its texture
          // stays. This must come before q.x1 changes.
          q.u1 = q.u0 + (q.u1 - q.u0) * (cut - q.x0) / (q.x1 - q.x0);
          q.x1 = cut;
        }
      } else if (image.fillMethod == Image::FillMethod::Vertical && fill < 1) {
        // Works like the horizontal cut, but fills from the lower edge upwards.
        const float cut = lo.y + (hi.y - lo.y) * fill;
        if (q.y0 >= cut) continue;
        if (q.y1 > cut) {
          q.v1 = q.v0 + (q.v1 - q.v0) * (cut - q.y0) / (q.y1 - q.y0);
          q.y1 = cut;
        }
      }
      // CopyQuads relies on this order: bottom-left, top-left, top-right, bottom-right.
      const int a = vertex(q.x0, q.y0, q.u0, q.v0);
      const int b = vertex(q.x0, q.y1, q.u0, q.v1);
      const int c = vertex(q.x1, q.y1, q.u1, q.v1);
      const int d = vertex(q.x1, q.y0, q.u1, q.v0);
      indices.insert(indices.end(), {a, b, c, a, c, d});
    }
  }
  if (indices.empty()) return;
  const bool fullFill = image.fillMethod == Image::FillMethod::None || fill >= 1;
  // Either b and c vanish (turned by 0 or 180 degrees) or a and d do (90 or 270). In both cases
  // the edges lie along the window's axes.
  const bool quarterTurn = (std::fabs(m.b) < 1e-4f && std::fabs(m.c) < 1e-4f) ||
                           (std::fabs(m.a) < 1e-4f && std::fabs(m.d) < 1e-4f);
  if (fullFill && quarterTurn && !tex) {
    // A plain rectangle on the axes is one fill.
    float x0 = verts[0].position.x, y0 = verts[0].position.y, x1 = x0, y1 = y0;
    for (const auto& v : verts) {
      x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
      y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
    // A plain layer over the whole canvas (the shade behind an open window) shades the
    // whole window, as the background covers it: no bright bars on tall or wide screens.
    SDL_Rect clip{};
    SDL_RenderGetClipRect(renderer_, &clip);
    // Comparing clips tells whether this picture is inside a scroll view that narrows the drawing;
    // a layer there must not spill over the window. The one-pixel slack below absorbs rounding of
    // the scaled canvas.
    const bool atCanvas = clip.x == canvasClip_.x && clip.y == canvasClip_.y &&
                          clip.w == canvasClip_.w && clip.h == canvasClip_.h;
    if (atCanvas && x0 <= canvasClip_.x + 1 && y0 <= canvasClip_.y + 1 &&
        x1 >= canvasClip_.x + canvasClip_.w - 1 && y1 >= canvasClip_.y + canvasClip_.h - 1) {
      SDL_RenderSetClipRect(renderer_, nullptr);
      SDL_RenderFillRect(renderer_, nullptr);
      SDL_RenderSetClipRect(renderer_, &clip);
      return;
    }
    const SDL_FRect r{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderFillRectF(renderer_, &r);
    return;
  }
  if (fullFill && quarterTurn) {
    // The opaque flag belongs to named pictures; the rounded square has no info and its soft
    // corners need blending.
    DrawCached(tex, verts, indices, col, info && opaque_[image.sprite]);
    return;
  }
  if (radialCut) {
    DrawRadialCut(tex, verts, indices, col, info && opaque_[image.sprite], fill);
    return;
  }
  SDL_RenderGeometry(renderer_, tex, verts.data(), static_cast<int>(verts.size()), indices.data(),
                     static_cast<int>(indices.size()));
}

// Finds or makes the scaled copy for these vertices and puts its window rectangle into where. It
// changes verts: positions become relative to the copy's top-left pixel and colours white, which
// DrawRadialCut depends on afterwards. Returns null for an empty size, one above 4096 pixels, or a
// texture that cannot be made; the callers then draw nothing.
Window::CachedImage* Window::ScaledImage(SDL_Texture* tex, std::vector<SDL_Vertex>& verts,
                                         const std::vector<int>& indices, bool opaque,
                                         SDL_Rect* where) {
  // Scaling a picture is the costly part of drawing it, so each picture is scaled once for
  // the size it is shown at and then copied pixel for pixel.
  float fx0 = verts[0].position.x, fy0 = verts[0].position.y, fx1 = fx0, fy1 = fy0;
  for (const auto& v : verts) {
    fx0 = std::min(fx0, v.position.x), fx1 = std::max(fx1, v.position.x);
    fy0 = std::min(fy0, v.position.y), fy1 = std::max(fy1, v.position.y);
  }
  // Rounding outwards makes the copy large enough for partly covered pixels: edges at 10.3 and
  // 20.2 give x0 = 10 and w = 21 - 10 = 11.
  const int x0 = static_cast<int>(std::floor(fx0)), y0 = static_cast<int>(std::floor(fy0));
  const int w = static_cast<int>(std::ceil(fx1)) - x0, h = static_cast<int>(std::ceil(fy1)) - y0;
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
  uint64_t hash = 1469598103934665603ull ^ reinterpret_cast<uintptr_t>(tex);
  auto mix = [&hash](long v) { hash = (hash ^ static_cast<uint64_t>(v)) * 1099511628211ull; };
  mix(w);
  mix(h);
  for (auto& v : verts) {
    v.position.x -= static_cast<float>(x0);
    v.position.y -= static_cast<float>(y0);
    // The tint is left out of both the copy and its key and applied on drawing, so differently
    // coloured uses share one copy.
    v.color = SDL_Color{255, 255, 255, 255};
    // Positions count in quarters of a pixel, relative to x0 and y0. A picture moved by whole
    // pixels keeps its key: 10.25 and 37.25 both leave 0.25, which is mixed in as 1. A changed
    // fraction makes a new copy.
    mix(std::lround(v.position.x * 4)), mix(std::lround(v.position.y * 4));
    mix(std::lround(v.tex_coord.x * 4096)), mix(std::lround(v.tex_coord.y * 4096));
  }
  // Old entries go before the new one is made: eviction may not take the entry in use.
  auto found = scaled_.find(hash);
  if (found == scaled_.end()) {
    if (scaled_.size() >= kMaxScaledImages) EvictScaled();
    found = scaled_.emplace(hash, CachedImage{}).first;
  }
  CachedImage& entry = found->second;
  // The clip is noted before switching the render target and set again afterwards, since the copy
  // must be drawn unclipped and the scene then goes on inside its canvas or scroll view.
  if (!entry.texture) {
    // An opaque picture is kept in the window's own format: copying it is then a plain copy
    // of rows, with no conversion of each pixel.
    const Uint32 format = opaque ? opaqueFormat_ : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
    entry.texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!entry.texture) {
      scaled_.erase(hash);
      return nullptr;
    }
    SDL_Rect clip;
    const bool clipped = SDL_RenderIsClipEnabled(renderer_);
    SDL_RenderGetClipRect(renderer_, &clip);
    SDL_SetRenderTarget(renderer_, entry.texture);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    // Copied, not blended, so the picture's own transparency is kept as it is.
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    // CopyQuads draws nothing when it returns false, so the triangles start on the cleared target.
    if (!CopyQuads(tex, verts))
      SDL_RenderGeometry(renderer_, tex, verts.data(), static_cast<int>(verts.size()),
                         indices.data(), static_cast<int>(indices.size()));
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    // This reads pixels back from the render target, so it has to run before the target is
    // switched back to the window.
    if (software_ && !opaque) entry.opaqueInner = OpaqueInner(w, h, &entry.inner);
    SDL_SetRenderTarget(renderer_, nullptr);
    if (clipped) SDL_RenderSetClipRect(renderer_, &clip);
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
  }
  // Marking the entry with the current frame keeps it from being evicted while this frame is
  // drawn.
  entry.lastUsed = frame_;
  *where = SDL_Rect{x0, y0, w, h};
  return &entry;
}

// Draws a full picture from its scaled copy. On software renderers a partly transparent picture is
// split into an opaque middle and a blended rim, because blending is the dearer part there.
void Window::DrawCached(SDL_Texture* tex, std::vector<SDL_Vertex>& verts,
                        const std::vector<int>& indices, SDL_Color col, bool opaque) {
  SDL_Rect dst;
  CachedImage* scaled = ScaledImage(tex, verts, indices, opaque, &dst);
  if (!scaled) return;
  CachedImage& entry = *scaled;
  const int x0 = dst.x, y0 = dst.y, w = dst.w, h = dst.h;
  // Tint, alpha and blend mode are set on every draw, because images of the same picture and size
  // share this texture and may leave other values in it.
  SDL_SetTextureColorMod(entry.texture, col.r, col.g, col.b);
  SDL_SetTextureAlphaMod(entry.texture, col.a);
  // An opaque picture is copied without blending, which is much cheaper.
  SDL_SetTextureBlendMode(entry.texture,
                          opaque && col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  const SDL_Rect& in = entry.opaqueInner;
  // The split pays off just for a picture at full alpha with a known opaque middle; an opaque
  // picture needs no blending at all, and a faded one needs it everywhere.
  if (opaque || col.a != 255 || in.w <= 0 || in.h <= 0) {
    SDL_RenderCopy(renderer_, entry.texture, nullptr, &dst);
    return;
  }
  // The opaque middle is copied, the rim around it blended: the same pixels as blending all.
  auto copy = [&](SDL_Rect src) {
    if (src.w <= 0 || src.h <= 0) return;
    const SDL_Rect to{x0 + src.x, y0 + src.y, src.w, src.h};
    SDL_RenderCopy(renderer_, entry.texture, &src, &to);
  };
  // Four strips surround the middle without overlapping, as an overlap would blend twice. For a
  // copy of 100 by 60 with the middle at 10, 5 sized 80 by 50, the top and bottom strips are 100
  // by 5, the left and right ones 10 by 50.
  copy({0, 0, w, in.y});
  copy({0, in.y + in.h, w, h - in.y - in.h});
  copy({0, in.y, in.x, in.h});
  copy({in.x + in.w, in.y, w - in.x - in.w, in.h});
  if (entry.inner) {
    const SDL_Rect to{x0 + in.x, y0 + in.y, in.w, in.h};
    SDL_RenderCopy(renderer_, entry.inner, nullptr, &to);
    return;
  }
  // The change of blend mode lasts just for this copy, because the next draw sets the mode again.
  SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_NONE);
  copy(in);
}

// Draws the filled share of a picture clockwise from the top. The scaled pixels and each pixel's
// share of a turn are worked out once per copy; after that a new fill costs one comparison per
// pixel, and an unchanged fill nothing but the final copy.
void Window::DrawRadialCut(SDL_Texture* tex, std::vector<SDL_Vertex>& verts,
                           const std::vector<int>& indices, SDL_Color col, bool opaque,
                           float fill) {
  SDL_Rect dst;
  CachedImage* entry = ScaledImage(tex, verts, indices, opaque, &dst);
  if (!entry) return;
  const size_t count = static_cast<size_t>(dst.w) * static_cast<size_t>(dst.h);
  if (!entry->cut) {
    // The scaled picture's pixels and each pixel's share of a turn, clockwise from the top,
    // measured in the picture's own proportions as the fill is.
    std::vector<uint32_t> pixels(count);
    SDL_Rect clip;
    const bool clipped = SDL_RenderIsClipEnabled(renderer_);
    SDL_RenderGetClipRect(renderer_, &clip);
    SDL_SetRenderTarget(renderer_, entry->texture);
    // Reading takes its pixels from the current render target, which is why the scaled copy is
    // made the target for a moment.
    const bool read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                           pixels.data(), dst.w * 4) == 0;
    SDL_SetRenderTarget(renderer_, nullptr);
    if (clipped) SDL_RenderSetClipRect(renderer_, &clip);
    SDL_Texture* cut = read ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                                SDL_TEXTUREACCESS_STREAMING, dst.w, dst.h)
                            : nullptr;
    if (!cut) return;
    SDL_SetTextureBlendMode(cut, SDL_BLENDMODE_BLEND);
    // ScaledImage has moved the vertices to the copy's own coordinates, so this centre can be
    // compared directly with the pixel positions x and y.
    float x0 = verts[0].position.x, y0 = verts[0].position.y, x1 = x0, y1 = y0;
    for (const auto& v : verts) {
      x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
      y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const float hw = std::max((x1 - x0) / 2, 1e-3f), hh = std::max((y1 - y0) / 2, 1e-3f);
    std::vector<float> turn(count);
    for (int y = 0; y < dst.h; ++y)
      for (int x = 0; x < dst.w; ++x) {
        // With x first and y second, atan2 starts at the top and grows clockwise: the right side
        // gives 0.25, the left side -0.25, which becomes 0.75. Dividing by the half sizes puts a
        // corner at 0.125 in a rectangle of whatever shape, as in the fan of DrawImage.
        const float t = std::atan2((x + 0.5f - cx) / hw, (cy - y - 0.5f) / hh) / 6.2831853f;
        turn[static_cast<size_t>(y) * dst.w + x] = t < 0 ? t + 1 : t;
      }
    // A fill of -1 matches no drawn fill, so the first use always writes the texture.
    entry->cut =
        std::make_unique<RadialCut>(RadialCut{cut, std::move(pixels), std::move(turn), -1});
  }
  RadialCut& cut = *entry->cut;
  // Images that share this copy but differ in fill rewrite the texture in turn; the result stays
  // right, as it is compared before each draw.
  if (cut.fill != fill) {
    void* out = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(cut.texture, nullptr, &out, &pitch) != 0) return;
    for (int y = 0; y < dst.h; ++y) {
      // A row may be longer in the locked memory than the picture is wide, so rows are stepped by
      // pitch. Each pixel is written, since a locked texture does not promise its old content.
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out) +
                                              static_cast<size_t>(y) * pitch);
      const uint32_t* from = cut.pixels.data() + static_cast<size_t>(y) * dst.w;
      const float* turn = cut.turn.data() + static_cast<size_t>(y) * dst.w;
      // A fill of 0.25 keeps pixels up to a quarter turn, the upper right part; the others become
      // fully transparent.
      for (int x = 0; x < dst.w; ++x) row[x] = turn[x] <= fill ? from[x] : 0u;
    }
    SDL_UnlockTexture(cut.texture);
    cut.fill = fill;
  }
  SDL_SetTextureColorMod(cut.texture, col.r, col.g, col.b);
  SDL_SetTextureAlphaMod(cut.texture, col.a);
  SDL_RenderCopy(renderer_, cut.texture, nullptr, &dst);
}

// Must be called while the scaled copy is the render target. An empty rectangle means that there
// is no middle worth splitting off and the whole picture is blended.
SDL_Rect Window::OpaqueInner(int w, int h, SDL_Texture** middleTexture) {
  // Read from the render target just drawn: the widest opaque run through the middle row,
  // grown up and down while whole rows of that run stay opaque. Worth it only when it covers
  // a good part of the picture. That middle is kept once more in the window's own format.
  std::vector<uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h));
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0)
    return {0, 0, 0, 0};
  auto opaqueAt = [&](int x, int y) { return (px[static_cast<size_t>(y) * w + x] >> 24) == 0xFF; };
  const int cx = w / 2, cy = h / 2;
  if (!opaqueAt(cx, cy)) return {0, 0, 0, 0};
  int left = cx, right = cx;
  while (left > 0 && opaqueAt(left - 1, cy)) --left;
  while (right + 1 < w && opaqueAt(right + 1, cy)) ++right;
  // The run found in the middle row stays fixed while rows are added, so the result is a true
  // rectangle with no transparent pixel inside, though not necessarily the largest one.
  auto rowOpaque = [&](int y) {
    for (int x = left; x <= right; ++x)
      if (!opaqueAt(x, y)) return false;
    return true;
  };
  int top = cy, bottom = cy;
  while (top > 0 && rowOpaque(top - 1)) --top;
  while (bottom + 1 < h && rowOpaque(bottom + 1)) ++bottom;
  const SDL_Rect inner{left, top, right - left + 1, bottom - top + 1};
  // The middle must cover at least a quarter. In a picture of 100 by 60, a middle of 40 by 30
  // gives 4800 against 6000 and is refused, while 50 by 30 gives 6000 and is kept.
  if (static_cast<long>(inner.w) * inner.h * 4 < static_cast<long>(w) * h) return {0, 0, 0, 0};
  std::vector<uint32_t> middle(static_cast<size_t>(inner.w) * static_cast<size_t>(inner.h));
  *middleTexture = nullptr;
  // A failed read or texture leaves the pointer null; the rectangle is still returned, and
  // DrawCached then takes the middle from the scaled copy.
  if (SDL_RenderReadPixels(renderer_, &inner, opaqueFormat_, middle.data(), inner.w * 4) == 0)
    *middleTexture =
        SDL_CreateTexture(renderer_, opaqueFormat_, SDL_TEXTUREACCESS_STATIC, inner.w, inner.h);
  if (*middleTexture) {
    SDL_UpdateTexture(*middleTexture, nullptr, middle.data(), inner.w * 4);
    SDL_SetTextureBlendMode(*middleTexture, SDL_BLENDMODE_NONE);
  }
  return inner;
}

bool Window::CopyQuads(SDL_Texture* tex, const std::vector<SDL_Vertex>& verts) {
  // Each quad (four vertices: bottom-left, top-left, top-right, bottom-right of the picture)
  // is a scaled copy turned by a quarter turn, which every renderer draws exactly; the
  // software renderer's triangles lose texture detail and whole triangles on large pictures.
  if (verts.size() % 4 != 0) return false;
  int tw = 0, th = 0;
  if (SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) != 0) return false;
  struct Copy {
    SDL_Rect src;
    SDL_FRect dst;
    double angle;
  };
  // The copies are collected first and drawn after all quads have passed, so a false result leaves
  // the target untouched for the caller's triangles.
  std::vector<Copy> copies;
  for (size_t i = 0; i < verts.size(); i += 4) {
    const SDL_FPoint a = verts[i].position, b = verts[i + 1].position, c = verts[i + 2].position,
                     d = verts[i + 3].position;
    const float ax = d.x - a.x, ay = d.y - a.y;  // along the picture's width
    const float bx = b.x - a.x, by = b.y - a.y;  // along its height, upwards
    // The sign tells the winding in window space, where y runs downwards. An upright quad of 100
    // by 50 has ax = 100 and by = -50, giving -5000, and passes; mirroring turns the sign, and a
    // flat quad gives 0.
    if (ax * by - ay * bx >= 0) return false;     // mirrored or empty
    const float width = std::hypot(ax, ay), height = std::hypot(bx, by);
    const float cx = (a.x + c.x) / 2, cy = (a.y + c.y) / 2;
    const float u0 = std::min(verts[i].tex_coord.x, verts[i + 2].tex_coord.x);
    const float u1 = std::max(verts[i].tex_coord.x, verts[i + 2].tex_coord.x);
    const float v0 = std::min(verts[i].tex_coord.y, verts[i + 2].tex_coord.y);
    const float v1 = std::max(verts[i].tex_coord.y, verts[i + 2].tex_coord.y);
    // Both texture edges are rounded and then subtracted, so neighbouring slices share the same
    // pixel edge in the source as well.
    const int sx = static_cast<int>(std::lround(u0 * tw)), sy = static_cast<int>(std::lround(v0 * th));
    const SDL_Rect src{sx, sy, static_cast<int>(std::lround(u1 * tw)) - sx,
                       static_cast<int>(std::lround(v1 * th)) - sy};
    // Slices with a border of zero have no source pixels and are left out.
    if (src.w <= 0 || src.h <= 0) continue;
    // The direction of the picture's width gives the angle, rounded to a quarter turn. With y
    // downwards a positive angle is clockwise, as SDL expects: a width that points straight down
    // gives 90.
    const double angle = std::round(std::atan2(ay, ax) * 180.0 / 3.14159265358979 / 90.0) * 90.0;
    if (std::fabs(std::remainder(angle, 180.0)) < 1) {
      // Upright or upside down: the quad covers whole pixels between its rounded edges, so
      // pieces that share an edge (the slices of a 9-slice picture) meet with neither a gap
      // nor an overlap, and the middle takes exactly the pixels the others leave.
      const float x0 = std::round(std::min(a.x, c.x)), x1 = std::round(std::max(a.x, c.x));
      const float y0 = std::round(std::min(a.y, c.y)), y1 = std::round(std::max(a.y, c.y));
      if (x1 > x0 && y1 > y0) copies.push_back({src, {x0, y0, x1 - x0, y1 - y0}, angle});
      continue;
    }
    // For a quarter turn the rectangle has the unturned size around the quad's centre, because SDL
    // turns it about that centre.
    copies.push_back({src, {cx - width / 2, cy - height / 2, width, height}, angle});
  }
  for (const Copy& copy : copies)
    SDL_RenderCopyExF(renderer_, tex, &copy.src, &copy.dst, copy.angle, nullptr, SDL_FLIP_NONE);
  return true;
}

// Frees the textures but leaves the pointers set, so the entry must be erased or abandoned right
// after.
void Window::DestroyScaled(CachedImage& entry) {
  if (entry.texture) SDL_DestroyTexture(entry.texture);
  if (entry.inner) SDL_DestroyTexture(entry.inner);
  if (entry.cut) SDL_DestroyTexture(entry.cut->texture);
}

void Window::EvictScaled() {
  for (auto it = scaled_.begin(); it != scaled_.end();) {
    // An entry last used in frame 10 goes in frame 13 at the earliest. Everything drawn in the
    // current frame stays.
    if (it->second.lastUsed + 2 < frame_) {
      DestroyScaled(it->second);
      it = scaled_.erase(it);
    } else {
      ++it;
    }
  }
}

// Opens each size and weight once. A failure is stored as null too, so a broken font file is not
// opened again for each label.
TTF_Font* Window::Font(int pixelSize, bool bold) {
  pixelSize = std::clamp(pixelSize, 4, 400);
  auto key = std::make_pair(pixelSize, bold);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  const std::string& path = bold ? boldFont_ : regularFont_;
  TTF_Font* f = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), pixelSize);
  fonts_[key] = f;
  return f;
}

// Returns the cached rendering of a text, or null without a font. The key holds all that shapes
// the glyphs but not the colour, so recoloured text needs no new texture.
Window::CachedText* Window::TextTexture(const TextKey& key) {
  if (auto it = texts_.find(key); it != texts_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  if (texts_.size() > kMaxCachedTexts) {
    for (auto it = texts_.begin(); it != texts_.end();) {
      if (it->second.lastUsed + 2 < frame_) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        if (it->second.outline) SDL_DestroyTexture(it->second.outline);
        it = texts_.erase(it);
      } else {
        ++it;
      }
    }
  }
  TTF_Font* font = Font(key.pixelSize, key.bold);
  if (!font) return nullptr;
  CachedText entry;
  entry.lastUsed = frame_;
  auto make = [&](int outline) -> SDL_Texture* {
    // The outline is a setting of the shared font object, so it is put back to 0 after rendering;
    // otherwise later texts in this size would come out outlined.
    TTF_SetFontOutline(font, outline);
    SDL_Surface* s = key.wrapWidth > 0
                         ? TTF_RenderUTF8_Blended_Wrapped(font, key.text.c_str(),
                                                          SDL_Color{255, 255, 255, 255},
                                                          static_cast<Uint32>(key.wrapWidth))
                         : TTF_RenderUTF8_Blended(font, key.text.c_str(), SDL_Color{255, 255, 255, 255});
    TTF_SetFontOutline(font, 0);
    if (!s) return nullptr;
    // Only the plain rendering sets the size, because alignment and fitting go by the letters
    // without their outline.
    if (!outline) {
      entry.w = s->w;
      entry.h = s->h;
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    return t;
  };
  entry.texture = make(0);
  // The outline is a fourteenth of the size and at least one pixel: 28 gives 2. DrawText uses the
  // same formula to place it, so the two must change together.
  if (key.outline) entry.outline = make(std::max(1, key.pixelSize / 14));
  return &(texts_[key] = entry);
}

void Window::DrawText(const Text& text) {
  if (text.text.empty() || text.color.a <= 0) return;
  const GameObject* o = text.gameObject();
  const auto corners = o->rect().WorldCorners();
  const Vec2 tl = CanvasToWindow(corners[1]);
  const Vec2 br = CanvasToWindow(corners[3]);
  const float boxW = std::fabs(br.x - tl.x), boxH = std::fabs(br.y - tl.y);
  if (boxW < 1 || boxH < 1) return;
  const float objScale = o->rect().localToWorld().ScaleY();
  // Text is rendered at its final pixel size, from the font size, the object's scale and the
  // canvas scale, so it is not stretched on drawing.
  int px = static_cast<int>(std::lround(text.fontSize * objScale * scale_));
  if (px < 4) return;
  // A wrap width of 0 means one unwrapped rendering. Without wrapping the box width stays out of
  // the key, so resizing the box does not render the text anew.
  TextKey key{text.text, px, text.bold, text.wrap ? static_cast<int>(boxW) : 0, text.outline};
  CachedText* ct = TextTexture(key);
  if (text.bestFit) {
    // Shrinks by a tenth with whole numbers, so 40 goes to 36, 32 and 28, until the text fits with
    // one pixel of slack or reaches 8 or less. Each size tried is cached, so the next frame
    // repeats the search without rendering.
    while (ct && px > 8 && (ct->w > boxW + 1 || ct->h > boxH + 1)) {
      px = px * 9 / 10;
      key.pixelSize = px;
      ct = TextTexture(key);
    }
  }
  if (!ct || !ct->texture) return;
  float x = std::min(tl.x, br.x), y = std::min(tl.y, br.y);
  if (text.align == Text::Align::Center) x += (boxW - ct->w) / 2;
  if (text.align == Text::Align::Right) x += boxW - ct->w;
  if (text.valign == Text::VAlign::Middle) y += (boxH - ct->h) / 2;
  if (text.valign == Text::VAlign::Bottom) y += boxH - ct->h;
  const SDL_Color col = ToSdl(text.color);
  if (ct->outline) {
    int ow = 0, oh = 0;
    SDL_QueryTexture(ct->outline, nullptr, nullptr, &ow, &oh);
    const float off = std::max(1, key.pixelSize / 14);
    // The outlined rendering is larger by the outline on each side, so it starts that much further
    // up and left to sit centred behind the letters.
    SDL_FRect od{std::floor(x - off), std::floor(y - off), static_cast<float>(ow), static_cast<float>(oh)};
    SDL_SetTextureColorMod(ct->outline, 20, 20, 30);
    SDL_SetTextureAlphaMod(ct->outline, col.a);
    SDL_RenderCopyF(renderer_, ct->outline, nullptr, &od);
  }
  // Whole pixel positions keep the glyphs sharp, as the copy is then neither scaled nor shifted by
  // a fraction.
  SDL_FRect dst{std::floor(x), std::floor(y), static_cast<float>(ct->w), static_cast<float>(ct->h)};
  SDL_SetTextureColorMod(ct->texture, col.r, col.g, col.b);
  SDL_SetTextureAlphaMod(ct->texture, col.a);
  SDL_RenderCopyF(renderer_, ct->texture, nullptr, &dst);
}

// Draws an object's own parts before its children, so children lie on top. The cover background is
// skipped, since DrawScene has already drawn it across the window.
void Window::DrawObject(const GameObject* o) {
  if (!o->activeInHierarchy() || o->destroyed() || o == coverBackground_) return;
  for (const auto& c : o->components()) {
    if (!c->enabled()) continue;
    if (auto* img = dynamic_cast<const Image*>(c.get()))
      DrawImage(*img);
    else if (auto* t = dynamic_cast<const Text*>(c.get()))
      DrawText(*t);
  }
  // A scroll view shows its content only inside its own rectangle.
  const bool clips = o->GetComponent<ScrollView>() != nullptr;
  SDL_Rect outer{};
  const bool outerClipped = clips && SDL_RenderIsClipEnabled(renderer_);
  if (clips) {
    if (outerClipped) SDL_RenderGetClipRect(renderer_, &outer);
    const auto corners = o->rect().WorldCorners();
    const Vec2 a = CanvasToWindow(corners[1]);  // top-left
    const Vec2 b = CanvasToWindow(corners[3]);  // bottom-right
    SDL_Rect view{static_cast<int>(std::floor(std::min(a.x, b.x))),
                  static_cast<int>(std::floor(std::min(a.y, b.y))),
                  static_cast<int>(std::ceil(std::fabs(b.x - a.x))),
                  static_cast<int>(std::ceil(std::fabs(b.y - a.y)))};
    SDL_Rect inner = view;
    // Nested scroll views show just their common part. Without one the clip becomes empty, which
    // hides everything, whereas passing null would switch clipping off.
    if (outerClipped && !SDL_IntersectRect(&outer, &view, &inner)) inner = SDL_Rect{0, 0, 0, 0};
    SDL_RenderSetClipRect(renderer_, &inner);
  }
  for (const auto& child : o->children()) DrawObject(child.get());
  // Siblings drawn after this subtree need the former clip back, or no clip if there was none.
  if (clips) SDL_RenderSetClipRect(renderer_, outerClipped ? &outer : nullptr);
}

namespace {

// The scene's background: a root's child named "Background" with a picture as large as the
// canvas.
const Image* CoverBackgroundOf(const GameObject* root) {
  if (!root->activeInHierarchy()) return nullptr;
  const GameObject* bg = root->Child("Background");
  if (!bg || !bg->activeInHierarchy()) return nullptr;
  const Image* img = bg->GetComponent<Image>();
  if (!img || !img->enabled()) return nullptr;
  const Vec2 size = bg->rect().rectMax() - bg->rect().rectMin();
  // The size may differ by one canvas unit, which allows for rounding in layouts.
  if (std::fabs(size.x - World::kCanvasSize.x) > 1 || std::fabs(size.y - World::kCanvasSize.y) > 1)
    return nullptr;
  return img;
}

// Folds values into one number by xor and multiplication, so their order matters as well. Floats
// are mixed by their bits: the slightest change counts, and nothing is lost to rounding.
struct Hasher {
  uint64_t h = 1469598103934665603ull;
  void Mix(uint64_t v) { h = (h ^ v) * 1099511628211ull; }
  void Mix(float f) { Mix(static_cast<uint64_t>(std::bit_cast<uint32_t>(f))); }
  void Mix(const std::string& s) {
    Mix(static_cast<uint64_t>(std::hash<std::string>{}(s)));
  }
  void Mix(const Color& c) { Mix(c.r), Mix(c.g), Mix(c.b), Mix(c.a); }
};

// Must mix in whatever DrawImage and DrawText read from an object. A property that is drawn but
// not mixed in here could change without the window being redrawn.
void HashObject(const GameObject* o, Hasher& hash) {
  if (!o->activeInHierarchy() || o->destroyed()) return;
  bool drawn = false;
  for (const auto& c : o->components()) {
    if (!c->enabled()) continue;
    if (auto* img = dynamic_cast<const Image*>(c.get())) {
      drawn = true;
      hash.Mix(img->sprite), hash.Mix(img->color), hash.Mix(img->fillAmount());
      hash.Mix(static_cast<uint64_t>(img->fillMethod) * 2 + (img->preserveAspect ? 1 : 0));
      hash.Mix(img->cornerRadius);
    } else if (auto* t = dynamic_cast<const Text*>(c.get())) {
      drawn = true;
      hash.Mix(t->text), hash.Mix(t->color), hash.Mix(t->fontSize);
      // Flags and alignments share one number without overlapping: the four flags stay below 16,
      // valign counts in steps of 16 and align in steps of 64.
      hash.Mix(static_cast<uint64_t>(t->align) * 64 + static_cast<uint64_t>(t->valign) * 16 +
               (t->bold ? 8 : 0) + (t->wrap ? 4 : 0) + (t->bestFit ? 2 : 0) + (t->outline ? 1 : 0));
    }
  }
  if (drawn) {
    hash.Mix(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(o)));
    const Affine2 m = o->rect().localToWorld();
    hash.Mix(m.a), hash.Mix(m.b), hash.Mix(m.c), hash.Mix(m.d), hash.Mix(m.tx), hash.Mix(m.ty);
    const Vec2 lo = o->rect().rectMin(), hi = o->rect().rectMax();
    hash.Mix(lo.x), hash.Mix(lo.y), hash.Mix(hi.x), hash.Mix(hi.y);
  }
  for (const auto& child : o->children()) HashObject(child.get(), hash);
}

}  // namespace

uint64_t Window::SceneSignature() const {
  Hasher hash;
  hash.Mix(static_cast<uint64_t>(pixelW_) << 32 | static_cast<uint32_t>(pixelH_));
  for (const auto& root : World::Current().roots()) HashObject(root.get(), hash);
  return hash.h;
}

void Window::DrawCoverBackground(const Image& image) {
  // Scaled to cover the whole window, keeping its proportions, centred on the canvas.
  const float cover = std::max(pixelW_ / World::kCanvasSize.x, pixelH_ / World::kCanvasSize.y);
  const float w = World::kCanvasSize.x * cover, h = World::kCanvasSize.y * cover;
  const SDL_FRect dst{(pixelW_ - w) / 2, (pixelH_ - h) / 2, w, h};
  const SDL_Color col = ToSdl(image.color);
  if (image.sprite.empty()) {
    SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
    SDL_RenderFillRectF(renderer_, &dst);
    return;
  }
  const art::SpriteImage* info = nullptr;
  SDL_Texture* tex = SpriteTexture(image.sprite, &info);
  if (!tex) return;
  SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
  SDL_SetTextureAlphaMod(tex, col.a);
  SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
  // ScaledImage draws its copies from the same texture, so a tint left here would be baked into
  // them.
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
}

void Window::DrawScene() {
  const SDL_Color bg = ToSdl(kLetterbox);
  SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
  SDL_RenderClear(renderer_);
  // True when the scaled canvas leaves bars; without bars the background is drawn like any other
  // object.
  const bool fillsWindow = std::lround(World::kCanvasSize.x * scale_) < pixelW_ ||
                           std::lround(World::kCanvasSize.y * scale_) < pixelH_;
  const SDL_Rect clip{static_cast<int>(offsetX_), static_cast<int>(offsetY_),
                      static_cast<int>(World::kCanvasSize.x * scale_ + 0.5f),
                      static_cast<int>(World::kCanvasSize.y * scale_ + 0.5f)};
  // DrawImage compares the active clip with this one to recognise a layer over the whole canvas.
  canvasClip_ = clip;
  for (const auto& root : World::Current().roots()) {
    // Each root may bring its own background. It is drawn before the clip is set, because it has
    // to reach into the bars.
    coverBackground_ = nullptr;
    if (fillsWindow) {
      if (const Image* cover = CoverBackgroundOf(root.get())) {
        DrawCoverBackground(*cover);
        coverBackground_ = cover->gameObject();
      }
    }
    SDL_RenderSetClipRect(renderer_, &clip);
    DrawObject(root.get());
    SDL_RenderSetClipRect(renderer_, nullptr);
  }
  coverBackground_ = nullptr;
}

// Returns whether a frame was drawn. frame_ advances on each call, even a skipped one, while
// framesDrawn_ counts just the frames shown.
bool Window::Render(Redraw redraw) {
  ++frame_;
  const uint64_t signature = SceneSignature();
  if (redraw == Redraw::IfChanged && !dirty_ && signature == lastSignature_) return false;
  lastSignature_ = signature;
  dirty_ = false;
  DrawScene();
  SDL_RenderPresent(renderer_);
  ++framesDrawn_;
  return true;
}

void Window::WaitForEvents(double seconds) {
  if (seconds <= 0) return;
  // The null event leaves what arrived in the queue for PumpEvents. Rounding up keeps a short wait
  // from becoming zero: 0.0004 seconds waits 1 millisecond.
  SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(seconds * 1000)));
}

std::string Window::rendererName() const {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return {};
  return info.name;
}

bool Window::vsync() const {
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
}

bool Window::Screenshot(const std::string& path, std::string* error) {
  // The scene is drawn into the back buffer and read from there, then shown.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, pixelW_, pixelH_, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    *error = SDL_GetError();
    return false;
  }
  ++frame_;
  DrawScene();
  // The pixels are read before presenting, because the back buffer's content is undefined
  // afterwards.
  const bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0 &&
                  IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) *error = SDL_GetError();
  SDL_FreeSurface(s);
  SDL_RenderPresent(renderer_);
  // The scene just shown counts as drawn, so a following Render with IfChanged need not repeat it.
  lastSignature_ = SceneSignature();
  ++framesDrawn_;
  return ok;
}

void Window::SetClipboardText(const std::string& text) {
  if (SDL_SetClipboardText(text.c_str()) != 0) Debug::LogError(std::string("Clipboard: ") + SDL_GetError());
}

}  // namespace vn
