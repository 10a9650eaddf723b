// Renders the test card through the real GL path and checks the picture.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../support/NoGlContext.h"
#include "tools/TestCard.h"

namespace Card = Orvex::Tools::TestCard;
using Orvex::Core::Vector2;

namespace {

struct Picture {
    std::vector<uint8_t> Rgba;
    int W = 0, H = 0;
    float HalfH = 0, HalfW = 0;

    // The pixel under card point p (rows top to bottom), clamped to the image.
    const uint8_t* At(Vector2 p, int dy = 0) const {
        // Maps card x from -HalfW..HalfW to 0..W, so x = 0 lands on column 640 of a 1280-pixel
        // image. The right edge maps to W itself, one past the last column, which the clamp below
        // brings back to W - 1.
        int x = static_cast<int>((p.x + HalfW) / (2 * HalfW) * static_cast<float>(W));
        // Card y points up while rows run down, hence the subtraction. dy is added after scaling,
        // so it counts whole pixels and a positive value moves down the image.
        int y = static_cast<int>((HalfH - p.y) / (2 * HalfH) * static_cast<float>(H)) + dy;
        x = x < 0 ? 0 : (x >= W ? W - 1 : x);
        y = y < 0 ? 0 : (y >= H ? H - 1 : y);
        return &Rgba[(static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)) * 4];
    }
    float PixelsPerUnit() const { return static_cast<float>(H) / (2 * HalfH); }
};

// The card is rendered once for the suite and shared by its tests, which only read it.
// SetUpTestSuite records the outcome and reason instead of asserting, and SetUp turns them into a
// result before each test body runs.
class TestCardPicture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto* p = new Picture;
        std::string error;
        outcome = Card::Render(1280, 720, p->Rgba, p->W, p->H, &error);
        reason = error;
        const float aspect = static_cast<float>(p->W) / static_cast<float>(p->H);
        p->HalfH = Card::HalfHeightFor(aspect);
        p->HalfW = p->HalfH * aspect;
        picture = p;
    }
    static void TearDownTestSuite() {
        delete picture;
        picture = nullptr;
    }
    void SetUp() override {
        // A machine without a GL context is told apart from a failed render, so this check has to
        // come before the Ok assertion.
        if (outcome == Card::Outcome::NoContext) ORVEX_NO_GL_CONTEXT(reason);
        ASSERT_EQ(outcome, Card::Outcome::Ok) << reason;
        ASSERT_GT(picture->W, 0);
    }

    static inline Picture* picture = nullptr;
    static inline Card::Outcome outcome = Card::Outcome::Failed;
    static inline std::string reason;
};

} // namespace

TEST_F(TestCardPicture, BackgroundIsBlack) {
    const Picture& p = *picture;
    for (Vector2 at : {Vector2{-p.HalfW, p.HalfH}, Vector2{p.HalfW, -p.HalfH}, Vector2{0, -30}, Vector2{-86, 8}}) {
        const uint8_t* px = p.At(at);
        // Allows a single step in one channel for rounding.
        EXPECT_LE(px[0] + px[1] + px[2], 1) << at.x << "," << at.y;
    }
}

// Samples halfway up the stem, away from the stroke's ends. The tolerance of 12 out of 255 is a
// little under 5 percent.
TEST_F(TestCardPicture, GlyphStrokeIsLitInItsColour) {
    const Picture& p = *picture;
    const uint8_t* px = p.At({Card::StemBase.x, Card::StemBase.y + Card::GlyphHeight / 2});
    EXPECT_NEAR(px[0], Card::GlyphColor.r * 255, 12);
    EXPECT_NEAR(px[1], Card::GlyphColor.g * 255, 12);
    EXPECT_NEAR(px[2], Card::GlyphColor.b * 255, 12);
}

TEST_F(TestCardPicture, BrightnessFallsOffFromTheCentreLineToTheQuadEdge) {
    const Picture& p = *picture;
    const Vector2 mid = (Card::ThickBright.A + Card::ThickBright.B) * 0.5f;
    const float ppu = p.PixelsPerUnit();
    // Both distances are in pixels from the centre line. The core reaches half the width; with
    // Glow 4 the quad reaches 4 / 2 = 2 widths, and 2 pixels are added for rounding. A core edge
    // of 10 pixels thus goes with a quad edge of about 42.
    const int coreEdge = static_cast<int>(Card::ThickBright.Width * 0.5f * ppu);
    const int quadEdge = static_cast<int>(Card::ThickBright.Width * 2 * ppu) + 2;  // Glow 4
    for (int side : {-1, 1}) {
        SCOPED_TRACE(side);
        EXPECT_GE(p.At(mid)[0], 250);
        // One pixel inside the core, so that rounding at its boundary cannot fail the check.
        EXPECT_GE(p.At(mid, side * (coreEdge - 1))[0], 250) << "the core is solid to its edge";
        int last = 255;
        for (int d = 0; d <= quadEdge; ++d) {
            const int v = p.At(mid, side * d)[1];
            // Brightness may rise by up to 2 steps between neighbouring pixels, which absorbs
            // rounding without hiding a real bump.
            EXPECT_LE(v, last + 2) << "at " << d << " px";
            last = v;
        }
        // A third of the way from core edge to quad edge: for 10 and 42 that is 10 + 32 / 3 = 20
        // pixels out.
        const int halo = p.At(mid, side * (coreEdge + (quadEdge - coreEdge) / 3))[1];
        EXPECT_GT(halo, 10) << "a visible halo";
        EXPECT_LT(halo, 200);
        EXPECT_EQ(p.At(mid, side * (quadEdge + 1))[1], 0) << "nothing beyond the quad";
    }
}

TEST_F(TestCardPicture, DimmedCopyIsDarkerByItsBrightness) {
    const Picture& p = *picture;
    const Vector2 bright = (Card::ThickBright.A + Card::ThickBright.B) * 0.5f;
    const Vector2 dim = (Card::ThickDim.A + Card::ThickDim.B) * 0.5f;
    const float want = Card::ThickDim.Brightness / Card::ThickBright.Brightness;
    // 0.9 widths lies outside the core, which ends at 0.5, and inside the quad, which ends at 2.
    // The ratio is therefore checked in the glow as well as on the centre line.
    const int halo = static_cast<int>(Card::ThickBright.Width * 0.9f * p.PixelsPerUnit());
    for (int dy : {0, halo, -halo}) {
        const float b = p.At(bright, dy)[0], d = p.At(dim, dy)[0];
        // Keeps the division meaningful: at 40, one step of rounding in d moves the ratio by 1 /
        // 40 = 0.025, still inside the 0.04 tolerance.
        ASSERT_GT(b, 40) << dy;
        EXPECT_NEAR(d / b, want, 0.04f) << "offset " << dy << ": " << d << " / " << b;
    }
}

TEST_F(TestCardPicture, ToolWritesPngAndRejectsBadArguments) {
    const std::string bin = ORVEX_BINARY_DIR "/orvex";
    const std::string out = ::testing::TempDir() + "orvex-test-card.png";
    // Removes a file left by an earlier run, which could otherwise pass the signature check for
    // this one.
    std::remove(out.c_str());
    ASSERT_EQ(std::system((bin + " --test-card " + out + " --size 320x200").c_str()), 0);
    std::ifstream f(out, std::ios::binary);
    // Zero-filled, so a missing or short file compares unequal to the signature. The array has no
    // terminator, which is why the strings below are built with an explicit length of 8.
    char sig[8] = {};
    f.read(sig, 8);
    EXPECT_EQ(std::string(sig, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // In turn: no output path, a size without a height, and a size of zero.
    for (const char* bad : {" --test-card", " --test-card x.png --size 10", " --test-card x.png --size 0x0"})
        EXPECT_NE(std::system((bin + bad + " 2>/dev/null").c_str()), 0) << bad;
}
