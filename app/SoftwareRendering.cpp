/*
 * Guesses whether Mesa will render on the CPU. The first overload decides only from what it is
 * given, so it can be tested; the second feeds it this process's environment and devices.
 */
#include "app/SoftwareRendering.h"

#include <cstdlib>
#include <filesystem>
#include <string>

bool softwareRenderingExpected(const std::function<const char*(const char*)>& lookup,
                               const std::vector<std::string_view>& deviceNodes, bool nvidiaDevice) {
    if (const char* forced = lookup("LIBGL_ALWAYS_SOFTWARE")) {
        const std::string_view value(forced);
        if (!value.empty() && value != "0" && value != "false") return true;
    }
    if (const char* driver = lookup("GALLIUM_DRIVER")) {
        const std::string_view name(driver);
        if (name == "llvmpipe" || name == "softpipe" || name == "zink") return true;
    }
    // The explicit software requests were checked first, so they win even where a GPU device
    // exists.
    if (nvidiaDevice) return false;
    for (const std::string_view node : deviceNodes)
        if (node.starts_with("renderD")) return false;
    return true;
}

bool softwareRenderingExpected() {
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code form, a missing /dev/dri yields no names instead of throwing, and that
    // counts as software.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        names.push_back(entry.path().filename().string());
    const std::vector<std::string_view> nodes(names.begin(), names.end());
    return softwareRenderingExpected([](const char* name) { return std::getenv(name); }, nodes,
                                     std::filesystem::exists("/dev/nvidia0", error));
}
