// Times a frame's passes on the GPU's own clock with timestamp queries (glQueryCounter), without
// waiting for the GPU: the results are read once the run is over. A pass's time is the stamp at its
// end less the one before it. Both of our software drivers stamp when the work is done (a whole
// run's pass times add up to 0.9 to 1.0 of its frame lengths on llvmpipe and on zink); a driver
// whose stamps read about 0 is timed around glFinish instead (FrameProfiler).
#pragma once

#include "app/FrameProfiler.h"

#include <GL/glew.h>

#include <chrono>
#include <string>
#include <vector>

class GpuPassTimer : public PassTimer {
public:
    // Queries not collected end with the context, like the engine's other GL objects.
    void begin() override;
    void mark(const char* pass) override;

    struct Mark {
        std::string pass;
        std::chrono::steady_clock::time_point start;  // the frame's start plus the GPU time before it
        double milliseconds;
    };
    // Every pass timed so far, waiting for the results still outstanding; the queries are released.
    std::vector<Mark> collect();

private:
    struct Pending {
        std::string pass;  // empty: a frame's start
        GLuint query;
        std::chrono::steady_clock::time_point frameStart;
    };
    std::vector<Pending> pending;
};
