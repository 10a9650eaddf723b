#pragma once
// The application icon, drawn on the CPU from the ship's outline in the game's colours:
// no GL, so it can be made by any native build (the web build's host tool, the package).

#include <cstdint>
#include <vector>

namespace Orvex::Tools::Icon {

/// Smallest and largest edge, in pixels, that Draw accepts.
constexpr int MinSize = 16;
constexpr int MaxSize = 1024;

/// A `size` x `size` opaque RGBA8 picture, rows top to bottom: the ship pointing up and right
/// over a faint arena grid. Maskable keeps the ship and its glow inside the centred circle of
/// 80 % of the edge, which launchers may crop to. Empty when size is outside MinSize..MaxSize.
std::vector<uint8_t> Draw(int size, bool maskable);

} // namespace Orvex::Tools::Icon
