// The saved record: whatever is stored, loading ends with a record, and what is then saved reads back
// as the same record with nothing skipped.
#include "FuzzSupport.h"

#include "engine/core/Log.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/RecordJson.h"
#include "game/state/VantrelGames.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setUp();
    using game::PlayerSavings;
    using game::VantrelGames;
    engine::SettingsStore& store = engine::SettingsStore::main();
    store.deleteAll();
    store.setString(VantrelGames::kStoreKey, fuzz::text(data, size));
    VantrelGames::Load();
    if (!std::isfinite(VantrelGames::ps.lookspeed)) fuzz::violated("a loaded lookspeed that is not finite");
    const PlayerSavings loaded = VantrelGames::ps;
    VantrelGames::Save(); // the in-memory store cannot flush; the text is still set
    const std::string saved = store.getString(VantrelGames::kStoreKey);
    PlayerSavings reread;
    std::vector<engine::SkippedMember> skipped;
    if (engine::fromJsonMembers(saved, reread, skipped)) fuzz::violated("saved text that does not parse");
    if (!skipped.empty()) fuzz::violated("saved text with a member that does not read back");
    if (!(reread == loaded)) fuzz::violated("saved text that reads back as another record");
    engine::Log::clear();
    return 0;
}
