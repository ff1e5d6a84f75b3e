#pragma once
// The game's scenes: "LoginSplash", "MenuScene", "GameScene", "OfflineGameScene", and the
// development scenes. Each builder creates its objects and sets the controllers' fields.

#include <string>
#include <vector>

namespace vn::scenes {

// Registers every scene builder with the scene manager.
void RegisterAll();

// Options a development entry passes to a scene ("--seats 4 --mode Master").
struct DevOptions {
  int seats = 4;
  std::string mode = "Classic";
};
DevOptions& devOptions();

// The picture names the "Gallery" scene shows.
void SetGalleryPictures(std::vector<std::string> names);
void RegisterGallery();
void RegisterLoginSplash();
void RegisterOfflineGameScene();

}  // namespace vn::scenes
