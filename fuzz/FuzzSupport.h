#pragma once
// Set-up shared by the fuzz targets: every type registered, assets from the build's folder, no display,
// no sound, a settings store in memory only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

/// Runs once per process; later calls do nothing.
void setUp();
/// The input as text.
inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
/// Stops the run with a crash report when an invariant the target checks does not hold.
[[noreturn]] void violated(const char* what);

} // namespace fuzz
