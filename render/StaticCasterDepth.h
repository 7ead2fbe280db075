// The depth that casters which never move leave in a point light's cube map, drawn once per light,
// so a frame draws only the casters that move. The nearest depth wins whatever the order of
// drawing, so the map ends as if everything had been drawn into it.
// A face is copied aside only when moving casters are first about to be drawn into it: until then
// the face itself holds the still casters' depth alone. At the start of each pass the faces the
// moving casters reached last time are copied back; the others still hold the kept depth. A face is
// 16 MiB at 2048, and over the whole flight the moving casters reach four faces of each light's
// cube, one to four in a frame. A copy holds only for the draw state it was drawn with (`state`: the
// caller's key of face culling and polygon mode), and a light that is off gives its copy up.
#pragma once

#include <GL/glew.h>

#include <array>
#include <unordered_map>
#include <vector>

class StaticCasterDepth {
public:
    StaticCasterDepth() = default;
    StaticCasterDepth(const StaticCasterDepth&) = delete;
    StaticCasterDepth& operator=(const StaticCasterDepth&) = delete;
    ~StaticCasterDepth();

    // Copies the kept depth of `light` back into the faces of its cube `texture` (`size` texels a
    // side) that moving casters were drawn into. False when there is none for this size and `state`:
    // the caller clears the map, draws the casters that never move and calls keep.
    bool restore(const void* light, GLuint texture, int size, unsigned state);
    // The cube now holds the depth of `light`'s casters that never move, and nothing else.
    void keep(const void* light, int size, unsigned state);
    // After restore or keep, before the moving casters are drawn into `faces` of `texture` (bit k:
    // face k, +X, -X, +Y, -Y, +Z, -Z): copies aside each of those faces not kept yet, and marks all
    // of them for the next restore.
    void willDrawMoving(const void* light, GLuint texture, unsigned faces);
    // The cubes may no longer hold what was kept or drawn into them (a light took another's storage,
    // which is cleared): the next restore of each light copies every face, and a light with faces
    // never copied aside draws its still casters again.
    void cubesChanged();
    void forget(const void* light);
    void forgetAll();
    // Deletes the face textures given up and not taken again since the last call. A light's faces
    // given up at a change of lights are taken by the light that comes on in the same pass, with
    // no new storage to fill in that frame; the caller trims after the pass.
    void trimSpareFaces();

private:
    static constexpr unsigned kAllFaces = 0x3Fu;
    struct Copy {
        std::array<GLuint, 6> faces{};  // 2D depth textures, 0 for a face not copied aside
        int size = 0;
        unsigned state = 0;
        unsigned keptFaces = 0;
        unsigned changedFaces = 0;  // faces that differ from the kept depth
    };
    void release(Copy& copy);
    GLuint takeFace(int size);
    std::unordered_map<const void*, Copy> copies;
    struct SpareFace {
        GLuint texture;
        int size;
    };
    std::vector<SpareFace> spareFaces;
};
