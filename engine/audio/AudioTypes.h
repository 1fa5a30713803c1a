#pragma once

namespace engine {

/// Registers the audio module with the engine: the AudioSource and AudioListener components, the
/// asset loader for clips ("sounds/shot.ogg": WAV or Ogg Vorbis files below the assets folder) and the
/// dump section "audio" (the clips started since the last dump, and the master volume).
/// Idempotent; the app and tests call it before loading.
void registerAudioTypes();

} // namespace engine
