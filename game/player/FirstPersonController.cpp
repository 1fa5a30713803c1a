/*
 * Moves the player through a character controller and derives footsteps, head bob and landing dip
 * from that motion. update handles the look, collects a jump request and notices landing or
 * leaving the ground; fixedUpdate turns input into m_MoveDir, moves the controller, then advances
 * the step cycle and the camera. The two share m_Jump, m_Jumping and m_MoveDir: update raises
 * m_Jump and fixedUpdate spends it. GetInput has to run before the direction is built, because it
 * settles m_Input, and the step and camera work follow the move because they read the controller's
 * velocity.
 */
#include "game/player/FirstPersonController.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/physics/ControllerColliderHit.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/scene/DrawnPose.h"
#include "engine/scene/Objects.h"
#include "engine/scene/TypeBuilder.h"
#include "game/player/GameCanvas.h"
#include "game/player/VirtualJoystick.h"

namespace game {

GW_DEFINE_TYPE(FirstPersonController)
void FirstPersonController::reflect(engine::TypeBuilder<FirstPersonController>& b) {
    engine::registerEnum<engine::CollisionFlags>({{"None", engine::CollisionFlags::None},
                                                  {"Sides", engine::CollisionFlags::Sides},
                                                  {"Above", engine::CollisionFlags::Above},
                                                  {"Below", engine::CollisionFlags::Below}});
    using F = FirstPersonController;
    b.field("m_IsWalking", &F::m_IsWalking)
        .field("m_WalkSpeed", &F::m_WalkSpeed)
        .field("m_RunSpeed", &F::m_RunSpeed)
        .field("m_RunstepLenghten", &F::m_RunstepLenghten)
        .field("m_JumpSpeed", &F::m_JumpSpeed)
        .field("m_StickToGroundForce", &F::m_StickToGroundForce)
        .field("m_GravityMultiplier", &F::m_GravityMultiplier)
        .field("m_MouseLook", &F::m_MouseLook)
        .field("m_UseHeadBob", &F::m_UseHeadBob)
        .field("m_HeadBob", &F::m_HeadBob)
        .field("m_JumpBob", &F::m_JumpBob)
        .field("m_StepInterval", &F::m_StepInterval)
        .field("m_FootstepSounds", &F::m_FootstepSounds)
        .field("m_Camera", &F::m_Camera)
        .field("m_Jump", &F::m_Jump)
        .field("m_Input", &F::m_Input)
        .field("m_MoveDir", &F::m_MoveDir)
        .field("m_CharacterController", &F::m_CharacterController)
        .field("m_CollisionFlags", &F::m_CollisionFlags)
        .field("m_PreviouslyGrounded", &F::m_PreviouslyGrounded)
        .field("m_OriginalCameraPosition", &F::m_OriginalCameraPosition)
        .field("m_StepCycle", &F::m_StepCycle)
        .field("m_NextStep", &F::m_NextStep)
        .field("m_Jumping", &F::m_Jumping)
        .field("m_AudioSource", &F::m_AudioSource)
        .field("joystick", &F::joystick)
        .field("gc", &F::gc);
}

namespace {
// Vectors no longer than 1e-5 become zero instead of being divided by a length near zero, so
// callers need no check of their own.
engine::Vector2 normalizedOrZero(engine::Vector2 v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : engine::Vector2(0.0f);
}
engine::Vector3 normalizedOrZero(engine::Vector3 v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : engine::Vector3(0.0f);
}
} // namespace

// Repeats the Init call of start with the body and camera as they are turned now. Without a camera
// it does nothing.
void FirstPersonController::restartLook() {
    if (m_Camera) m_MouseLook.Init(transform(), m_Camera->transform());
}

// Disables this controller and takes over the original's resting camera position. A null original,
// or a walker of another type, fails the cast and leaves the position as it is.
void FirstPersonController::standInFor(const PortalWalker* original) {
    setEnabled(false);
    if (const auto* own = dynamic_cast<const FirstPersonController*>(original))
        m_OriginalCameraPosition = own->m_OriginalCameraPosition;
}

void FirstPersonController::start() {
    m_CharacterController = gameObject().getComponent<engine::CharacterController>();
    m_Camera = gameObject().getComponentInChildren<engine::Camera>();
    if (m_Camera) {
        // Read before any bob has moved the camera: UpdateCameraPosition returns to this height
        // whenever the player stands still or is in the air.
        m_OriginalCameraPosition = m_Camera->transform().localPosition();
        m_HeadBob.Setup(m_Camera->transform(), m_StepInterval);
    }
    m_StepCycle = 0.0f;
    m_NextStep = 0.0f;
    m_Jumping = false;
    m_AudioSource = gameObject().getComponent<engine::AudioSource>();
    if (m_Camera) m_MouseLook.Init(transform(), m_Camera->transform());
    if (engine::GameObject* canvas = engine::find("GameCanvas")) {
        joystick = canvas->getComponent<VirtualJoystick>();
        gc = canvas->getComponent<GameCanvas>();
    }
}

void FirstPersonController::update() {
    if (m_Camera) m_MouseLook.LookRotation(transform(), m_Camera->transform());
    // Moves the canvas's request into m_Jump, where it waits for the next grounded physics step.
    // While one is already waiting, the canvas flag is left untouched.
    if (!m_Jump && gc) {
        m_Jump = gc->tojump;
        gc->tojump = false;
    }
    bool grounded = m_CharacterController && m_CharacterController->isGrounded();
    // Runs once per landing, on the change from airborne to grounded. A jump request still waiting
    // at this moment is dropped.
    if (!m_PreviouslyGrounded && grounded) {
        startRoutine(m_JumpBob.DoBobCycle());
        m_MoveDir.y = 0.0f;
        m_Jumping = false;
        m_Jump = false;
    }
    // Walking off an edge: the last grounded step left y at -m_StickToGroundForce, so without this
    // the fall would begin at 10 m/s downward with the default values. A jump is exempt, or it
    // would lose its upward speed.
    if (!grounded && !m_Jumping && m_PreviouslyGrounded) m_MoveDir.y = 0.0f;
    m_PreviouslyGrounded = grounded;
}

// Returns the eased speed and leaves the direction in m_Input. Only the speed is eased: at 0.02 s
// a step it gains 34 * 0.02 = 0.68, so reaching 10 from rest takes 15 steps. How far the stick is
// pushed does not scale it, since fixedUpdate normalises the direction.
float FirstPersonController::GetInput() {
    float h = joystick ? joystick->GetHorizontal() : 0.0f;
    float v = joystick ? joystick->GetVertical() : 0.0f;
    float speed = m_IsWalking ? m_WalkSpeed : m_RunSpeed;
    m_Input = {h, v};
    // A diagonal of (1, 1) becomes about (0.71, 0.71); shorter inputs pass unchanged.
    if (glm::dot(m_Input, m_Input) > 1.0f) m_Input = normalizedOrZero(m_Input);
    maxspeed = speed;
    float dt = engine::Time::deltaTime();
    if (glm::dot(m_Input, m_Input) >= 1e-10f) {
        lastinputvalid = m_Input;
        currentspeed += kAcceleration * dt;
        if (currentspeed > maxspeed) currentspeed = maxspeed;
    } else {
        // Coast on in the last direction while slowing down.
        currentspeed = std::max(currentspeed - kDeceleration * dt, 0.0f);
        // The direction remains set after the speed has reached zero, so a nonzero m_Input does
        // not mean that the stick is pushed.
        m_Input = lastinputvalid;
    }
    return currentspeed;
}

void FirstPersonController::fixedUpdate() {
    if (!m_CharacterController) return;
    float speed = GetInput();
    engine::Camera* main = engine::Camera::main();
    engine::Vector3 d(0.0f);
    if (main) d = main->transform().forward() * m_Input.y + main->transform().right() * m_Input.x;

    engine::CharacterController& cc = *m_CharacterController;
    engine::RaycastHit hit;
    engine::Vector3 n(0.0f);
    // Looks for the ground under the body's centre. If nothing is met, n stays zero and the
    // projection below is skipped.
    if (engine::Physics::sphereCast(transform().position(), cc.radius, -engine::math::kUp, hit,
                                    cc.height / 2.0f, engine::Physics::kAllLayers,
                                    engine::QueryTriggerInteraction::Ignore))
        n = hit.normal;
    // Takes out the part of d along the ground normal, leaving a direction that runs along the
    // surface. Normalising afterwards restores the length lost when the camera looks up or down.
    if (glm::dot(n, n) > 0.0f) d = d - n * (glm::dot(d, n) / glm::dot(n, n));
    d = normalizedOrZero(d);
    m_MoveDir.x = d.x * speed;
    m_MoveDir.z = d.z * speed;

    float dt = engine::Time::deltaTime();
    if (cc.isGrounded()) {
        // A constant downward speed replaces the accumulated fall and keeps the body pressed to
        // the ground on slopes; a waiting jump overwrites it in the same step.
        m_MoveDir.y = -m_StickToGroundForce;
        if (m_Jump) {
            m_MoveDir.y = m_JumpSpeed;
            m_Jump = false;
            m_Jumping = true;
        }
    } else {
        m_MoveDir += engine::Physics::gravity() * m_GravityMultiplier * dt;
    }
    m_CollisionFlags = cc.move(m_MoveDir * dt);
    ProgressStepCycle(speed);
    UpdateCameraPosition(speed);
    m_MouseLook.UpdateCursorLock();
}

// Adds actual velocity plus chosen speed, so steps quicken with pace. Running at 10 with the
// default 0.7 adds (10 + 7) per second, and an interval of 5 gives a step about every 0.3 s. The
// velocity test keeps the cycle still at rest, where m_Input may hold an old direction.
void FirstPersonController::ProgressStepCycle(float speed) {
    engine::CharacterController& cc = *m_CharacterController;
    float f = m_IsWalking ? 1.0f : m_RunstepLenghten;
    if (glm::dot(cc.velocity(), cc.velocity()) > 0.0f && (m_Input.x != 0.0f || m_Input.y != 0.0f))
        m_StepCycle += (glm::length(cc.velocity()) + speed * f) * engine::Time::deltaTime();
    if (!(m_StepCycle > m_NextStep)) return;
    m_NextStep = m_StepCycle + m_StepInterval;
    PlayFootStepAudio();
}

void FirstPersonController::PlayFootStepAudio() {
    if (!m_CharacterController->isGrounded() || m_FootstepSounds.empty() || !m_AudioSource) return;
    m_AudioSource->clip = m_FootstepSounds.front();
    m_AudioSource->playOneShot(m_AudioSource->clip);
}

void FirstPersonController::UpdateCameraPosition(float speed) {
    if (!m_UseHeadBob || !m_Camera) return;
    engine::CharacterController& cc = *m_CharacterController;
    engine::Transform& cam = m_Camera->transform();
    float f = m_IsWalking ? 1.0f : m_RunstepLenghten;
    engine::Vector3 pos;
    // On the move the whole position comes from the bob; otherwise x and z stay and only the
    // height returns to rest. The landing dip is subtracted either way, so it shows while standing
    // too.
    if (glm::length(cc.velocity()) > 0.0f && cc.isGrounded()) {
        pos = m_HeadBob.DoHeadBob(glm::length(cc.velocity()) + speed * f);
        pos.y -= m_JumpBob.Offset();
    } else {
        pos = cam.localPosition();
        pos.y = m_OriginalCameraPosition.y - m_JumpBob.Offset();
    }
    // Must be read before the new position is set, as the recorded motion needs the step's
    // starting point.
    const engine::Vector3 from = cam.localPosition();
    cam.setLocalPosition(pos);
    // The bob moves by physics steps too: drawn between them like the body it rides on.
    engine::DrawnPose::recordStepMotion(cam, from, cam.localRotation());
}

void FirstPersonController::onControllerColliderHit(const engine::ControllerColliderHit& hit) {
    if (!isActiveAndEnabled()) return;
    // Skips the push when the last stored move touched only the ground. The comparison is exact,
    // so Below together with Sides still pushes.
    if (m_CollisionFlags == engine::CollisionFlags::Below) return;
    engine::RigidBody* body = hit.rigidbody;
    if (!body || body->isKinematic || !m_CharacterController) return;
    body->addForceAtPosition(m_CharacterController->velocity() * kPushFactor, hit.point,
                             engine::ForceMode::Impulse);
}

} // namespace game
