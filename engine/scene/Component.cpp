/*
 * Answers a component's questions about its transform, name and active state from its owning
 * object, and passes changes of the enabled flag on to the scene.
 */
#include "engine/scene/Component.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const {
    return m_gameObject->transform();
}

const std::string& Component::name() const {
    return m_gameObject->name();
}

bool Component::isActiveAndEnabled() const {
    return m_enabled && m_gameObject->activeInHierarchy();
}

void Component::setEnabled(bool enabled) {
    // Setting the current value again notifies nobody.
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    m_gameObject->scene().componentEnabledChanged(*this);
}

} // namespace engine
