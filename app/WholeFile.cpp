#include "app/WholeFile.h"

#include "app/StopSignal.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string failed(const fs::path& path, const std::string& reason) {
    return "Failed to write '" + path.string() + "': " + reason;
}

// Writes all of `bytes` to `fd`, through short writes and interruptions; false leaves errno set.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        if (written == 0) {
            errno = EIO;
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes and closes `fd`; on failure the reason, with the descriptor closed either way.
bool writeAndClose(int fd, std::span<const std::uint8_t> bytes, std::string& reason) {
    if (!writeAll(fd, bytes)) {
        reason = std::strerror(errno);
        close(fd);
        return false;
    }
    // Some file systems (NFS, FUSE) report a failed write only here.
    if (close(fd) != 0) {
        reason = std::string("closing it failed: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// "<name>.part-<16 random hex digits>", created exclusively (O_EXCL, O_NOFOLLOW): no one else's file
// and no link is ever opened. -1 with errno set when none could be made.
int createTemporary(const fs::path& path, fs::path& temporary) {
    std::random_device random;
    for (int attempt = 0; attempt < 8; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".part-%08x%08x", random(), random());
        temporary = path;
        temporary += suffix;
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool writeWholeFile(const fs::path& path, std::span<const std::uint8_t> bytes, std::string& why) {
    std::string reason;
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        if (S_ISDIR(existing.st_mode)) {
            why = failed(path, "it is a folder");
            return false;
        }
        const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0 || !writeAndClose(fd, bytes, reason)) {
            why = failed(path, fd < 0 ? std::strerror(errno) : reason);
            return false;
        }
        return true;
    }

    fs::path temporary;
    const int fd = createTemporary(path, temporary);
    if (fd < 0) {
        why = failed(path, std::string("cannot create a temporary beside it: ") + std::strerror(errno));
        return false;
    }
    // A stop the tool cannot answer while a slow disk holds the write removes it too.
    const int stopSlot = removeOnStop(temporary.string());
    const bool written = writeAndClose(fd, bytes, reason);
    if (written && rename(temporary.c_str(), path.c_str()) != 0)
        reason = std::string("cannot rename the temporary into place: ") + std::strerror(errno);
    else if (written)
        reason.clear();
    if (!reason.empty()) unlink(temporary.c_str());
    forgetOnStop(stopSlot);
    if (!reason.empty()) {
        why = failed(path, reason);
        return false;
    }
    return true;
}

namespace {

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A chunk: length, type, data, and the CRC of type and data.
void putChunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
    putBigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

// Every row is filtered with "Sub" (each byte less the same channel of the pixel to its left) and
// deflated at zlib's fastest level. On rendered frames that is four times as fast as trying every
// filter per row and searching hard for matches, and the file comes out smaller: a frame's colours
// run in gradients, which Sub turns into small numbers that even a quick deflate packs well.
bool writePngFile(const fs::path& path, int width, int height, const std::uint8_t* rgba, bool bottomRowFirst,
                  std::string& why) {
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    if (width <= 0 || height <= 0 || stride > 0x7FFFFFFFu / static_cast<std::size_t>(height)) {
        why = failed(path, "no picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
        return false;
    }
    std::vector<std::uint8_t> filtered((stride + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rgba + stride * static_cast<std::size_t>(bottomRowFirst ? height - 1 - y : y);
        std::uint8_t* out = filtered.data() + (stride + 1) * static_cast<std::size_t>(y);
        out[0] = 1;  // Sub
        std::memcpy(out + 1, row, 4);  // the first pixel has none to its left
        for (std::size_t x = 4; x < stride; ++x) out[1 + x] = static_cast<std::uint8_t>(row[x] - row[x - 4]);
    }
    uLongf deflatedSize = compressBound(static_cast<uLong>(filtered.size()));
    std::vector<std::uint8_t> deflated(deflatedSize);
    if (compress2(deflated.data(), &deflatedSize, filtered.data(), static_cast<uLong>(filtered.size()), Z_BEST_SPEED) !=
            Z_OK ||
        deflatedSize > 0x7FFFFFFFu) {  // a chunk's length field
        why = failed(path, "the PNG encoder failed");
        return false;
    }
    deflated.resize(deflatedSize);

    std::vector<std::uint8_t> encoded = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits a channel, RGBA, deflate, filtered rows, not interlaced
    putChunk(encoded, "IHDR", header);
    putChunk(encoded, "IDAT", deflated);
    putChunk(encoded, "IEND", {});
    return writeWholeFile(path, encoded, why);
}

bool probeWritableFolder(const fs::path& dir, std::string& why) {
    const fs::path folder = dir.empty() ? fs::path(".") : dir;
    fs::path probe;
    const int fd = createTemporary(folder / ".probe", probe);
    if (fd < 0) {
        why = "cannot write into folder '" + folder.string() + "': " + std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

std::string refuseOutputFile(const fs::path& path) {
    const std::string failed = "Failed to write '" + path.string() + "': ";
    const fs::path folder = path.parent_path();
    std::error_code error;
    if (fs::is_directory(path, error)) return failed + "it is a folder";
    if (!fs::is_directory(folder.empty() ? "." : folder, error))
        return failed + "the folder '" + folder.string() + "' does not exist";
    std::string why;
    if (!probeWritableFolder(folder, why)) return failed + why;
    return {};
}

MadeFolders::~MadeFolders() {
    for (const int slot : stopSlots) forgetOnStop(slot);
}

bool MadeFolders::make(const fs::path& dir, std::string& why) {
    if (dir.empty()) return true;
    // The missing ones, outermost first.
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path at = fs::absolute(dir, error); !at.empty() && !fs::exists(fs::symlink_status(at, error));
         at = at.parent_path()) {
        missing.insert(missing.begin(), at);
        if (at == at.parent_path()) break;
    }
    for (const fs::path& folder : missing) {
        if (!fs::create_directory(folder, error) && error) {
            why = "cannot write into folder '" + dir.string() + "': making '" + folder.string() +
                  "' failed: " + error.message();
            undo();
            return false;
        }
        made.push_back(folder);
        stopSlots.push_back(removeOnStop(folder.string(), true));
    }
    if (!fs::is_directory(dir, error)) {
        why = "cannot write into folder '" + dir.string() + "': " +
              (fs::exists(dir, error) ? "a file of that name is in the way" : "it cannot be made");
        undo();
        return false;
    }
    return true;
}

void MadeFolders::undo() {
    for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
    keep();
}

void MadeFolders::keep() {
    made.clear();
    for (const int slot : stopSlots) forgetOnStop(slot);
    stopSlots.clear();
}
