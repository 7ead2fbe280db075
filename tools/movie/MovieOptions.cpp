/*
 * Turns the movie tool's command line into a MovieOptions, checking each value as it is read, and
 * holds the usage text printed for --help. Arguments are taken left to right: the two flags set a
 * field at once, and every other known option takes the next argument as its value. The first
 * unknown option, missing value or bad value ends the parse with false and a reason in `why`. An
 * option given twice keeps its last value, and --help does not stop the parse, so a later bad
 * argument still fails.
 */
#include "tools/movie/MovieOptions.h"

#include "app/OfflineRun.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>

const char* const kMovieHelp =
    "usage: movie [options]\n"
    "  Renders the demo frame by frame through its own frame loop, each frame advancing the clock by\n"
    "  exactly 1/FPS s: the intro (11 s, from the end of loading), 165 s of play and the credits.\n"
    "  Encodes H.264 (yuv420p) with the music, which starts with the intro as in the demo, by piping\n"
    "  raw frames to Debian's ffmpeg program. Runs from the repository root (reads assets/).\n"
    "  --out FILE     the video (default build/verdance.mp4); written as FILE's name with .part\n"
    "                 and renamed when complete\n"
    "  --frames DIR   numbered PNGs DIR/frame_NNNNNN.png (N = frame of the whole movie) instead of a video\n"
    "  --fps N        frames per second (default 30)\n"
    "  --size WxH     picture size (default: the window size of assets/settings.ini)\n"
    "  --credits S    seconds of credits at the end (default 8)\n"
    "  --from S       first video second to render (default 0); the frames before it are simulated\n"
    "                 without drawing, so a chunk's frames equal those of a render over the whole\n"
    "  --to S         video second to stop before (default: the end of the credits)\n"
    "                 (play time t is video time 11 + t; play ends at 176 s)\n"
    "  --no-music     no audio track (for chunks joined later: scripts/movie-parallel.sh)\n"
    "  Progress goes to standard error. On a failure: one ERROR line, a non-zero exit, no partial file\n"
    "  (a video is written only once ffmpeg printed no error and ffprobe reads back all its frames).\n"
    "  Ctrl+C or SIGTERM stops it within a frame, simulated ones included: it removes the unfinished\n"
    "  video (--frames: keeps the whole frames and says which), says so and exits 130 or 143.";

namespace {

// Accepts only text that strtod consumes to its end. Empty text, trailing characters ("5s"),
// overflow (errno ERANGE) and inf or nan all give false.
bool parseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && errno == 0 && std::isfinite(value);
}

bool parseSize(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    char tail = 0;
    // The trailing %c is there to catch extra characters. "800x600" fills two fields and passes,
    // while "800x600p" fills three and "800x" fills one, so both fail.
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2) return false;
    if (w < 16 || h < 16 || w > 8192 || h > 8192) return false;
    // yuv420p halves both directions: odd sizes cannot be encoded.
    if (w % 2 || h % 2) return false;
    width = w;
    height = h;
    return true;
}

}  // namespace

// Starts at 1 to skip the program's own name.
bool parseMovieOptions(int argc, const char* const* argv, MovieOptions& options, std::string& why) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--no-music") {
            options.music = false;
            continue;
        }
        const bool takesValue = arg == "--out" || arg == "--frames" || arg == "--fps" || arg == "--size" ||
                                arg == "--credits" || arg == "--from" || arg == "--to";
        if (!takesValue) {
            why = "unknown option '" + arg + "' (see --help)";
            return false;
        }
        // A value-taking option given as the last argument has nothing to consume.
        if (i + 1 >= argc) {
            why = "option " + arg + " needs a value (see --help)";
            return false;
        }
        // The value is taken as it stands, even when it starts with "--". So "--out --fps" sets
        // the output path to "--fps" rather than failing.
        const std::string value = argv[++i];
        double number = 0.0;
        // This is parsed for every value, but only --fps, --credits, --from and --to read the
        // result.
        const bool isNumber = parseNumber(value, number);
        if (arg == "--out" || arg == "--frames") {
            if (value.empty()) {
                why = "option " + arg + " needs a path";
                return false;
            }
            (arg == "--out" ? options.output : options.framesDir) = value;
        } else if (arg == "--size") {
            if (!parseSize(value, options.width, options.height)) {
                why = "--size '" + value + "' is not WIDTHxHEIGHT with even sizes from 16 to 8192";
                return false;
            }
        } else if (arg == "--fps") {
            // Whole numbers only: "30" and "30.0" pass, "29.97" fails.
            if (!isNumber || number < 1.0 || number > 240.0 || number != std::floor(number)) {
                why = "--fps '" + value + "' is not a whole number of frames per second from 1 to 240";
                return false;
            }
            options.framesPerSecond = number;
        } else if (!isNumber || number < 0.0 || number > kLatestVideoSeconds) {
            // Past the latest time a frame could not be numbered: the range would wrap around.
            char latest[32];
            std::snprintf(latest, sizeof latest, "%g", kLatestVideoSeconds);
            why = arg + " '" + value + "' is not a number of seconds from 0 to " + latest;
            return false;
        } else if (arg == "--credits") {
            options.creditsSeconds = number;
        } else if (arg == "--from") {
            options.fromSeconds = number;
        } else {
            options.toSeconds = number;
        }
    }
    return true;
}
