/*
 * Times the render frame by frame and turns those times into a progress line and a remaining-time
 * estimate. Each call to update measures the wall time since the previous call and books it to the
 * frame just finished, as play or as title. secondsLeft then prices the frames still to come by
 * kind, from those two means. Because the first update only starts the clock, the estimate and the
 * rate stay unknown until a second frame finishes.
 */
#include "tools/movie/Progress.h"

#include "app/OfflineRun.h"

#include <algorithm>
#include <string>
#include <unistd.h>

namespace {

constexpr int kPercentStep = 5;  // plain lines: 21 for a whole render
constexpr int kBarWidth = 30;
// Frames of a kind timed before their own mean replaces the guess.
constexpr long kFramesToTrust = 3;

// Rounds to the nearest second, then formats: 65.4 s gives "1:05" and 3725 s gives "1:02:05".
std::string clockTime(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

Progress::Progress(long first, long end, double framesPerSecond, std::FILE* out)
    : first(first), end(end), framesPerSecond(framesPerSecond), out(out), terminal(isatty(fileno(out)) != 0) {}

// A frame counts as play when it falls in the half-open span from video time
// kVideoSecondsBeforePlay to the end of play; every other frame counts as title.
bool Progress::isPlay(long frame) const {
    return frame >= frameAtVideoTime(kVideoSecondsBeforePlay, framesPerSecond) &&
           frame < frameAtVideoTime(kVideoSecondsBeforePlay + kPlayEndSeconds, framesPerSecond);
}

void Progress::measured(long frame, double seconds) {
    if (isPlay(frame)) {
        playSeconds += seconds;
        ++playFrames;
    } else {
        titleSeconds += seconds;
        ++titleFrames;
    }
}

double Progress::secondsLeft(long done) const {
    const bool playKnown = playFrames >= kFramesToTrust, titleKnown = titleFrames >= kFramesToTrust;
    // Gives -1 only while no frame at all has been timed.
    if (!playKnown && !titleKnown && playFrames + titleFrames == 0) return -1.0;
    double play = playFrames ? playSeconds / playFrames : 0.0, title = titleFrames ? titleSeconds / titleFrames : 0.0;
    // Until three play frames are timed, a play frame is priced at no less than 29 title frames.
    // For example, two title frames at 40 ms and no play frame give play = 1.16 s.
    if (!playKnown && title > 0.0) play = std::max(play, title * kPlayFramesPerTitleFrame);
    // The title cost is guessed only when no title frame was timed at all. One or two timed title
    // frames already give their own mean.
    if (!titleKnown && play > 0.0 && title == 0.0) title = play / kPlayFramesPerTitleFrame;
    // The play stretch's frames still to come, and the others.
    const long next = first + done;
    const long playStart = std::max(next, frameAtVideoTime(kVideoSecondsBeforePlay, framesPerSecond));
    const long playEnd = std::min(end, frameAtVideoTime(kVideoSecondsBeforePlay + kPlayEndSeconds, framesPerSecond));
    const long playLeft = std::max(0L, playEnd - playStart);
    // The play frames left are clipped to [next, end), and all the rest count as title. For
    // example, with play at frames [330, 5280), end 5520 and next 100, this gives 4950 play frames
    // and 470 title frames.
    const long titleLeft = (end - next) - playLeft;
    return playLeft * play + titleLeft * title;
}

void Progress::update(long done) {
    const auto now = Clock::now();
    const long total = end - first;
    // The first frame also pays for the simulation that leads up to it: only later ones are timed.
    if (started) measured(first + done - 1, std::chrono::duration<double>(now - last).count());
    started = true;
    last = now;
    const double timed = playSeconds + titleSeconds;
    // Counts only timed frames, so it is 0 until the second update.
    const double rate = timed > 0.0 ? (playFrames + titleFrames) / timed : 0.0;
    const double seconds = secondsLeft(done);
    const std::string left = seconds >= 0.0 ? clockTime(seconds) : "?";
    // Integer division; total is never 0 because the caller only builds a Progress for a non-empty
    // range.
    const int percent = static_cast<int>(100 * done / total);

    if (terminal) {
        const int filled = static_cast<int>(kBarWidth * done / total);
        std::fprintf(out, "\r[%s%s] %ld/%ld frames  %.2f fps  %s left ", std::string(filled, '#').c_str(),
                     std::string(kBarWidth - filled, '.').c_str(), done, total, rate, left.c_str());
        std::fflush(out);
        return;
    }
    // Plain mode prints only on reaching the next step or on the final frame. The very first call
    // prints, because nextPercent starts at 0.
    if (percent < nextPercent && done < total) return;
    std::fprintf(out, "movie: %3d%%  %ld/%ld frames  %.2f fps  %s left\n", percent, done, total, rate, left.c_str());
    std::fflush(out);
    // Moves to the next multiple of the step above the current percent, so a jump from 3 % to 12 %
    // prints one line and then waits for 15 %.
    nextPercent = (percent / kPercentStep + 1) * kPercentStep;
}

void Progress::finish() {
    // On a terminal the bar was drawn with \r and no newline.
    if (terminal) std::fputc('\n', out);
    std::fflush(out);
}
