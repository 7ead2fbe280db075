// A run's timing as a trace in Chrome's trace-event JSON, which Perfetto (ui.perfetto.dev) and
// chrome://tracing open: each frame's length on one track, each pass's time on another (named by
// what measured it), and the game flow's events as markers across all tracks. Times are
// microseconds from the trace's start on the steady clock. No GL: the tools hand it what they
// measured.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

class RunTrace {
public:
    using Clock = std::chrono::steady_clock;

    explicit RunTrace(Clock::time_point start = Clock::now());

    // What measured the passes, shown as their track's name, for example "GPU time (timer queries)".
    void setPassSource(std::string source) { passSource = std::move(source); }
    // A note kept in the file's metadata (driver, picture size, command).
    void note(const std::string& key, const std::string& value);

    // A frame of `phase` ("load", "intro", "play", "credits") that began at `start` and took `seconds`.
    void frame(Clock::time_point start, double seconds, const char* phase, double playTime);
    // A pass of the frame before: began at `start`, took `milliseconds` (and `cpuMilliseconds` of the
    // whole process when it is known: negative when not).
    void pass(const std::string& name, Clock::time_point start, double milliseconds, double cpuMilliseconds = -1.0);
    // A moment of the game flow ("play starts", "light change", "credits").
    void event(const char* name, Clock::time_point at, double playTime);

    std::string json() const;
    // The JSON written whole (WholeFile); false with the reason, naming the file.
    bool write(const std::filesystem::path& path, std::string& why) const;

    std::size_t frameCount() const { return frames; }

private:
    double microseconds(Clock::time_point at) const;

    Clock::time_point start;
    std::string passSource = "passes";
    std::vector<std::pair<std::string, std::string>> notes;
    std::vector<std::string> events;  // each one JSON object
    std::size_t frames = 0;
};
