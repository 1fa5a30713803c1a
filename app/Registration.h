#pragma once

namespace app {

/// Registers every engine and game type that scene files and scripts may name.
void registerAllTypes();

} // namespace app
