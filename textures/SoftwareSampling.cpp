#include "textures/SoftwareSampling.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <string>

namespace {

// Each texel of one level read with texelFetch, the path every lookup of the compressed texture
// takes through the driver's decoder, and stored as unsigned bytes: a fetched channel is k / 255
// exactly, and storing it gives k back.
constexpr const char* kDecodeSource = R"(#version 430 core
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0) uniform sampler2D compressed;
layout(rgba8, binding = 0) writeonly uniform image2D decoded;
uniform int level;

void main() {
    ivec2 texel = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(texel, imageSize(decoded)))) return;
    imageStore(decoded, texel, texelFetch(compressed, texel, level));
}
)";
constexpr GLuint kGroupSide = 8;

// Built at the first decode and kept for the process's context; 0 until then, and for good once
// building it failed.
GLuint decodeProgram = 0;
bool decodeProgramFailed = false;

std::string programLog(GLuint object, bool isProgram) {
    GLint length = 0;
    isProgram ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    isProgram ? glGetProgramInfoLog(object, length, nullptr, log.data())
              : glGetShaderInfoLog(object, length, nullptr, log.data());
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

GLuint buildDecodeProgram() {
    if (decodeProgram != 0 || decodeProgramFailed) return decodeProgram;
    const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
    glShaderSource(shader, 1, &kDecodeSource, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    const GLuint program = glCreateProgram();
    GLint linked = GL_FALSE;
    std::string log;
    if (compiled) {
        glAttachShader(program, shader);
        glLinkProgram(program);
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) log = programLog(program, true);
    } else {
        log = programLog(shader, false);
    }
    glDeleteShader(shader);
    if (!linked) {
        glDeleteProgram(program);
        decodeProgramFailed = true;
        std::cerr << "WARNING: the program that decodes compressed textures for software sampling did not build; "
                     "they stay compressed: "
                  << log << std::endl;
        return 0;
    }
    decodeProgram = program;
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

GLuint decodedCopy(GLuint compressed, GLsizei width, GLsizei height, GLint lastLevel) {
    const GLuint program = buildDecodeProgram();
    if (program == 0) return 0;
    GLint activeUnit = GL_TEXTURE0, sampler = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    glBindSampler(0, 0);

    GLuint decoded = 0;
    glGenTextures(1, &decoded);
    glBindTexture(GL_TEXTURE_2D, decoded);
    glTexStorage2D(GL_TEXTURE_2D, lastLevel + 1, GL_RGBA8, width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, lastLevel);

    glUseProgram(program);
    glBindTexture(GL_TEXTURE_2D, compressed);
    const GLint levelLocation = glGetUniformLocation(program, "level");
    for (GLint level = 0; level <= lastLevel; ++level) {
        const GLsizei levelWidth = std::max(width >> level, 1), levelHeight = std::max(height >> level, 1);
        glBindImageTexture(0, decoded, level, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
        glUniform1i(levelLocation, level);
        glDispatchCompute((static_cast<GLuint>(levelWidth) + kGroupSide - 1) / kGroupSide,
                          (static_cast<GLuint>(levelHeight) + kGroupSide - 1) / kGroupSide, 1);
    }
    glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT);
    glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindSampler(0, static_cast<GLuint>(sampler));
    glActiveTexture(static_cast<GLenum>(activeUnit));
    return decoded;
}

void forgetDecodeProgram() {
    if (decodeProgram != 0) glDeleteProgram(decodeProgram);
    decodeProgram = 0;
    decodeProgramFailed = false;
}
