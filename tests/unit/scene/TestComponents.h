/*
 * Supplies a component that writes down its hooks and carries fields of many kinds: plain values,
 * an enum, nested structs, a list and handles. Tests fill the fields from scene files or by hand,
 * then read them back from the loaded or copied component.
 */
#pragma once
// Components used by the scene and frame tests.
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Codec.h"
#include "engine/scene/GameObject.h"

#include <string>
#include <vector>

namespace scene_test {

// Scene files may also give the number, so the order matters: 0 is Off and 2 is Fast.
enum class Mode { Off, Slow, Fast };

struct RecursionClass {
    GW_REFLECT(RecursionClass);
    // The default differs from the 2 and 3 that tests expect, so a value that was not read shows
    // up.
    int Steps = 1;
};

struct ViewSettings {
    GW_REFLECT(ViewSettings);
    RecursionClass Recursion;
    float scale = 0.5f;
};

/// Every lifecycle call appends "name:hook" to a shared log.
class Recorder : public engine::Behaviour {
    GW_REFLECT(Recorder);
    // One log for all recorders, which makes order across objects visible. It is not emptied by
    // itself; tests clear it.
    static std::vector<std::string>& log();

    // Read when a hook runs, so a later change affects only later entries.
    std::string label = "r";
    int counter = 0;
    float speed = 1.5f;
    bool flag = false;
    engine::Vector3 offset{0.0f};
    engine::Color tint;
    engine::LayerMask mask;
    Mode mode = Mode::Off;
    ViewSettings view;
    std::vector<int> numbers;
    engine::Handle<engine::GameObject> target;
    engine::Handle<Recorder> partner;
    std::vector<engine::Handle<engine::GameObject>> targets;

    void Poke() { log().push_back(label + ":Poke"); }
    void Add(int n) { counter += n; }

protected:
    void awake() override { log().push_back(label + ":awake"); }
    void onEnable() override { log().push_back(label + ":onEnable"); }
    void start() override { log().push_back(label + ":start"); }
    void fixedUpdate() override { log().push_back(label + ":fixedUpdate"); }
    void update() override { log().push_back(label + ":update"); }
    void lateUpdate() override { log().push_back(label + ":lateUpdate"); }
    void onDisable() override { log().push_back(label + ":onDisable"); }
    void onDestroy() override { log().push_back(label + ":onDestroy"); }
};

} // namespace scene_test
