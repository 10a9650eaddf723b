// The grid's drawing lives with the renderer so the simulation never links against it.
#include <algorithm>
#include <cmath>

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

void SpringGrid::Draw(Render::LineBatch& batch, Core::Rect view, Core::Vector2 camCenter, Core::Color color,
                      Core::Color majorColor, float width, float displacementScale) const {
    int r0 = std::max(ToLine(std::floor((view.YMin() - min.y) / spacing)) - 1, 0);
    int r1 = std::min(ToLine(std::ceil((view.YMax() - min.y) / spacing)) + 1, rows - 1);
    int c0 = std::max(ToLine(std::floor((view.XMin() - min.x) / spacing)) - 1, 0);
    int c1 = std::min(ToLine(std::ceil((view.XMax() - min.x) / spacing)) + 1, cols - 1);
    if (r0 > r1 || c0 > c1) return;
    float majorWidth = width * 1.6f;
    auto at = [&](int j) { return Project(DrawnPosition(j, displacementScale), camCenter); };
    for (int r = r0; r <= r1; ++r) {
        bool majorRow = r % 4 == 0;
        Core::Vector2 p = at(Index(c0, r));
        for (int c = c0; c <= c1; ++c) {
            int i = Index(c, r);
            Core::Vector2 right = p; // the next point of the row, carried over as its start
            if (c != c1) {
                right = at(i + 1);
                if (majorRow) batch.Line(p, right, majorColor, majorWidth, false);
                else batch.Line(p, right, color, width, false);
            }
            if (r != r1) {
                if (c % 4 == 0) batch.Line(p, at(i + cols), majorColor, majorWidth, false);
                else batch.Line(p, at(i + cols), color, width, false);
            }
            p = right;
        }
    }
}

} // namespace Orvex::Game
