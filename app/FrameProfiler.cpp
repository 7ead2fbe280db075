/*
 * Books each pass's wall-clock time and the whole process's CPU time. begin() waits for the GPU
 * and takes both readings. Each mark() then waits again, charges the time since the previous
 * reading to its pass and moves the readings on.
 */
#include "app/FrameProfiler.h"

#include <GL/glew.h>

#include <ctime>

double FrameProfiler::processCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

void FrameProfiler::begin() {
    glFinish();
    last = std::chrono::steady_clock::now();
    lastCpu = processCpuMilliseconds();
}

void FrameProfiler::mark(const char* pass) {
    glFinish();
    const auto now = std::chrono::steady_clock::now();
    const double cpu = processCpuMilliseconds();
    // A pass joins the first-seen order only on its first mark.
    auto [entry, inserted] = times.try_emplace(pass);
    if (inserted) order.emplace_back(pass);
    const double milliseconds = std::chrono::duration<double, std::milli>(now - last).count();
    entry->second.push_back(milliseconds);
    cpuTimes[pass].push_back(cpu - lastCpu);
    allMarks.push_back({pass, last, milliseconds, cpu - lastCpu});
    last = now;
    lastCpu = cpu;
}
