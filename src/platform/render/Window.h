#pragma once
// The game window: draws the scene tree on a portrait canvas centred in the window (a scene's
// "Background" picture, a root's child as large as the canvas, covers the whole window so
// tall and wide screens show no bars), turns mouse and touch into taps on buttons, toggles,
// fields and sliders, sends typing to the focused field, and writes screenshots. A frame is
// drawn only when something on screen changed.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

typedef struct _TTF_Font TTF_Font;

namespace vn {

namespace art {
class SpriteLibrary;
struct SpriteImage;
}  // namespace art

class GameObject;
class Image;
class Text;
class Selectable;

class Window {
 public:
  struct Options {
    int width = 540;
    int height = 960;
    std::string title = "Vornelle";
    bool hidden = false;
    bool software = false;  // the software renderer, whatever the machine offers
  };
  enum class Redraw : std::uint8_t { IfChanged, Always };

  // Opens the window; nullopt with a readable reason when there is no display.
  static std::unique_ptr<Window> Open(const Options& options, std::string* error);
  ~Window();

  // Handles pending window events. Answers false once the player closed the window.
  bool PumpEvents();
  // Draws the loaded scenes and shows the frame, unless nothing visible changed since the
  // last frame shown (Redraw::IfChanged). Answers whether a frame was drawn.
  bool Render(Redraw redraw = Redraw::IfChanged);
  // Waits until an input event is pending or `seconds` have passed.
  void WaitForEvents(double seconds);
  // Frames drawn and shown since the window opened.
  uint64_t framesDrawn() const { return framesDrawn_; }
  // The renderer's name ("software", "opengl", ...) and whether it waits for the display.
  std::string rendererName() const;
  bool vsync() const;
  bool Screenshot(const std::string& path, std::string* error);
  art::SpriteLibrary& sprites() { return *sprites_; }
  // Puts text on the system clipboard.
  void SetClipboardText(const std::string& text);

  // Canvas point under a window pixel, and the other way round.
  Vec2 WindowToCanvas(float x, float y) const;
  Vec2 CanvasToWindow(Vec2 p) const;
  // The selectable that a tap at this canvas point would reach, if any.
  Selectable* HitTest(Vec2 canvasPoint, GameObject** hitObject = nullptr) const;

 private:
  Window() = default;
  struct TextKey {
    std::string text;
    int pixelSize;
    bool bold;
    int wrapWidth;
    bool outline;
    auto operator<=>(const TextKey&) const = default;
  };
  struct CachedText {
    SDL_Texture* texture = nullptr;
    SDL_Texture* outline = nullptr;
    int w = 0, h = 0;
    uint64_t lastUsed = 0;
  };

  void DrawObject(const GameObject* object);
  void DrawScene();
  void DrawCoverBackground(const Image& image);
  uint64_t SceneSignature() const;
  void DrawImage(const Image& image);
  void DrawText(const Text& text);
  struct CachedImage;
  // The picture scaled to the quads' size (made once), and where it goes in the window.
  CachedImage* ScaledImage(SDL_Texture* tex, std::vector<SDL_Vertex>& verts,
                           const std::vector<int>& indices, bool opaque, SDL_Rect* where);
  void DrawCached(SDL_Texture* tex, std::vector<SDL_Vertex>& verts, const std::vector<int>& indices,
                  SDL_Color col, bool opaque);
  void DrawRadialCut(SDL_Texture* tex, std::vector<SDL_Vertex>& verts,
                     const std::vector<int>& indices, SDL_Color col, bool opaque, float fill);
  bool CopyQuads(SDL_Texture* tex, const std::vector<SDL_Vertex>& verts);
  void EvictScaled();
  void DestroyScaled(CachedImage& entry);
  SDL_Rect OpaqueInner(int w, int h, SDL_Texture** middleTexture);
  SDL_Texture* SpriteTexture(const std::string& name, const art::SpriteImage** info);
  SDL_Texture* RoundedTexture();
  TTF_Font* Font(int pixelSize, bool bold);
  CachedText* TextTexture(const TextKey& key);
  void UpdateViewport();
  void HandleTap(Vec2 canvasPoint);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<art::SpriteLibrary> sprites_;
  std::map<std::string, SDL_Texture*, std::less<>> textures_;
  std::map<std::string, const art::SpriteImage*, std::less<>> spriteInfo_;
  std::map<std::string, bool, std::less<>> opaque_;
  SDL_Texture* rounded_ = nullptr;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::map<TextKey, CachedText> texts_;
  // A radially filled copy of a scaled picture, redrawn only when the fill changes.
  struct RadialCut {
    SDL_Texture* texture = nullptr;
    std::vector<uint32_t> pixels;  // the whole scaled picture
    std::vector<float> turn;       // each pixel's share of a turn, clockwise from the top
    float fill = -1;               // the fill the texture shows
  };
  struct CachedImage {
    SDL_Texture* texture = nullptr;
    std::unique_ptr<RadialCut> cut;  // made the first time the picture is drawn radially
    uint64_t lastUsed = 0;
    // The fully opaque middle of the scaled picture (empty when it has none worth using):
    // copied without blending, only the rim around it is blended.
    SDL_Rect opaqueInner{0, 0, 0, 0};
    SDL_Texture* inner = nullptr;  // that middle in the window's own format
  };
  std::unordered_map<uint64_t, CachedImage> scaled_;
  uint64_t frame_ = 0;
  uint64_t framesDrawn_ = 0;
  uint64_t lastSignature_ = 0;
  bool dirty_ = true;  // the window was exposed or resized: draw whatever the signature says
  bool software_ = false;  // drawn by the software renderer: blending is the costly part
  // The format opaque pictures are kept in: the window's own where copying to it is then a
  // plain copy of rows.
  Uint32 opaqueFormat_ = SDL_PIXELFORMAT_ARGB8888;
  const GameObject* coverBackground_ = nullptr;
  SDL_Rect canvasClip_{0, 0, 0, 0};  // the canvas's pixels in the window, as last drawn
  float scale_ = 1, offsetX_ = 0, offsetY_ = 0;
  int pixelW_ = 0, pixelH_ = 0;
  std::string regularFont_, boldFont_;
  Handle<GameObject> pressed_;
  Vec2 pressPoint_{};
  bool dragging_ = false;
};

}  // namespace vn
