#pragma once
#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>

namespace engine {
class GameObject;
class Scene;
} // namespace engine

namespace app {

/// The rules no play may break, checked on the open scene after every frame: the player and every cube
/// stay inside the level's bounds and never sink into solid geometry by more than a few centimetres; the
/// player is never handed straight back through the portal it just crossed; no cube comes to rest half
/// through a portal; a portal only lands where its shot could see it and faces the shot; the scene's
/// object counts stay bounded; the state dump holds no non-finite value; the log holds no error line;
/// every surface that takes portals is on the crossing layer.
class BotReferee {
public:
    /// How far the player or a cube may sink into solid geometry, m: contact solvers let resting
    /// bodies overlap by a few millimetres.
    static constexpr float kMaxSink = 0.05f;

    /// The first rule the open scene breaks after frame `frame`, as one line; nothing when all hold.
    std::optional<std::string> check(long frame);

private:
    struct Shot {
        long frame = -1;
        engine::Vector3 from{0.0f};
        int layer = 0;
        bool crossing = false; ///< fired half through a portal
    };
    struct PortalSeen {
        bool known = false;
        engine::Vector3 position{0.0f};
    };

    void beginScene(engine::Scene& scene);
    std::optional<std::string> checkLog();
    std::optional<std::string> checkFinite(engine::Scene& scene);
    std::optional<std::string> checkPlayer(engine::Scene& scene, engine::GameObject& player);
    std::optional<std::string> checkCubes(engine::Scene& scene);
    std::optional<std::string> checkPortals(engine::Scene& scene, engine::GameObject& player);
    std::optional<std::string> sunk(engine::GameObject& o, const char* what);
    bool outside(engine::Vector3 p) const;
    std::optional<std::string> findNonFinite(const nlohmann::json& value, std::string& path, bool learn);

    long m_frame = 0;
    const engine::Scene* m_scene = nullptr;
    bool m_level = false;
    bool m_linted = false;
    engine::Vector3 m_min{0.0f}, m_max{0.0f};
    std::size_t m_objects = 0, m_cubes = 0;
    std::size_t m_logSeen = 0;
    // Field paths ("Type.field.sub") that have held a number: a null there is a non-finite float.
    std::unordered_set<std::string> m_numbers;
    std::unordered_set<int> m_seenObjects;
    // The player's last positions and the frames of its last jump through a portal.
    engine::Vector3 m_lastPlayer{0.0f};
    bool m_playerKnown = false;
    long m_jumpFrame = -1000;
    engine::Vector3 m_jumpFrom{0.0f};
    std::map<int, long> m_restingSince; ///< cube id -> first frame of rest half through a portal
    std::map<int, engine::Vector3> m_lastCube;
    std::map<int, int> m_sinking; ///< object id -> frames it has been sunk in
    std::unordered_set<int> m_seenBullets;
    Shot m_shots[2];
    PortalSeen m_portals[2];
};

} // namespace app
