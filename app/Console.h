// The console pause before a fatal exit. On this platform there is no "PAUSE" command: wait for
// Enter only when a person can press it (standard input is a terminal); scripts and CI go on at once.
#pragma once

#include <string>
#include <vector>

void pauseConsole();

// What a start-up or shader failure shows before the process ends: GLFW terminated, then
// "ERROR: " + message, then the pause. Start-up hands its exit code back to its caller; see fatalExit.
void reportFatal(const std::string& message);

// reportFatal, then exit 1: for a failure deep below any caller that could end the run (a shader
// program that does not build).
[[noreturn]] void fatalExit(const std::string& message);

// Files that failed to load since the process began, and why. The live demo goes on without them
// (empty textures, an empty level); the offline tools, whose product is a file, make nothing from a
// run whose level did not load whole.
struct LoadFailure {
    std::string file;
    std::string reason;
};

// Records a failed load and prints `line` (the loader's own message) unless the failures are only
// collected (setLoadFailuresCollected): then the tool that collects them reports them on its one line.
void noteLoadFailure(const std::string& file, const std::string& reason, const std::string& line);
void setLoadFailuresCollected(bool collected);
const std::vector<LoadFailure>& loadFailures();
// "'<file>': <reason>" of the first failure, with how many more there were; empty when none.
std::string describeLoadFailures();
