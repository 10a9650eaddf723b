#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <numeric>

#include "MeshUpload.h"
#include "SdlTestSupport.h"
#include "platform/gl/GlGraphics.h"

using namespace Orvex::Platform;

namespace {

using OrvexTest::Layout;
using OrvexTest::QuadIndices;
using OrvexTest::Vertex;

using OrvexTest::Quad;

struct Image {
    std::vector<uint8_t> Rgba;
    int Width = 0, Height = 0;
    std::array<int, 4> At(int x, int y) const { // y from the top
        const uint8_t* p = &Rgba[(static_cast<size_t>(y) * Width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

void ExpectColor(const Image& img, int x, int y, std::array<int, 3> rgb) {
    auto px = img.At(x, y);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(px[i], rgb[i], 2) << "pixel " << x << "," << y << " channel " << i;
}

// Names 1..4096 of each kind cover everything a test makes in a fresh context.
std::vector<GLuint> GlNames() {
    std::vector<GLuint> names(4096);
    std::iota(names.begin(), names.end(), 1u);
    return names;
}

// What a lost context leaves behind: none of the objects made in it.
void ForgetEveryGlObject() {
    std::vector<GLuint> names = GlNames();
    glDeleteBuffers(static_cast<GLsizei>(names.size()), names.data());
    glDeleteVertexArrays(static_cast<GLsizei>(names.size()), names.data());
    for (GLuint n : names)
        if (glIsProgram(n)) glDeleteProgram(n);
}

int CountGlObjects() {
    int n = 0;
    for (GLuint i : GlNames()) n += glIsBuffer(i) + glIsVertexArray(i) + glIsProgram(i);
    return n;
}

int CountMappedBuffers() {
    int n = 0;
    for (GLuint i : GlNames()) {
        if (!glIsBuffer(i)) continue;
        glBindBuffer(GL_ARRAY_BUFFER, i);
        GLint mapped = GL_FALSE;
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_MAPPED, &mapped);
        n += mapped == GL_TRUE;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return n;
}

// Writes the vertices in place, leaving the write open; returns where they went.
std::byte* Write(IGraphics& g, MeshId mesh, std::span<const Vertex> v) {
    const std::span<std::byte> out = g.WriteVertices(mesh);
    EXPECT_GE(out.size(), v.size_bytes());
    if (out.size() < v.size_bytes()) return nullptr;
    std::memcpy(out.data(), v.data(), v.size_bytes());
    return out.data();
}

class SdlGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        platform = OrvexTest::OpenOffscreen(64, 48, &why);
        ORVEX_REQUIRE_PLATFORM(platform, why);
        material = platform->Graphics().CreateMaterial("OrvexLine");
        ASSERT_NE(material, 0u) << "the embedded line shader must compile and link";
    }
    Image Capture() {
        Image img;
        EXPECT_TRUE(platform->Capture(img.Rgba, img.Width, img.Height));
        return img;
    }
    std::unique_ptr<Sdl::SdlPlatform> platform;
    MaterialId material = 0;
};

} // namespace

TEST_F(SdlGraphicsTest, ContextIsGl33CoreOrBetter) {
    EXPECT_EQ(platform->System().ScreenWidth(), 64);
    EXPECT_EQ(platform->System().ScreenHeight(), 48);
    const std::string ctx = platform->ContextDescription();
    EXPECT_TRUE(ctx.ends_with(" core")) << ctx;
    EXPECT_GE(std::stod(ctx), 3.3) << ctx;
}

TEST_F(SdlGraphicsTest, QuadThroughLineShaderReadsBackUprightAndWhereProjected) {
    IGraphics& g = platform->Graphics();
    Camera cam;
    cam.OrthoHalfHeight = 1;
    cam.Background = {0, 0, 0.2f, 1};
    g.AddCamera(cam);
    // A quad in the top-left quarter of the view (the view is 8/3 wide, 2 high).
    auto quad = Quad(-1.2f, 0.2f, -0.2f, 0.9f, {1, 0.5f, 0.25f, 1});
    MeshId mesh = g.CreateMesh("quad", Layout, 4, QuadIndices);
    OrvexTest::Upload(g, mesh, quad.data(), 4, 6);
    g.DrawMesh(mesh, material, cam, 0);
    Image img = Capture();
    ASSERT_EQ(img.Width, 64);
    ASSERT_EQ(img.Height, 48);

    // WorldToScreen gives pixels from the bottom-left; the image runs from the top.
    Vector2 inside = g.WorldToScreen(cam, {-0.7f, 0.55f, 0});
    EXPECT_NEAR(inside.x, (-0.7f / (4.0f / 3.0f) * 0.5f + 0.5f) * 64, 0.01f);
    EXPECT_NEAR(inside.y, (0.55f * 0.5f + 0.5f) * 48, 0.01f);
    // Additive blending: the quad adds onto the background.
    ExpectColor(img, static_cast<int>(inside.x), 47 - static_cast<int>(inside.y), {255, 128, 115});
    ExpectColor(img, 8, 4, {255, 128, 115}); // near the top-left corner...
    ExpectColor(img, 8, 44, {0, 0, 51});    // ...but not near the bottom-left: rows are not flipped twice
    ExpectColor(img, 60, 4, {0, 0, 51});

    // Capture dropped the frame's draws: the next image is background only.
    Image empty = Capture();
    ExpectColor(empty, static_cast<int>(inside.x), 47 - static_cast<int>(inside.y), {0, 0, 51});
}

TEST_F(SdlGraphicsTest, CamerasDrawInDepthOrderAndAddUp) {
    IGraphics& g = platform->Graphics();
    Camera hud; // registered first but drawn second
    hud.OrthoHalfHeight = 1;
    hud.Depth = 1;
    hud.ClearColor = false;
    Camera world;
    world.OrthoHalfHeight = 1;
    world.Background = {0.1f, 0, 0, 1};
    g.AddCamera(hud);
    g.AddCamera(world);

    MeshId a = g.CreateMesh("a", Layout, 4, QuadIndices);
    MeshId b = g.CreateMesh("b", Layout, 4, QuadIndices);
    auto red = Quad(-1, -1, 1, 1, {0.5f, 0, 0, 1});
    auto green = Quad(-1, -1, 0, 1, {0, 0.5f, 0, 0.5f}); // alpha weights the colour
    OrvexTest::Upload(g, a, red.data(), 4, 6);
    OrvexTest::Upload(g, b, green.data(), 4, 6);
    g.DrawMesh(b, material, hud, 0);
    g.DrawMesh(a, material, world, 0);
    Image img = Capture();
    // If the world camera cleared after the HUD drew, the green would be gone.
    ExpectColor(img, 28, 24, {153, 64, 0}); // 0.1 clear + 0.5 red; 0.5 * 0.5 green, added
    ExpectColor(img, 36, 24, {153, 0, 0});
    ExpectColor(img, 2, 24, {26, 0, 0});

    // An index count of 0 draws nothing; a destroyed mesh is skipped.
    OrvexTest::Upload(g, a, red.data(), 4, 0);
    g.DrawMesh(a, material, world, 0);
    g.DestroyMesh(b);
    g.DrawMesh(b, material, hud, 0);
    Image cleared = Capture();
    ExpectColor(cleared, 28, 24, {26, 0, 0});
}

TEST_F(SdlGraphicsTest, BadMeshInputIsContainedAndSystemAnswers) {
    IGraphics& g = platform->Graphics();
    Camera cam;
    g.AddCamera(cam);
    // Indices past the vertex buffer must not reach the GPU.
    const std::array<uint32_t, 6> wild{0, 1, 2, 0, 2, 4000000000u};
    MeshId m = g.CreateMesh("wild", Layout, 4, wild);
    auto quad = Quad(-1, -1, 1, 1, {1, 1, 1, 1});
    OrvexTest::Upload(g, m, quad.data(), 100, 100); // counts clamp to capacity
    g.DrawMesh(m, material, cam, 0);
    Image img = Capture();
    EXPECT_EQ(img.Width, 64);
    g.RemoveCamera(cam);

    ISystem& s = platform->System();
    EXPECT_EQ(s.LaunchAddress(), "debug=late");
    ASSERT_TRUE(s.BuildInfo());
    // "<describe> YYYY-MM-DD"
    const std::string info(*s.BuildInfo());
    const size_t space = info.find(' ');
    ASSERT_NE(space, std::string::npos) << info;
    EXPECT_GT(space, 0u) << info;
    const std::string day = info.substr(space + 1);
    ASSERT_EQ(day.size(), 10u) << info;
    for (size_t i = 0; i < day.size(); ++i)
        EXPECT_TRUE(i == 4 || i == 7 ? day[i] == '-' : std::isdigit(static_cast<unsigned char>(day[i]))) << info;
    EXPECT_EQ(s.SafeArea(), Rect(0, 0, 64, 48));
    EXPECT_FALSE(s.IsMobile());
    platform->BeginFrame();
    EXPECT_EQ(s.FrameTime(), 0.0f) << "the first frame has no previous frame";
    platform->EndFrame();
    platform->BeginFrame();
    EXPECT_GT(s.FrameTime(), 0.0f);
    EXPECT_GE(s.RealTime(), s.FrameTime());
    s.RequestQuit();
    EXPECT_TRUE(platform->BeginFrame().Quit);
}

TEST_F(SdlGraphicsTest, LostContextIsRebuiltUnderTheSameIdsAndDrawsTheSamePicture) {
    auto& g = static_cast<Gl::GlGraphics&>(platform->Graphics());
    Camera cam;
    cam.OrthoHalfHeight = 1;
    cam.Background = {0, 0, 0.2f, 1};
    g.AddCamera(cam);
    auto quad = Quad(-1.2f, 0.2f, -0.2f, 0.9f, {1, 0.5f, 0.25f, 1});
    MeshId mesh = g.CreateMesh("quad", Layout, 4, QuadIndices);
    MeshId gone = g.CreateMesh("gone", Layout, 4, QuadIndices);
    OrvexTest::Upload(g, mesh, quad.data(), 4, 6);
    g.DrawMesh(mesh, material, cam, 0);
    Image before = Capture();
    ExpectColor(before, 8, 4, {255, 128, 115});

    g.LoseContext();
    ForgetEveryGlObject();
    ASSERT_EQ(CountGlObjects(), 0);
    EXPECT_TRUE(g.ContextLost());
    // While lost every call answers and ids keep coming, but nothing reaches GL.
    MaterialId later = g.CreateMaterial("OrvexLine");
    EXPECT_NE(later, 0u);
    auto corner = Quad(0.4f, -0.9f, 1.2f, -0.2f, {0, 0, 1, 1});
    MeshId made = g.CreateMesh("made while lost", Layout, 4, QuadIndices);
    EXPECT_NE(made, 0u);
    OrvexTest::Upload(g, made, corner.data(), 4, 6);
    OrvexTest::Upload(g, mesh, quad.data(), 4, 6);
    g.DrawMesh(mesh, material, cam, 0);
    g.DestroyMesh(gone);
    g.Render();
    g.DropFrame();
    EXPECT_EQ(CountGlObjects(), 0) << "a GL object was made while the context was lost";

    ASSERT_TRUE(g.RestoreContext());
    EXPECT_FALSE(g.ContextLost());
    // The old ids draw again once refilled, a destroyed one stays gone.
    OrvexTest::Upload(g, mesh, quad.data(), 4, 6);
    g.DrawMesh(mesh, material, cam, 0);
    OrvexTest::Upload(g, gone, quad.data(), 4, 6);
    g.DrawMesh(gone, material, cam, 0);
    Image after = Capture();
    EXPECT_EQ(after.Rgba, before.Rgba);

    OrvexTest::Upload(g, made, corner.data(), 4, 6);
    g.DrawMesh(made, later, cam, 0);
    Image late = Capture();
    Vector2 c = g.WorldToScreen(cam, {0.8f, -0.55f, 0});
    ExpectColor(late, static_cast<int>(c.x), 47 - static_cast<int>(c.y), {0, 0, 255});
    ExpectColor(late, 8, 4, {0, 0, 51});
}

// Each case runs on the mapped path and on the staging path the web takes.
class SdlWriteVerticesTest : public SdlGraphicsTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SdlGraphicsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        graphics().SetMapping(GetParam());
        cam.OrthoHalfHeight = 1;
        cam.Background = {0, 0, 0.2f, 1};
        graphics().AddCamera(cam);
    }
    void TearDown() override {
        // A silent fall-back to staging would leave the mapped path untested.
        if (platform) {
            EXPECT_EQ(graphics().Mapping(), GetParam());
        }
    }
    Gl::GlGraphics& graphics() { return static_cast<Gl::GlGraphics&>(platform->Graphics()); }
    int OpenMappings() const { return GetParam() ? 1 : 0; }
    Camera cam;
    const std::array<Vertex, 4> quad = Quad(-1.2f, 0.2f, -0.2f, 0.9f, {1, 0.5f, 0.25f, 1});
};

TEST_P(SdlWriteVerticesTest, QuadWrittenInPlaceDrawsAndAskingTwiceGivesTheSameStorage) {
    Gl::GlGraphics& g = graphics();
    MeshId mesh = g.CreateMesh("quad", Layout, 4, QuadIndices);
    const std::span<std::byte> first = g.WriteVertices(mesh);
    EXPECT_EQ(CountMappedBuffers(), OpenMappings());
    EXPECT_EQ(Write(g, mesh, quad), first.data());
    EXPECT_EQ(g.WriteVertices(mesh).data(), first.data());
    g.CommitMesh(mesh, 4, 6);
    EXPECT_EQ(CountMappedBuffers(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    g.DrawMesh(mesh, material, cam, 0);
    Image img = Capture();
    ExpectColor(img, 8, 4, {255, 128, 115});
    ExpectColor(img, 60, 4, {0, 0, 51});

    // A copy lands in the same place, and the counts are clamped to the storage.
    const std::array<Vertex, 6> longer{quad[0], quad[1], quad[2], quad[3], quad[0], quad[0]};
    OrvexTest::Upload(g, mesh, longer.data(), 6, 60);
    g.DrawMesh(mesh, material, cam, 0);
    EXPECT_EQ(Capture().Rgba, img.Rgba);
}

TEST_P(SdlWriteVerticesTest, OpenWriteDrawsNothingLeavesNoGlErrorAndTheNextCommitDraws) {
    Gl::GlGraphics& g = graphics();
    MeshId mesh = g.CreateMesh("quad", Layout, 4, QuadIndices);
    Write(g, mesh, quad);
    g.CommitMesh(mesh, 4, 6);
    g.DrawMesh(mesh, material, cam, 0);
    const Image drawn = Capture();
    ExpectColor(drawn, 8, 4, {255, 128, 115});

    // The whole quad is written again, but never committed: the old upload must not show.
    Write(g, mesh, quad);
    g.DrawMesh(mesh, material, cam, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const Image open = Capture(); // fails on a GL error from drawing a mapped buffer
    ExpectColor(open, 8, 4, {0, 0, 51});
    EXPECT_EQ(CountMappedBuffers(), 0) << "Render ends the open write";

    Write(g, mesh, quad);
    g.CommitMesh(mesh, 4, 6);
    g.DrawMesh(mesh, material, cam, 0);
    EXPECT_EQ(Capture().Rgba, drawn.Rgba);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Unknown, destroyed and empty meshes are in GraphicsContractTest; here, what GL keeps of them.
TEST_P(SdlWriteVerticesTest, DestroyingAMeshWhileItsWriteIsOpenLeavesNoMappingOrGlError) {
    Gl::GlGraphics& g = graphics();
    MeshId open = g.CreateMesh("destroyed while open", Layout, 4, QuadIndices);
    Write(g, open, quad);
    g.DestroyMesh(open);
    EXPECT_EQ(CountMappedBuffers(), 0);
    OrvexTest::Upload(g, open, quad.data(), 4, 6);
    g.DrawMesh(open, material, cam, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ExpectColor(Capture(), 8, 4, {0, 0, 51});
}

TEST_P(SdlWriteVerticesTest, ContextLostBetweenWriteAndCommitDrawsAgainAfterRestore) {
    Gl::GlGraphics& g = graphics();
    MeshId mesh = g.CreateMesh("quad", Layout, 4, QuadIndices);
    Write(g, mesh, quad);
    g.CommitMesh(mesh, 4, 6);
    g.DrawMesh(mesh, material, cam, 0);
    const Image before = Capture();

    // Lost before the write: the write goes to staging and the commit only records.
    g.LoseContext();
    ForgetEveryGlObject();
    ASSERT_NE(Write(g, mesh, quad), nullptr);
    g.CommitMesh(mesh, 4, 6);
    g.DrawMesh(mesh, material, cam, 0);
    g.Render();
    g.DropFrame();
    EXPECT_EQ(CountGlObjects(), 0) << "a GL call was made while the context was lost";
    ASSERT_TRUE(g.RestoreContext());
    g.DrawMesh(mesh, material, cam, 0);
    ExpectColor(Capture(), 8, 4, {0, 0, 51}); // the rebuilt buffers start empty

    // Lost between write and commit: a mapping dies with the context, a staged write carries on.
    std::byte* opened = Write(g, mesh, quad);
    g.LoseContext();
    ForgetEveryGlObject();
    std::byte* resumed = Write(g, mesh, quad);
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed == opened, !GetParam());
    ASSERT_TRUE(g.RestoreContext());
    EXPECT_EQ(g.WriteVertices(mesh).data(), resumed) << "the open write keeps its storage across the restore";
    g.CommitMesh(mesh, 4, 6);
    g.DrawMesh(mesh, material, cam, 0);
    EXPECT_EQ(Capture().Rgba, before.Rgba) << "the write made while lost uploads once committed";

    Write(g, mesh, quad);
    EXPECT_EQ(CountMappedBuffers(), OpenMappings()) << "mapping resumes after the restore";
    g.CommitMesh(mesh, 4, 6);
    g.DrawMesh(mesh, material, cam, 0);
    EXPECT_EQ(Capture().Rgba, before.Rgba);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Paths, SdlWriteVerticesTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Mapped" : "Staged"; });
