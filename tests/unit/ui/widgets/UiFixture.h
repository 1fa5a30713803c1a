#pragma once
// A running scene with the interface registered, a 1920 x 1080 screen without a device, input fed
// through the frame loop, and recording components that log the pointer events and calls they get.
#include "SceneFixture.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FontAsset.h"
#include "engine/ui/Image.h"
#include "engine/ui/InterfaceSystem.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace glm {
inline void PrintTo(const vec2& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}
inline void PrintTo(const vec3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
} // namespace glm

namespace ui_test {

/// Every event and call the recording components got, in order, as "label:event id" lines.
std::vector<std::string>& eventLog();

/// Logs every pointer event it gets, with the data it came with.
class PointerRecorder : public engine::Component,
                        public engine::ui::PointerDownHandler,
                        public engine::ui::PointerUpHandler,
                        public engine::ui::PointerClickHandler,
                        public engine::ui::BeginDragHandler,
                        public engine::ui::DragHandler,
                        public engine::ui::EndDragHandler {
    GW_REFLECT(PointerRecorder);
    std::string label = "rec";
    std::vector<engine::ui::PointerEventData> received;

    void onPointerDown(engine::ui::PointerEventData& e) override { note("down", e); }
    void onPointerUp(engine::ui::PointerEventData& e) override { note("up", e); }
    void onPointerClick(engine::ui::PointerEventData& e) override { note("click", e); }
    void onBeginDrag(engine::ui::PointerEventData& e) override { note("begin", e); }
    void onDrag(engine::ui::PointerEventData& e) override { note("drag", e); }
    void onEndDrag(engine::ui::PointerEventData& e) override { note("end", e); }

private:
    void note(const char* what, const engine::ui::PointerEventData& e);
};

/// Takes presses, ups and clicks but no drags.
class PressRecorder : public engine::Component,
                      public engine::ui::PointerDownHandler,
                      public engine::ui::PointerUpHandler,
                      public engine::ui::PointerClickHandler {
    GW_REFLECT(PressRecorder);
    std::string label = "press";
    void onPointerDown(engine::ui::PointerEventData& e) override;
    void onPointerUp(engine::ui::PointerEventData& e) override;
    void onPointerClick(engine::ui::PointerEventData& e) override;
};

/// Operations for interface bindings to call.
class CallTarget : public engine::Component {
    GW_REFLECT(CallTarget);
    void Ping() { eventLog().push_back("Ping"); }
    void Shoot(int n) { eventLog().push_back("Shoot " + std::to_string(n)); }
    void Flag(bool on) { eventLog().push_back(std::string("Flag ") + (on ? "true" : "false")); }
    void Amount(float v) { eventLog().push_back("Amount " + std::to_string(v)); }
};

/// Counts its onGUI passes by kind and draws one label in each.
class GuiCounter : public engine::Component {
    GW_REFLECT(GuiCounter);
    int layouts = 0;
    int repaints = 0;

protected:
    void onGUI() override;
};

void registerTestTypes();

/// Path of the shipped font in the build's assets.
std::string assetsFolder();

class UiFixture : public testing_support::SceneFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    engine::ui::InterfaceSystem& ui() { return scene().system<engine::ui::InterfaceSystem>(); }

    /// A root overlay canvas filling the 1920 x 1080 screen at scale 1, and an event system.
    engine::ui::Canvas& canvas(const std::string& name = "Canvas");
    engine::ui::EventSystem& eventSystem();
    /// An element below `parent` with anchors, pivot, anchored position and sizeDelta.
    engine::GameObject& element(const std::string& name, engine::GameObject& parent,
                                engine::Vector2 anchorMin, engine::Vector2 anchorMax, engine::Vector2 pivot,
                                engine::Vector2 position, engine::Vector2 size);
    /// A fixed-size element centred on a point of its parent (anchors at that fraction of it).
    engine::GameObject& box(const std::string& name, engine::GameObject& parent, engine::Vector2 anchor,
                            engine::Vector2 size);
    /// The same with an Image on it.
    engine::ui::Image& imageBox(const std::string& name, engine::GameObject& parent, engine::Vector2 anchor,
                                engine::Vector2 size);

    /// Queues pointer events for the next frame.
    void down(int id, float x, float y) {
        engine::Input::queuePointer({id, engine::PointerPhase::Down, {x, y}});
    }
    void moveTo(int id, float x, float y) {
        engine::Input::queuePointer({id, engine::PointerPhase::Move, {x, y}});
    }
    void up(int id, float x, float y) { engine::Input::queuePointer({id, engine::PointerPhase::Up, {x, y}}); }
    /// One frame: the queued input is applied and routed.
    void frame() { runFrames(1, 0.02f); }

    std::vector<std::string>& log() { return eventLog(); }
};

} // namespace ui_test
