#pragma once
// The racer program: parses the command line and runs the game in a window or headless.

namespace racer {

/// The whole program; returns the process exit code.
int RunRacer(int argc, char** argv);

}  // namespace racer
