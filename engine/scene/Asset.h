#pragma once
#include <string>

namespace engine {

/// Base of shared assets (materials, meshes, textures, clips). Shared through std::shared_ptr; the
/// asset store keeps what it loads for the run.
class Asset {
public:
    virtual ~Asset() = default;
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    /// Where it came from: a path below assets/, "builtin:NAME", or empty for assets made at run time.
    const std::string& path() const { return m_path; }
    void setPath(std::string path) { m_path = std::move(path); }

private:
    std::string m_name;
    std::string m_path;
};

} // namespace engine
