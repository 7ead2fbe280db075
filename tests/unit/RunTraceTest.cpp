// A run's trace is JSON that trace viewers and scripts/trace-plot.py read: the frames with their
// phase, play time and length, the passes on a track named by what measured them, the game flow's
// events as markers; names that need escaping stay valid JSON; a place it cannot be written is
// refused before the run.
#include "app/RunTrace.h"
#include "app/WholeFile.h"
#include "tests/unit/GltfFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace {

using Clock = RunTrace::Clock;

// Returns the first event in "traceEvents" whose name matches, or nullptr if none does. An event
// without a name compares as the empty string.
const nlohmann::json* findEvent(const nlohmann::json& trace, const std::string& name) {
    for (const nlohmann::json& event : trace["traceEvents"])
        if (event.value("name", "") == name) return &event;
    return nullptr;
}

}  // namespace

TEST(RunTrace, HoldsFramesPassesAndEventsAsValidJson) {
    const Clock::time_point start = Clock::now();
    // Times passed to the trace are measured from this start, so an offset of 1000 ms appears as a
    // ts of 1e6 microseconds.
    RunTrace trace(start);
    trace.setPassSource("GPU time (timestamp queries)");
    trace.note("driver", "llvmpipe \"quoted\"\nand a line end");
    // A frame whose length is 0.25 s gives a duration of 250000 microseconds and an "ms" argument
    // of 250. Its event is named after its phase, "play frame".
    trace.frame(start + std::chrono::milliseconds(1000), 0.25, "play", 84.96);
    trace.pass("scene", start + std::chrono::milliseconds(1010), 120.5, 230.0);
    // No CPU time is given here, so the event must have no "cpu_ms" argument at all. The name's
    // backslash, quotes and tab must come back unchanged after a JSON round trip.
    trace.pass("odd \\ \"name\"\t", start + std::chrono::milliseconds(1200), 2.0);
    // A game-flow event becomes an instant marker (ph "i") that carries its play time.
    trace.event("light change", start + std::chrono::milliseconds(1000), 85.0);

    const nlohmann::json parsed = nlohmann::json::parse(trace.json());
    EXPECT_EQ(parsed["otherData"]["driver"], "llvmpipe \"quoted\"\nand a line end");

    const nlohmann::json* frame = findEvent(parsed, "play frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ((*frame)["ph"], "X");
    EXPECT_DOUBLE_EQ((*frame)["ts"].get<double>(), 1e6);
    EXPECT_DOUBLE_EQ((*frame)["dur"].get<double>(), 250000.0);
    EXPECT_EQ((*frame)["args"]["phase"], "play");
    EXPECT_NEAR((*frame)["args"]["play_time"].get<double>(), 84.96, 1e-3);
    EXPECT_DOUBLE_EQ((*frame)["args"]["ms"].get<double>(), 250.0);

    const nlohmann::json* scene = findEvent(parsed, "scene");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ((*scene)["cat"], "pass");
    EXPECT_DOUBLE_EQ((*scene)["args"]["ms"].get<double>(), 120.5);
    EXPECT_DOUBLE_EQ((*scene)["args"]["cpu_ms"].get<double>(), 230.0);
    const nlohmann::json* odd = findEvent(parsed, "odd \\ \"name\"\t");
    ASSERT_NE(odd, nullptr);
    EXPECT_FALSE(odd->at("args").contains("cpu_ms")) << "an unknown CPU time is left out, not written as -1";

    const nlohmann::json* change = findEvent(parsed, "light change");
    ASSERT_NE(change, nullptr);
    EXPECT_EQ((*change)["ph"], "i");
    EXPECT_DOUBLE_EQ((*change)["args"]["play_time"].get<double>(), 85.0);

    // The passes' track is named by what measured them.
    bool named = false;
    // A metadata ("M") event names the thread id that the passes share, using the string given to
    // setPassSource.
    for (const nlohmann::json& event : parsed["traceEvents"])
        named = named || (event["ph"] == "M" && event["tid"] == (*scene)["tid"] &&
                          event["args"]["name"] == "passes: GPU time (timestamp queries)");
    EXPECT_TRUE(named);
}

TEST(RunTrace, IsWrittenWholeOrRefusedUpFrontNamingTheFile) {
    fixture::TempDir dir;
    RunTrace trace;
    trace.frame(Clock::now(), 0.1, "play", 0.0);
    std::string why;
    const std::filesystem::path path = dir.path() / "run.json";
    // The file on disk must match json() exactly, so nothing is written in part or with anything
    // extra.
    ASSERT_TRUE(trace.write(path, why)) << why;
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), trace.json());

    // The file just written now exists, and a path like that is accepted with an empty message.
    EXPECT_EQ(refuseOutputFile(path), "");
    const struct {
        std::filesystem::path path;
        const char* reason;
    } refused[] = {
        {dir.path() / "missing" / "run.json", "does not exist"},
        {dir.path(), "it is a folder"},
    };
    // Each refusal must quote the path in apostrophes and say why it was refused: a missing parent
    // folder, or a folder at the path.
    for (const auto& c : refused) {
        const std::string message = refuseOutputFile(c.path);
        EXPECT_NE(message.find("'" + c.path.string() + "'"), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
}
