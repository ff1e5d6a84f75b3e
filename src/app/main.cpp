/*
 * Runs the game, unless reading the command line has already settled the exit code.
 */
#include "app/GameApp.h"

int main(int argc, char** argv) {
  vn::AppOptions options;
  if (auto exitCode = vn::ParseOptions(argc, argv, options)) return *exitCode;
  return vn::RunGame(options);
}
