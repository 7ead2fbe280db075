/*
 * Keeps one pending list of GPU timestamps. begin() adds a frame-start entry with an empty pass
 * name, and mark() adds one stamp per pass. collect() reads the list in order, timing each pass as
 * the gap since the previous stamp.
 */
#include "app/GpuPassTimer.h"

#include <algorithm>

void GpuPassTimer::begin() {
    GLuint query = 0;
    glGenQueries(1, &query);
    glQueryCounter(query, GL_TIMESTAMP);
    pending.push_back({"", query, std::chrono::steady_clock::now()});
}

void GpuPassTimer::mark(const char* pass) {
    // A mark before any begin() has no frame start to measure from, so it is dropped.
    if (pending.empty()) return;  // no frame begun
    GLuint query = 0;
    glGenQueries(1, &query);
    glQueryCounter(query, GL_TIMESTAMP);
    pending.push_back({pass, query, pending.back().frameStart});
}

std::vector<GpuPassTimer::Mark> GpuPassTimer::collect() {
    std::vector<Mark> marks;
    GLuint64 frameBegin = 0, last = 0;
    for (const Pending& entry : pending) {
        GLuint64 stamp = 0;
        glGetQueryObjectui64v(entry.query, GL_QUERY_RESULT, &stamp);
        glDeleteQueries(1, &entry.query);
        if (entry.pass.empty()) {
            frameBegin = last = stamp;
            continue;
        }
        // A clock that runs backwards between two queries of one frame gives 0, not a negative time.
        const double milliseconds = stamp > last ? static_cast<double>(stamp - last) * 1e-6 : 0.0;
        // Example: stamps at 100, 103 and 108 ms give passes of 3 and 5 ms, starting 0 and 3 ms
        // into the frame.
        const double offset = last > frameBegin ? static_cast<double>(last - frameBegin) * 1e-6 : 0.0;
        marks.push_back({entry.pass,
                         entry.frameStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double, std::milli>(offset)),
                         milliseconds});
        // Keeping the larger stamp stops a backwards one from lowering the base for the next pass.
        last = std::max(last, stamp);
    }
    pending.clear();
    return marks;
}
