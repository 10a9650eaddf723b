#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "platform/headless/HeadlessPlatform.h"

using namespace Orvex::Platform;
using Orvex::Platform::Headless::HeadlessPlatform;

// The headless backend underpins everyone's tests: its recording must be right.
TEST(HeadlessPlatform, FrameClockDrawsAndEvents) {
    HeadlessPlatform p;
    p.FrameDelta = 0.25f;
    p.NextEvents.FocusLost = true;
    EXPECT_TRUE(p.BeginFrame().FocusLost);
    EXPECT_FALSE(p.BeginFrame().FocusLost) << "events are delivered once";
    EXPECT_DOUBLE_EQ(p.System().RealTime(), 0.5);
    EXPECT_EQ(p.System().Ticks(), 500u);

    IGraphics& g = p.Graphics();
    EXPECT_EQ(g.CreateMaterial("Other"), 0u);
    MaterialId mat = g.CreateMaterial("OrvexLine");
    const std::array<uint32_t, 6> idx{0, 1, 2, 0, 2, 3};
    MeshId mesh = g.CreateMesh("m", VertexLayout{{{{3, 0}, {4, 12}, {4, 28}}}, 44}, 4, idx);
    std::array<float, 44> verts{};
    verts[0] = 7;
    g.UpdateMesh(mesh, verts.data(), 9, 99); // clamps to 4 vertices, 6 indices
    Camera cam;
    g.DrawMesh(mesh, mat, cam, 3);
    p.EndFrame();
    const auto& last = p.GraphicsState.LastFrame;
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].IndexCount, 6);
    EXPECT_EQ(last[0].Layer, 3);
    EXPECT_EQ(p.GraphicsState.Find(mesh)->VertexCount, 4);
    EXPECT_TRUE(p.GraphicsState.Pending.empty());

    p.SystemState.Width = 200;
    p.SystemState.Height = 100;
    p.BeginFrame();
    cam.OrthoHalfHeight = 10;
    cam.Aspect = 2;
    EXPECT_EQ(g.WorldToScreen(cam, {20, -10, 0}), Vector2(200, 0));
    p.SystemState.Quit = true;
    EXPECT_TRUE(p.BeginFrame().Quit);
}

TEST(HeadlessPlatform, InPlaceWritesRecordCountsAndDrawNothingWhileOpen) {
    HeadlessPlatform p;
    IGraphics& g = p.Graphics();
    const MaterialId mat = g.CreateMaterial("OrvexLine");
    const std::array<uint32_t, 6> idx{0, 1, 2, 0, 2, 3};
    const VertexLayout layout{{{{3, 0}, {4, 12}, {4, 28}}}, 44};
    MeshId mesh = g.CreateMesh("m", layout, 4, idx);
    EXPECT_EQ(g.VertexStride(mesh), 44);

    std::span<std::byte> out = g.WriteVertices(mesh);
    ASSERT_EQ(out.size(), 4u * 44u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(out.data()) % 16, 0u);
    EXPECT_EQ(g.WriteVertices(mesh).data(), out.data()) << "asking again before the commit gives the same storage";
    out[5] = std::byte{42};
    Camera cam;
    g.DrawMesh(mesh, mat, cam, 0);
    g.CommitMesh(mesh, 9, 99);
    g.DrawMesh(mesh, mat, cam, 0);
    p.EndFrame();
    const auto* rec = p.GraphicsState.Find(mesh);
    ASSERT_EQ(p.GraphicsState.LastFrame.size(), 2u);
    EXPECT_EQ(p.GraphicsState.LastFrame[0].IndexCount, 0) << "an open write draws nothing";
    EXPECT_EQ(p.GraphicsState.LastFrame[1].IndexCount, 6);
    EXPECT_EQ(rec->VertexCount, 4);
    EXPECT_EQ(rec->Vertices[5], 42);
    EXPECT_EQ(rec->Uploads, 1);
    EXPECT_FALSE(rec->Writing);

    // Without a write since the last commit there are no new vertices; the index range still moves.
    g.CommitMesh(mesh, 4, -3);
    EXPECT_EQ(rec->VertexCount, 0);
    EXPECT_EQ(rec->IndexCount, 0);
    g.CommitMesh(mesh, 4, 5);
    EXPECT_EQ(rec->IndexCount, 5);
    EXPECT_EQ(rec->Uploads, 3);

    // The copying form copies no more than the storage holds (ASan sees an overrun) and
    // with nothing to copy leaves the bytes alone.
    std::array<float, 11 * 9> nine{};
    nine[11 * 3] = 3;
    nine[11 * 4] = 4;
    g.UpdateMesh(mesh, nine.data(), 9, 6);
    EXPECT_EQ(rec->VertexCount, 4);
    float fourth = 0;
    std::memcpy(&fourth, &rec->Vertices[3 * 44], sizeof fourth);
    EXPECT_EQ(fourth, 3.0f);
    g.UpdateMesh(mesh, nullptr, 4, 6);
    EXPECT_EQ(rec->VertexCount, 0);
    EXPECT_EQ(rec->IndexCount, 6);
    std::memcpy(&fourth, &rec->Vertices[3 * 44], sizeof fourth);
    EXPECT_EQ(fourth, 3.0f);

    // Unknown, destroyed and empty meshes hand out nothing and take commits harmlessly.
    MeshId empty = g.CreateMesh("empty", layout, 0, {});
    MeshId gone = g.CreateMesh("gone", layout, 4, idx);
    g.WriteVertices(gone);
    g.DestroyMesh(gone);
    for (MeshId id : {MeshId{0}, MeshId{999}, gone, empty}) {
        EXPECT_TRUE(g.WriteVertices(id).empty()) << id;
        g.CommitMesh(id, 4, 6);
        g.UpdateMesh(id, nine.data(), 4, 6);
    }
    EXPECT_EQ(g.VertexStride(gone), 0);
    EXPECT_EQ(p.GraphicsState.Find(empty)->IndexCount, 0);
}

TEST(HeadlessPlatform, AudioRecordsCallsAndClipsPlayOut) {
    HeadlessPlatform p;
    IAudio& a = p.Audio();
    const std::array<float, 441> samples{}; // 20 ms at 22050 Hz
    ClipId clip = a.CreateClip("c", samples, 22050);
    SourceId src = a.CreateSource();
    a.SetClip(src, clip);
    a.SetVolume(src, 0.5f);
    a.SetPitch(src, 2);
    a.Play(src);
    ASSERT_EQ(p.AudioState.Calls.size(), 1u);
    EXPECT_EQ(p.AudioState.Calls[0].Volume, 0.5f);
    EXPECT_EQ(p.AudioState.Calls[0].Pitch, 2.0f);
    EXPECT_TRUE(a.IsPlaying(src));
    p.AudioState.Advance(0.009); // at pitch 2 the clip lasts 10 ms
    EXPECT_TRUE(a.IsPlaying(src));
    p.AudioState.Advance(0.002);
    EXPECT_FALSE(a.IsPlaying(src));
    a.Play(999);
    EXPECT_EQ(p.AudioState.Calls.size(), 1u);
}

TEST(HeadlessPlatform, StoreFlushAndFailure) {
    HeadlessPlatform p;
    p.Store().Set("k", "v");
    EXPECT_TRUE(p.StoreState.Flushed.empty());
    EXPECT_TRUE(p.Store().Flush());
    EXPECT_EQ(p.StoreState.Flushed.at("k"), "v");
    p.StoreState.FailWrites = true;
    p.Store().Set("k", "w");
    EXPECT_FALSE(p.Store().Flush());
    EXPECT_EQ(p.StoreState.Flushed.at("k"), "v");
    EXPECT_EQ(p.Store().Get("k"), "w");
}
