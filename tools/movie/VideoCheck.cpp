#include "tools/movie/VideoCheck.h"

#include "app/StopSignal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Runs `argv` (looked up on PATH) with its standard output and error into `output`; its exit status,
// or -1 when it could not run or ended by a signal (the reason in `output`).
int runProgram(const std::vector<std::string>& arguments, std::string& output) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        output = std::string("cannot make a pipe: ") + std::strerror(errno);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    setChildSignals(attributes);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        output = "cannot start " + arguments[0] + ": " + std::strerror(spawned);
        return -1;
    }
    const int stopSlot = killOnStop(child);
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    forgetOnStop(stopSlot);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    output = arguments[0] + " was ended by signal " + std::to_string(WTERMSIG(status));
    return -1;
}

// Why ffprobe gave nothing usable: its first line that was not data, else how it ended (the
// program's own failure to start is in its output).
std::string probeFailure(int status, const std::string& output, const std::string& problem) {
    if (!problem.empty()) return problem;
    return status < 0 ? output : "ffprobe exited with status " + std::to_string(status);
}

}  // namespace

bool checkVideo(const std::string& path, long frames, bool audio, std::string& why, double framesPerSecond) {
    std::string output;
    const int status = runProgram({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                                   "stream=codec_type,nb_read_packets,duration", "-of", "compact=p=0", path},
                                  output);
    // One "codec_type=...|duration=...|nb_read_packets=..." line a stream; anything else is ffprobe's error.
    long videoStreams = 0, videoFrames = 0, audioStreams = 0;
    double audioSeconds = 0.0;
    std::string problem;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        std::string type;
        double duration = 0.0;
        long packets = 0;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '|')) {
            const std::size_t equals = field.find('=');
            if (equals == std::string::npos) continue;
            const std::string key = field.substr(0, equals), value = field.substr(equals + 1);
            if (key == "codec_type") type = value;
            if (key == "duration") duration = std::strtod(value.c_str(), nullptr);
            if (key == "nb_read_packets") packets = std::strtol(value.c_str(), nullptr, 10);
        }
        if (type == "video") {
            ++videoStreams;
            videoFrames = packets;
        } else if (type == "audio") {
            ++audioStreams;
            audioSeconds = duration;
        } else if (problem.empty()) {
            problem = line;
        }
    }
    if (status != 0 || !problem.empty()) {
        why = "the finished video '" + path + "' does not read back: " + probeFailure(status, output, problem);
        return false;
    }
    if (videoStreams != 1 || videoFrames != frames || (audio && audioStreams != 1) || (!audio && audioStreams)) {
        why = "the finished video '" + path + "' holds " + std::to_string(videoStreams) + " video stream(s) of " +
              std::to_string(videoFrames) + " frames and " + std::to_string(audioStreams) +
              " audio stream(s); expected 1 of " + std::to_string(frames) + " frames and " + (audio ? "1" : "0");
        return false;
    }
    // The sound lasts as long as the pictures, up to an AAC frame (1024 samples, 23 ms at 44.1 kHz).
    const double videoSeconds = frames / framesPerSecond;
    if (audio && (audioSeconds < videoSeconds - 0.05 || audioSeconds > videoSeconds + 0.05)) {
        char text[128];
        std::snprintf(text, sizeof text, "its sound lasts %.3f s and its pictures %.3f s", audioSeconds, videoSeconds);
        why = "the finished video '" + path + "' is not whole: " + text;
        return false;
    }
    return true;
}

bool readMusicLength(const std::string& path, double& seconds, std::string& why) {
    // Every packet's end, without decoding: the last one is where the sound ends. The container's
    // duration comes from a header (Xing, Info) where there is one, else from the size and bit rate.
    std::string output;
    const int status = runProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                   "packet=pts_time,duration_time:format=duration", "-of", "csv=p=0", path},
                                  output);
    double end = 0.0, declared = 0.0;
    long packets = 0;
    std::string problem;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        char* rest = nullptr;
        const double first = std::strtod(line.c_str(), &rest);
        if (rest != line.c_str() && *rest == ',') {
            end = std::max(end, first + std::strtod(rest + 1, nullptr));
            ++packets;
        } else if (rest != line.c_str() && *rest == '\0') {
            declared = first;
        } else if (problem.empty()) {
            problem = line;
        }
    }
    if (status != 0 || !problem.empty()) {
        why = "the music '" + path + "' cannot be read: " + probeFailure(status, output, problem);
        return false;
    }
    char text[96];
    if (packets == 0) {
        why = "the music '" + path + "' holds no sound";
        return false;
    }
    // Half a second of slack: a header rounds, and an encoder's padding frames may not be counted.
    if (end < declared - 0.5) {
        std::snprintf(text, sizeof text, "it ends after %.2f s although its header declares %.2f s", end, declared);
        why = "the music '" + path + "' is cut short: " + text;
        return false;
    }
    seconds = end;
    return true;
}
