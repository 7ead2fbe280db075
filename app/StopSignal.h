// Ctrl+C (SIGINT) and SIGTERM for the offline tools, which spend minutes between starting an output
// and finishing it. The signals are taken by a thread of their own (sigwait), never by a handler, so no
// call of the renderer, the GL driver or a library is ever interrupted. While a tool watches for them,
// a signal only sets a flag, which the tool checks between frames (simulated ones too) and inside its
// waits on other processes; it then removes what it had begun, prints one line and exits with 128 + the
// signal (130, 143). Whatever the tool is blocked in meanwhile (an encoder that stopped reading, a FIFO
// nobody opens, a slow disk), the signal thread ends the run itself when the tool has not done so
// within kStopGraceSeconds: it kills the child processes and removes the files registered below, says
// so on one line and exits with the same code. While the tool does not watch (loading, before any
// output exists), a signal ends the process at once with one line. A third signal ends it at once too.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>

// How long a watching tool has to answer a stop before the signal thread ends the run itself.
inline constexpr double kStopGraceSeconds = 0.7;

// Blocks SIGINT and SIGTERM in this thread and every thread made after it, starts the thread that takes
// them (not watching), and ignores SIGXFSZ, so that a file-size limit fails a write (reported) rather
// than ending the process. Call before any other thread exists (the GL driver's, the sound's).
void installStopSignals();
// From now on a signal only sets the flag (true), or ends the process at once (false).
void watchStopSignals(bool watching);
// SIGINT or SIGTERM once one came; 0 while none did.
int stopSignal();
// "SIGINT" or "SIGTERM" (or "a signal"), for the tool's line.
const char* stopSignalName();
// 128 + the signal, the shells' convention.
int stopExitCode();
// The tool's own line about a stop goes out only once: true for the first caller (the tool or the
// signal thread), which then prints it.
bool claimStopLine();

// Gives a child process (ffmpeg, ffprobe) the usual signals: none blocked, and SIGINT, SIGTERM and
// SIGPIPE at their defaults (the tools block the first two for their signal thread and ignore the
// third). Adds its flags to `flags`, which it sets on `attributes`.
void setChildSignals(posix_spawnattr_t& attributes, short flags = 0);

// What the signal thread ends and removes when it has to end a run itself: a child process (killed),
// a file (removed) and a folder (removed when empty, after the files). Each call returns a slot to
// give back with forgetOnStop once the thing is finished or gone; -1 when every slot is taken.
int killOnStop(pid_t child);
int removeOnStop(const std::string& path, bool folder = false);
void forgetOnStop(int slot);
