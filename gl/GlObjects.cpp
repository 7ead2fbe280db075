/*
 * Builds the GL objects that several passes share and wraps them for ownership. GlName pairs one
 * name with a plain deleter function and deletes it on reset, on move-assignment over it and on
 * destruction. Samplers and the cube vertex array come back as GlName; textures and framebuffers
 * come back as raw names the caller owns. The framebuffer builders bind, attach, run
 * checkFramebuffer and then bind 0 again, and every failed check also raises a process-wide
 * counter. Texture and sampler settings both go through one template, so the two always get the
 * same parameters.
 */
#include "gl/GlObjects.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cstdio>
#include <iostream>
#include <string>
#include <utility>

// The moved-from object keeps its deleter, but its name becomes 0, so its reset and destructor
// delete nothing.
GlName::GlName(GlName&& other) noexcept : name(std::exchange(other.name, 0)), deleter(other.deleter) {}

GlName& GlName::operator=(GlName&& other) noexcept {
    // Without this check a self-move would delete the name in reset() and then take back 0, losing
    // the object.
    if (this != &other) {
        reset();
        name = std::exchange(other.name, 0);
        deleter = other.deleter;
    }
    return *this;
}

void GlName::reset() {
    // A default-constructed GlName has name 0 and no deleter, and either check skips the call; 0
    // is GL's null name.
    if (name != 0 && deleter != nullptr) deleter(name);
    name = 0;
}

// The name is taken by value so its address can serve as the one-element array the GL delete calls
// expect.
void deleteBuffer(GLuint name) { glDeleteBuffers(1, &name); }
void deleteVertexArray(GLuint name) { glDeleteVertexArrays(1, &name); }
void deleteSampler(GLuint name) { glDeleteSamplers(1, &name); }

void labelObject(GLenum kind, GLuint name, std::string_view label) {
    // glObjectLabel is core in 4.3; guarded so that an older context only loses the names.
    if (label.empty() || glObjectLabel == nullptr) return;
    glObjectLabel(kind, name, static_cast<GLsizei>(label.size()), label.data());
}

DebugGroup::DebugGroup(const char* name) {
    // pushed records whether a group was opened, so the destructor pops only a group this object
    // pushed.
    if (glPushDebugGroup == nullptr) return;
    // A length of -1 makes GL read the name up to its terminating null.
    glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, name);
    pushed = true;
}

DebugGroup::~DebugGroup() {
    if (pushed) glPopDebugGroup();
}

namespace {
// Counts every incomplete check since the process started; it is never reset.
std::uint64_t incompleteFramebuffers = 0;
}  // namespace

std::uint64_t incompleteFramebufferCount() { return incompleteFramebuffers; }

bool checkFramebuffer(const char* message, const char* what) {
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) return true;
    // Counted before printing, so a caller comparing incompleteFramebufferCount() before and after
    // a pass sees the failure.
    ++incompleteFramebuffers;
    std::cout << message;
    if (what) {
        char hex[16];
        // At least four hex digits, e.g. GL_FRAMEBUFFER_UNSUPPORTED prints "0x8CDD"; 16 bytes hold
        // any 32-bit status.
        std::snprintf(hex, sizeof hex, "0x%04X", status);
        std::cout << " (" << what << ", status " << hex << ")";
    }
    std::cout << std::endl;
    return false;
}

void bindAndClear(GLuint framebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

namespace {

// One list of parameters for textures and samplers alike; `set` and `setColour` take the parameter.
template <typename Set, typename SetColour>
void applySampling(const Sampling& sampling, Set set, SetColour setColour) {
    set(GL_TEXTURE_MIN_FILTER, sampling.filter);
    set(GL_TEXTURE_MAG_FILTER, sampling.filter);
    set(GL_TEXTURE_WRAP_S, sampling.wrap);
    set(GL_TEXTURE_WRAP_T, sampling.wrap);
    // GL_NONE is 0 and is never sent to GL, so 2D users leave the R wrap at GL's default.
    if (sampling.wrapR != GL_NONE) set(GL_TEXTURE_WRAP_R, sampling.wrapR);
    if (sampling.farBorder) {
        // White border: with GL_CLAMP_TO_BORDER a depth lookup past the edge reads 1.0, the far
        // plane.
        const GLfloat border[] = {1.0f, 1.0f, 1.0f, 1.0f};
        setColour(GL_TEXTURE_BORDER_COLOR, border);
    }
    // With comparison on, a shadow sampler returns the result of ref <= stored depth instead of
    // the depth itself.
    if (sampling.compareDepth) {
        set(GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        set(GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
}

}  // namespace

void setTextureSampling(GLenum target, const Sampling& sampling) {
    // The first lambda casts the enum to the GLint that glTexParameteri takes; both lambdas act on
    // whatever texture is bound to target.
    applySampling(
        sampling, [&](GLenum name, GLenum value) { glTexParameteri(target, name, static_cast<GLint>(value)); },
        [&](GLenum name, const GLfloat* value) { glTexParameterfv(target, name, value); });
}

GlName createSampler(const Sampling& sampling, std::string_view label) {
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    // Sampler parameters are set by name, so the new sampler is never bound here.
    applySampling(
        sampling, [&](GLenum name, GLenum value) { glSamplerParameteri(sampler, name, static_cast<GLint>(value)); },
        [&](GLenum name, const GLfloat* value) { glSamplerParameterfv(sampler, name, value); });
    labelObject(GL_SAMPLER, sampler, label);
    return GlName(sampler, deleteSampler);
}

GLuint createLinearTexture2D(int width, int height, GLenum internalFormat, GLenum format, const float* pixels,
                             std::string_view label) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format, GL_FLOAT, pixels);
    // Sampling{} gives linear filtering clamped to the edge; it must come while the texture is
    // still bound.
    setTextureSampling(GL_TEXTURE_2D, Sampling{});
    labelObject(GL_TEXTURE, texture, label);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

ColourTarget createColourTarget(int width, int height, const ColourTargetLayout& layout, std::string_view label,
                                std::initializer_list<std::string_view> colourLabels, const char* incompleteMessage) {
    ColourTarget target;
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    labelObject(GL_FRAMEBUFFER, target.framebuffer, label);
    // samples of 0 or 1 both give single-sample textures and storage.
    const bool multisampled = layout.samples > 1;
    const GLenum textureKind = multisampled ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    GLsizei count = 0;
    for (std::string_view colourLabel : colourLabels) {
        // Only two colour slots exist, so a third label and any after it are ignored.
        if (count == static_cast<GLsizei>(target.colour.size())) break;
        GLuint& texture = target.colour[count];
        if (multisampled) {
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
            glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, layout.samples, layout.colourFormat, width, height,
                                    GL_TRUE);
            // A multisample texture takes no sampling parameters, so none are set on it.
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
            labelObject(GL_TEXTURE, texture, colourLabel);
        } else {
            texture = createLinearTexture2D(width, height, layout.colourFormat, GL_RGBA, nullptr, colourLabel);
        }
        // Label i's texture goes to attachment i: labels {"a", "b"} fill GL_COLOR_ATTACHMENT0 and
        // 1.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + count, textureKind, texture, 0);
        ++count;
    }
    if (layout.depthStencil) {
        glGenRenderbuffers(1, &target.depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, target.depthStencil);
        // Sample count 0 gives ordinary single-sample storage; a multisampled target uses the same
        // count as its colour textures, which the completeness check requires.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, multisampled ? layout.samples : 0, GL_DEPTH24_STENCIL8,
                                         width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, target.depthStencil);
    }
    const GLenum drawn[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // Only the first count entries of drawn are read; with no labels, count 0 enables no draw
    // buffers.
    glDrawBuffers(count, drawn);
    // The result is not used here; a failure is recorded in the counter and printed.
    checkFramebuffer(incompleteMessage);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return target;
}

DepthTextureTarget createDepthTextureTarget(int width, int height, std::string_view label,
                                            const char* incompleteMessage) {
    DepthTextureTarget target;
    glGenFramebuffers(1, &target.framebuffer);
    glGenTextures(1, &target.texture);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    labelObject(GL_FRAMEBUFFER, target.framebuffer, label);
    // Without this check an empty label would name the texture " depth".
    if (!label.empty()) labelObject(GL_TEXTURE, target.texture, std::string(label) + " depth");
    // A null pointer with GL_FLOAT only allocates the storage; nothing is uploaded.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    setTextureSampling(GL_TEXTURE_2D, {.filter = GL_NEAREST, .wrap = GL_CLAMP_TO_BORDER, .farBorder = true});
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, target.texture, 0);
    // With no colour attachment, the draw and read buffers must be GL_NONE, or the check can
    // report an incomplete draw or read buffer.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    checkFramebuffer(incompleteMessage);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return target;
}

// 3 axes x 2 signs x 6 corners gives 36 vertices of 8 floats, so out ends at 288.
std::array<float, kCubeVertexCount * kCubeFloatsPerVertex> unitCubeVertices() {
    std::array<float, kCubeVertexCount * kCubeFloatsPerVertex> vertices{};
    // Two triangles per face over the face's two other axes (b, c); texture coordinates follow them.
    constexpr float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {1, 1}, {-1, 1}, {-1, -1}};
    std::size_t out = 0;
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            // b and c cycle through the other two axes: axis 0 gives (1, 2), axis 1 gives (2, 0)
            // and axis 2 gives (0, 1).
            const int b = (axis + 1) % 3;
            const int c = (axis + 2) % 3;
            for (const auto& corner : corners) {
                float position[3];
                float normal[3] = {0, 0, 0};
                position[axis] = sign;
                position[b] = corner[0];
                position[c] = corner[1];
                normal[axis] = sign;
                for (float v : position) vertices[out++] = v;
                for (float v : normal) vertices[out++] = v;
                // Maps a corner from -1..1 to 0..1: (-1, -1) becomes (0, 0) and (1, 1) becomes (1,
                // 1).
                vertices[out++] = (corner[0] + 1.0f) * 0.5f;
                vertices[out++] = (corner[1] + 1.0f) * 0.5f;
            }
        }
    }
    return vertices;
}

VertexArray createCubeVertexArray(float scale, std::string_view label) {
    auto vertices = unitCubeVertices();
    // Every float is scaled, normals and texture coordinates too: scale 2 gives normals of length
    // 2 and coordinates 0..2.
    for (float& v : vertices) v *= scale;
    GLuint array = 0, buffer = 0;
    glGenVertexArrays(1, &array);
    glGenBuffers(1, &buffer);
    glBindVertexArray(array);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices.data(), GL_STATIC_DRAW);
    // The stride is 32 bytes; position, normal and texture coordinate start at byte offsets 0, 12
    // and 24.
    constexpr GLsizei stride = kCubeFloatsPerVertex * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    // The attribute pointers already hold the buffer, so unbinding GL_ARRAY_BUFFER leaves the
    // vertex array's state unchanged.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    // Labelling works here because the vertex array was bound once above; glObjectLabel needs an
    // object that exists, not just a generated name.
    labelObject(GL_VERTEX_ARRAY, array, label);
    return {GlName(array, deleteVertexArray), GlName(buffer, deleteBuffer)};
}

std::array<glm::mat4, 6> cubeFaceViews(glm::vec3 eye) {
    // GL samples a cube face with t running along -y on the side faces, +z on +Y and -z on -Y
    // (OpenGL's cube-map face selection table); these up vectors make each rendered image land on
    // its face that way. Face 2 (+Y) looks up and face 3 (-Y) looks down: swapping them would put
    // the ground overhead.
    return {
        glm::lookAt(eye, eye + glm::vec3(1, 0, 0), glm::vec3(0, -1, 0)),
        glm::lookAt(eye, eye + glm::vec3(-1, 0, 0), glm::vec3(0, -1, 0)),
        glm::lookAt(eye, eye + glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)),
        glm::lookAt(eye, eye + glm::vec3(0, -1, 0), glm::vec3(0, 0, -1)),
        glm::lookAt(eye, eye + glm::vec3(0, 0, 1), glm::vec3(0, -1, 0)),
        glm::lookAt(eye, eye + glm::vec3(0, 0, -1), glm::vec3(0, -1, 0)),
    };
}
