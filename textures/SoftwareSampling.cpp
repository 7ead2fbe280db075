#include "textures/SoftwareSampling.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <string>

namespace {

// Each texel of one level read with texelFetch, the path every lookup of the compressed texture
// takes through the driver's decoder, and written to unsigned bytes: a fetched channel is k / 255
// exactly, and writing it gives k back. Drawn rather than dispatched: a software driver queues a draw
// for its worker threads and goes on with the load, where it would wait for a dispatch.
constexpr const char* kDecodeVertexSource = R"(#version 430 core
void main() { gl_Position = vec4(vec2(gl_VertexID & 1, gl_VertexID >> 1) * 4.0 - 1.0, 0.0, 1.0); }
)";
constexpr const char* kDecodeSource = R"(#version 430 core
layout(binding = 0) uniform sampler2D compressed;
uniform int level;
layout(location = 0) out vec4 decoded;

void main() { decoded = texelFetch(compressed, ivec2(gl_FragCoord.xy), level); }
)";


// Built at the first decode and kept for the process's context, with the empty vertex array the
// draw needs and the framebuffer it draws into; 0 until then, and for good once building failed.
GLuint decodeProgram = 0;
GLuint decodeVertexArray = 0;
GLuint decodeFramebuffer = 0;
bool decodeProgramFailed = false;

std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    isProgram ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    isProgram ? glGetProgramInfoLog(object, length, nullptr, log.data())
              : glGetShaderInfoLog(object, length, nullptr, log.data());
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

// A compiled stage, or 0 with the compiler's log in `log`.
GLuint compileStage(GLenum kind, const char* source, std::string& log) {
    const GLuint stage = glCreateShader(kind);
    glShaderSource(stage, 1, &source, nullptr);
    glCompileShader(stage);
    GLint compiled = GL_FALSE;
    glGetShaderiv(stage, GL_COMPILE_STATUS, &compiled);
    if (compiled) return stage;
    log = infoLog(stage, false);
    glDeleteShader(stage);
    return 0;
}

GLuint buildDecodeProgram() {
    if (decodeProgram != 0 || decodeProgramFailed) return decodeProgram;
    std::string log;
    const GLuint vertex = compileStage(GL_VERTEX_SHADER, kDecodeVertexSource, log);
    const GLuint fragment = vertex ? compileStage(GL_FRAGMENT_SHADER, kDecodeSource, log) : 0;
    GLint linked = GL_FALSE;
    const GLuint program = glCreateProgram();
    if (fragment) {
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) log = infoLog(program, true);
    }
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    if (!linked) {
        glDeleteProgram(program);
        decodeProgramFailed = true;
        std::cerr << "WARNING: the program that decodes compressed textures for software sampling did not build; "
                     "they stay compressed: "
                  << log << std::endl;
        return 0;
    }
    decodeProgram = program;
    glGenVertexArrays(1, &decodeVertexArray);
    glGenFramebuffers(1, &decodeFramebuffer);
    return decodeProgram;
}

}  // namespace

bool samplesInSoftware(std::string_view renderer) {
    for (std::string_view name : {"llvmpipe", "softpipe", "SwiftShader"})
        if (renderer.find(name) != std::string_view::npos) return true;
    return false;
}

bool samplesInSoftware() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return renderer && samplesInSoftware(renderer);
}

GLuint decodedCopy(GLuint compressed, GLsizei width, GLsizei height, GLint levels, GLint maxLevel) {
    const GLuint program = buildDecodeProgram();
    if (program == 0) return 0;
    // The load draws between passes: what this changes it puts back.
    GLint activeUnit = GL_TEXTURE0, sampler = 0, drawFramebuffer = 0, readFramebuffer = 0, vertexArray = 0;
    GLint viewport[4] = {};
    GLboolean colourMask[4] = {};
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    const std::array<GLenum, 4> switches = {GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST, GL_RASTERIZER_DISCARD};
    std::array<GLboolean, 4> wasOn{};
    for (std::size_t i = 0; i < switches.size(); ++i) {
        wasOn[i] = glIsEnabled(switches[i]);
        glDisable(switches[i]);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    glBindSampler(0, 0);

    GLuint decoded = 0;
    glGenTextures(1, &decoded);
    glBindTexture(GL_TEXTURE_2D, decoded);
    glTexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA8, width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel);

    glUseProgram(program);
    glBindVertexArray(decodeVertexArray);
    glBindTexture(GL_TEXTURE_2D, compressed);
    // A fetch beyond the compressed texture's own last level reads nothing: every level it has is read.
    GLint compressedMaxLevel = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &compressedMaxLevel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    glBindFramebuffer(GL_FRAMEBUFFER, decodeFramebuffer);
    const GLint levelLocation = glGetUniformLocation(program, "level");
    for (GLint level = 0; level < levels; ++level) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, decoded, level);
        glViewport(0, 0, std::max(width >> level, 1), std::max(height >> level, 1));
        glUniform1i(levelLocation, level);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, compressedMaxLevel);

    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindSampler(0, static_cast<GLuint>(sampler));
    glActiveTexture(static_cast<GLenum>(activeUnit));
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    for (std::size_t i = 0; i < switches.size(); ++i)
        if (wasOn[i]) glEnable(switches[i]);
    return decoded;
}

void forgetDecodeProgram() {
    if (decodeProgram != 0) glDeleteProgram(decodeProgram);
    if (decodeVertexArray != 0) glDeleteVertexArrays(1, &decodeVertexArray);
    if (decodeFramebuffer != 0) glDeleteFramebuffers(1, &decodeFramebuffer);
    decodeProgram = decodeVertexArray = decodeFramebuffer = 0;
    decodeProgramFailed = false;
}
