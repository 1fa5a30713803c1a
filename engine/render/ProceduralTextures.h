#pragma once
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace engine {
class Texture;
}

namespace engine::procedural {

/// A size x size checkerboard of `cells` x `cells` squares, starting with colour `a` at the bottom left.
std::shared_ptr<Texture> checker(int size = 256, int cells = 8, Color a = Color(1, 1, 1),
                                 Color b = Color(0.5f, 0.5f, 0.5f));
/// Grid lines `lineWidth` texels wide every size / cells texels over a background (level walls).
std::shared_ptr<Texture> grid(int size = 256, int cells = 4, int lineWidth = 3,
                              Color background = Color(0.85f, 0.85f, 0.85f),
                              Color line = Color(0.35f, 0.35f, 0.35f));
/// Smooth value noise that tiles, `frequency` lattice cells across, mixing between `a` and `b`. Same seed,
/// same pixels.
std::shared_ptr<Texture> noise(int size = 256, int frequency = 8, std::uint32_t seed = 1,
                               Color a = Color(0.4f, 0.4f, 0.4f), Color b = Color(0.8f, 0.8f, 0.8f));

/// A soft round spot: white, alpha 1 at the centre falling smoothly to 0 at the edge (particles).
std::shared_ptr<Texture> softSpot(int size = 64);

/// A white disc in a black outline, transparent outside (round interface buttons; the tint colours the
/// white only).
std::shared_ptr<Texture> disc(int size = 128);
/// A white ring between black outlines, transparent inside and out (the stick's ring, the crosshair).
std::shared_ptr<Texture> ring(int size = 128);

/// A white edge round a transparent square (a light frame that keeps dark buttons apart from dark walls).
std::shared_ptr<Texture> frame(int size = 64);

/// A built-in texture for a name after "builtin:" ("white", "black", "grey", "checker", "grid", "noise",
/// "particle", "disc", "ring", "frame"),
/// one shared instance per name; null for an unknown name.
std::shared_ptr<Texture> builtin(std::string_view name);

} // namespace engine::procedural
