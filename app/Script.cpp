/*
 * Turns a JSON script into a frame-ordered list of actions and carries them out on the running
 * game. Parsing checks the frame and the kind of an action; its other fields are checked when it
 * is applied, against the scene open at that moment. Keys and pointers go to the input queues,
 * mouse actions to SDL's event queue and pad actions to a virtual pad, while calls and sets reach
 * objects through the type registry. Dump, quit and screenshot change nothing here and are handed
 * back in the outcome. Failures travel as a false, null or Unknown result with the text in the
 * shared error string.
 */
#include "app/Script.h"

#include "engine/core/JsonLimits.h"
#include "engine/input/Input.h"
#include "engine/input/SdlEvents.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Codec.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TypeInfo.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace app {
namespace {

// The kinds parseScript lets through. applyAction needs a branch for each: a kind listed here
// without one would pass both steps and return an empty outcome, as if it had worked.
const std::set<std::string> kKinds = {"key", "pointer", "mouse",      "pad", "call",
                                      "set", "dump",    "screenshot", "quit"};

// Opens the messages of a failed action, so that they name the frame and kind: a bad key on frame
// 12 reads "frame 12: key: unknown key 'Foo'".
std::string describe(const ScriptAction& a) {
    return "frame " + std::to_string(a.frame) + ": " + a.kind;
}

// Gives false both for an absent key and for a value that is not a string, leaves out as it was
// and sets no error, so the caller words the message. The contains test has to come first:
// operator[] on a const json object must not be given a key it lacks.
bool needString(const nlohmann::json& fields, const char* key, std::string& out) {
    if (!fields.contains(key) || !fields[key].is_string()) return false;
    out = fields[key].get<std::string>();
    return true;
}

/// A `set` with an object and no component, of the field "active".
bool switchesActive(const ScriptAction& a) {
    // With a "component" present, "active" is an ordinary field of that component and takes the
    // general set path instead.
    return a.fields.contains("object") && !a.fields.contains("component") && a.fields.contains("field") &&
           a.fields["field"] == "active" && a.fields.contains("value");
}

/// The component an action addresses ("object" + "component", "Type#2" for a second one), or the static
/// state ("static"); sets owner and type.
bool resolveTarget(const ScriptAction& a, void*& owner, const engine::TypeInfo*& type, std::string& error) {
    std::string name;
    if (needString(a.fields, "static", name)) {
        // A component type can be registered under the name too, so the kind is checked: without
        // an owner only static state can be reached.
        type = engine::TypeRegistry::find(name);
        if (!type || type->kind() != engine::TypeInfo::Kind::Static) {
            error = describe(a) + ": no static state '" + name + "'";
            return false;
        }
        // The null owner is how the callers recognise static state: call passes a null self, and
        // set does not treat "enabled" specially.
        owner = nullptr;
        return true;
    }
    std::string path, comp;
    if (!needString(a.fields, "object", path) || !needString(a.fields, "component", comp)) {
        error = describe(a) + ": needs \"object\" and \"component\", or \"static\"";
        return false;
    }
    // The object may be inactive here, unlike in placeOf, so a script can set up or call
    // components on something that is switched off.
    engine::Scene* scene = engine::SceneManager::instance().activeScene();
    engine::GameObject* obj = scene ? scene->findByPath(path) : nullptr;
    if (!obj) {
        error = describe(a) + ": no object '" + path + "'";
        return false;
    }
    int index = 1;
    std::string typeName = comp;
    if (size_t hash = comp.find('#'); hash != std::string::npos) {
        // The number counts from 1: "Door#2" gives index 2 and typeName "Door". Text after the
        // sign that is no number becomes 0, which the count below never equals, so the action
        // fails as a missing component.
        index = std::atoi(comp.c_str() + hash + 1);
        typeName.resize(hash);
    }
    const engine::TypeInfo* t = engine::TypeRegistry::find(typeName);
    engine::Component* found = nullptr;
    // Counts matches in component order. Types derived from the named one match as well and use up
    // a number, so a base type's name can reach a derived component.
    int seen = 0;
    if (t)
        for (auto& c : obj->components())
            if (c->type().isA(*t) && ++seen == index) found = c.get();
    if (!found) {
        error = describe(a) + ": '" + path + "' has no component '" + comp + "'";
        return false;
    }
    // Stored as a Component pointer behind void*, so callers must cast it back to exactly
    // engine::Component* before using it as anything else.
    owner = found;
    // The component's own type, not the one the script named: fields and methods of a derived
    // class are reachable through its base's name.
    type = &found->type();
    return true;
}

/// Where a pointer or mouse action presses: "x" and "y", or the centre of the interface element "object"
/// as it is on screen now, as a player aims at it. False with `error` when neither is usable; `given`
/// tells whether the action named a place at all.
bool placeOf(const ScriptAction& a, engine::Vector2& at, bool& given, std::string& error) {
    const auto& s = a.fields;
    std::string target;
    given = true;
    // "object" wins over "x" and "y" when both are present. The place is worked out as the action
    // is applied, so an element that has moved since the script was written is still hit.
    if (needString(s, "object", target)) {
        engine::Scene* scene = engine::SceneManager::instance().activeScene();
        engine::GameObject* obj = scene ? scene->findByPath(target) : nullptr;
        if (!obj || !obj->activeInHierarchy())
            return error = describe(a) + ": no object '" + target + "' on screen", false;
        auto* rect = obj->getComponent<engine::ui::RectTransform>();
        engine::ui::Rect r;
        if (!rect || !engine::ui::RectTransformUtility::screenRect(*rect, r))
            return error = describe(a) + ": '" + target + "' is no interface element under a canvas", false;
        at = r.center();
        return true;
    }
    if (!s.contains("x") && !s.contains("y")) {
        // Naming no place is no error: at stays untouched and the caller picks a default. Giving
        // just one of the two coordinates is refused below.
        given = false;
        return true;
    }
    if (!s.contains("x") || !engine::detail::readFloat(s["x"], at.x) || !s.contains("y") ||
        !engine::detail::readFloat(s["y"], at.y))
        return error = describe(a) + ": \"x\" and \"y\" must both be numbers", false;
    return true;
}

/// "down" or "up" in "state".
bool stateOf(const ScriptAction& a, bool& down, std::string& error) {
    std::string state;
    if (!needString(a.fields, "state", state) || (state != "down" && state != "up"))
        return error = describe(a) + ": \"state\" must be \"down\" or \"up\"", false;
    down = state == "down";
    return true;
}

// The sizes become floats before the division, which keeps the half pixel: a width of 1281 gives
// 640.5, not 640.
engine::Vector2 screenCentre() {
    return {static_cast<float>(engine::ui::Screen::width()) / 2.0f,
            static_cast<float>(engine::ui::Screen::height()) / 2.0f};
}

/// A mouse action: relative motion ("dx", "dy") and/or a button change ("button", "state"), pushed into
/// SDL's event queue so that they take the platform's own path.
bool applyMouse(const ScriptAction& a, std::string& error) {
    const auto& s = a.fields;
    const bool moves = s.contains("dx") || s.contains("dy");
    const bool clicks = s.contains("button");
    if (!moves && !clicks)
        return error = describe(a) + ": needs \"dx\" and \"dy\", or \"button\" and \"state\"", false;
    engine::Vector2 at;
    bool given = false;
    if (!placeOf(a, at, given, error)) return false;
    // A mouse action without a place happens at the middle of the screen, (640, 360) at 1280 x
    // 720.
    if (!given) at = screenCentre();
    const int h = engine::ui::Screen::height();
    if (moves) {
        engine::Vector2 d;
        // Both deltas are required, so a purely sideways motion is written with "dy": 0. Exactly
        // 1000000 counts either way is still accepted.
        if (!s.contains("dx") || !engine::detail::readFloat(s["dx"], d.x) || !s.contains("dy") ||
            !engine::detail::readFloat(s["dy"], d.y) || std::abs(d.x) > 1e6f || std::abs(d.y) > 1e6f)
            return error = describe(a) + ": \"dx\" and \"dy\" must both be numbers of mouse counts", false;
        engine::pushMouseMotion(d, at, h);
    }
    // The motion is already queued at this point, so an action with both moves first and then
    // presses or releases.
    if (clicks) {
        std::string name;
        static const char* const kButtons[] = {"left", "right", "middle"};
        // The position in kButtons is the number handed to SDL's side: left 0, right 1, middle 2.
        // A value that is not a string or not in the list leaves -1 and is refused.
        int button = -1;
        if (needString(s, "button", name))
            for (int i = 0; i < 3; ++i)
                if (name == kButtons[i]) button = i;
        if (button < 0) return error = describe(a) + ": \"button\" must be left, right or middle", false;
        bool down = false;
        if (!stateOf(a, down, error)) return false;
        engine::pushMouseButton(button, down, at, h);
    }
    return true;
}

/// A pad action on the virtual pad: "connect" true or false, a "button" with its "state", or an "axis"
/// with its "value". A button or axis plugs the pad in first when it is not.
bool applyPad(const ScriptAction& a, std::string& error) {
    const auto& s = a.fields;
    std::string why;
    // "connect" is looked at first and ends the action, so a "button" or "axis" beside it is
    // ignored; pressing something needs an action of its own.
    if (s.contains("connect")) {
        if (!s["connect"].is_boolean())
            return error = describe(a) + ": \"connect\" takes true or false", false;
        if (!s["connect"].get<bool>()) {
            engine::detachVirtualGamepad();
            return true;
        }
        if (!engine::attachVirtualGamepad(&why))
            return error = describe(a) + ": cannot plug in a virtual pad: " + why, false;
        return true;
    }
    std::string name;
    if (needString(s, "button", name)) {
        const engine::GamepadButton b = engine::Input::gamepadButtonFromName(name);
        // Count is the lookup's answer for a name it does not know.
        if (b == engine::GamepadButton::Count)
            return error = describe(a) + ": unknown pad button '" + name + "'", false;
        bool down = false;
        if (!stateOf(a, down, error)) return false;
        // Plugged in only once the name and state have passed, so a malformed action does not make
        // a pad appear.
        if (!engine::attachVirtualGamepad(&why))
            return error = describe(a) + ": cannot plug in a virtual pad: " + why, false;
        engine::setVirtualGamepadButton(b, down);
        return true;
    }
    if (needString(s, "axis", name)) {
        const engine::GamepadAxis x = engine::Input::gamepadAxisFromName(name);
        if (x == engine::GamepadAxis::Count)
            return error = describe(a) + ": unknown pad axis '" + name + "'", false;
        float value = 0;
        // Triggers rest at 0 and go one way, the other axes go both ways: -0.5 is refused for
        // LeftTrigger and accepted for a stick.
        const bool trigger = x == engine::GamepadAxis::LeftTrigger || x == engine::GamepadAxis::RightTrigger;
        if (!s.contains("value") || !engine::detail::readFloat(s["value"], value) || value > 1.0f ||
            value < (trigger ? 0.0f : -1.0f))
            return error =
                       describe(a) + ": \"value\" must be a number from " + (trigger ? "0" : "-1") + " to 1",
                   false;
        if (!engine::attachVirtualGamepad(&why))
            return error = describe(a) + ": cannot plug in a virtual pad: " + why, false;
        engine::setVirtualGamepadAxis(x, value);
        return true;
    }
    return error = describe(a) + ": needs \"connect\", \"button\" and \"state\", or \"axis\" and \"value\"",
           false;
}

// Unknown stands for both failures, a missing "key" and a name not recognised, and error is set in
// either case, so the caller tests only the returned key.
engine::Key keyOf(const ScriptAction& a, std::string& error) {
    std::string name;
    if (!needString(a.fields, "key", name))
        return error = describe(a) + ": needs \"key\"", engine::Key::Unknown;
    engine::Key k = engine::Input::keyFromName(name);
    if (k == engine::Key::Unknown) error = describe(a) + ": unknown key '" + name + "'";
    return k;
}

} // namespace

std::optional<std::vector<ScriptAction>> loadScript(const std::string& path, std::string& error) {
    std::string text, why;
    if (!engine::readDataFile(path, text, why)) {
        // A plain "not found" is left off the message; other reasons, which tell the reader
        // something new, are appended.
        error = "cannot read script '" + path + "'" + (why == "not found" ? "" : ": " + why);
        return std::nullopt;
    }
    return parseScript(text, path, error);
}

std::optional<std::vector<ScriptAction>> parseScript(std::string_view text, const std::string& path,
                                                     std::string& error) {
    nlohmann::json doc;
    std::string why;
    // The reason in brackets appears only when the parser gave one.
    if (!engine::parseJsonLimited(text, doc, why) || !doc.is_array()) {
        error =
            "script '" + path + "' is not a JSON array of actions" + (why.empty() ? "" : " (" + why + ")");
        return std::nullopt;
    }
    std::vector<ScriptAction> actions;
    for (size_t i = 0; i < doc.size(); ++i) {
        const auto& a = doc[i];
        // The number is the place in the file, counted from 0 before sorting, so it leads straight
        // to the faulty entry.
        std::string where = "script '" + path + "' action " + std::to_string(i);
        // The tests run left to right and stop at the first failure, so "frame" is read only once
        // it is known to be there and whole. A value of 3.5 or -1 is refused; 0 is allowed.
        if (!a.is_object() || !a.contains("frame") || !a["frame"].is_number_integer() ||
            a["frame"].get<long>() < 0) {
            error = where + ": needs \"frame\", a whole number";
            return std::nullopt;
        }
        if (!a.contains("do") || !a["do"].is_string() || !kKinds.count(a["do"].get<std::string>())) {
            error = where + ": \"do\" must be one of key, pointer, call, set, dump, screenshot, quit";
            return std::nullopt;
        }
        actions.push_back({a["frame"].get<long>(), a["do"].get<std::string>(), a, i});
    }
    // Must be stable: actions of one frame depend on their order, such as a key going down and
    // then up. Frames 5, 2, 5 become 2, 5, 5 with index values 1, 0, 2.
    std::stable_sort(actions.begin(), actions.end(), [](auto& x, auto& y) { return x.frame < y.frame; });
    return actions;
}

// Runs one action at once and reports through the outcome what the caller still has to do. An
// empty outcome is a success with nothing left over; nullopt means the action failed and error
// says why.
std::optional<ActionOutcome> applyAction(const ScriptAction& a, std::string& error) {
    ActionOutcome out;
    const auto& s = a.fields;
    if (a.kind == "dump") {
        out.dump = true;
    } else if (a.kind == "quit") {
        out.quit = true;
    } else if (a.kind == "screenshot") {
        if (!needString(s, "path", out.screenshot))
            return error = describe(a) + ": needs \"path\"", std::nullopt;
    } else if (a.kind == "key") {
        // Key and state are both checked before anything is queued, so a half-valid action presses
        // nothing.
        engine::Key k = keyOf(a, error);
        if (k == engine::Key::Unknown) return std::nullopt;
        bool down = false;
        if (!stateOf(a, down, error)) return std::nullopt;
        engine::Input::queueKey(k, down);
    } else if (a.kind == "mouse") {
        if (!applyMouse(a, error)) return std::nullopt;
    } else if (a.kind == "pad") {
        if (!applyPad(a, error)) return std::nullopt;
    } else if (a.kind == "pointer") {
        std::string phase;
        long long id = 0;
        engine::Vector2 at;
        std::string target;
        // Each field on its own, so that the message points at the one that is wrong.
        if (!s.contains("id")) return error = describe(a) + ": needs \"id\"", std::nullopt;
        // The limits make the later cast to int exact: 3000000000 is refused here rather than
        // wrapping to another pointer's id.
        if (!engine::detail::readInteger(s["id"], INT32_MIN, INT32_MAX, id))
            return error =
                       describe(a) + ": id: " + engine::detail::integerProblem(s["id"], INT32_MIN, INT32_MAX),
                   std::nullopt;
        if (!needString(s, "phase", phase)) return error = describe(a) + ": needs \"phase\"", std::nullopt;
        if (needString(s, "object", target)) {
            // At the centre of an interface element where it is on screen now, as a player aims at it.
            engine::Scene* scene = engine::SceneManager::instance().activeScene();
            engine::GameObject* obj = scene ? scene->findByPath(target) : nullptr;
            if (!obj || !obj->activeInHierarchy())
                return error = describe(a) + ": no object '" + target + "' on screen", std::nullopt;
            auto* rect = obj->getComponent<engine::ui::RectTransform>();
            engine::ui::Rect r;
            if (!rect || !engine::ui::RectTransformUtility::screenRect(*rect, r))
                return error = describe(a) + ": '" + target + "' is no interface element under a canvas",
                       std::nullopt;
            at = r.center();
        } else {
            // Stops at the first coordinate that is missing or wrong, x before y, so the message
            // names one problem at a time.
            for (const char* axis : {"x", "y"}) {
                if (!s.contains(axis))
                    return error = describe(a) + ": needs \"x\" and \"y\", or \"object\"", std::nullopt;
                if (!engine::detail::readFloat(s[axis], axis[0] == 'x' ? at.x : at.y))
                    return error = describe(a) + ": " + axis + ": " + engine::detail::floatProblem(s[axis]),
                           std::nullopt;
            }
        }
        engine::PointerPhase p;
        if (phase == "down")
            p = engine::PointerPhase::Down;
        else if (phase == "move")
            p = engine::PointerPhase::Move;
        else if (phase == "up")
            p = engine::PointerPhase::Up;
        else
            return error = describe(a) + ": \"phase\" must be down, move or up", std::nullopt;
        // Reached only when id, phase and place have all passed.
        engine::Input::queuePointer({static_cast<int>(id), p, at});
    } else if (a.kind == "call") {
        void* owner = nullptr;
        const engine::TypeInfo* type = nullptr;
        if (!resolveTarget(a, owner, type, error)) return std::nullopt;
        std::string method;
        if (!needString(s, "method", method)) return error = describe(a) + ": needs \"method\"", std::nullopt;
        const engine::TypeInfo* declaredBy = nullptr;
        // The method may come from a base type; declaredBy receives the type that declares it.
        const engine::MethodInfo* m = type->findMethod(method, &declaredBy);
        if (!m)
            return error = describe(a) + ": " + type->name() + " has no operation '" + method + "'",
                   std::nullopt;
        // The method expects a pointer to the type that declares it, which need not have the same
        // address as the Component, so declaredBy converts it. Static state has no object and
        // passes null.
        void* self = owner ? declaredBy->self(static_cast<engine::Component*>(owner)) : nullptr;
        // Without "args" the method is called with an empty list. A returned value is the error
        // text; an empty optional means the call went through.
        if (auto e = m->invoke(self, s.contains("args") ? s["args"] : nlohmann::json::array()))
            return error = describe(a) + ": " + type->name() + "." + *e, std::nullopt;
    } else if (a.kind == "set" && switchesActive(a)) {
        // An object switched on or off as a whole: {"object": path, "field": "active", "value": bool}.
        if (!s["value"].is_boolean())
            return error = describe(a) + ": \"active\" takes true or false", std::nullopt;
        engine::Scene* scene = engine::SceneManager::instance().activeScene();
        std::string path;
        needString(s, "object", path);
        engine::GameObject* obj = scene ? scene->findByPath(path) : nullptr;
        if (!obj) return error = describe(a) + ": no object '" + path + "'", std::nullopt;
        // Goes through setActive, and the lookup above accepts an inactive object, since switching
        // one on is a normal use.
        obj->setActive(s["value"].get<bool>());
    } else if (a.kind == "set") {
        void* owner = nullptr;
        const engine::TypeInfo* type = nullptr;
        if (!resolveTarget(a, owner, type, error)) return std::nullopt;
        std::string field;
        if (!needString(s, "field", field) || !s.contains("value"))
            return error = describe(a) + ": needs \"field\" and \"value\"", std::nullopt;
        // Only components have this switch. On static state the owner is null, so a field called
        // "enabled" is set like the others below.
        if (field == "enabled" && owner) {
            // Components are switched like any field, through the engine so that their hooks run.
            if (!s["value"].is_boolean())
                return error = describe(a) + ": \"enabled\" takes true or false", std::nullopt;
            static_cast<engine::Component*>(owner)->setEnabled(s["value"].get<bool>());
            return out;
        }
        void* leaf = nullptr;
        // Finds the field's description and, in leaf, the address of the value to write; read
        // below works on that address.
        const engine::FieldInfo* f = engine::resolveFieldPath(*type, owner, field, &leaf);
        if (!f)
            return error = describe(a) + ": " + type->name() + " has no field '" + field + "'", std::nullopt;
        engine::ReadContext ctx;
        // The value may refer to assets or to scene objects by path, so the context carries the
        // means to look up both. With no scene open, a path resolves to null.
        ctx.assets = &engine::AssetStore::main();
        engine::Scene* scene = engine::SceneManager::instance().activeScene();
        ctx.resolvePath = [scene](std::string_view p) { return scene ? scene->findByPath(p) : nullptr; };
        ctx.fieldPath = type->name() + "." + field;
        // The set succeeds only if the read and then the work it deferred both do. The order
        // matters, and a failed read skips the second step; the message for either comes from
        // ctx.error.
        if (!f->read(leaf, s["value"], ctx) || !ctx.runDeferred())
            return error = describe(a) + ": " + ctx.error, std::nullopt;
    }
    return out;
}

} // namespace app
