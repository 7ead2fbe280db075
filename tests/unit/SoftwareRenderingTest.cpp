// The start's software-only levers (huge pages, the build's shader cache) are decided before a
// context exists, from the environment and the machine's GPU device nodes.
#include "app/SoftwareRendering.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

// Each row gives softwareRenderingExpected a fake environment, a list of device-node names and an
// NVIDIA flag. A render node or the NVIDIA flag counts as a GPU, and LIBGL_ALWAYS_SOFTWARE or
// GALLIUM_DRIVER override the nodes in either direction.
TEST(SoftwareRendering, IsExpectedWhenForcedOrWithoutAGpuDeviceNode) {
    const struct {
        const char* name;
        std::map<std::string, std::string> environment;
        std::vector<std::string_view> nodes;
        bool nvidia;
        bool expected;
    } cases[] = {
        {"no device node at all", {}, {}, false, true},
        {"only a display node", {}, {"card0"}, false, true},
        {"a render node", {}, {"card0", "renderD128"}, false, false},
        {"an NVIDIA device", {}, {}, true, false},
        {"software forced over a GPU", {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, {"renderD128"}, false, true},
        {"software forced off", {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, {"renderD128"}, false, false},
        {"software forced off in words", {{"LIBGL_ALWAYS_SOFTWARE", "false"}}, {"renderD128"}, false, false},
        {"llvmpipe asked for", {{"GALLIUM_DRIVER", "llvmpipe"}}, {"renderD128"}, false, true},
        {"zink asked for", {{"GALLIUM_DRIVER", "zink"}}, {"renderD128"}, true, true},
        {"a GPU driver asked for", {{"GALLIUM_DRIVER", "radeonsi"}}, {"renderD128"}, false, false},
    };
    for (const auto& c : cases) {
        // Stands in for getenv: a name missing from the case's map reads as nullptr, as an unset
        // variable would.
        const auto lookup = [&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        // Streaming c.name names the failing row, since every case runs inside this one test.
        EXPECT_EQ(softwareRenderingExpected(lookup, c.nodes, c.nvidia), c.expected) << c.name;
    }
}
