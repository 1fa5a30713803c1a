#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Codec.h"
#include "engine/scene/SceneDump.h"

namespace engine {

namespace {

std::shared_ptr<Asset> loadClip(AssetStore& store, const std::string& path, std::string& error) {
    auto file = store.resolve(path);
    if (!file) {
        error = "not a path inside the assets folder";
        return nullptr;
    }
    // AudioClip::open reads through SDL, which also reaches assets packed into an Android package. Its
    // samples are decoded over the first frames, so a level's sounds do not hold up its opening.
    const std::string fileName = file->string();
    AudioClipLoadResult result = AudioClip::open(fileName);
    if (!result.ok()) {
        // The store names the asset path already; the folder it lives in differs between machines.
        const std::string prefix = fileName + ": ";
        error = result.error.starts_with(prefix) ? result.error.substr(prefix.size()) : result.error;
        return nullptr;
    }
    return result.clip;
}

nlohmann::json dumpAudio() {
    return {{"startedClips", AudioDevice::drainStartedClips()},
            {"masterVolume", detail::floatJson(AudioDevice::masterVolume())}};
}

} // namespace

void registerAudioTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    AssetStore::registerLoader<AudioClip>(loadClip);
    registerDumpSection("audio", dumpAudio);
    // Reflected types join the registry when first asked for; scene files find them by name after this.
    typeOf<AudioSource>();
    typeOf<AudioListener>();
}

} // namespace engine
