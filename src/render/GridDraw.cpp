// The grid's drawing lives with the renderer so the simulation never links against it.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Lanes.h"
#include "game/SpringGrid.h"
#include "render/LineBatch.h"

namespace Orvex::Game {

namespace {

// floor/ceil result to int, safe for any view (huge, NaN).
int ToLine(float v) {
    if (!(v > -1e7f)) return -10000000;
    if (v > 1e7f) return 10000000;
    return static_cast<int>(v);
}

} // namespace

static_assert(sizeof(Core::Vector2) == 8, "ProjectRun stores two points as four floats");

// Points first..first + n - 1 where Draw puts them, four at a time: each lane the operations of
// DrawnPosition and Project for one point, so the result is theirs exactly.
void SpringGrid::ProjectRun(int first, int n, Core::Vector2 camCenter, float displacementScale,
                            Core::Vector2* out) const {
    using Core::Lanes::F4;
    using Core::Lanes::Load;
    const float t = accum / StepLength, s = displacementScale;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const size_t i = At(first + k);
        const F4 ox = Load(&qx[i]), oy = Load(&qy[i]), oz = Load(&qz[i]);
        const F4 x = ox + (Load(&px[i]) - ox) * t, y = oy + (Load(&py[i]) - oy) * t, z = oz + (Load(&pz[i]) - oz) * t;
        const F4 restX = Load(&rx[i]), restY = Load(&ry[i]);
        const F4 dx = restX + (x - restX) * s, dy = restY + (y - restY) * s, dz = z * s;
        const F4 q = 1.0f + 0.02f * dz;
        const F4 sx = camCenter.x + (dx - camCenter.x) * q, sy = camCenter.y + (dy - camCenter.y) * q;
        Core::Lanes::Store(&out[k], __builtin_shufflevector(sx, sy, 0, 4, 1, 5));
        Core::Lanes::Store(&out[k + 2], __builtin_shufflevector(sx, sy, 2, 6, 3, 7));
    }
    for (; k < n; ++k) out[k] = Project(DrawnPosition(first + k, displacementScale), camCenter);
}

void SpringGrid::Draw(Render::LineBatch& batch, Core::Rect view, Core::Vector2 camCenter, Core::Color color,
                      Core::Color majorColor, float width, float displacementScale) const {
    int r0 = std::max(ToLine(std::floor((view.YMin() - min.y) / spacing)) - 1, 0);
    int r1 = std::min(ToLine(std::ceil((view.YMax() - min.y) / spacing)) + 1, rows - 1);
    int c0 = std::max(ToLine(std::floor((view.XMin() - min.x) / spacing)) - 1, 0);
    int c1 = std::min(ToLine(std::ceil((view.XMax() - min.x) / spacing)) + 1, cols - 1);
    if (r0 > r1 || c0 > c1) return;
    const float majorWidth = width * 1.6f;
    // Each visible point is projected once; a row's horizontal lines go in as one strip and the
    // vertical lines up to it as two runs (plain and major columns). Columns are taken a block
    // at a time so that any grid fits the stack; neighbouring blocks share their edge column.
    constexpr int Block = 128;
    Core::Vector2 rowBuf[2][Block + 1];
    Core::Vector2 from[2][Block + 1], to[2][Block + 1];  // [0] plain columns, [1] major ones
    for (int b0 = c0; b0 <= c1; b0 += Block) {
        const int b1 = std::min(b0 + Block, c1);
        const int n = b1 - b0 + 1;
        // The shared edge column's vertical lines belong to the next block.
        const int verticalEnd = b1 == c1 ? b1 : b1 - 1;
        Core::Vector2* below = rowBuf[0];
        Core::Vector2* row = rowBuf[1];
        for (int r = r0; r <= r1; ++r) {
            ProjectRun(Index(b0, r), n, camCenter, displacementScale, row);
            const bool majorRow = r % 4 == 0;
            batch.Strip({row, static_cast<size_t>(n)}, majorRow ? majorColor : color, majorRow ? majorWidth : width,
                        false);
            if (r > r0) {
                size_t count[2] = {0, 0};
                for (int c = b0; c <= verticalEnd; ++c) {
                    const int major = c % 4 == 0 ? 1 : 0;
                    from[major][count[major]] = below[c - b0];
                    to[major][count[major]++] = row[c - b0];
                }
                batch.Segments({from[0], count[0]}, {to[0], count[0]}, color, width, false);
                batch.Segments({from[1], count[1]}, {to[1], count[1]}, majorColor, majorWidth, false);
            }
            std::swap(below, row);
        }
    }
}

} // namespace Orvex::Game
