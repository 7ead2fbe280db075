// Mesa keeps the programs it compiled, and llvmpipe the machine code of their variants, in a disk
// cache. With it empty a start spends about 2 CPU-s compiling, close to half of a first start here.
// The build fills one on this machine's driver in assets/shader-cache/ (one headless capture of the
// first play frame, tools/capture), and a start points Mesa at a folder of its own beside the
// lighting cache, first copying in the build's entries it lacks. The build's folder is only read:
// whatever the start compiles beyond it goes to the user's folder. Mesa checks every entry itself
// (its key holds the driver's build, and a checksum), so an entry of another driver is never used.
//
// Left alone: a Mesa cache location or kind the user chose (MESA_SHADER_CACHE_DIR,
// MESA_DISK_CACHE_SINGLE_FILE, MESA_DISK_CACHE_DATABASE), Mesa's cache switched off, our cache off
// (VERDANCE_CACHE_DIR=off). Then Mesa works as it always does.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The build's warmed cache, relative to the working directory like every asset.
inline constexpr const char* kBuiltShaderCacheDir = "assets/shader-cache";

// Whether Mesa's cache may be pointed at our folder, given the environment (`lookup` returns null
// for an unset name): not when the user chose its place or kind, or switched it off.
bool mayRedirectShaderCache(const std::function<const char*(const char*)>& lookup);

// The build's list of its entries with a checksum each (XXH3-64), written once the captures filled
// the folder: Mesa keeps a damaged entry for good once it is in a folder (it never writes over a
// name that exists), so nothing is copied that the list does not vouch for.
inline constexpr const char* kShaderCacheManifest = "manifest";
bool writeShaderCacheManifest(const std::filesystem::path& dir, std::string& why);

// What a copy found wrong: entries of the build whose bytes no longer match the manifest (left out),
// and copies in `to` that did not match (replaced, or removed where the build's entry is damaged too).
struct CacheCopyReport {
    std::vector<std::string> damaged;
    std::vector<std::string> replaced;
};

// Copies every entry the manifest of `from` lists into `to` (same relative path) where `to` lacks it
// or holds other bytes, each written whole through a temporary and renamed; an entry whose bytes do
// not match the manifest is not copied, and a copy of it in `to` is removed, so that Mesa compiles
// the program again and keeps a good entry. Mesa's own bookkeeping file ("index") and files the
// manifest does not list are left alone. False with the reason (naming the file) at the first failure.
bool copyMissingCacheFiles(const std::filesystem::path& from, const std::filesystem::path& to, std::string& why,
                           CacheCopyReport* report = nullptr);

// Before the GL context is made: where mayRedirectShaderCache allows it and our cache folder can be
// named, copies the build's entries into "<cache folder>/mesa" and sets MESA_SHADER_CACHE_DIR to it.
// A folder that cannot be prepared costs the start its speed and one line; Mesa then keeps its own.
void useBuiltShaderCache();
