#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/TypeInfo.h"

namespace engine {

/// Where the app hears from: the scene's first enabled listener lends its object's pose to the audio
/// device once a frame, after the frame's late updates (the main camera carries it). Also holds the
/// master volume. Owned by its object.
class AudioListener final : public Component {
    GW_REFLECT(AudioListener);
    AudioListener();
    ~AudioListener() override;

    /// The master volume, 0 (silent) to 1 (full), scaling every sound of the app. Process-wide: it
    /// starts at 1 and keeps its value across scenes for the run of the app. Clamped to 0..1.
    static float volume();
    static void setVolume(float volume);

protected:
    void onEnable() override;
    void onDisable() override;
};

} // namespace engine
