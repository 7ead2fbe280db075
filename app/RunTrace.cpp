/*
 * Turns a run's timings into Chrome trace-event JSON text. Each call to frame, pass or event
 * formats one complete JSON object at once and appends it to events, timed in microseconds since
 * the start point. json() then wraps the notes as otherData, adds the process and track names and
 * lists the events in call order, and write hands that text to writeWholeFile.
 */
#include "app/RunTrace.h"

#include "app/WholeFile.h"

#include <cstdio>

namespace {

// Thread ids of the trace's tracks.
constexpr int kFrameTrack = 1;
constexpr int kPassTrack = 2;

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Three decimals: 1234.5678 becomes "1234.568", which for microseconds keeps nanoseconds.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string trackName(int track, const std::string& name) {
    return "{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":1,\"tid\":" + std::to_string(track) +
           ",\"args\":{\"name\":" + quoted(name) + "}}";
}

}  // namespace

RunTrace::RunTrace(Clock::time_point start) : start(start) {}

double RunTrace::microseconds(Clock::time_point at) const {
    return std::chrono::duration<double, std::micro>(at - start).count();
}

void RunTrace::note(const std::string& key, const std::string& value) { notes.emplace_back(key, value); }

// A complete ("X") event whose dur is in microseconds: 0.0167 seconds gives 16700.000, and the
// same length is repeated as ms in its args.
void RunTrace::frame(Clock::time_point at, double seconds, const char* phase, double playTime) {
    events.push_back("{\"name\":" + quoted(std::string(phase) + " frame") + ",\"cat\":\"frame\",\"ph\":\"X\",\"pid\":1,\"tid\":" +
                     std::to_string(kFrameTrack) + ",\"ts\":" + number(microseconds(at)) +
                     ",\"dur\":" + number(seconds * 1e6) + ",\"args\":{\"phase\":" + quoted(phase) +
                     ",\"play_time\":" + number(playTime) + ",\"ms\":" + number(seconds * 1e3) + "}}");
    ++frames;
}

void RunTrace::pass(const std::string& name, Clock::time_point at, double milliseconds, double cpuMilliseconds) {
    std::string args = "{\"ms\":" + number(milliseconds);
    // A negative CPU time means unknown, so the field is left out rather than written.
    if (cpuMilliseconds >= 0.0) args += ",\"cpu_ms\":" + number(cpuMilliseconds);
    events.push_back("{\"name\":" + quoted(name) + ",\"cat\":\"pass\",\"ph\":\"X\",\"pid\":1,\"tid\":" +
                     std::to_string(kPassTrack) + ",\"ts\":" + number(microseconds(at)) +
                     ",\"dur\":" + number(milliseconds * 1e3) + ",\"args\":" + args + "}}");
}

// An instant ("i") with global scope ("s":"g"), which viewers draw across every track.
void RunTrace::event(const char* name, Clock::time_point at, double playTime) {
    events.push_back("{\"name\":" + quoted(name) + ",\"cat\":\"game flow\",\"ph\":\"i\",\"s\":\"g\",\"pid\":1,\"tid\":" +
                     std::to_string(kFrameTrack) + ",\"ts\":" + number(microseconds(at)) +
                     ",\"args\":{\"play_time\":" + number(playTime) + "}}");
}

std::string RunTrace::json() const {
    std::string out = "{\"displayTimeUnit\":\"ms\",\"otherData\":{";
    for (std::size_t i = 0; i < notes.size(); ++i)
        out += (i ? "," : "") + quoted(notes[i].first) + ":" + quoted(notes[i].second);
    out += "},\"traceEvents\":[\n";
    out += "{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":1,\"args\":{\"name\":\"verdance\"}},\n";
    out += trackName(kFrameTrack, "frames (wall clock)") + ",\n";
    out += trackName(kPassTrack, "passes: " + passSource);
    // Each event brings its own leading comma, so the array stays valid even with no events at
    // all.
    for (const std::string& event : events) out += ",\n" + event;
    return out + "\n]}\n";
}

bool RunTrace::write(const std::filesystem::path& path, std::string& why) const {
    const std::string text = json();
    return writeWholeFile(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, why);
}
