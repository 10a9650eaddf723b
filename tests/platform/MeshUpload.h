#pragma once
// The line vertex as the game lays it out, and a copy of vertices built elsewhere into a
// mesh, the way the game's line batches write theirs in place: WriteVertices, copy what
// fits, CommitMesh.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/Platform.h"

namespace OrvexTest {

struct Vertex {
    float x, y, z;
    float r, g, b, a;
    float u0, u1, u2, u3;
};
static_assert(sizeof(Vertex) == 44);

inline constexpr Orvex::Platform::VertexLayout Layout{{{{3, 0}, {4, 12}, {4, 28}}}, 44};
inline constexpr std::array<uint32_t, 6> QuadIndices{0, 1, 2, 0, 2, 3};

/// A quad whose every fragment sits on the line's centre: the shader gives the full vertex colour.
inline std::array<Vertex, 4> Quad(float x0, float y0, float x1, float y1, Orvex::Platform::Color c) {
    auto v = [&](float x, float y) { return Vertex{x, y, 0, c.r, c.g, c.b, c.a, 0, 0, 0, 0.25f}; };
    return {v(x0, y0), v(x0, y1), v(x1, y1), v(x1, y0)};
}

/// `count` vertices from `v` (fewer if the mesh holds fewer); sizes are clamped by CommitMesh.
template <class Vertex>
void Upload(Orvex::Platform::IGraphics& g, Orvex::Platform::MeshId mesh, const Vertex* v, int count, int indexCount) {
    const auto to = g.WriteVertices(mesh);
    const size_t bytes = sizeof(Vertex) * static_cast<size_t>(std::max(0, count));
    if (!to.empty()) std::memcpy(to.data(), v, std::min(to.size(), bytes));
    g.CommitMesh(mesh, count, indexCount);
}

} // namespace OrvexTest
