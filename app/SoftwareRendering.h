// Whether OpenGL will most likely run on the CPU, known before any context exists. Two levers of the
// start pay only on a software rasteriser and are left off otherwise: the restart with huge pages
// (a software driver keeps every texture and target in the process's heap; a GPU driver keeps them
// in the GPU's memory, so the restart would only cost an exec) and pointing Mesa's shader cache at
// the build's copy (its entries are the build machine's software driver's; a GPU driver could use
// none of them and would lose its own cache folder). The others adapt once the context tells the
// driver: textures are decoded for software sampling only on a driver that samples in software.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

// `lookup` returns an environment variable (null when unset); `deviceNodes` lists the names in
// /dev/dri. Software when Mesa is told to render in software (LIBGL_ALWAYS_SOFTWARE not "0" or
// "false", or GALLIUM_DRIVER llvmpipe, softpipe or zink, which renders on whatever Vulkan device
// is there, usually lavapipe on such machines), or when there is no GPU device node to render on
// (no /dev/dri/renderD*, no /dev/nvidia0).
bool softwareRenderingExpected(const std::function<const char*(const char*)>& lookup,
                               const std::vector<std::string_view>& deviceNodes, bool nvidiaDevice);

// The same for this process: its environment and this machine's devices.
bool softwareRenderingExpected();
