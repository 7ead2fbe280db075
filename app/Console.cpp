/*
 * Fatal-error reporting and a run-long record of failed loads. reportFatal terminates GLFW, prints
 * the message and pauses only when stdin is a terminal; fatalExit then exits with 1. Failures
 * accumulate for the whole process and are never cleared; the collected flag only decides whether
 * each loader's line is printed as it happens.
 */
#include "app/Console.h"

#include <GLFW/glfw3.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

void pauseConsole() {
    if (!isatty(STDIN_FILENO)) return;
    std::cout << "Press Enter to continue . . ." << std::endl;
    std::string line;
    std::getline(std::cin, line);
}

void reportFatal(const std::string& message) {
    glfwTerminate();
    std::cout << "ERROR: " << message << std::endl;
    pauseConsole();
}

void fatalExit(const std::string& message) {
    reportFatal(message);
    std::exit(1);
}

namespace {

std::vector<LoadFailure> failures;
bool collected = false;

}  // namespace

void noteLoadFailure(const std::string& file, const std::string& reason, const std::string& line) {
    failures.push_back({file, reason});
    if (!collected && !line.empty()) std::cout << line << std::endl;
}

void setLoadFailuresCollected(bool collect) { collected = collect; }

const std::vector<LoadFailure>& loadFailures() { return failures; }

std::string describeLoadFailures() {
    if (failures.empty()) return {};
    // Three failures whose first is 'a.png' with reason 'not found' give "'a.png': not found (and
    // 2 more failed loads)"; two failures give "(and 1 more failed load)".
    std::string text = "'" + failures.front().file + "': " + failures.front().reason;
    if (failures.size() > 1)
        text += " (and " + std::to_string(failures.size() - 1) + " more failed load" +
                (failures.size() > 2 ? "s" : "") + ")";
    return text;
}
