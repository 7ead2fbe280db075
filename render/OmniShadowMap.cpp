/*
 * Gives each point light a depth cube map drawn from its position, for omnidirectional shadows.
 * initLights creates every light's framebuffer and cube handle but gives storage only to lights
 * that are on, through shareStorage, which also reuses the cubes of lights that are off.
 * renderFromLight binds a light's framebuffer, sets the depth program's uniforms and leaves both
 * bound, so the caller draws the casters right after it.
 */
#include "render/OmniShadowMap.h"

#include "app/GlobalState.h"
#include "gl/GlObjects.h"
#include "scene/Lights.h"
#include "shaders/Shader.h"
#include "shaders/ShaderRegistry.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <string>

OmniShadowMap::OmniShadowMap() : shader(::getShader(DEPTH_SHADER)) {}

void OmniShadowMap::initLights(std::vector<std::shared_ptr<PointLight>> lights) {
    const GlobalState& state = GlobalState::instance();
    // A 90 degree field of view with square aspect covers exactly one cube face, so the six face
    // views together see all around the light.
    projection = glm::perspective(glm::radians(90.0f), 1.0f, state.nearPlane, state.farPlane);

    for (const std::shared_ptr<PointLight>& light : lights) {
        glGenFramebuffers(1, &light->depthFramebuffer);
        glGenTextures(1, &light->depthTexture);
        glBindTexture(GL_TEXTURE_CUBE_MAP, light->depthTexture);
        setTextureSampling(GL_TEXTURE_CUBE_MAP,
                           {.filter = GL_NEAREST, .wrap = GL_CLAMP_TO_EDGE, .wrapR = GL_CLAMP_TO_EDGE});
        glBindFramebuffer(GL_FRAMEBUFFER, light->depthFramebuffer);
        // The framebuffer holds depth only, so colour drawing and reading are switched off.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    // Storage comes only now, so a light that starts off costs no memory until it is switched on
    // or lends its handles.
    shareStorage(lights);
}

void OmniShadowMap::allocateStorage(PointLight& light) {
    const int size = GlobalState::instance().shadowMapSize;
    glBindTexture(GL_TEXTURE_CUBE_MAP, light.depthTexture);
    for (int face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_DEPTH_COMPONENT32F, size, size, 0,
                     GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, light.depthFramebuffer);
    // Attaching the whole cube makes a layered attachment, so one draw can reach any of the six
    // faces.
    glFramebufferTexture(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, light.depthTexture, 0);
    checkFramebuffer("Framebuffer not complete!");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // withStorage is keyed by texture name, so it follows the texture when shareStorage swaps
    // handles between lights.
    withStorage.push_back(light.depthTexture);
}

void OmniShadowMap::shareStorage(const std::vector<std::shared_ptr<PointLight>>& lights) {
    const auto hasStorage = [&](const PointLight& light) {
        return std::find(withStorage.begin(), withStorage.end(), light.depthTexture) != withStorage.end();
    };
    for (const std::shared_ptr<PointLight>& light : lights) {
        // After a swap the off light holds the unallocated texture, so the next light that is on
        // cannot take the same spare twice. For example, A off with storage and C on without: C
        // takes A's cube and A keeps C's empty handle.
        if (!isOn(*light) || hasStorage(*light)) continue;
        const auto spare = std::find_if(lights.begin(), lights.end(), [&](const std::shared_ptr<PointLight>& other) {
            return !isOn(*other) && hasStorage(*other);
        });
        if (spare == lights.end()) {
            allocateStorage(*light);
            continue;
        }
        // The taken cube still holds the other light's depth: the light's own pass clears and
        // draws it in this frame, before anything samples it, since lights switch before the
        // frame's passes.
        std::swap(light->depthFramebuffer, (*spare)->depthFramebuffer);
        std::swap(light->depthTexture, (*spare)->depthTexture);
    }
}

std::array<glm::mat4, 6> OmniShadowMap::faceTransforms(glm::vec3 p) const {
    std::array<glm::mat4, 6> transforms = cubeFaceViews(p);
    for (glm::mat4& transform : transforms) transform = projection * transform;
    return transforms;
}

void OmniShadowMap::renderFromLight(std::shared_ptr<PointLight> light, bool clear) {
    const std::array<glm::mat4, 6> transforms = faceTransforms(light->position);
    glBindFramebuffer(GL_FRAMEBUFFER, light->depthFramebuffer);
    // With clear false, the depth already in the cube stays and the new draws are depth-tested
    // against it.
    if (clear) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    shader->use();
    shader->setVec3("lightPos", light->position);
    shader->setFloat("farPlane", GlobalState::instance().farPlane);
    // Built once and kept across calls, since the six names never change.
    static const auto names = indexedUniformNames<6>("shadowTransforms[");
    for (std::size_t face = 0; face < 6; ++face) shader->setMat4(names[face], transforms[face]);
}
