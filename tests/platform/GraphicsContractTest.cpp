// The IGraphics contract, one suite run against every backend: the headless
// recorder the game's tests draw into, and the GL renderer on SDL's offscreen
// driver, on both its mapped and its staged write paths. What a backend shows
// is read the backend's own way (recorded draws, or pixels read back).

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "MeshUpload.h"
#include "platform/headless/HeadlessPlatform.h"
#ifdef ORVEX_TEST_GL
#include "SdlTestSupport.h"
#include "platform/gl/GlGraphics.h"
#else
// Builds without GL leave out the SDL helpers, so a backend that cannot open simply fails the test
// here. ASSERT_TRUE returns from the enclosing function, so this form works only in functions
// returning void, such as SetUp.
#define ORVEX_REQUIRE_PLATFORM(ok, why) ASSERT_TRUE(ok) << (why)
#endif

namespace Orvex::Platform {
namespace {

using OrvexTest::Layout;
using OrvexTest::QuadIndices;
using OrvexTest::Vertex;

// Covers the whole view; every fragment sits on the line's centre, so GL draws it at full colour.
std::array<Vertex, 4> WholeView() {
    // The corners lie ten units out while the fixture's camera has a half height of 1, so the quad
    // overfills the view with a wide margin.
    auto v = [](float x, float y) { return Vertex{x, y, 0, 1, 1, 1, 1, 0, 0, 0, 0.25f}; };
    // Corner order matters to QuadIndices: 0,1,2 and 0,2,3 form two triangles that share the
    // diagonal from (-10,-10) to (10,10).
    return {v(-10, -10), v(-10, 10), v(10, 10), v(10, -10)};
}

// A backend, as the fixture uses it, is three calls: Open, Graphics and FrameShowsSomething. This
// one answers the last from the recorder's lists, without any pixels.
struct HeadlessBackend {
    Headless::HeadlessPlatform platform;

    bool Open(std::string&) { return true; }
    IGraphics& Graphics() { return platform.Graphics(); }
    /// Ends the frame; whether any draw in it reached a live mesh with something to draw.
    bool FrameShowsSomething() {
        // The frame has to end first: that is what moves the draws made since the last one into
        // LastFrame.
        platform.EndFrame();
        // A recorded entry alone proves nothing. A draw made during an open write is listed with
        // an index count of 0, and a mesh may have been destroyed after its draw, so the mesh is
        // looked up again here.
        for (const auto& d : platform.GraphicsState.LastFrame)
            if (platform.GraphicsState.Find(d.Mesh) && d.IndexCount > 0) return true;
        return false;
    }
};

#ifdef ORVEX_TEST_GL
// The write path is a compile-time choice, so each path becomes its own type and gets its own run
// of the whole suite.
template <bool Mapped>
struct GlBackend {
    std::unique_ptr<Sdl::SdlPlatform> platform;

    bool Open(std::string& why) {
        // A null result means the platform could not be opened; the reason for the failure message
        // travels back through why.
        platform = OrvexTest::OpenOffscreen(32, 24, &why);
        if (!platform) return false;
        // The cast is unchecked and relies on SdlPlatform's graphics being a GlGraphics. The path
        // is chosen before the fixture creates its first mesh.
        static_cast<Gl::GlGraphics&>(platform->Graphics()).SetMapping(Mapped);
        return true;
    }
    IGraphics& Graphics() { return platform->Graphics(); }
    /// Draws and reads the frame back; whether any pixel is lit on the black background.
    bool FrameShowsSomething() {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. If the capture fails, the test is already marked failed and the loop looks at
        // whatever rgba holds.
        EXPECT_TRUE(platform->Capture(rgba, w, h));
        // Four bytes per pixel, so a 32 by 24 frame is 3072 bytes. Alpha is skipped: the
        // background is opaque, so counting it would make an empty frame look lit.
        for (size_t i = 0; i < rgba.size(); i += 4)
            if (rgba[i] || rgba[i + 1] || rgba[i + 2]) return true;
        return false;
    }
};
using GlMapped = GlBackend<true>;
using GlStaged = GlBackend<false>;
#endif

// GoogleTest builds a new fixture for each test, so meshes, cameras and pending draws do not carry
// over from one test to the next.
template <class Backend>
class GraphicsContract : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        const bool open = backend.Open(why);
        // Comes before the first use of g(), since a GlBackend whose Open failed holds a null
        // platform that Graphics would dereference.
        ORVEX_REQUIRE_PLATFORM(open, why);
        material = g().CreateMaterial("OrvexLine");
        ASSERT_NE(material, 0u);
        cam.OrthoHalfHeight = 1;
        // Black is what lets the pixel check treat any non-zero colour as a draw.
        cam.Background = {0, 0, 0, 1};
        g().AddCamera(cam);
    }
    IGraphics& g() { return backend.Graphics(); }
    MeshId Quad() {
        const MeshId m = g().CreateMesh("quad", Layout, 4, QuadIndices);
        const auto v = WholeView();
        OrvexTest::Upload(g(), m, v.data(), 4, 6);
        return m;
    }
    // Ends the frame as well as looking at it, so a second call without a new draw judges an empty
    // frame.
    bool Shows() { return backend.FrameShowsSomething(); }

    Backend backend;
    MaterialId material = 0;
    Camera cam;
};

// GoogleTest puts these names after the suite's, as in GraphicsContract/Headless, which keeps test
// filters readable and independent of the order in the type list.
struct BackendNames {
    template <class T>
    static std::string GetName(int) {
        if constexpr (std::is_same_v<T, HeadlessBackend>) return "Headless";
#ifdef ORVEX_TEST_GL
        if constexpr (std::is_same_v<T, GlMapped>) return "GlMapped";
        if constexpr (std::is_same_v<T, GlStaged>) return "GlStaged";
#endif
        return "Unknown";
    }
};

#ifdef ORVEX_TEST_GL
using Backends = ::testing::Types<HeadlessBackend, GlMapped, GlStaged>;
#else
using Backends = ::testing::Types<HeadlessBackend>;
#endif
TYPED_TEST_SUITE(GraphicsContract, Backends, BackendNames);

TYPED_TEST(GraphicsContract, MaterialsComeOnlyFromKnownShaders) {
    EXPECT_EQ(this->g().CreateMaterial("NoSuchShader"), 0u);
    EXPECT_EQ(this->g().CreateMaterial(""), 0u);
    EXPECT_NE(this->g().CreateMaterial("OrvexLine"), 0u);
}

TYPED_TEST(GraphicsContract, ADrawShowsForOneFrameThroughAnyCamera) {
    const MeshId m = this->Quad();
    // Inside a typed test the fixture is a dependent base class, so its members are found only
    // through this.
    this->g().DrawMesh(m, this->material, this->cam, 0);
    EXPECT_TRUE(this->Shows());
    EXPECT_FALSE(this->Shows()) << "draws last one frame";
    // A copy is a different object from the registered cam, though its values are the same.
    Camera unregistered = this->cam;
    this->g().DrawMesh(m, this->material, unregistered, 0);
    EXPECT_TRUE(this->Shows()) << "a camera never registered still draws";
}

TYPED_TEST(GraphicsContract, RejectedDrawsShowNothing) {
    struct Case {
        const char* Name;
        // A plain function pointer, so the lambdas may capture nothing; all they need comes in as
        // arguments.
        void (*Draw)(IGraphics& g, MeshId quad, MaterialId material, const Camera& cam);
    };
    const Case cases[] = {
        {"material 0", [](IGraphics& g, MeshId m, MaterialId, const Camera& c) { g.DrawMesh(m, 0, c, 0); }},
        {"unknown material", [](IGraphics& g, MeshId m, MaterialId, const Camera& c) { g.DrawMesh(m, 999, c, 0); }},
        {"mesh 0", [](IGraphics& g, MeshId, MaterialId mat, const Camera& c) { g.DrawMesh(0, mat, c, 0); }},
        {"unknown mesh", [](IGraphics& g, MeshId, MaterialId mat, const Camera& c) { g.DrawMesh(999, mat, c, 0); }},
        {"destroyed mesh",
         [](IGraphics& g, MeshId m, MaterialId mat, const Camera& c) {
             g.DestroyMesh(m);
             g.DrawMesh(m, mat, c, 0);
         }},
        {"mesh destroyed after the draw",
         [](IGraphics& g, MeshId m, MaterialId mat, const Camera& c) {
             g.DrawMesh(m, mat, c, 0);
             // The mesh was live when drawn, so this holds only if the backend checks again when
             // the frame ends.
             g.DestroyMesh(m);
         }},
        {"no indices",
         [](IGraphics& g, MeshId m, MaterialId mat, const Camera& c) {
             const auto v = WholeView();
             OrvexTest::Upload(g, m, v.data(), 4, 0);
             g.DrawMesh(m, mat, c, 0);
         }},
        {"write still open at the frame's end",
         [](IGraphics& g, MeshId m, MaterialId mat, const Camera& c) {
             const auto v = WholeView();
             // Copies by hand because Upload would also commit. The array is 4 * 44 = 176 bytes,
             // exactly the capacity of the quad.
             std::memcpy(g.WriteVertices(m).data(), v.data(), sizeof v);
             g.DrawMesh(m, mat, c, 0);
         }},
    };
    for (const Case& c : cases) {
        // Each case gets its own quad, because some destroy theirs or leave a write open.
        const MeshId m = this->Quad();
        c.Draw(this->g(), m, this->material, this->cam);
        EXPECT_FALSE(this->Shows()) << c.Name;
        // For the two cases that already destroyed their mesh this is a second destroy, which a
        // backend has to tolerate.
        this->g().DestroyMesh(m);
    }
    // The same fixture does see a good draw.
    this->g().DrawMesh(this->Quad(), this->material, this->cam, 0);
    EXPECT_TRUE(this->Shows());
}

// Under ASan a backend that kept the pointer would read freed memory at the frame's end.
TYPED_TEST(GraphicsContract, DrawsThroughACameraRemovedBeforeTheFrameEndsAreDropped) {
    const MeshId m = this->Quad();
    auto gone = std::make_unique<Camera>(this->cam);
    this->g().AddCamera(*gone);
    this->g().DrawMesh(m, this->material, *gone, 0);
    // Two draws on different layers, so dropping only the first match would still show something.
    this->g().DrawMesh(m, this->material, *gone, 1);
    this->g().RemoveCamera(*gone);
    gone.reset();
    EXPECT_FALSE(this->Shows());

    Camera kept = this->cam;
    this->g().DrawMesh(m, this->material, kept, 0);
    // Equal in value to kept, so a backend that compared cameras by content instead of identity
    // would drop the wrong draw.
    Camera other = this->cam;
    this->g().RemoveCamera(other); // never drawn through: the other draws stay
    EXPECT_TRUE(this->Shows());
}

TYPED_TEST(GraphicsContract, WriteVerticesHandsOutAlignedStorageOnlyForLiveMeshes) {
    IGraphics& g = this->g();
    const MeshId m = g.CreateMesh("m", Layout, 4, QuadIndices);
    const std::span<std::byte> out = g.WriteVertices(m);
    // ASSERT, because the copy below writes all 176 bytes into this span.
    ASSERT_EQ(out.size(), 4u * 44u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(out.data()) % 16, 0u);
    EXPECT_EQ(g.WriteVertices(m).data(), out.data()) << "asking again before the commit gives the same storage";
    const auto v = WholeView();
    std::memcpy(out.data(), v.data(), sizeof v);
    g.CommitMesh(m, 9, 99); // clamped to the capacity and the indices
    g.DrawMesh(m, this->material, this->cam, 0);
    EXPECT_TRUE(this->Shows());

    const MeshId empty = g.CreateMesh("empty", Layout, 0, {});
    const MeshId gone = g.CreateMesh("gone", Layout, 4, QuadIndices);
    // Leaves a write open when the mesh is destroyed, so the id must stop handing out storage even
    // then.
    g.WriteVertices(gone);
    g.DestroyMesh(gone);
    const std::array<Vertex, 9> nine{};
    // The ids cover no mesh, one never issued, one destroyed, and a live mesh with no room. Every
    // call on them has to pass without effect.
    for (MeshId id : {MeshId{0}, MeshId{999}, gone, empty}) {
        EXPECT_TRUE(g.WriteVertices(id).empty()) << id;
        g.CommitMesh(id, 4, 6);
        OrvexTest::Upload(g, id, nine.data(), 4, 6);
        g.DrawMesh(id, this->material, this->cam, 0);
    }
    EXPECT_FALSE(this->Shows());
}

// The mesh keeps its vertices: a commit with no write since draws them again.
TYPED_TEST(GraphicsContract, ACommitWithoutAWriteKeepsTheVertices) {
    IGraphics& g = this->g();
    const MeshId m = this->Quad();
    // Zero counts hide the quad but must not discard its bytes, which the second commit brings
    // back.
    g.CommitMesh(m, 0, 0);
    g.DrawMesh(m, this->material, this->cam, 0);
    EXPECT_FALSE(this->Shows());
    g.CommitMesh(m, 4, 6);
    g.DrawMesh(m, this->material, this->cam, 0);
    EXPECT_TRUE(this->Shows());
}

} // namespace
} // namespace Orvex::Platform
