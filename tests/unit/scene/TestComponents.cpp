/*
 * Describes three test types to the engine's reflection, giving each listed member the name it is
 * looked up by, and holds one process-wide list of strings behind Recorder. A namespace-level
 * constant requests Recorder's type during static initialisation, so no test has to.
 */
#include "TestComponents.h"

#include "engine/scene/TypeBuilder.h"

namespace scene_test {

GW_DEFINE_TYPE(RecursionClass)
void RecursionClass::reflect(engine::TypeBuilder<RecursionClass>& b) {
    b.field("Steps", &RecursionClass::Steps);
}

GW_DEFINE_TYPE(ViewSettings)
void ViewSettings::reflect(engine::TypeBuilder<ViewSettings>& b) {
    b.field("Recursion", &ViewSettings::Recursion).field("scale", &ViewSettings::scale);
}

GW_DEFINE_TYPE(Recorder)
void Recorder::reflect(engine::TypeBuilder<Recorder>& b) {
    engine::registerEnum<Mode>({{"Off", Mode::Off}, {"Slow", Mode::Slow}, {"Fast", Mode::Fast}});
    b.field("label", &Recorder::label)
        .field("counter", &Recorder::counter)
        .field("speed", &Recorder::speed)
        .field("flag", &Recorder::flag)
        .field("offset", &Recorder::offset)
        .field("tint", &Recorder::tint)
        .field("mask", &Recorder::mask)
        .field("mode", &Recorder::mode)
        .field("view", &Recorder::view)
        .field("numbers", &Recorder::numbers)
        .field("target", &Recorder::target)
        .field("partner", &Recorder::partner)
        .field("targets", &Recorder::targets)
        .method("Poke", &Recorder::Poke)
        .method("Add", &Recorder::Add);
}

// Built on the first call, so it is ready even during another file's static initialisation.
// Entries outlive the test that wrote them, until someone clears the list.
std::vector<std::string>& Recorder::log() {
    static std::vector<std::string> l;
    return l;
}

// Registered before any scene file names it.
[[maybe_unused]] static const engine::TypeInfo& kRegistered = Recorder::staticType();

} // namespace scene_test
