/*
 * Moves the ball forward each frame and reacts to what it touches: a wall only changes its
 * heading, which the next update follows, while a receiver ends its flight. The ball does the
 * powering itself: it takes the id from the receiver, searches its own scene for platforms by tag
 * and switches on those that match.
 */
#include "game/mechanisms/EnergyBall.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Objects.h"
#include "engine/scene/TypeBuilder.h"
#include "game/mechanisms/EnergyReceiver.h"
#include "game/mechanisms/MovingPlatform.h"
#include "game/mechanisms/RisingPlatform.h"

namespace game {

GW_DEFINE_TYPE(EnergyBall)
void EnergyBall::reflect(engine::TypeBuilder<EnergyBall>& b) {
    b.field("electrifyaudio", &EnergyBall::electrifyaudio);
}

void EnergyBall::update() {
    engine::Transform& t = transform();
    // Frame time keeps the speed independent of the frame rate: a 0.02 s frame covers 0.08 m.
    t.translate(t.forward() * engine::Time::deltaTime() * kSpeed, engine::Space::World);
}

void EnergyBall::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = other.gameObject();
    if (const engine::MeshRenderer* r = o.getComponent<engine::MeshRenderer>()) {
        // Part of the name is enough, so "Walls 2" also counts; a renderer without a material
        // never turns the ball.
        const std::shared_ptr<engine::Material> m = r->sharedMaterial();
        // Turned by the wall's orientation alone, not mirrored about it.
        if (m && m->name().find("Walls") != std::string::npos)
            transform().setForward(-o.transform().forward());
    }
    if (o.compareTag("EnergyReceiver")) power(o);
}

void EnergyBall::power(engine::GameObject& receiver) {
    engine::Scene& scene = gameObject().scene();
    if (engine::Camera* cam = engine::Camera::mainIn(scene))
        engine::AudioSource::playClipAtPoint(electrifyaudio, cam->transform().position());
    EnergyReceiver* r = receiver.getComponent<EnergyReceiver>();
    // A tagged object without the component is logged and powers nothing, but the ball is still
    // removed below.
    if (!r) {
        m_faults.reportMissingComponent(receiver, "EnergyReceiver", "EnergyReceiver");
    } else {
        r->ShowPowered();
        const int id = r->id;
        for (engine::GameObject* o : scene.findGameObjectsWithTag("MovingPlatform")) {
            engine::Log::debug(o->name());
            MovingPlatform* p = o->getComponent<MovingPlatform>();
            if (!p)
                m_faults.reportMissingComponent(*o, "MovingPlatform", "MovingPlatform");
            else if (p->id == id)
                p->ison = true;
        }
        // The search runs through the whole list, since several platforms may share one id.
        for (engine::GameObject* o : scene.findGameObjectsWithTag("RisingPlatform")) {
            RisingPlatform* p = o->getComponent<RisingPlatform>();
            if (!p)
                m_faults.reportMissingComponent(*o, "RisingPlatform", "RisingPlatform");
            else if (p->id == id)
                p->Activate();
        }
    }
    // Kept last because the steps above use this ball's scene, clip and fault log.
    engine::destroy(gameObject());
}

} // namespace game
