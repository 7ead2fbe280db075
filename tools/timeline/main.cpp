// timeline: runs the demo as the executable does (its window, the wall clock, the music) and prints
// when each phase began and each timed event fired, with the frame lengths seen, then saves the first
// credits frame as PNG and quits. It shows what a viewer's machine makes of the timeline.
#include "app/Console.h"
#include "app/Demo.h"
#include "app/FrameProfiler.h"
#include "app/GpuPassTimer.h"
#include "app/RunTrace.h"
#include "app/HugePages.h"
#include "app/StopSignal.h"
#include "app/WholeFile.h"
#include "tools/options/ToolOptions.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const kHelp =
    "usage: timeline [--out FILE] [--every N] [--trace FILE [--passes gpu|finish]]\n"
    "  Runs the demo with its wall clock from load to the credits and prints the play time of the\n"
    "  start of play, the light change and the credits, every Nth frame's length (a whole number\n"
    "  from 1, default 25) and the frame lengths' minimum, median and maximum during play. The first\n"
    "  credits frame is saved as FILE (default build/credits.png). Escape ends it early. Exits 1\n"
    "  when the picture could not be saved, 2 on a bad option, 130 or 143 on Ctrl+C or SIGTERM\n"
    "  (answered within a frame).\n"
    "  --trace FILE  writes the run's timing as Chrome trace-event JSON (Perfetto, chrome://tracing;\n"
    "                scripts/trace-plot.py draws it): every frame's length, the game flow's events and,\n"
    "                with --passes, each play frame's passes: `gpu` from the driver's timestamp\n"
    "                queries (no waiting), `finish` as wall-clock and CPU time around glFinish (which\n"
    "                makes frames a little longer; for a driver whose timestamps read 0).\n"
    "  Settings (window size) come from assets/settings.ini as for the demo.";

}  // namespace

int main(int argc, char** argv) {
    restartWithHugePages(argv);
    std::string out = "build/credits.png";
    int every = 25;
    std::string tracePath;
    std::string passes;
    // Each take lambda writes straight into the locals above through its reference capture.
    // "--out" always returns true, so its empty refusal text is never printed.
    const std::vector<ToolOption> options = {
        {"--out", [&](const std::string& value) { out = value; return true; }, ""},
        {"--every",
         [&](const std::string& value) {
             char* end = nullptr;
             const long n = std::strtol(value.c_str(), &end, 10);
             // Refuses an empty value, trailing text ("25x") and anything outside 1..INT_MAX. For
             // example "0" is refused and "3" sets every to 3.
             if (end == value.c_str() || *end != '\0' || n < 1 || n > INT_MAX) return false;
             every = static_cast<int>(n);
             return true;
         },
         "not a whole number of frames from 1"},
        {"--trace", [&](const std::string& value) { tracePath = value; return !value.empty(); }, "not a file name"},
        {"--passes",
         [&](const std::string& value) {
             // The value is stored before it is checked, but a refusal ends the run at once, so a
             // stored bad value is never used.
             passes = value;
             return value == "gpu" || value == "finish";
         },
         "not a way to time passes (gpu or finish)"},
    };
    // A nonzero-free result means parsing finished and the run goes on; otherwise help was printed
    // or an ERROR line was, and nothing has started.
    if (const auto code = parseToolOptions(argc, argv, kHelp, options)) return *code;

    // Checked after parsing because options may come in any order, so "--passes gpu --trace f" is
    // accepted.
    if (!passes.empty() && tracePath.empty()) {
        std::printf("ERROR: --passes %s needs --trace FILE to write them to (see --help)\n", passes.c_str());
        return 2;
    }

    installStopSignals();
    // The picture and the trace are written after a run of three minutes: a place they cannot go
    // is found now.
    for (const std::string& path : {out, tracePath}) {
        // An empty path, such as the unset trace or an empty --out, is not checked and not
        // written.
        if (path.empty()) continue;
        if (const std::string why = refuseOutputFile(path); !why.empty()) {
            std::printf("ERROR: %s\n", why.c_str());
            return 1;
        }
    }
    // The run's load is reported on one line, and a level that did not load whole ends it.
    setLoadFailuresCollected(true);
    Demo demo;
    // A nonzero code from start ends the tool with that code before any frame runs.
    if (const int code = demo.start()) return code;
    watchStopSignals(true);
    GlfwClock clock;
    GameFlow& flow = gameFlow();
    FrameLoop loop(demo.getWindow(), demo.getTargets(), demo.getPostProcessing(), demo.getLevel(),
                   demo.getTitleScreens(), demo.getAudio(), clock, flow);
    const GlobalState& state = GlobalState::instance();

    RunTrace trace;
    FrameProfiler finishTimer;
    GpuPassTimer gpuTimer;
    // Only the chosen timer is given to the loop; with no --passes neither is.
    if (passes == "finish") {
        trace.setPassSource("wall-clock time around glFinish (cpu_ms: CPU time of the process)");
        loop.setProfiler(&finishTimer);
    } else if (passes == "gpu") {
        trace.setPassSource("GPU time (timestamp queries)");
        loop.setProfiler(&gpuTimer);
    }
    trace.note("driver", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    trace.note("size", std::to_string(state.width) + "x" + std::to_string(state.height));
    trace.note("tool", "timeline");

    std::string saveError;
    bool saved = false;

    const double start = glfwGetTime();
    double loaded = start;
    std::vector<double> playFrames;
    int frame = 0;
    int creditsFrames = 0;
    // The run ends on a window close, after three counted credits frames, on a failed save or on a
    // stop signal, whichever comes first.
    while (!glfwWindowShouldClose(demo.getWindow()) && creditsFrames < 3 && saveError.empty() && !stopSignal()) {
        const double before = glfwGetTime();
        const auto frameStart = RunTrace::Clock::now();
        // Only the first credits frame is read back: reading costs the frame its time.
        const bool saveCredits = flow.creditsActive && creditsFrames == 0;
        // Keeping the picture has to be asked for before the frame is drawn, so finishedPicture()
        // has something to read afterwards.
        loop.passes().keepFinishedPictures(saveCredits);
        loop.runFrame();
        // The length covers runFrame only; the PNG write below is not counted in it.
        const double length = glfwGetTime() - before;
        if (saveCredits) {
            saved = writePngFile(out, state.width, state.height, loop.passes().finishedPicture().data(), false,
                                 saveError);
            if (saved) std::printf("saved %s\n", out.c_str());
        }
        const FrameEvents& events = loop.lastEvents();
        // Frame 0 is labelled "load" whatever its events say.
        const char* phase = frame == 0 ? "load" : events.play ? "play" : events.drawIntro ? "intro" : "credits";
        trace.frame(frameStart, length, phase, loop.playTime());
        const auto frameEnd = RunTrace::Clock::now();
        // "loaded" and "play starts" are placed at the frame's end with play time 0, while the
        // light change and the credits use the frame's start and the current play time.
        if (frame == 0) trace.event("loaded", frameEnd, 0.0);
        if (events.playStarts) trace.event("play starts", frameEnd, 0.0);
        if (events.lightChange) trace.event("light change", frameStart, loop.playTime());
        if (events.playEnds) trace.event("credits", frameStart, loop.playTime());
        // The frame that ends play is not counted, so the three credits frames are the ones after
        // it.
        if (flow.creditsActive && !events.playEnds) ++creditsFrames;
        if (events.play) playFrames.push_back(length);
        // Load failures are checked only after the first frame. The demo is shut down before the
        // ERROR line, and the run is not timed.
        if (frame == 0) {
            if (!loadFailures().empty()) {
                demo.shutdown();
                std::printf("ERROR: the level did not load whole, so the run is not timed: %s\n",
                            describeLoadFailures().c_str());
                return 1;
            }
            // Taken after frame 0, so the intro length printed below does not include loading.
            loaded = glfwGetTime();
            std::printf("loaded after %.2f s\n", loaded - start);
        }
        if (events.playStarts) std::printf("play starts after %.2f s of intro\n", glfwGetTime() - loaded);
        if (events.lightChange) std::printf("light change at play time %.3f s\n", loop.playTime());
        if (events.playEnds) std::printf("credits at play time %.3f s\n", loop.playTime());
        // frame counts every frame, load and intro included, so with every = 25 the lines printed
        // are the play frames whose index is a multiple of 25, such as 250 and 275.
        if (events.play && frame % every == 0)
            std::printf("frame %d: play time %.3f s, frame %.0f ms\n", frame, loop.playTime(), length * 1000.0);
        // Flushed each frame so the lines show up as they happen even when stdout is piped.
        std::fflush(stdout);
        ++frame;
    }
    if (!playFrames.empty()) {
        std::vector<double> sorted = playFrames;
        std::sort(sorted.begin(), sorted.end());
        // For an even count the median is the upper middle value: with 4 frames it is sorted[2].
        // "Whole run" counts from before loading.
        std::printf("%zu play frames: min %.0f ms, median %.0f ms, max %.0f ms; whole run %.1f s\n", sorted.size(),
                    sorted.front() * 1000.0, sorted[sorted.size() / 2] * 1000.0, sorted.back() * 1000.0,
                    glfwGetTime() - start);
    }
    // A stopped or failed run leaves no trace: it would pass for a whole one.
    if (!tracePath.empty() && !stopSignal() && saveError.empty()) {
        // The pass marks come from whichever timer the loop was given.
        for (const FrameProfiler::Mark& mark : finishTimer.marks())
            trace.pass(mark.pass, mark.start, mark.milliseconds, mark.cpuMilliseconds);
        double gpuMilliseconds = 0.0;
        for (const GpuPassTimer::Mark& mark : gpuTimer.collect()) {
            trace.pass(mark.pass, mark.start, mark.milliseconds);
            gpuMilliseconds += mark.milliseconds;
        }
        // A total under 1 ms over the whole play means the timestamps read almost nothing, so the
        // finish method is suggested instead.
        if (passes == "gpu" && gpuMilliseconds < 1.0)
            std::printf("the driver's timestamp queries read %.3f ms over the whole play: time the passes with "
                        "--passes finish\n", gpuMilliseconds);
        std::string why;
        // On a failed write the demo is shut down before the ERROR line, and the tool exits with
        // 1.
        if (!trace.write(tracePath, why)) {
            demo.shutdown();
            std::printf("ERROR: %s\n", why.c_str());
            return 1;
        }
        std::printf("trace of %zu frames written to %s\n", trace.frameCount(), tracePath.c_str());
    }
    // The demo's own shutdown code is the exit code only when the run was neither stopped nor
    // ended by a failed save.
    const int code = demo.shutdown();
    if (stopSignal()) {
        // When claimStopLine returns false, no line is printed here and the tool just exits with
        // the stop code.
        if (!claimStopLine()) return stopExitCode();
        std::printf("ERROR: interrupted by %s: %s\n", stopSignalName(),
                    saved ? ("the credits frame was saved as " + out).c_str() : "no picture saved");
        return stopExitCode();
    }
    // A failed save is reported only after shutdown, as the last line of the run.
    if (!saveError.empty()) {
        std::printf("ERROR: %s\n", saveError.c_str());
        return 1;
    }
    return code;
}
