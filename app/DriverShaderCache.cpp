/*
 * Prepares Mesa's shader disk cache before the GL context exists. On the build side, a sorted
 * manifest of "checksum path" lines is written over the warmed folder. At start,
 * useBuiltShaderCache checks the environment, software rendering and the cache folder, copies only
 * entries whose bytes still match their checksum into "<cache>/mesa", and only then sets
 * MESA_SHADER_CACHE_DIR, so any failure leaves Mesa on its default.
 */
#include "app/DriverShaderCache.h"

#include "app/SoftwareRendering.h"

#include "app/WholeFile.h"
#include "render/LightingCache.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Mesa's size bookkeeping in a cache folder: each process keeps its own, never copied.
constexpr const char* kMesaIndexFile = "index";

// False when the file cannot be opened or the read fails; an empty file succeeds with no bytes.
bool readBytes(const fs::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool isTrue(const char* value) {
    // Accepts "1", or "true" or "yes" in any letter case; null or anything else, such as "0" or
    // "on", counts as false.
    return value && (!std::strcmp(value, "1") || !strcasecmp(value, "true") || !strcasecmp(value, "yes"));
}

}  // namespace

bool mayRedirectShaderCache(const std::function<const char*(const char*)>& lookup) {
    // Any of these names set to a non-empty value means the user chose the cache's place or kind;
    // an empty value counts as unset.
    for (const char* chosen : {"MESA_SHADER_CACHE_DIR", "MESA_DISK_CACHE_SINGLE_FILE", "MESA_DISK_CACHE_DATABASE"})
        if (const char* value = lookup(chosen); value && *value) return false;
    return !isTrue(lookup("MESA_SHADER_CACHE_DISABLE"));
}

namespace {

std::uint64_t checksumOf(const std::vector<std::uint8_t>& bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

// Sixteen zero-padded lowercase hex digits, so a computed checksum compares as a string with the
// manifest's.
std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

bool writeShaderCacheManifest(const fs::path& dir, std::string& why) {
    std::error_code error;
    std::string manifest;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> lines;
    for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The manifest itself and Mesa's index are left out, so rewriting the manifest never lists
        // the previous one.
        if (!it->is_regular_file(error) || name == kMesaIndexFile || name == kShaderCacheManifest) continue;
        if (!readBytes(it->path(), bytes)) {
            why = "'" + it->path().string() + "': cannot be read";
            return false;
        }
        // Forward-slash relative paths, and the sort below, make the manifest's bytes independent
        // of platform and directory order.
        lines.push_back(hex(checksumOf(bytes)) + " " + fs::relative(it->path(), dir, error).generic_string() + "\n");
    }
    if (error) {
        why = "'" + dir.string() + "': " + error.message();
        return false;
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) manifest += line;
    return writeWholeFile(dir / kShaderCacheManifest, std::span<const std::uint8_t>(
                                                          reinterpret_cast<const std::uint8_t*>(manifest.data()),
                                                          manifest.size()),
                          why);
}

bool copyMissingCacheFiles(const fs::path& from, const fs::path& to, std::string& why, CacheCopyReport* report) {
    std::ifstream manifest(from / kShaderCacheManifest);
    if (!manifest) {
        why = "'" + (from / kShaderCacheManifest).string() + "': cannot be read";
        return false;
    }
    std::error_code error;
    std::vector<std::uint8_t> bytes, held;
    std::string checksum, relative;
    // Entries are handled in manifest order; a write failure ends the copy with the earlier
    // entries already in place.
    while (manifest >> checksum >> relative) {
        // Only names inside the folder: the list is the build's, but a damaged one must not reach out.
        if (relative.empty() || relative.front() == '/' || relative.find("..") != std::string::npos) continue;
        const fs::path source = from / relative, target = to / relative;
        const bool good = readBytes(source, bytes) && hex(checksumOf(bytes)) == checksum;
        const bool there = fs::exists(target, error);
        // A target that already matches the manifest is kept as is, so a second start copies
        // nothing.
        if (there && readBytes(target, held) && hex(checksumOf(held)) == checksum) continue;
        if (!good) {
            if (report) report->damaged.push_back(source.string());
            // The damaged bytes copied by an earlier start go; anything else there is Mesa's own.
            if (there && readBytes(target, held) && held == bytes) {
                fs::remove(target, error);
                if (report) report->replaced.push_back(target.string());
            }
            continue;
        }
        // An existing target with other bytes is overwritten by the build's entry and listed as
        // replaced.
        if (there && report) report->replaced.push_back(target.string());
        fs::create_directories(target.parent_path(), error);
        if (error) {
            why = "'" + target.parent_path().string() + "': " + error.message();
            return false;
        }
        if (!writeWholeFile(target, bytes, why)) return false;
    }
    return true;
}

void useBuiltShaderCache() {
    // A user-chosen or disabled Mesa cache is left untouched: no folder is created and nothing is
    // printed.
    if (!mayRedirectShaderCache([](const char* name) { return std::getenv(name); })) return;
    // The build's entries are its software driver's; a GPU driver keeps its own cache where it is.
    if (!softwareRenderingExpected()) return;
    const std::optional<fs::path> dir = lightingCacheDir();
    if (!dir) return;
    const fs::path own = *dir / "mesa";
    std::string why;
    std::error_code error;
    fs::create_directories(own, error);
    if (error) {
        why = "'" + own.string() + "': " + error.message();
    } else if (fs::is_directory(kBuiltShaderCacheDir, error)) {
        CacheCopyReport report;
        copyMissingCacheFiles(kBuiltShaderCacheDir, own, why, &report);
        if (!report.damaged.empty())
            std::cout << "Shader cache entry '" << report.damaged.front() << "' refused: it does not match the build's "
                      << kShaderCacheManifest << " (" << report.damaged.size()
                      << " damaged in all); the driver compiles those programs again" << std::endl;
    }
    if (!why.empty()) {
        std::cout << "Shader cache not prepared: " << why << "; the driver keeps its own" << std::endl;
        return;
    }
    // Reached only when mayRedirectShaderCache found the variable unset or empty, so no user
    // choice is replaced.
    setenv("MESA_SHADER_CACHE_DIR", own.c_str(), 1);
}
