/*
 * Finds GLSL shaders by name, reads the "//!" directives in their source and builds GPU programs
 * when the renderer asks. find() looks in the library first, then reads the two files and passes
 * them to fromSource(), which runs parseDirectives() on the vertex text and then on the fragment
 * text. No GPU program is made there: program() and countingProgram() create theirs on the first
 * call. The library and the assets folder live in one process-wide object.
 */
#include "engine/render/Shader.h"

#include "engine/core/Log.h"
#include "engine/render/Light.h"
#include "engine/render/detail/ShaderProgram.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace engine {

namespace {

struct Library {
    std::string assets = "assets";
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders;
    std::map<std::string, bool, std::less<>> missing; // names already reported
};

// Built on first use, so static code elsewhere can call find() or setAssetsFolder() before main().
Library& library() {
    static Library lib;
    return lib;
}

// Binary mode keeps the bytes as they are, line endings included. An empty file still counts as
// read.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Leaves type untouched when the word is unknown; words match by exact case.
bool parseType(const std::string& word, ShaderPropertyType& type) {
    static const std::pair<const char*, ShaderPropertyType> kTypes[] = {
        {"float", ShaderPropertyType::Float},
        {"int", ShaderPropertyType::Int},
        {"color", ShaderPropertyType::Color},
        {"vector", ShaderPropertyType::Vector},
        {"texture", ShaderPropertyType::Texture}};
    for (const auto& [text, t] : kTypes) {
        if (word == text) {
            type = t;
            return true;
        }
    }
    return false;
}

} // namespace

// Defined here because destroying the unique_ptr members needs the full ShaderProgram type, which
// the header only declares.
Shader::~Shader() = default;

void Shader::setAssetsFolder(std::string folder) {
    library().assets = std::move(folder);
}
const std::string& Shader::assetsFolder() {
    return library().assets;
}

// Shaders held elsewhere live on through their shared_ptr; the next find() makes a new instance
// beside them. Clearing missing lets an absent shader be reported again.
void Shader::clearLibrary() {
    library().shaders.clear();
    library().missing.clear();
}

std::string Shader::pathFor(std::string_view name) {
    std::string path = "shaders/";
    for (char c : name)
        path += c == ' ' ? '_' : c;
    return path;
}

std::shared_ptr<Shader> Shader::find(std::string_view name) {
    Library& lib = library();
    if (auto it = lib.shaders.find(name); it != lib.shaders.end()) return it->second;
    const std::string base = lib.assets + "/" + pathFor(name);
    std::string vertex, fragment;
    std::string error;
    if (!readFile(base + ".vert", vertex) || !readFile(base + ".frag", fragment)) {
        error = "Shader '" + std::string(name) + "' not found (looked for " + base + ".vert and .frag)";
    }
    // Stays without a shader if reading failed, so the ok() test below covers both kinds of
    // failure.
    ShaderResult made;
    if (error.empty()) {
        made = fromSource(std::string(name), std::move(vertex), std::move(fragment));
        error = made.error;
    }
    if (!made.ok()) {
        // Only the error line is suppressed after the first failure, not the attempt: the files
        // are read again on each call, so a shader added later is found.
        if (!lib.missing.count(name)) {
            Log::error(error);
            lib.missing.emplace(std::string(name), true);
        }
        return nullptr;
    }
    lib.shaders.emplace(std::string(name), made.shader);
    return made.shader;
}

ShaderResult Shader::fromSource(std::string name, std::string vertexSource, std::string fragmentSource) {
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<Shader> shader(new Shader());
    shader->setName(std::move(name));
    shader->m_vertexSource = std::move(vertexSource);
    shader->m_fragmentSource = std::move(fragmentSource);
    std::string error = shader->parseDirectives(shader->m_vertexSource);
    if (error.empty()) error = shader->parseDirectives(shader->m_fragmentSource);
    if (!error.empty()) return {nullptr, "Shader '" + shader->name() + "': " + error};
    // A plain text search: the word counts even inside a comment, and program() then keeps up to
    // three programs instead of one.
    shader->m_shadowVariants = shader->m_fragmentSource.find("GW_SHADOWS") != std::string::npos;
    return {shader, {}};
}

// Returns an empty string on success, else the first problem with its line, counted from 1 within
// this source. Because the vertex source goes first, a setting given in both files ends with the
// fragment's value, while a property keeps its vertex declaration.
std::string Shader::parseDirectives(const std::string& source) {
    std::istringstream lines(source);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Directives may be indented. A carriage return left by getline() does no harm, since the
        // word stream skips it as white space.
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 3, "//!") != 0) continue;
        std::istringstream words(line.substr(start + 3));
        std::string key;
        words >> key;
        auto bad = [&](const std::string& what) { return "line " + std::to_string(number) + ": " + what; };
        if (key == "property") {
            ShaderProperty prop;
            std::string type;
            words >> prop.name >> type;
            if (prop.name.empty() || !parseType(type, prop.type)) return bad("expected 'property NAME TYPE'");
            if (prop.type == ShaderPropertyType::Texture) {
                std::string def;
                // With no word given, def stays empty and the property keeps its "white" default.
                if (words >> def) prop.defaultTexture = def;
                if (def != "" && def != "white" && def != "black" && def != "grey" && def != "bump") {
                    return bad("texture default must be white, black, grey or bump");
                }
            } else {
                const int count =
                    prop.type == ShaderPropertyType::Color || prop.type == ShaderPropertyType::Vector ? 4 : 1;
                // Colours start from white and other types from zero, and numbers left out keep
                // that start: "color 1 0.5" gives (1, 0.5, 1, 1), while "vector 1 0.5" gives (1,
                // 0.5, 0, 0).
                if (prop.type == ShaderPropertyType::Color) prop.defaultValue = Vector4(1.0f);
                for (int i = 0; i < count; ++i) {
                    float v = 0;
                    if (!(words >> v)) break;
                    prop.defaultValue[i] = v;
                }
            }
            if (findProperty(prop.name) >= 0) continue; // declared in both stages
            m_properties.push_back(std::move(prop));
        } else if (key == "queue") {
            if (!(words >> m_queue)) return bad("expected 'queue NUMBER'");
        } else {
            std::string value;
            words >> value;
            if (key == "blend") {
                if (value == "opaque")
                    m_blend = BlendMode::Opaque;
                else if (value == "transparent")
                    m_blend = BlendMode::Transparent;
                else if (value == "additive")
                    m_blend = BlendMode::Additive;
                else if (value == "premultiplied")
                    m_blend = BlendMode::Premultiplied;
                else
                    return bad("unknown blend '" + value + "'");
            } else if (key == "cull") {
                if (value == "back")
                    m_cull = CullMode::Back;
                else if (value == "front")
                    m_cull = CullMode::Front;
                else if (value == "off")
                    m_cull = CullMode::Off;
                else
                    return bad("unknown cull '" + value + "'");
            } else if (key == "zwrite") {
                if (value != "on" && value != "off") return bad("zwrite is on or off");
                m_depthWrite = value == "on";
            } else if (key == "ztest") {
                if (value != "lequal" && value != "always") return bad("ztest is lequal or always");
                m_depthAlways = value == "always";
            } else if (key == "shadows") {
                if (value != "cast" && value != "none") return bad("shadows is cast or none");
                m_castsShadows = value == "cast";
            } else {
                return bad("unknown directive '" + key + "'");
            }
        }
    }
    return {};
}

int Shader::findProperty(std::string_view propertyName) const {
    for (std::size_t i = 0; i < m_properties.size(); ++i) {
        if (m_properties[i].name == propertyName) return static_cast<int>(i);
    }
    return -1;
}

detail::ShaderProgram* Shader::program(LightShadows shadows) {
    // The software rasteriser runs both sides of every branch, so a shadow look-up left in the program
    // costs a view without shadows as much as one with them: each kind gets its own program instead.
    const int kind = m_shadowVariants ? std::clamp(static_cast<int>(shadows), 0, 2) : 0;
    // kind is 0 to 2, which matches the three slots; an empty slot is filled on first use.
    auto& slot = m_programs[kind];
    if (!slot) slot = std::make_unique<detail::ShaderProgram>();
    // sync() runs on every call. The slot keeps its object even when that fails, so a later call
    // syncs the same one.
    return slot->sync(*this, false, kind) ? slot.get() : nullptr;
}

detail::ShaderProgram* Shader::countingProgram() {
    if (!m_countingProgram) m_countingProgram = std::make_unique<detail::ShaderProgram>();
    // One program serves whatever the shadows are, since no kind is passed.
    return m_countingProgram->sync(*this, true) ? m_countingProgram.get() : nullptr;
}

} // namespace engine
