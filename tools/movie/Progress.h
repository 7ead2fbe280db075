// Progress of a long render on standard error: on a terminal a bar redrawn in place with frames done,
// frames per second and the time left; otherwise (a log, a pipe) a plain line every few percent.
// The time left is what the frames still to come cost, by kind: a play frame costs many times a
// frame of the intro or the credits (a title over black), so the rate of the frames so far says
// little about the rest. Each kind's cost is its frames' measured mean once a few were drawn; until
// then a play frame is taken at kPlayFramesPerTitleFrame title frames, and the reverse.
#pragma once

#include <chrono>
#include <cstdio>

// What a play frame costs against a title frame (intro or credits) in the movie's loop at its default
// 800 x 800, wall-clock on our machine (llvmpipe, 2 cores, shared): 1.18 s against 40 ms (29x). Only a
// first guess, until a few play frames have been timed; at small sizes the title frames weigh more.
inline constexpr double kPlayFramesPerTitleFrame = 29.0;

class Progress {
public:
    // Frames [first, end) of the movie at `framesPerSecond`.
    Progress(long first, long end, double framesPerSecond, std::FILE* out = stderr);
    // `done` frames of the range are finished (the frame just finished is first + done - 1).
    void update(long done);
    // Ends the bar's line.
    void finish();
    // Seconds the frames after the first `done` should take, from what has been measured; negative
    // while nothing has been.
    double secondsLeft(long done) const;

private:
    using Clock = std::chrono::steady_clock;
    bool isPlay(long frame) const;
    // Records that the frame `frame` took `seconds`.
    void measured(long frame, double seconds);

    long first, end;
    double framesPerSecond;
    std::FILE* out;
    bool terminal;
    int nextPercent = 0;
    Clock::time_point last;
    bool started = false;
    double playSeconds = 0.0, titleSeconds = 0.0;
    long playFrames = 0, titleFrames = 0;
};
