/*
 * Reads a level's glTF file through tinygltf, with every file access routed through a Sandbox. The
 * exists callback approves a URI only when it is relative, never climbs above the level's folder
 * and resolves inside it. The read callback then opens only the level file and the paths that were
 * approved, every write is refused and images are skipped. The remaining functions turn parsed
 * nodes into translation, rotation and scale matrices, and hand out bounds-checked pointers into
 * buffer data for accessors. parseGltfFile owns one Sandbox for the length of one load, so
 * approvals never carry over to another file.
 */
#include "scene/GltfAccess.h"
#include "app/Console.h"

#include <glm/gtc/matrix_transform.hpp>
#include <tiny_gltf.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>

namespace {

// What the parser may open while it reads one level file: the file itself and files whose URIs stay
// inside its folder. tinygltf joins the folder and the decoded URI, then also tries "./<uri>"; only the
// first form is considered, so nothing is ever looked up relative to the working directory.
struct Sandbox {
    // Compared with the paths tinygltf asks to read; this is the one file that is readable without
    // approval.
    std::string levelFile;
    std::string uriPrefix;  // the level's folder as tinygltf joins it, with its separator
    // Canonical form of the folder, which insideRoot tests each resolved file against.
    std::filesystem::path root;
    // Full paths that sandboxFileExists accepted; sandboxReadWholeFile reads nothing else besides
    // levelFile.
    std::set<std::string> approved;
    // URIs already refused, so each one prints its error once however often tinygltf asks for it.
    std::set<std::string> reported;
};

// weakly_canonical resolves links and '..' in the parts that exist. Components are compared whole,
// so a root of /data/lvl does not contain /data/lvl2/a.bin even though the strings share a prefix.
// A path that cannot be resolved, or an empty root, counts as outside.
bool insideRoot(const Sandbox& box, const std::string& path) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error || box.root.empty()) return false;
    return std::mismatch(box.root.begin(), box.root.end(), resolved.begin(), resolved.end()).first == box.root.end();
}

bool sandboxFileExists(const std::string& path, void* userData) {
    Sandbox& box = *static_cast<Sandbox*>(userData);
    // With a folder prefix, a path without it is the retry relative to the working directory.
    if (path.compare(0, box.uriPrefix.size(), box.uriPrefix) != 0) return false;
    // Example: level 'levels/a.gltf' gives the prefix 'levels/', and 'levels/mesh.bin' yields the
    // URI 'mesh.bin' for refuseUri. With an empty prefix every path passes the test above and the
    // whole path is the URI.
    const std::string uri = path.substr(box.uriPrefix.size());

    std::optional<std::string> why = refuseUri(uri);
    if (!why) {
        std::error_code error;
        // A missing file or a directory is reported as absent, without a message.
        if (!std::filesystem::is_regular_file(path, error)) return false;
        // Catches links inside the folder that point out of it.
        if (!insideRoot(box, path)) why = "resolves outside the level's folder";
    }
    if (why) {
        if (box.reported.insert(uri).second)
            std::cout << "ERROR: Refused file reference '" << uri << "' in '" << box.levelFile << "': " << *why
                      << std::endl;
        return false;
    }
    // This approval is what lets the later read of the same string through.
    box.approved.insert(path);
    return true;
}

// Path-expansion callback: it hands the path back as given, so the strings the exists and read
// callbacks check are exactly the ones tinygltf built.
std::string unchangedPath(const std::string& path, void*) { return path; }

bool sandboxReadWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                          void* userData) {
    const Sandbox& box = *static_cast<const Sandbox*>(userData);
    // Only the level file and paths that sandboxFileExists approved are read; any other path fails
    // with this message in err.
    if (path != box.levelFile && box.approved.count(path) == 0) {
        if (err) *err = "not inside the level's folder";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (err) *err = "cannot open the file";
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        if (err) *err = "read error";
        return false;
    }
    return true;
}

// Write callback: every write fails with this message.
bool refuseWrites(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err = "the level loader writes no files";
    return false;
}

// Materials are found by object name, so images inside the level are never decoded.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    // Reporting success lets the parse go on with the image left undecoded.
    return true;
}

// Drops trailing newlines, carriage returns and spaces, so tinygltf's multi-line messages print
// without blank lines after them.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// Up to the first newline, or the whole text when there is none.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

// Refuses a URI that starts with a slash or backslash, or with a drive letter and a colon such as
// 'C:x', or whose '..' components climb above the starting folder. Returns the reason, or nothing
// when the URI is accepted.
std::optional<std::string> refuseUri(const std::string& uri) {
    if (!uri.empty() && (uri[0] == '/' || uri[0] == '\\')) return "absolute path";
    if (uri.size() >= 2 && uri[1] == ':' && std::isalpha(static_cast<unsigned char>(uri[0])))
        return "absolute path";
    // Walk the components: ".." above the starting folder leaves it.
    int depth = 0;
    std::size_t start = 0;
    // Both separators split parts; '.' and the empty parts left by '//' or a trailing separator
    // leave the depth alone. Example: 'a/../b' goes 1, 0, 1 and is accepted, while 'a/../../b'
    // reaches -1 at the second '..' and is refused.
    while (start <= uri.size()) {
        std::size_t end = uri.find_first_of("/\\", start);
        if (end == std::string::npos) end = uri.size();
        const std::string part = uri.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return "climbs out of the level's folder";
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return std::nullopt;
}

bool parseGltfFile(const std::string& path, tinygltf::Model& model) {
    Sandbox box;
    box.levelFile = path;
    // The folder exactly as tinygltf derives and joins it.
    const std::size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    // Example: 'levels/a.gltf' gives the folder 'levels' and the prefix 'levels/'. 'a.gltf' has no
    // folder, so its prefix is empty and its root is the working directory.
    if (!folder.empty()) box.uriPrefix = folder.back() == '/' ? folder : folder + "/";
    std::error_code error;
    // On error weakly_canonical yields an empty path, and insideRoot then refuses every file.
    box.root = std::filesystem::weakly_canonical(folder.empty() ? "." : folder, error);

    tinygltf::TinyGLTF loader;
    // The sandbox is the user data of every callback, so it must outlive LoadASCIIFromFile; as a
    // local of this function it does.
    loader.SetFsCallbacks({&sandboxFileExists, &unchangedPath, &sandboxReadWholeFile, &refuseWrites, &box});
    loader.SetImageLoader(&skipImage, nullptr);

    std::string err;
    std::string warn;
    bool parsed = false;
    // A thrown exception joins err, so it goes through the same reporting as a parse error.
    try {
        parsed = loader.LoadASCIIFromFile(&model, &err, &warn, path, tinygltf::REQUIRE_VERSION);
    } catch (const std::exception& e) {
        err += e.what();
        parsed = false;
    }
    if (!warn.empty()) std::cout << "WARN: " << trimmed(warn) << std::endl;
    if (!err.empty()) std::cout << "ERR: " << trimmed(err) << std::endl;
    std::cout << (parsed ? "Loaded glTF: " : "Failed to load glTF: ") << path << std::endl;
    if (!parsed) {
        // A failed parse leaves no partial model for the caller to walk.
        model = tinygltf::Model();
        // tinygltf names the file it missed or found cut short (a buffer, the level itself).
        noteLoadFailure(path, err.empty() ? "not a glTF file it can read" : firstLine(trimmed(err)), "");
    }
    return parsed;
}

// A rotation of any length other than four gives the identity.
glm::quat nodeRotation(const tinygltf::Node& node) {
    if (node.rotation.size() != 4) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // glTF stores (x, y, z, w); glm's constructor takes w first.
    return glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                     static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2]));
}

// Each missing part stays at its identity value: zero translation, no rotation, unit scale.
Transformation nodeTransformation(const tinygltf::Node& node) {
    glm::vec3 t(0.0f);
    glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
    glm::vec3 s(1.0f);
    if (node.translation.size() == 3)
        t = glm::vec3(static_cast<float>(node.translation[0]), static_cast<float>(node.translation[1]),
                      static_cast<float>(node.translation[2]));
    if (node.rotation.size() == 4) q = nodeRotation(node);
    if (node.scale.size() == 3)
        s = glm::vec3(static_cast<float>(node.scale[0]), static_cast<float>(node.scale[1]),
                      static_cast<float>(node.scale[2]));
    Transformation parts;
    parts.translationMatrix = glm::translate(glm::mat4(1.0f), t);
    parts.rotationMatrix = glm::mat4_cast(q);
    parts.scaleMatrix = glm::scale(glm::mat4(1.0f), s);
    return parts;
}

glm::mat4 nodeMatrix(const tinygltf::Node& node) {
    const Transformation parts = nodeTransformation(node);
    // Scale applies first, then rotation, then translation, which is the order of glTF's TRS
    // composition.
    return parts.translationMatrix * parts.rotationMatrix * parts.scaleMatrix;
}

// Returns a pointer to the accessor's first element and sets count, or returns null with the
// reason in why and count 0. Elements are taken as packed at elementSize, so the caller reads
// element i at i * elementSize.
const unsigned char* accessorBytes(const tinygltf::Model& model, int accessorIndex, std::size_t elementSize,
                                   std::size_t* count, std::string* why) {
    *count = 0;
    if (accessorIndex < 0 || static_cast<std::size_t>(accessorIndex) >= model.accessors.size()) {
        *why = "accessor " + std::to_string(accessorIndex) + " does not exist";
        return nullptr;
    }
    const tinygltf::Accessor& accessor = model.accessors[accessorIndex];
    if (accessor.bufferView < 0 || static_cast<std::size_t>(accessor.bufferView) >= model.bufferViews.size()) {
        *why = "accessor " + std::to_string(accessorIndex) + " has no buffer view";
        return nullptr;
    }
    const tinygltf::BufferView& view = model.bufferViews[accessor.bufferView];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) {
        *why = "buffer view " + std::to_string(accessor.bufferView) + " has no buffer";
        return nullptr;
    }
    const std::vector<unsigned char>& data = model.buffers[view.buffer].data;
    const std::size_t size = data.size();
    // Every step is checked before it is added, so no sum can wrap around.
    const bool startInside = view.byteOffset <= size && accessor.byteOffset <= size - view.byteOffset;
    const std::size_t start = startInside ? view.byteOffset + accessor.byteOffset : 0;
    // Dividing the room left by the element size avoids multiplying count. Example: a 100-byte
    // buffer, offsets 30 + 10 and 12-byte elements leave room for (100 - 40) / 12 = 5 elements, so
    // a count of 6 is refused.
    if (!startInside || accessor.count > (size - start) / elementSize) {
        std::ostringstream message;
        message << "accessor " << accessorIndex << " needs " << accessor.count << " x " << elementSize
                << " bytes from offset " << view.byteOffset << " + " << accessor.byteOffset << ", buffer "
                << view.buffer << " has " << size;
        *why = message.str();
        return nullptr;
    }
    *count = accessor.count;
    return data.data() + start;
}
