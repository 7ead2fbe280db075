// Compressed textures on a driver that samples in software. llvmpipe (and lavapipe under zink)
// decodes a DXT block again for every texel each lookup reads, and a lit fragment reads three
// trilinear textures: on our machine that decoding was a fifth of the scene pass. Decoded once at
// load into plain 8-bit storage, the same lookups skip it. The decoding is the driver's own texel
// fetch, so every lookup returns the bytes it returned from the compressed texture: the frames stay
// the same. A GPU decodes in its texture units for free and reads less memory compressed, so there
// the textures stay as they are.
#pragma once

#include <GL/glew.h>

#include <string_view>

// Whether the current context's driver samples textures in software (llvmpipe, softpipe,
// SwiftShader, also under zink), from GL_RENDERER.
bool samplesInSoftware();
bool samplesInSoftware(std::string_view renderer);

// A new GL_RGBA8 2D texture with the `levels` levels of `compressed` (`width` x `height` at level 0)
// as the driver's texel fetch reads them, and `maxLevel` as its GL_TEXTURE_MAX_LEVEL; the caller
// sets its filters. Drawn, so a software driver decodes on its worker threads while the caller goes
// on; the framebuffers, viewport, vertex array, colour mask, blending, culling, scissor test and
// unit 0's sampler stay as they were; unit 0's GL_TEXTURE_2D is left unbound and the program at 0.
// 0 when the decoding program cannot be built (said once on standard error); `compressed` is left
// as it was.
GLuint decodedCopy(GLuint compressed, GLsizei width, GLsizei height, GLint levels, GLint maxLevel);

// Deletes the decoding program and its vertex array and framebuffer, kept for the context from the
// first decode on.
void forgetDecodeProgram();
