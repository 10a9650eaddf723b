// Whole games on the headless platform: recorded as played, kept beside the table, and
// replayed to the same end by the verifier and in the application's own view.
#include <gtest/gtest.h>

#include <cmath>

#include "app/GameApp.h"
#include "game/World.h"
#include "platform/headless/HeadlessPlatform.h"
#include "replay/Replay.h"
#include "replay/Shelf.h"
#include "replay/Verify.h"
#include "app/HighScores.h"

using namespace Orvex;
using App::GameApp;
using Platform::Key;
using State = GameApp::State;

namespace {

struct ReplayApp : ::testing::Test {
    Platform::Headless::HeadlessPlatform platform;
    std::unique_ptr<GameApp> app;
    int step = 0;

    void Boot() {
        platform.InputState.Keys.emplace();
        platform.InputState.Pad.emplace();
        app = std::make_unique<GameApp>(platform);
    }
    void Frame(std::initializer_list<Key> keys = {}, bool fly = false, std::initializer_list<Key> held = {}) {
        auto& k = *platform.InputState.Keys;
        k = {};
        for (Key key : keys) k[key].Pressed = k[key].Held = k.AnyPressed = true;
        for (Key key : held) k[key].Held = true;
        auto& pad = *platform.InputState.Pad;
        pad = {};
        if (fly) {
            // Circles and sweeps its fire: enough to score, not enough to live long.
            const float t = static_cast<float>(step++) / 60;
            pad.LeftStick = {std::cos(0.9f * t), std::sin(1.3f * t)};
            pad.RightStick = {std::cos(2.1f * t), std::sin(2.1f * t)};
            pad[Platform::PadButton::RightTrigger].Pressed = step % 1500 == 700;
        }
        app->Tick(platform.BeginFrame());
        platform.EndFrame();
    }
    void Wait(int frames) {
        for (int i = 0; i < frames; ++i) Frame();
    }
    /// Plays one game to its end with the scripted pad; returns the world's hash at the end.
    uint64_t PlayAGame() {
        Wait(30);
        Frame({Key::Enter});
        EXPECT_EQ(app->CurrentState(), State::Playing);
        for (int i = 0; i < 60 * 60 * 6 && app->CurrentState() == State::Playing; ++i) Frame({}, true);
        EXPECT_EQ(app->CurrentState(), State::GameOver) << "the scripted pad should lose its ships";
        return app->World().StateHash();
    }
};

} // namespace

TEST_F(ReplayApp, AKeptGameReplaysToItsRecordedEnd) {
    Boot();
    const uint64_t liveHash = PlayAGame();
    const int64_t liveScore = app->World().Score;
    ASSERT_GT(liveScore, 0);
    ASSERT_EQ(app->Scores().front(), liveScore);
    ASSERT_EQ(app->ReplayNames().size(), 1u);
    ASSERT_FALSE(app->ReplayNames()[0].empty());

    // The kept file verifies without a window, grid or sound: same frames, score and hash.
    auto file = platform.BlobState.Read(app->ReplayNames()[0], Replay::MaxFileBytes);
    ASSERT_TRUE(file);
    Replay::Decoded d = Replay::Decode(*file, platform.Codec());
    ASSERT_EQ(d.Error, Replay::Error::None) << d.Message;
    EXPECT_EQ(d.Replay.Header.Hash, liveHash);
    EXPECT_EQ(d.Replay.Header.Score, liveScore);
    const Replay::Outcome o = Replay::Play(d.Replay);
    EXPECT_TRUE(o.Matches) << o.Frames << " frames, score " << o.Score << ", hash " << o.Hash;

    // Watched from the title: pick the entry, confirm, and the app's own world ends the same.
    Wait(100);
    Frame({Key::Enter});
    ASSERT_EQ(app->CurrentState(), State::Title);
    Wait(30);
    Frame({Key::Down});
    EXPECT_EQ(app->TitlePick(), 0);
    Frame({Key::Enter});
    ASSERT_EQ(app->CurrentState(), State::Replay);
    EXPECT_EQ(app->ReplayRank(), 0);
    // Enter is still held: the press that started the replay does not fast-forward it.
    for (int i = 0; i < 30; ++i) Frame({}, false, {Key::Enter});
    EXPECT_LE(app->ReplayFrame(), 32u);
    Wait(1);
    // Held after a release, it plays at 4x.
    const uint32_t before = app->ReplayFrame();
    for (int i = 0; i < 30; ++i) Frame({}, false, {Key::Space});
    EXPECT_GE(app->ReplayFrame() - before, 110u);
    while (!app->ReplayEnded()) Frame({}, false, {Key::Space});
    EXPECT_EQ(app->ReplayFrame(), d.Replay.Header.Frames);
    EXPECT_EQ(app->World().StateHash(), liveHash);
    EXPECT_EQ(app->World().Score, liveScore);
    Wait(60);
    Frame({Key::Enter});
    EXPECT_EQ(app->CurrentState(), State::Title);
}

TEST_F(ReplayApp, TheLastGameCanBeWatchedFromGameOverAndLeftWithEscape) {
    Boot();
    PlayAGame();
    Frame({Key::Down});
    Wait(100);
    Frame({Key::Enter});
    ASSERT_EQ(app->CurrentState(), State::Replay);
    EXPECT_EQ(app->ReplayRank(), 0);
    Wait(60);
    EXPECT_GT(app->ReplayFrame(), 50u);
    Frame({Key::Escape});
    EXPECT_EQ(app->CurrentState(), State::Title);
    Wait(60);
    EXPECT_EQ(app->CurrentState(), State::Title) << "the Escape that left does not act on the title";
}

TEST_F(ReplayApp, AClickOrTapOnAScoreRowWatchesIt) {
    Boot();
    PlayAGame();
    Wait(100);
    Frame({Key::Enter});
    Wait(30);
    // Row 1 of the list sits 15.3 HUD units below the centre of a 720-pixel-high screen.
    auto click = [&](float yHud) {
        platform.InputState.Pointer.emplace();
        platform.InputState.Pointer->Position = {640, 360 + yHud * 7.2f};
        platform.InputState.Pointer->Left = {true, true};
        Frame();
        platform.InputState.Pointer.reset();
    };
    click(-40); // below the list: plays
    EXPECT_EQ(app->CurrentState(), State::Playing);
    Frame({Key::Escape});
    Wait(30);
    Frame({Key::Q});
    ASSERT_EQ(app->CurrentState(), State::Title);
    Wait(30);
    click(-15.3f);
    EXPECT_EQ(app->CurrentState(), State::Replay);
    EXPECT_EQ(app->ReplayRank(), 0);
}

TEST_F(ReplayApp, AReplayThatCannotBePlayedSaysWhyOnScreen) {
    Boot();
    Wait(30);
    Replay::Header other;
    other.Simulation = Replay::SimulationVersion + 1;
    std::vector<Replay::Frame> frames(100, Replay::Frame{1.0f / 60, {}});
    other.Frames = 100;
    const std::vector<uint8_t> file = Replay::Encode(other, frames, platform.Codec());
    EXPECT_FALSE(app->WatchFile(file, 0));
    EXPECT_EQ(app->CurrentState(), State::Title);
    EXPECT_EQ(app->Message(), "REPLAY FROM ANOTHER VERSION OF THE GAME");

    std::vector<uint8_t> damaged = Replay::Encode({}, frames, platform.Codec());
    damaged.back() ^= 1;
    EXPECT_FALSE(app->WatchFile(damaged, 0));
    EXPECT_EQ(app->Message(), "REPLAY DAMAGED");
    EXPECT_FALSE(app->WatchEntry(3));
    EXPECT_EQ(app->Message(), "NO REPLAY FOR THIS SCORE");
    EXPECT_EQ(app->CurrentState(), State::Title);
}

namespace {

// The headless platform with one quota for the table and the replays, as in a browser.
class SharedQuotaPlatform final : public Platform::IPlatform {
public:
    class Store final : public Platform::IStore {
    public:
        explicit Store(SharedQuotaPlatform& p) : owner(p) {}
        std::optional<std::string> Get(std::string_view key) const override { return owner.inner.StoreState.Get(key); }
        void Set(std::string_view key, std::string_view value) override { owner.inner.StoreState.Set(key, value); }
        void Remove(std::string_view key) override { owner.inner.StoreState.Remove(key); }
        bool Flush() override { return owner.inner.StoreState.Flush(); }
        bool Update(std::string_view key, const Merge& merge) override {
            std::string value = merge(Get(key));
            if (owner.inner.BlobState.Used() + value.size() > owner.Quota) return false;
            Set(key, value);
            owner.inner.BlobState.Quota = owner.Quota - value.size();
            return Flush();
        }

    private:
        SharedQuotaPlatform& owner;
    };

    Platform::Headless::HeadlessPlatform inner;
    size_t Quota = 0;
    Store store{*this};

    Platform::FrameEvents BeginFrame() override { return inner.BeginFrame(); }
    void EndFrame() override { inner.EndFrame(); }
    Platform::ISystem& System() override { return inner.System(); }
    Platform::IGraphics& Graphics() override { return inner.Graphics(); }
    Platform::IAudio& Audio() override { return inner.Audio(); }
    Platform::IStore& Store() override { return store; }
    Platform::IInput& Input() override { return inner.Input(); }
    Platform::IBlobStore& Blobs() override { return inner.Blobs(); }
    const Platform::ICodec& Codec() override { return inner.Codec(); }
};

} // namespace

TEST(ReplayQuota, AFullQuotaCostsTheLowestReplaysAndNeverTheTable) {
    SharedQuotaPlatform p;
    auto& blobs = p.inner.BlobState;
    blobs.SharedRoom = true;
    // Two earlier games' replays fill the quota to the last byte.
    p.inner.StoreState.Values[App::HighScores::Key] = "2,1";
    p.Quota = 400000;
    blobs.Quota = p.Quota;
    blobs.Files[Replay::Shelf::NameFor(2, 0)] = std::vector<uint8_t>(200000, 2);
    blobs.Files[Replay::Shelf::NameFor(1, 0)] = std::vector<uint8_t>(200000, 1);

    p.inner.InputState.Keys.emplace();
    p.inner.InputState.Pad.emplace();
    GameApp app(p);
    ASSERT_EQ(app.ReplayNames().size(), 2u);
    auto frame = [&](bool enter) {
        auto& k = *p.inner.InputState.Keys;
        k = {};
        if (enter) k[Key::Enter].Pressed = k[Key::Enter].Held = k.AnyPressed = true;
        // Sweeps its fire round while standing still: it scores, and is soon lost three times.
        const float t = static_cast<float>(p.inner.SystemState.Now);
        p.inner.InputState.Pad->RightStick = {std::cos(3 * t), std::sin(3 * t)};
        app.Tick(p.BeginFrame());
        p.EndFrame();
    };
    for (int i = 0; i < 30; ++i) frame(false);
    frame(true);
    ASSERT_EQ(app.CurrentState(), State::Playing);
    for (int i = 0; i < 60 * 60 * 6 && app.CurrentState() == State::Playing; ++i) frame(false);
    ASSERT_EQ(app.CurrentState(), State::GameOver);
    const int64_t score = app.World().Score;
    ASSERT_GT(score, 2) << "the sweeping ship should score";

    // The table was saved (the lowest replay gave way for it) and the new game's replay is kept.
    EXPECT_EQ(p.inner.StoreState.Flushed[App::HighScores::Key], std::to_string(score) + ",2,1");
    EXPECT_NE(app.Message(), GameApp::SaveFailedMessage) << "the player is not told of a failure that was mended";
    EXPECT_FALSE(app.ReplayNames()[0].empty()) << "the new best game keeps its replay";
    EXPECT_TRUE(app.ReplayNames()[2].empty()) << "the lowest entry's replay went first";
    EXPECT_LE(blobs.Used() + p.inner.StoreState.Values[App::HighScores::Key].size(), p.Quota);
}
