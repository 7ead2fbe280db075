/*
 * Takes SIGINT and SIGTERM on a detached thread that waits for them with sigwait, while every
 * thread keeps them blocked. That thread and the tool share three atomics (the first signal,
 * whether the tool watches, whether the stop line went out). They also share a table of 16 cleanup
 * slots under a timed mutex, which the tool fills and empties and which the thread uses only when
 * it ends a run itself.
 */
#include "app/StopSignal.h"

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <signal.h>
#include <thread>
#include <unistd.h>

namespace {

// 0 until the first watched signal, then that signal's number; no later signal replaces it.
std::atomic<int> received{0};
std::atomic<bool> watching{false};
std::atomic<bool> lineClaimed{false};

const char* nameOf(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

void say(const std::string& text) {
    if (::write(STDOUT_FILENO, text.data(), text.size()) < 0) {}
}

// What to end and remove when the tool cannot answer a stop itself.
struct Cleanup {
    enum Kind { none, child, file, folder } kind = none;
    pid_t pid = -1;
    std::string path;
};
constexpr std::size_t kSlots = 16;
std::timed_mutex cleanupLock;
std::array<Cleanup, kSlots> cleanups;

// Takes the first free slot, whose index is the handle for forgetOnStop; -1, when all 16 are in
// use, leaves the thing unregistered.
int take(Cleanup entry) {
    std::lock_guard<std::timed_mutex> lock(cleanupLock);
    for (std::size_t i = 0; i < kSlots; ++i)
        if (cleanups[i].kind == Cleanup::none) {
            cleanups[i] = std::move(entry);
            return static_cast<int>(i);
        }
    return -1;
}

// Children first (an encoder still writes its file), then files, then the folders that held them.
void cleanUpNow() {
    // Waits at most 100 ms for the table; without it nothing is cleaned up, and endNow still
    // exits.
    std::unique_lock<std::timed_mutex> lock(cleanupLock, std::chrono::milliseconds(100));
    if (!lock.owns_lock()) return;
    for (const Cleanup& c : cleanups)
        if (c.kind == Cleanup::child && c.pid > 0) kill(c.pid, SIGKILL);
    for (const Cleanup& c : cleanups)
        if (c.kind == Cleanup::file) unlink(c.path.c_str());
    for (const Cleanup& c : cleanups)
        if (c.kind == Cleanup::folder) rmdir(c.path.c_str());
}

// _exit skips atexit handlers and static destructors; the exit code is 130 for SIGINT (2) and 143
// for SIGTERM (15).
[[noreturn]] void endNow(int signal, const std::string& line) {
    cleanUpNow();
    if (claimStopLine()) say(line);
    _exit(128 + signal);
}

void takeSignals(sigset_t set) {
    int count = 0;
    std::chrono::steady_clock::time_point deadline{};
    for (;;) {
        int signal = 0;
        if (received.load()) {
            // Wait for the next signal, but not past the tool's time to answer the first.
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero())
                endNow(received.load(), std::string("ERROR: interrupted by ") + nameOf(received.load()) +
                                            ": the run was blocked (an encoder that stopped reading, a FIFO, a slow "
                                            "disk) and was ended at once; its unfinished output was removed\n");
            // The time left as a timespec: 0.45 s gives 0 seconds and 450000000 nanoseconds.
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
            signal = sigtimedwait(&set, nullptr, &wait);
            // A timeout or an interruption loops back, where a passed deadline ends the run.
            if (signal < 0) continue;
        } else if (sigwait(&set, &signal) != 0) {
            continue;
        }
        ++count;
        if (!watching.load())
            endNow(signal, std::string("ERROR: interrupted by ") + nameOf(signal) +
                               " before any output was begun: nothing written\n");
        // The count includes the first signal, so three signals while watching end the run before
        // the grace period is over.
        if (count >= 3)
            endNow(signal, std::string("ERROR: stopped at once by a third ") + nameOf(signal) +
                               ": the unfinished output was removed\n");
        int expected = 0;
        // Only the first signal stores its number and starts the grace period; a second one
        // neither moves the deadline nor changes the exit code.
        if (received.compare_exchange_strong(expected, signal))
            deadline = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(kStopGraceSeconds));
    }
}

}  // namespace

void installStopSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        // Threads made later inherit this mask, so only the signal thread's sigwait receives the
        // two signals.
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread(takeSignals, set).detach();
        // Past a file-size limit (ulimit -f) a write then fails with EFBIG and is reported like a full
        // disk, instead of the signal killing the process with a file half-written.
        std::signal(SIGXFSZ, SIG_IGN);
    });
}

void watchStopSignals(bool watch) { watching = watch; }

int stopSignal() { return received.load(); }

const char* stopSignalName() { return nameOf(received.load()); }

int stopExitCode() { return 128 + received.load(); }

// exchange returns the old value, so only the first caller sees false.
bool claimStopLine() { return !lineClaimed.exchange(true); }

void setChildSignals(posix_spawnattr_t& attributes, short flags) {
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
}

int killOnStop(pid_t child) { return take({Cleanup::child, child, {}}); }

int removeOnStop(const std::string& path, bool folder) {
    return take({folder ? Cleanup::folder : Cleanup::file, -1, path});
}

// Out-of-range slots, including -1 from a full table, are ignored, so take's result can be passed
// back as it is.
void forgetOnStop(int slot) {
    if (slot < 0 || slot >= static_cast<int>(kSlots)) return;
    std::lock_guard<std::timed_mutex> lock(cleanupLock);
    cleanups[static_cast<std::size_t>(slot)] = {};
}
