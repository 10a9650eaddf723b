#pragma once
// Reads line endpoints back out of a batch's quads.

#include "core/Vector.h"
#include "render/LineBatch.h"

namespace Orvex::Render::TestUtil {

struct Segment {
    Core::Vector2 A, B;
};

/// The endpoints of capped line k: quad end midpoints moved back by h along the line.
inline Segment CappedSegment(const LineBatch& batch, int k) {
    const auto v = batch.Vertices().subspan(static_cast<size_t>(k) * 4, 4);
    const Core::Vector2 s = (v[0].pos.XY() + v[1].pos.XY()) * 0.5f;
    const Core::Vector2 e = (v[2].pos.XY() + v[3].pos.XY()) * 0.5f;
    const float h = (v[1].pos.XY() - v[0].pos.XY()).Magnitude() * 0.5f;
    Core::Vector2 u = (e - s).Normalized();
    if (u.IsZero()) u = {1, 0};
    return {s + u * h, e - u * h};
}

} // namespace Orvex::Render::TestUtil
