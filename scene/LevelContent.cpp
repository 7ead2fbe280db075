/*
 * Fills the LevelContent lists from a parsed glTF model and keeps the lights switchable by node
 * name. Loading runs the parse and then walkScene, which builds one SceneNode per root node and
 * one Animation per animated target. sortNodes then files each node's object, camera or light into
 * its list. Each light list runs parallel to its names list, because addLight appends to both
 * together; switchLight and the on-flag snapshots depend on that to find a light by its position.
 */
#include "scene/LevelContent.h"

#include "app/GlobalState.h"
#include "scene/AnimatedCamera.h"
#include "scene/Object.h"
#include "scene/SceneImport.h"

#include <tiny_gltf.h>

#include <iostream>

namespace {

template <typename Light>
void addLight(const std::shared_ptr<Light>& light, const std::string& name, std::vector<std::shared_ptr<Light>>& lights,
              std::vector<std::string>& names, const char* kind) {
    // Each light of a kind needs a shadow sampler in the programs; one beyond them is left out of
    // both lists.
    if (lights.size() >= kMaxLightsPerKind) {
        std::cout << "WARN: Light '" << name << "' left out: at most " << kMaxLightsPerKind << " " << kind
                  << " lights are shaded" << std::endl;
        return;
    }
    // The light and its name go in together, which keeps index i of both lists on the same node.
    lights.push_back(light);
    names.push_back(name);
}

template <typename Light>
void switchLight(const std::vector<std::shared_ptr<Light>>& lights, const std::vector<std::string>& names,
                 const std::string& name, bool on) {
    // Only the first light with the name is switched; a second light of the same kind and name
    // stays as it is.
    for (std::size_t i = 0; i < names.size() && i < lights.size(); ++i) {
        if (names[i] == name) {
            lights[i]->enabled = on ? 1 : 0;
            return;
        }
    }
}

}  // namespace

// The frustum, environment and scenePath are left as they are.
void LevelContent::clearScene() {
    camera.reset();
    objects.clear();
    programs.clear();
    animations.clear();
    pointLights.clear();
    directionalLights.clear();
    spotLights.clear();
    pointLightNames.clear();
    directionalLightNames.clear();
    spotLightNames.clear();
    nodes.clear();
}

void LevelContent::loadScene(const std::string& path) {
    scenePath = path;
    // Reset before parsing, so a failed parse leaves it false.
    sceneWalked = false;
    tinygltf::Model model;
    if (parseGltfFile(path, model)) walkScene(model);
}

void LevelContent::walkScene(const tinygltf::Model& model) {
    if (model.defaultScene < 0 || static_cast<std::size_t>(model.defaultScene) >= model.scenes.size()) {
        std::cout << "ERROR: Failed to load level '" << scenePath << "': no default scene (scene "
                  << model.defaultScene << " of " << model.scenes.size() << ")" << std::endl;
        return;
    }
    // Set as soon as the default scene exists, even if every root node is then skipped.
    sceneWalked = true;
    const tinygltf::Scene& scene = model.scenes[model.defaultScene];
    for (int index : scene.nodes) {
        if (index < 0 || static_cast<std::size_t>(index) >= model.nodes.size()) {
            std::cout << "ERROR: Skipped root node " << index << " of '" << scenePath << "': there are "
                      << model.nodes.size() << " nodes" << std::endl;
            continue;
        }
        // Each root node starts from the identity as its parent transform.
        nodes.push_back(loadNode(model, model.nodes[index], index, glm::mat4(1.0f), environment));
    }
    for (const tinygltf::Animation& gltfAnimation : model.animations) {
        if (gltfAnimation.channels.empty()) continue;  // nothing to file it under, nothing to move
        auto animation = std::make_shared<Animation>(model, gltfAnimation);
        // The first animation filed under a node stays; a later one for the same node is dropped.
        animations.emplace(gltfAnimation.channels.front().target_node, std::move(animation));
    }
}

void LevelContent::sortNodes() {
    for (const SceneNode& node : nodes) {
        // The checks run in this order, so a node holding more than one kind is filed only under
        // the first: object, camera, then point, directional and spot light. A later camera node
        // replaces an earlier one.
        if (node.object)
            objects.push_back(node.object);
        else if (node.camera)
            camera = node.camera;
        else if (node.pointLight)
            addLight(node.pointLight, node.name, pointLights, pointLightNames, "point");
        else if (node.directionalLight)
            addLight(node.directionalLight, node.name, directionalLights, directionalLightNames, "directional");
        else if (node.spotLight)
            addLight(node.spotLight, node.name, spotLights, spotLightNames, "spot");
    }
}

void LevelContent::update() {
    if (GlobalState::instance().debugCameraActive && camera) camera->update(glm::vec3(0.0f));
    applyAnimations();
}

void LevelContent::applyAnimations() {
    // Every animation advances before any node reads it, so all nodes take poses from the same
    // step.
    for (const auto& [nodeIndex, animation] : animations) animation->update();
    // Poses are applied from the root nodes down, starting from the identity.
    for (SceneNode& node : nodes) node.applyAnimation(animations, glm::mat4(1.0f));
}

void LevelContent::setLightEnabled(LightKind kind, const std::string& name, bool on) {
    switch (kind) {
    case LightKind::POINT_LIGHT: switchLight(pointLights, pointLightNames, name, on); break;
    case LightKind::DIRECTIONAL_LIGHT: switchLight(directionalLights, directionalLightNames, name, on); break;
    case LightKind::SPOT_LIGHT: switchLight(spotLights, spotLightNames, name, on); break;
    default: std::cout << "Error: invalid light type!" << std::endl; break;
    }
}

void LevelContent::setLightsEnabled(std::span<const LightSwitch> switches) {
    for (const LightSwitch& light : switches) setLightEnabled(light.kind, light.name, light.on);
}

namespace {

template <typename Light>
std::vector<std::int32_t> onFlags(const std::vector<std::shared_ptr<Light>>& lights) {
    std::vector<std::int32_t> flags;
    for (const auto& light : lights) flags.push_back(light->enabled);
    return flags;
}

template <typename Light>
void setOnFlags(const std::vector<std::shared_ptr<Light>>& lights, const std::vector<std::int32_t>& flags) {
    // Runs to the shorter of the two lists: three flags for five lights set the first three and
    // leave the other two.
    for (std::size_t i = 0; i < lights.size() && i < flags.size(); ++i) lights[i]->enabled = flags[i];
}

}  // namespace

LightStates LevelContent::lightStates() const {
    return {onFlags(pointLights), onFlags(directionalLights), onFlags(spotLights)};
}

void LevelContent::setLightStates(const LightStates& states) {
    setOnFlags(pointLights, states.point);
    setOnFlags(directionalLights, states.directional);
    setOnFlags(spotLights, states.spot);
}
