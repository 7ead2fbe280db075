// Files the tools write, whole or not at all. The bytes go to a temporary beside the target, created
// exclusively under a random name (never following a link), with every write and the close checked;
// only then is it renamed over the target, so a full disk, a file-size limit or a stop half-way
// leaves the target as it was and no temporary behind. A target that exists and is not a regular file
// (a device such as /dev/null or /dev/full) is written in place, with the same checks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// Writes `bytes` as the file `path`; false with the reason (naming the file) when any step fails.
bool writeWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& why);

// Encodes width x height RGBA8 pixels as PNG in memory and writes it with writeWholeFile. Rows are
// top row first unless `bottomRowFirst` (as glReadPixels gives them).
bool writePngFile(const std::filesystem::path& path, int width, int height, const std::uint8_t* rgba,
                  bool bottomRowFirst, std::string& why);

// Proves a file can be made in `dir` (an existing folder) by creating and removing one; false with the
// reason naming the folder. The tools ask before a run of minutes, not after it.
bool probeWritableFolder(const std::filesystem::path& dir, std::string& why);

// Where an output file written after a long run cannot go, found before it: a folder in its place,
// a folder of its own that does not exist or cannot be written. Empty when it can be written, else
// the reason as "Failed to write '<path>': ...".
std::string refuseOutputFile(const std::filesystem::path& path);

// Folders a tool makes for its output: made with their missing parents, and removed again (those
// still empty, deepest first) when the run fails or is stopped before it wrote anything into them.
// Until keep() or undo(), the signal thread removes them too when it has to end a run itself.
class MadeFolders {
public:
    MadeFolders() = default;
    ~MadeFolders();
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;

    // Makes `dir` (empty: the working folder, which exists); false with the reason naming it.
    bool make(const std::filesystem::path& dir, std::string& why);
    // Removes the folders made, where empty.
    void undo();
    // The folders stay: the run wrote its output.
    void keep();

private:
    std::vector<std::filesystem::path> made;  // outermost first
    std::vector<int> stopSlots;
};
