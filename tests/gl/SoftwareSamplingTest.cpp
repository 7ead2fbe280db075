/*
 * Checks the software-sampling support in two ways. First, samplesInSoftware must name only
 * software renderers from their renderer strings. Second, decodedCopy of a random DXT texture must
 * give an RGBA8 texture with the same last level that samples to the very same bytes.
 * randomDxtTexture builds the compressed source, and sampled draws it through the program into an
 * offscreen target and reads it back. The test compares the two reads for each of the three
 * formats.
 */
#include "textures/SoftwareSampling.h"
#include "tests/support/GlTestContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

TEST(SoftwareSampling, OnlyDriversThatSampleInSoftwareAreNamed) {
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"softpipe", true},
        {"zink (SwiftShader Device (LLVM 10.0.0))", true},
        {"AMD Radeon RX 6800 (radeonsi, navi21, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce RTX 3080/PCIe/SSE2", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"", false},
    };
    // Streaming the renderer string names the failing case; the empty string must count as
    // hardware.
    for (const auto& c : cases) EXPECT_EQ(samplesInSoftware(c.renderer), c.software) << c.renderer;
}

// Every kind of block (DXT1 with and without its transparent mode, DXT5's two alpha modes) comes
// from random bytes, on a size that is no power of two, at every level.
GLuint randomDxtTexture(GLenum format, GLsizei width, GLsizei height, GLint lastLevel, std::uint32_t seed) {
    std::mt19937 random(seed);
    // Only DXT1 has 8-byte blocks; DXT3 and DXT5 both take 16.
    const std::size_t blockBytes = format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ? 8 : 16;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    for (GLint level = 0; level <= lastLevel; ++level) {
        // Each level halves and clamps at 1: 68 x 36 gives 68 x 36, 34 x 18, 17 x 9, then 8 x 4 at
        // level 3.
        const GLsizei w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        // Partial blocks round up: 17 x 9 needs 5 x 3 = 15 blocks, 120 bytes for DXT1 and 240 for
        // the others.
        std::vector<std::uint8_t> blocks(static_cast<std::size_t>((w + 3) / 4) * ((h + 3) / 4) * blockBytes);
        for (auto& byte : blocks) byte = static_cast<std::uint8_t>(random());
        glCompressedTexImage2D(GL_TEXTURE_2D, level, format, w, h, 0, static_cast<GLsizei>(blocks.size()), blocks.data());
    }
    // Capping the chain at the levels uploaded keeps the texture complete for the mipmap filter
    // used later.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, lastLevel);
    return texture;
}

// Bytes of a picture that samples `texture` trilinearly at fractional places, its level of detail
// running from 0 to past the last level across the picture, as the level's surfaces read it.
std::vector<std::uint8_t> sampled(GLuint texture, GLuint program) {
    constexpr int kWidth = 61, kHeight = 47;
    GLuint target = 0, framebuffer = 0, vertexArray = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kWidth, kHeight);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // These filters are set on the sampled texture itself, so both textures compared get the same
    // ones.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glUseProgram(program);
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    // From gl_VertexID the three corners are (-1,-1), (3,-1) and (-1,3), one triangle covering the
    // whole viewport.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    std::vector<std::uint8_t> pixels = gltest::readPixelsRgba(0, 0, kWidth, kHeight);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vertexArray);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    // Only the depth test comes back on; blending and culling stay off after the call.
    glEnable(GL_DEPTH_TEST);
    return pixels;
}

constexpr const char* kVertex = R"(#version 430 core
void main() { gl_Position = vec4(vec2(gl_VertexID & 1, gl_VertexID >> 1) * 4.0 - 1.0, 0.0, 1.0); }
)";
// The level of detail runs from 0 at the left edge to 5.5 at x = 61, past level 3, and the odd uv
// scale and offset keep samples between texel centres.
constexpr const char* kFragment = R"(#version 430 core
uniform sampler2D picture;
out vec4 colour;
void main() {
    vec2 uv = gl_FragCoord.xy * vec2(0.0371, 0.0433) + vec2(0.013, 0.29);
    colour = textureLod(picture, uv, gl_FragCoord.x / 61.0 * 5.5);
}
)";

// The decoded copy must read as the compressed texture reads: the frames on a software driver stay
// byte for byte what they were.
TEST(SoftwareSampling, ADecodedCopySamplesAsTheCompressedTextureDoes) {
    const GLuint program = gltest::buildProgram(kVertex, kFragment);
    ASSERT_NE(program, 0u);

    const struct {
        const char* name;
        GLenum format;
    } formats[] = {{"DXT1", GL_COMPRESSED_RGBA_S3TC_DXT1_EXT},
                   {"DXT3", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
                   {"DXT5", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        constexpr GLsizei kSide = 68, kOtherSide = 36;
        constexpr GLint kLastLevel = 3;  // 8 x 4 texels, the last level of whole blocks
        const GLuint compressed = randomDxtTexture(f.format, kSide, kOtherSide, kLastLevel, 20261212u);
        const GLuint decoded = decodedCopy(compressed, kSide, kOtherSide, kLastLevel + 1, kLastLevel);
        ASSERT_NE(decoded, 0u);
        GLint format = 0, maxLevel = 0;
        glBindTexture(GL_TEXTURE_2D, decoded);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
        EXPECT_EQ(format, GL_RGBA8);
        EXPECT_EQ(maxLevel, kLastLevel);
        // Vector equality demands every byte of both frames to match, not a tolerance.
        EXPECT_TRUE(sampled(decoded, program) == sampled(compressed, program))
            << "the decoded copy reads other bytes than the compressed texture";
        glDeleteTextures(1, &compressed);
        glDeleteTextures(1, &decoded);
    }
    glDeleteProgram(program);
    // One check after all three formats catches any GL error left by the uploads, copies or draws.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
