#pragma once

namespace engine::ui {

/// Registers the interface's component types, setting groups, enums and the font loader, so that scene
/// files find them by name (also registers the renderer's types, which the widgets use). Safe to call
/// more than once.
void registerUiTypes();

} // namespace engine::ui
