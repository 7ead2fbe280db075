/*
 * Keeps copies of a point light's depth cube that hold only casters that never move, so a frame
 * can copy them back instead of drawing those casters again. keep starts an empty record,
 * willDrawMoving saves a face before moving casters draw into it, restore copies the saved faces
 * back, and cubesChanged or forget give records up. Face textures go to a pool of spares by size
 * instead of being deleted.
 */
#include "render/StaticCasterDepth.h"

#include "gl/GlObjects.h"

StaticCasterDepth::~StaticCasterDepth() {
    // forgetAll comes first, since it moves every kept face into the pool that trimSpareFaces then
    // deletes.
    forgetAll();
    trimSpareFaces();
}

bool StaticCasterDepth::restore(const void* light, GLuint texture, int size, unsigned state) {
    const auto found = copies.find(light);
    if (found == copies.end()) return false;
    // A different map size or state means the saved faces no longer match, so the record is
    // dropped and false tells the caller to draw the still casters again.
    if (found->second.size != size || found->second.state != state) {
        forget(light);
        return false;
    }
    Copy& copy = found->second;
    for (int face = 0; face < 6; ++face)
        if (copy.changedFaces & (1u << face))
            glCopyImageSubData(copy.faces[face], GL_TEXTURE_2D, 0, 0, 0, 0, texture, GL_TEXTURE_CUBE_MAP, 0, 0, 0, face,
                               size, size, 1);
    copy.changedFaces = 0u;
    return true;
}

void StaticCasterDepth::keep(const void* light, int size, unsigned state) {
    forget(light);
    copies.emplace(light, Copy{{}, size, state});
}

void StaticCasterDepth::willDrawMoving(const void* light, GLuint texture, unsigned faces) {
    const auto found = copies.find(light);
    if (found == copies.end()) return;
    Copy& copy = found->second;
    faces &= kAllFaces;
    for (int face = 0; face < 6; ++face) {
        if (!(faces & ~copy.keptFaces & (1u << face))) continue;
        // Only a face not yet saved is copied. For example, faces 0b000101 with keptFaces 0b000001
        // copies just face 2, while changedFaces gets bits 0 and 2.
        const GLuint kept = copy.faces[face] = takeFace(copy.size);
        glCopyImageSubData(texture, GL_TEXTURE_CUBE_MAP, 0, 0, 0, face, kept, GL_TEXTURE_2D, 0, 0, 0, 0, copy.size,
                           copy.size, 1);
        copy.keptFaces |= 1u << face;
    }
    copy.changedFaces |= faces;
}

void StaticCasterDepth::cubesChanged() {
    for (auto it = copies.begin(); it != copies.end();) {
        if (it->second.keptFaces == kAllFaces) {
            // A record with all six faces saved can rebuild the whole cube, so every face is
            // marked for the next restore; a partial one cannot and is released.
            it->second.changedFaces = kAllFaces;
            ++it;
        } else {
            release(it->second);
            it = copies.erase(it);
        }
    }
}

void StaticCasterDepth::forget(const void* light) {
    const auto found = copies.find(light);
    if (found == copies.end()) return;
    release(found->second);
    copies.erase(found);
}

void StaticCasterDepth::forgetAll() {
    for (auto& [light, copy] : copies) release(copy);
    copies.clear();
}

GLuint StaticCasterDepth::takeFace(int size) {
    // A spare of the same size is reused before a new texture is made.
    for (auto spare = spareFaces.begin(); spare != spareFaces.end(); ++spare)
        if (spare->size == size) {
            const GLuint texture = spare->texture;
            spareFaces.erase(spare);
            return texture;
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT32F, size, size);
    glBindTexture(GL_TEXTURE_2D, 0);
    labelObject(GL_TEXTURE, texture, "static casters' depth, one face");
    return texture;
}

void StaticCasterDepth::release(Copy& copy) {
    for (GLuint& face : copy.faces)
        if (face) spareFaces.push_back({face, copy.size});
    // The handles are zeroed so the same textures are never pooled twice; the caller erases the
    // record.
    copy.faces = {};
    copy.keptFaces = 0u;
}

void StaticCasterDepth::trimSpareFaces() {
    for (const SpareFace& spare : spareFaces) glDeleteTextures(1, &spare.texture);
    spareFaces.clear();
}
