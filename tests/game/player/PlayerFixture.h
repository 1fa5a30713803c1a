/*
 * Builds in code the smallest scene in which the player scripts can run, so a test needs no level
 * file. A test calls floor() and makePlayer(), then works through the raw pointers that
 * makePlayer() stores. They are null before that call, refer to objects the scene owns, and point
 * at the newest set after a second call. Stick input is written straight into the joystick's
 * vector, without pointer events.
 */
#pragma once
// A player in a tiny room: floor, the player with controller, audio source and camera, and a
// "GameCanvas" object with the joystick and the level interface.
#include "SceneFixture.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "game/player/FirstPersonController.h"
#include "game/player/GameCanvas.h"
#include "game/player/VirtualJoystick.h"

#include <vector>

namespace player_test {

class PlayerFixture : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // Physics settings are static, so a change made by one test would otherwise carry over
        // into the next.
        engine::Physics::resetSettings();
    }

    // The position is the centre of the box: a centre at y = -0.5 with height 1 puts the floor's
    // top at -0.5 + 0.5 = 0.
    engine::GameObject& box(const char* name, engine::Vector3 position, engine::Vector3 size,
                            engine::Vector3 euler = engine::Vector3(0.0f)) {
        engine::GameObject& o = scene().createObject(name);
        o.transform().setPosition(position);
        o.transform().setEulerAngles(euler);
        o.addComponent<engine::BoxCollider>()->size = size;
        return o;
    }
    /// A 60 m floor whose top is at y = 0.
    void floor() { box("Floor", {0, -0.5f, 0}, {60, 1, 60}); }

    /// The player standing at `position` (feet), with the canvas object beside it.
    void makePlayer(engine::Vector3 feet = {0, 0, 0}) {
        engine::GameObject& canvas = scene().createObject("GameCanvas");
        joystick = canvas.addComponent<game::VirtualJoystick>();
        gc = canvas.addComponent<game::GameCanvas>();

        engine::GameObject& p = scene().createObject("Player");
        p.setTag("Player");
        // With the default feet position the object's origin starts at y = 1.08.
        p.transform().setPosition(feet + engine::Vector3(0, 1.0f + 0.08f, 0));
        cc = p.addComponent<engine::CharacterController>();
        audio = p.addComponent<engine::AudioSource>();
        // Must be cleared before the first frame, or the source could start by itself.
        audio->playOnAwake = false;
        fpc = p.addComponent<game::FirstPersonController>();
        fpc->m_RunSpeed = 10.0f;
        fpc->m_WalkSpeed = 5.0f;
        fpc->m_JumpSpeed = 6.0f;
        fpc->m_StickToGroundForce = 10.0f;
        fpc->m_GravityMultiplier = 2.0f;
        fpc->m_StepInterval = 2.0f;
        fpc->m_JumpBob.BobDuration = 0.2f;
        fpc->m_JumpBob.BobAmount = 0.1f;
        fpc->m_MouseLook.lockCursor = false;
        // 800 samples at 8000 per second in one channel last 0.1 s.
        step = engine::AudioClip::fromSamples("footstep", 1, 8000, std::vector<float>(800, 0.1f));
        fpc->m_FootstepSounds = {step};

        engine::GameObject& camObj = scene().createObject("Main Camera");
        camObj.setTag("MainCamera");
        camObj.transform().setParent(&p.transform(), false);
        // Eye height above the feet is 1.08 + 0.8 = 1.88.
        camObj.transform().setLocalPosition({0, 0.8f, 0});
        camera = camObj.addComponent<engine::Camera>();
        // The portal script logs a line on each pass for a main camera whose near plane is not
        // 0.01.
        camera->nearClipPlane = 0.01f;
        player = &p;
    }

    /// Pushes the stick to a position (x sideways, z forwards).
    void stick(engine::Vector3 v) { joystick->inputVector = v; }
    engine::Vector3 feet() const { return player->transform().position(); }

    engine::GameObject* player = nullptr;
    game::VirtualJoystick* joystick = nullptr;
    game::GameCanvas* gc = nullptr;
    game::FirstPersonController* fpc = nullptr;
    engine::CharacterController* cc = nullptr;
    engine::AudioSource* audio = nullptr;
    engine::Camera* camera = nullptr;
    std::shared_ptr<engine::AudioClip> step;
};

} // namespace player_test
