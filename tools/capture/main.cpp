// capture: frames of the demo at given play times as PNG, exactly as the movie tool draws them (the
// same offline run: a fixed 1/fps clock, every skipped frame simulated, particles included), or what
// each pass of a frame costs. Runs from the repository root (reads assets/).
#include "app/DriverShaderCache.h"
#include "app/FrameProfiler.h"
#include "app/RunTrace.h"
#include "app/HugePages.h"
#include "app/OfflineRun.h"
#include "app/StopSignal.h"
#include "app/WholeFile.h"
#include "tools/options/ToolOptions.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The help text handed to parseToolOptions; it promises exit 2 for refused arguments, 1 for a
// failure and stopExitCode() on a signal, which main keeps.
const char* const kHelp =
    "usage: capture [--out DIR] [--fps N] [--size WxH] [--bench FRAMES [--trace FILE]] [--window-samples 1|4]\n"
    "               TIME...\n"
    "  Renders the demo on a hidden window with a fixed clock of 1/N s a frame (N = 30 unless --fps),\n"
    "  as the movie tool does, and saves the frame at each play TIME (seconds, ascending; the\n"
    "  first frame at or after it; -11 to 0 is the intro, after 165 the credits) as\n"
    "  DIR/frame_<TIME>.png (DIR defaults to build/frames). The\n"
    "  frames before are simulated without drawing, particles included, so the picture equals the\n"
    "  movie's frame at that time with the same --fps and --size. A time given twice is saved once;\n"
    "  two different times that would share a file name (closer than 0.01 s) are refused.\n"
    "  --bench FRAMES  after the captures, renders FRAMES more frames from the last TIME and prints\n"
    "                  the median, minimum and maximum milliseconds of every pass (glFinish-timed),\n"
    "                  wall-clock, then the CPU time of the whole process.\n"
    "  --trace FILE    with --bench: those frames and passes also as Chrome trace-event JSON\n"
    "                  (Perfetto, chrome://tracing; scripts/trace-plot.py draws it).\n"
    "  --window-samples 4  framebuffer 0 multisampled like the demo's window (the same frames; the\n"
    "                  build runs it once so that the driver's shader cache holds the demo's variants).\n"
    "  The window size comes from assets/settings.ini as for the demo, unless --size.\n"
    "  --shader-cache-manifest DIR  after the captures, lists every entry of the driver's shader cache\n"
    "                  in DIR with its checksum (DIR/manifest), so a start copies only whole entries\n"
    "                  (the build runs it on the cache it warms).\n"
    "  Exits 0 only when every frame was saved whole; on a failure one ERROR line and exit 1.\n"
    "  Ctrl+C or SIGTERM stops it within a frame (the frames saved stay): exit 130 or 143.";

std::string frameFileName(double playSeconds) {
    char name[64];
    std::snprintf(name, sizeof name, "frame_%06.2f.png", playSeconds);
    return name;
}

// A line on standard error every kEverySeconds while the frames before a late time are simulated
// (about 2 ms each: a time hours into the credits is days of simulation), with the time left.
class SimulationProgress {
public:
    // `from` is the run's next frame when the simulation starts and `to` the frame to be drawn.
    SimulationProgress(long from, long to, double fps) : from(from), to(to), fps(fps) {}
    void step(long reached) {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - started).count();
        // No line before kEverySeconds have passed, and none before the first frame is simulated,
        // which also keeps the division below from dividing by zero.
        if (seconds < nextLine || reached <= from) return;
        nextLine = seconds + kEverySeconds;
        // Linear extrapolation from the rate so far: 5000 frames in 20 s with 15000 still to go
        // gives about 60 s left.
        const double left = seconds / static_cast<double>(reached - from) * static_cast<double>(to - reached);
        std::fprintf(stderr, "capture: simulating to video time %.2f s: %ld of %ld frames, about %.0f s left\n",
                     to / fps, reached - from, to - from, left);
    }

private:
    static constexpr double kEverySeconds = 10.0;
    long from, to;
    double fps;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    double nextLine = kEverySeconds;
};

// Takes a copy and sorts it; for an even count it returns the upper middle value, so four samples
// give the third smallest.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool parsePositive(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    // The whole text must be a number: "3x" leaves `end` on 'x', and "inf", "nan" and 0 fail the
    // last two tests.
    return end != text && *end == '\0' && std::isfinite(value) && value > 0.0;
}

// A play time as capture takes it: a number of seconds from the intro's start (-11) on. Infinity
// and times past kLatestVideoSeconds are refused: their frame number has no value.
bool parsePlayTime(const std::string& text, double& seconds) {
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    // NaN fails both comparisons, so it is refused like any time outside the range.
    return end != text.c_str() && *end == '\0' && seconds >= -kVideoSecondsBeforePlay &&
           seconds <= kLatestVideoSeconds;
}

}  // namespace

int main(int argc, char** argv) {
    restartWithHugePages(argv);
    std::string outDir = "build/frames";
    int benchFrames = 0;
    std::string tracePath;
    double fps = 30.0;
    bool demoWindowSamples = false;
    std::string manifestDir;
    int width = 0, height = 0;
    std::vector<double> times;
    const std::vector<ToolOption> options = {
        {"--out", [&](const std::string& value) { outDir = value; return true; }, ""},
        {"--shader-cache-manifest", [&](const std::string& value) { manifestDir = value; return !value.empty(); },
         "not a folder"},
        {"--bench",
         [&](const std::string& value) {
             double frames = 0.0;
             // Only a whole number of frames up to a million: "2.5" and "1e7" are refused.
             if (!parsePositive(value.c_str(), frames) || frames != std::floor(frames) || frames > 1e6) return false;
             benchFrames = static_cast<int>(frames);
             return true;
         },
         "not a number of frames"},
        {"--trace", [&](const std::string& value) { tracePath = value; return !value.empty(); }, "not a file name"},
        {"--window-samples",
         [&](const std::string& value) {
             demoWindowSamples = value == "4";
             return value == "1" || value == "4";
         },
         "not 1 or 4"},
        {"--fps", [&](const std::string& value) { return parsePositive(value.c_str(), fps) && fps <= 240.0; },
         "not a frame rate"},
        {"--size",
         [&](const std::string& value) {
             char tail = 0;
             // The trailing %c catches anything after the height, so "640x480p" converts three
             // fields and is refused; exactly two are required.
             return std::sscanf(value.c_str(), "%dx%d%c", &width, &height, &tail) == 2 && width >= 16 && height >= 16;
         },
         "not a size WxH"},
    };
    // Takes each word that is no option as a play time; an unreadable word refuses the whole
    // command line.
    const ToolOption playTime{"",
                              [&](const std::string& word) {
                                  double t = 0.0;
                                  if (!parsePlayTime(word, t)) return false;
                                  times.push_back(t);
                                  return true;
                              },
                              "not a play time"};
    if (const auto code = parseToolOptions(argc, argv, kHelp, options, playTime)) return *code;
    // With no TIME given, the frame at 5 s is saved.
    if (times.empty()) times.push_back(5.0);
    // Ascending order lets one run reach every frame going forward, since a frame already behind
    // the run is never drawn again.
    std::sort(times.begin(), times.end());
    // The same time twice is one frame, saved once; two times that would share a name are refused,
    // since the second picture would replace the first under the first one's name.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    for (std::size_t i = 1; i < times.size(); ++i)
        if (frameFileName(times[i - 1]) == frameFileName(times[i])) {
            std::printf("ERROR: play times %.6g and %.6g would both be saved as '%s': give times 0.01 s apart\n",
                        times[i - 1], times[i], frameFileName(times[i]).c_str());
            return 2;
        }
    // Checked before any folder is made, so a refused trace leaves nothing behind.
    if (!tracePath.empty()) {
        if (benchFrames == 0) {
            std::printf("ERROR: --trace needs --bench FRAMES: it records the benchmark's frames (see --help)\n");
            return 2;
        }
        if (const std::string why = refuseOutputFile(tracePath); !why.empty()) {
            std::printf("ERROR: %s\n", why.c_str());
            return 1;
        }
    }
    // Nothing is written while loading: a signal then ends the run at once (and removes the folder
    // made for the frames).
    installStopSignals();
    MadeFolders made;
    std::string why;
    // A folder that cannot be written is removed again if this run made it.
    if (!made.make(outDir, why) || !probeWritableFolder(outDir, why)) {
        made.undo();
        std::printf("ERROR: %s\n", why.c_str());
        return 1;
    }
    OfflineRun run(fps);
    if (const int code = run.start(width, height, demoWindowSamples)) {
        made.undo();
        if (!run.loadFailure().empty())
            std::printf("ERROR: the level did not load whole, so no frame is saved: %s\n", run.loadFailure().c_str());
        return code;
    }
    watchStopSignals(true);
    const auto stopRequested = [] { return stopSignal() != 0; };
    std::size_t saved = 0;
    // Drops the folder when no frame was saved, shuts the run down before reporting, and prints a
    // signal's ERROR line only when claimStopLine() allows it.
    const auto stop = [&](const std::string& message, int code) {
        std::fflush(stdout);
        if (saved == 0) made.undo();
        run.shutdown();
        if (code < 128 || claimStopLine()) std::printf("ERROR: %s\n", message.c_str());
        return code;
    };
    const auto interrupted = [&] {
        return stop(std::string("interrupted by ") + stopSignalName() + ": " + std::to_string(saved) + " of " +
                        std::to_string(times.size()) + " frames saved",
                    stopExitCode());
    };
    for (const double t : times) {
        // Never a frame before the run's next one: when two times fall in one frame, the later one
        // gets the frame after.
        const long frame = std::max(frameAtVideoTime(kVideoSecondsBeforePlay + t, fps), run.nextFrame());
        // A late time is minutes of simulation away: a stop is answered between simulated frames, and a
        // line every few seconds says how far the simulation is.
        SimulationProgress progress(run.nextFrame(), frame, fps);
        const auto stepOrStop = [&] {
            progress.step(run.nextFrame());
            return stopRequested();
        };
        // Asked again after the simulation, since a stop may arrive during its last step.
        if (!run.simulateUntil(frame, stepOrStop) || stopRequested()) return interrupted();
        const std::vector<std::uint8_t>& pixels = run.drawFrame(frame);
        const std::string path = outDir + "/" + frameFileName(t);
        if (!writePngFile(path, run.width(), run.height(), pixels.data(), false, why)) return stop(why, 1);
        ++saved;
        // From the first saved frame on, stop() keeps the folder.
        made.keep();
        // The time of the frame drawn, which the play clock does not tell in the intro and the credits.
        std::printf("saved %s (play time %.4f s)\n", path.c_str(), frame / fps - kVideoSecondsBeforePlay);
    }

    if (benchFrames > 0) {
        FrameProfiler profiler;
        run.frameLoop().setProfiler(&profiler);
        std::vector<double> totals;
        std::vector<double> cpuTotals;
        RunTrace trace;
        trace.setPassSource("wall-clock time around glFinish (cpu_ms: CPU time of the process)");
        trace.note("driver", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        trace.note("size", std::to_string(run.width()) + "x" + std::to_string(run.height()));
        trace.note("tool", "capture --bench");
        // The benchmark goes on from the frame after the last capture, so it measures the part of
        // the demo that follows it.
        for (int frame = 0; frame < benchFrames; ++frame) {
            if (stopRequested()) return interrupted();
            const auto before = std::chrono::steady_clock::now();
            const double cpuBefore = FrameProfiler::processCpuMilliseconds();
            run.drawFrame(run.nextFrame());
            // Without glFinish the wall time would stop when the commands were queued, before the
            // driver had drawn them.
            glFinish();
            totals.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
            cpuTotals.push_back(FrameProfiler::processCpuMilliseconds() - cpuBefore);
            const FrameEvents& events = run.frameLoop().lastEvents();
            const double playTime = run.frameLoop().playTime();
            // The trace takes seconds, so the frame's milliseconds are divided by 1000.
            trace.frame(before, totals.back() / 1e3, events.play ? "play" : events.drawIntro ? "intro" : "credits",
                        playTime);
            if (events.lightChange) trace.event("light change", before, playTime);
            if (events.playEnds) trace.event("credits", before, playTime);
        }
        // The pass marks are added once, after every frame, from what the profiler collected.
        for (const FrameProfiler::Mark& mark : profiler.marks())
            trace.pass(mark.pass, mark.start, mark.milliseconds, mark.cpuMilliseconds);
        if (!tracePath.empty()) {
            if (!trace.write(tracePath, why)) return stop(why, 1);
            std::printf("trace of %d frames written to %s\n", benchFrames, tracePath.c_str());
        }
        // Wall-clock milliseconds, then CPU milliseconds of the whole process (the rasteriser's threads
        // included), which a shared machine disturbs far less.
        const auto table = [&](const char* title, auto samplesOf, const std::vector<double>& whole) {
            std::printf("%-20s %8s %8s %8s  (%d frames, %d x %d)\n", title, "median", "min", "max", benchFrames,
                        run.width(), run.height());
            const auto row = [](const std::string& name, const std::vector<double>& samples) {
                std::printf("%-20s %8.2f %8.2f %8.2f\n", name.c_str(), median(samples),
                            *std::min_element(samples.begin(), samples.end()),
                            *std::max_element(samples.begin(), samples.end()));
            };
            for (const std::string& pass : profiler.passes()) row(pass, samplesOf(pass));
            row("whole frame", whole);
        };
        table("pass", [&](const std::string& pass) { return profiler.samples(pass); }, totals);
        table("pass (cpu ms)", [&](const std::string& pass) { return profiler.cpuSamples(pass); }, cpuTotals);
    }
    // The shader-cache manifest is written only when the run shut down with code 0.
    const int code = run.shutdown();
    if (code == 0 && !manifestDir.empty() && !writeShaderCacheManifest(manifestDir, why)) {
        std::printf("ERROR: Failed to list the shader cache: %s\n", why.c_str());
        return 1;
    }
    return code;
}
