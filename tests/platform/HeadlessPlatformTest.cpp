/*
 * Drives the headless platform through its public interfaces, then reads its state objects to see
 * what was recorded. Draws wait in a pending list until EndFrame hands them over as the last
 * frame, Play calls are logged with the source's settings at that moment, and store values reach
 * the flushed copy only when Flush succeeds. Tests move time themselves, through FrameDelta and
 * Advance, so results do not depend on the machine's speed. Each test builds its own platform and
 * shares nothing with the others.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "MeshUpload.h"
#include "platform/headless/HeadlessPlatform.h"

using namespace Orvex::Platform;
using Orvex::Platform::Headless::HeadlessAudio;
using Orvex::Platform::Headless::HeadlessPlatform;

// The headless backend underpins everyone's tests: its recording must be right.
TEST(HeadlessPlatform, FrameClockDrawsAndEvents) {
    HeadlessPlatform p;
    // A quarter is exact in binary. Two BeginFrame calls then give 0.5 seconds, or 500 ticks in
    // milliseconds.
    p.FrameDelta = 0.25f;
    p.NextEvents.FocusLost = true;
    EXPECT_TRUE(p.BeginFrame().FocusLost);
    EXPECT_FALSE(p.BeginFrame().FocusLost) << "events are delivered once";
    EXPECT_DOUBLE_EQ(p.System().RealTime(), 0.5);
    EXPECT_EQ(p.System().Ticks(), 500u);

    IGraphics& g = p.Graphics();
    MaterialId mat = g.CreateMaterial("OrvexLine");
    const std::array<uint32_t, 6> idx{0, 1, 2, 0, 2, 3};
    // Each attribute is a float count and a byte offset: 3 floats fill bytes 0 to 12, 4 more reach
    // 28, and the last 4 reach the stride of 44.
    MeshId mesh = g.CreateMesh("m", VertexLayout{{{{3, 0}, {4, 12}, {4, 28}}}, 44}, 4, idx);
    std::array<std::array<float, 11>, 9> verts{};
    verts[0][0] = 7;
    OrvexTest::Upload(g, mesh, verts.data(), 9, 99); // clamps to 4 vertices, 6 indices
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
    // Half height 10 at aspect 2 gives half width 20, so (20, -10) is the view's bottom right
    // corner. On a 200 by 100 screen that is (200, 0): screen y counts up from the bottom.
    EXPECT_EQ(g.WorldToScreen(cam, {20, -10, 0}), Vector2(200, 0));
    p.SystemState.Quit = true;
    EXPECT_TRUE(p.BeginFrame().Quit);
}

// What every backend must do is in GraphicsContractTest; here, what the recorder records.
TEST(HeadlessPlatform, InPlaceWritesRecordCountsAndDrawNothingWhileOpen) {
    HeadlessPlatform p;
    IGraphics& g = p.Graphics();
    const MaterialId mat = g.CreateMaterial("OrvexLine");
    const std::array<uint32_t, 6> idx{0, 1, 2, 0, 2, 3};
    const VertexLayout layout{{{{3, 0}, {4, 12}, {4, 28}}}, 44};
    MeshId mesh = g.CreateMesh("m", layout, 4, idx);

    std::span<std::byte> out = g.WriteVertices(mesh);
    ASSERT_EQ(out.size(), 4u * 44u);
    out[5] = std::byte{42};
    Camera cam;
    // The index count is taken when the draw is made. This entry stays at 0 although the commit
    // below, in the same frame, sets 6.
    g.DrawMesh(mesh, mat, cam, 0);
    g.CommitMesh(mesh, 9, 99);
    g.DrawMesh(mesh, mat, cam, 0);
    p.EndFrame();
    // The pointer is kept to the end of the test and shows the live record, so later checks see
    // each new commit without another lookup.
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
    // Uploads counts commits, with or without a write before them: one above and two here.
    EXPECT_EQ(rec->Uploads, 3);

    // What fits is written; a commit with no write since leaves the bytes alone.
    std::array<std::array<float, 11>, 9> nine{};
    // Marks the last vertex that fits and the first that does not, so a copy cut at the wrong
    // place shows up.
    nine[3][0] = 3;
    nine[4][0] = 4;
    OrvexTest::Upload(g, mesh, nine.data(), 9, 6);
    EXPECT_EQ(rec->VertexCount, 4);
    float fourth = 0;
    // The record holds raw bytes, so the float is copied out. The fourth vertex starts at 3 * 44 =
    // 132.
    std::memcpy(&fourth, &rec->Vertices[3 * 44], sizeof fourth);
    EXPECT_EQ(fourth, 3.0f);
    g.CommitMesh(mesh, 4, 6);
    EXPECT_EQ(rec->VertexCount, 0);
    EXPECT_EQ(rec->IndexCount, 6);
    std::memcpy(&fourth, &rec->Vertices[3 * 44], sizeof fourth);
    EXPECT_EQ(fourth, 3.0f);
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
    // 9 ms is just short of the end and the next step reaches 11 ms, so neither check depends on
    // rounding at exactly 10 ms.
    p.AudioState.Advance(0.009); // at pitch 2 the clip lasts 10 ms
    EXPECT_TRUE(a.IsPlaying(src));
    p.AudioState.Advance(0.002);
    EXPECT_FALSE(a.IsPlaying(src));
    // Playing an unknown source must leave no entry in the log.
    a.Play(999);
    EXPECT_EQ(p.AudioState.Calls.size(), 1u);
}

TEST(HeadlessPlatform, TheAudioLogStaysBoundedAndKeepsTheLatestCalls) {
    HeadlessPlatform p;
    IAudio& a = p.Audio();
    const SourceId src = a.CreateSource();
    // Ten times the cap forces repeated trimming, and the extra 7 keeps the total off a multiple
    // of the cap.
    const size_t total = 10 * HeadlessAudio::MaxCalls + 7;
    for (size_t i = 0; i < total; ++i) {
        // The volume carries the call's index, so each surviving entry tells which call it was.
        a.SetVolume(src, static_cast<float>(i));
        a.Play(src);
        ASSERT_LE(p.AudioState.Calls.size(), HeadlessAudio::MaxCalls);
    }
    const auto& calls = p.AudioState.Calls;
    EXPECT_EQ(calls.size() + p.AudioState.DroppedCalls, total);
    // The log may drop many entries at once, but it must keep at least half the cap.
    EXPECT_GE(calls.size(), HeadlessAudio::MaxCalls / 2);
    EXPECT_EQ(calls.back().Volume, static_cast<float>(total - 1));
    // If 100 calls were dropped, the oldest one left is number 100.
    EXPECT_EQ(calls.front().Volume, static_cast<float>(p.AudioState.DroppedCalls)) << "the oldest go first, in order";
    // Source ids start at 1 because 0 is no source, hence the shift to an index.
    EXPECT_EQ(p.AudioState.Sources[src - 1].Plays, static_cast<int>(total)) << "per-source counts are not capped";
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
    // A failed flush leaves the last flushed value in place, while Get already returns the new
    // one.
    EXPECT_EQ(p.StoreState.Flushed.at("k"), "v");
    EXPECT_EQ(p.Store().Get("k"), "w");
}
