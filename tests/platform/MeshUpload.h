#pragma once
// Copies vertices built elsewhere into a mesh, the way the game's line batches
// write theirs in place: WriteVertices, copy what fits, CommitMesh.

#include <algorithm>
#include <cstring>

#include "platform/Platform.h"

namespace OrvexTest {

/// `count` vertices from `v` (fewer if the mesh holds fewer); sizes are clamped by CommitMesh.
template <class Vertex>
void Upload(Orvex::Platform::IGraphics& g, Orvex::Platform::MeshId mesh, const Vertex* v, int count, int indexCount) {
    const auto to = g.WriteVertices(mesh);
    const size_t bytes = sizeof(Vertex) * static_cast<size_t>(std::max(0, count));
    if (!to.empty()) std::memcpy(to.data(), v, std::min(to.size(), bytes));
    g.CommitMesh(mesh, count, indexCount);
}

} // namespace OrvexTest
