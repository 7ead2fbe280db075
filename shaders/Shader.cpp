/*
 * Builds GL programs from a ShaderType's stage files and keeps one program per set of preprocessor
 * definitions, with per-variant caches of uniform locations and block indices. A build compiles
 * each stage through compile(), links the stages in linkStages() and ends in checkBuilt(), which
 * ends the process if the program did not link. Stage and link failures record their first cause
 * in the file-wide firstFailure string, and checkBuilt prints it and then clears it for the next
 * build. Each link attempt is counted for linkedProgramCount().
 */
#include "shaders/Shader.h"

#include "app/Console.h"
#include "shaders/ShaderContract.h"
#include "shaders/ShaderRegistry.h"

#include <glm/gtc/type_ptr.hpp>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <vector>

namespace {
// Counts glLinkProgram calls from every Shader, successful or not, variants included.
std::uint64_t linkedPrograms = 0;

// The first stage file that did not compile (or the link that failed) in the build under way, for
// the line that names it before the fatal one.
std::string firstFailure;

}  // namespace

std::uint64_t linkedProgramCount() { return linkedPrograms; }

// Reading by getline appends '\n' after every line, so "a\nb" comes back as "a\nb\n". A file that
// cannot be opened gives empty source, which then fails to compile with the driver's log.
std::string readShaderFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        std::cout << "ERROR: Failed to open shader file '" << path << "'" << std::endl;
        return {};
    }
    std::string text;
    std::string line;
    while (std::getline(file, line)) {
        text += line;
        text += '\n';
    }
    return text;
}

bool compileShader(const std::string& source, GLenum stage, GLuint* out, const std::string& definitions) {
    const GLuint shader = glCreateShader(stage);
    *out = shader;
    const std::string withContract = withShaderContract(source, definitions);
    const char* text = withContract.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1) return true;

    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    // The reported length can be 0; one zero byte keeps log.data() a valid empty C string to
    // print.
    std::vector<char> log(static_cast<std::size_t>(logLength > 0 ? logLength : 1), '\0');
    glGetShaderInfoLog(shader, logLength, nullptr, log.data());
    std::cout << log.data() << std::endl;
    return false;
}

Shader::Shader(ShaderType type) : type(type) {
    // Only reports; construction and the build still go on with this type.
    if (static_cast<std::uint32_t>(type) >= static_cast<std::uint32_t>(kShaderTypeCount))
        std::cout << "ERROR: Shader not found (simple initialized)" << std::endl;
    // The first variant has empty definitions. current must point at it before build(), because
    // compile() reads current->definitions and linkStages() writes current->id.
    current = &variants.emplace_back();
    build();
}

void Shader::build() {
    const ShaderFiles files = shaderFilesFor(type);
    // The compute type's single stage path is carried in the fragment field.
    if (type == PARTICLES_COMPUTE)
        buildCompute(files.fragment);
    else if (files.geometry)
        initShader(files.vertex, files.geometry, files.fragment);
    else
        buildTwoStage(files.vertex, files.fragment);
    checkBuilt();
}

void Shader::selectVariant(std::string_view definitions) {
    // Reselecting the variant already current costs one string compare and no search.
    if (current->definitions == definitions) return;
    for (Program& variant : variants)
        if (variant.definitions == definitions) {
            current = &variant;
            return;
        }
    // std::list keeps the addresses of earlier variants valid, so current can point into it while
    // new variants are added. The new variant is built at once, with the new definitions.
    current = &variants.emplace_back();
    current->definitions = std::string(definitions);
    build();
}

bool Shader::compile(const std::string& path, GLenum stage, GLuint* out) const {
    const bool compiled = compileShader(readShaderFile(path), stage, out, current->definitions);
    // Only the first failure of a build is kept, so a later stage cannot overwrite the name of the
    // file that failed first.
    if (!compiled && firstFailure.empty()) firstFailure = "'" + path + "' did not compile";
    return compiled;
}

void Shader::linkStages(std::initializer_list<GLuint> stages) {
    GLuint& id = current->id;
    id = glCreateProgram();
    for (GLuint stage : stages) glAttachShader(id, stage);
    glLinkProgram(id);
    // Counted before the status check, so a failed link still raises the count.
    ++linkedPrograms;
    GLint status = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &status);
    // Set only when a link is attempted; if a stage did not compile, no link runs and this keeps
    // its earlier value.
    initialised = status == 1;
    if (!initialised) {
        GLint logLength = 0;
        glGetProgramiv(id, GL_INFO_LOG_LENGTH, &logLength);
        std::vector<char> log(static_cast<std::size_t>(logLength > 0 ? logLength : 1), '\0');
        glGetProgramInfoLog(id, logLength, nullptr, log.data());
        std::cout << log.data() << std::endl;
        if (firstFailure.empty()) firstFailure = "its stages did not link";
    }
}

void Shader::buildTwoStage(const std::string& vertexPath, const std::string& fragmentPath) {
    GLuint vertex = 0, fragment = 0;
    // Both stages are always compiled so that both logs are printed.
    const bool vertexOk = compile(vertexPath, GL_VERTEX_SHADER, &vertex);
    const bool fragmentOk = compile(fragmentPath, GL_FRAGMENT_SHADER, &fragment);
    if (vertexOk && fragmentOk) {
        linkStages({vertex, fragment});
        glDeleteShader(vertex);
        glDeleteShader(fragment);
    }
}

void Shader::initShader(const std::string& vertexPath, const std::string& geometryPath,
                        const std::string& fragmentPath) {
    GLuint vertex = 0, geometry = 0, fragment = 0;
    const bool vertexOk = compile(vertexPath, GL_VERTEX_SHADER, &vertex);
    const bool geometryOk = compile(geometryPath, GL_GEOMETRY_SHADER, &geometry);
    const bool fragmentOk = compile(fragmentPath, GL_FRAGMENT_SHADER, &fragment);
    // Linking needs all three stages compiled; the shader objects are deleted after linking
    // because the linked program no longer needs them.
    if (vertexOk && geometryOk && fragmentOk) {
        linkStages({vertex, geometry, fragment});
        glDeleteShader(vertex);
        glDeleteShader(geometry);
        glDeleteShader(fragment);
    }
    checkBuilt();
}

void Shader::buildCompute(const std::string& computePath) {
    GLuint compute = 0;
    if (compile(computePath, GL_COMPUTE_SHADER, &compute)) {
        linkStages({compute});
        glDeleteShader(compute);
    }
}

void Shader::checkBuilt() const {
    // The fixed line says only that a program failed: the one before it says which file.
    if (!initialised) {
        std::cout << "Shader program not built: "
                  << (firstFailure.empty() ? "no stage compiled" : firstFailure) << " (the driver's log is above)"
                  << std::endl;
        fatalExit("Failed to init Shader!");
    }
    // Cleared so that the next build, for example a new variant, starts without an old cause.
    firstFailure.clear();
}

void Shader::use() const { glUseProgram(current->id); }

GLint Shader::getUniformLocation(std::string_view name) {
    auto& locations = current->uniformLocations;
    // NameHash and std::equal_to<> let a string_view look up the cache without building a string;
    // only a miss creates the key. A result of -1 is cached as well, so GL is asked about an
    // absent name once per variant.
    if (auto found = locations.find(name); found != locations.end()) return found->second;
    const std::string key(name);
    const GLint location = glGetUniformLocation(current->id, key.c_str());
    locations.emplace(key, location);
    return location;
}

GLuint Shader::getUniformBlockIndex(std::string_view name) {
    auto& indices = current->blockIndices;
    if (auto found = indices.find(name); found != indices.end()) return found->second;
    const std::string key(name);
    const GLuint index = glGetUniformBlockIndex(current->id, key.c_str());
    indices.emplace(key, index);
    return index;
}

void Shader::setMat4(GLint location, const glm::mat4& value) const {
    glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(value));
}
void Shader::setMat3(GLint location, const glm::mat3& value) const {
    glUniformMatrix3fv(location, 1, GL_FALSE, glm::value_ptr(value));
}
void Shader::setVec3(GLint location, const glm::vec3& value) const { glUniform3f(location, value.x, value.y, value.z); }
void Shader::setInt(GLint location, GLint value) const { glUniform1i(location, value); }
void Shader::setFloat(GLint location, float value) const { glUniform1f(location, value); }

// Named setters use the current variant's cache, so select the variant and call use() before them.
void Shader::setMat4(std::string_view name, const glm::mat4& value) { setMat4(getUniformLocation(name), value); }
void Shader::setVec3(std::string_view name, const glm::vec3& value) { setVec3(getUniformLocation(name), value); }
void Shader::setInt(std::string_view name, int value) { glUniform1i(getUniformLocation(name), value); }
void Shader::setFloat(std::string_view name, float value) { glUniform1f(getUniformLocation(name), value); }
// GLSL bools are set through an int uniform, as 1 or 0.
void Shader::setBool(std::string_view name, bool value) { glUniform1i(getUniformLocation(name), value ? 1 : 0); }
void Shader::setUInt(std::string_view name, unsigned int value) { glUniform1ui(getUniformLocation(name), value); }
