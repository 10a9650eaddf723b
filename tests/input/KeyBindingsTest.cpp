/*
 * Checks the table that ties actions to keys, first alone and then through a router. Key names
 * must map both ways, and Bind must keep each key with one action by swapping, while refusing the
 * keys that menus rely on. The last test rebinds the router's own table and shows that play
 * follows the new keys while menu signals stay on their fixed ones.
 */
#include "InputFixture.h"

#include "input/KeyBindings.h"

namespace Orvex::Input::Testing {
namespace {

using Platform::Key;

TEST(KeyBindings, EveryKeyHasItsOwnNameAndReadsBack) {
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
        auto k = static_cast<Key>(i);
        std::string_view name = KeyBindings::Name(k);
        ASSERT_FALSE(name.empty()) << i;
        // This also proves the names unique: if two keys shared a name, it could read back as only
        // one of them.
        EXPECT_EQ(KeyBindings::FromName(name), k) << name;
    }
    EXPECT_EQ(KeyBindings::Name(Key::Digit7), "7");
    EXPECT_EQ(KeyBindings::Name(Key::RightControl), "RCTRL");
    // Names are matched by case.
    EXPECT_EQ(KeyBindings::FromName("w"), std::nullopt);
    EXPECT_EQ(KeyBindings::Name(Key::Count), "?");
}

TEST(KeyBindings, BindingSwapsWithTheOwnerAndRefusesMenuKeys) {
    KeyBindings b;
    // Bomb starts on Space and MoveUp on W, so this one call changes both actions and neither is
    // left without a key.
    EXPECT_TRUE(b.Bind(Action::Bomb, Key::W));
    EXPECT_EQ(b[Action::Bomb], Key::W);
    EXPECT_EQ(b[Action::MoveUp], Key::Space) << "the key's old action takes the freed key";
    // A refused key must leave the binding as it was. Key::Count is no key at all and is refused
    // like the rest.
    for (Key k : {Key::Escape, Key::Enter, Key::KeypadEnter, Key::M, Key::Q, Key::O, Key::Count}) {
        EXPECT_FALSE(b.Bind(Action::Pause, k));
        EXPECT_EQ(b[Action::Pause], Key::P);
    }
    EXPECT_FALSE(b.Bind(Action::Count, Key::B));
    EXPECT_TRUE(b.Bind(Action::Pause, Key::P)) << "binding a key to its own action is a no-op";
    EXPECT_EQ(b[Action::Pause], Key::P);
}

TEST_F(RouterFixture, ReboundKeysMoveFireBombAndPause) {
    KeyBindings& k = router.Keys;
    // No action owns the new keys, so nothing is swapped and the old ones, such as Space and P,
    // end up with no action.
    k.Bind(Action::MoveUp, Key::I);
    k.Bind(Action::MoveRight, Key::L);
    k.Bind(Action::FireLeft, Key::J);
    k.Bind(Action::Bomb, Key::LeftShift);
    k.Bind(Action::Pause, Key::Digit0);
    Keys()[Key::I].Held = Keys()[Key::L].Held = Keys()[Key::J].Held = true;
    Keys()[Key::W].Held = Keys()[Key::D].Held = Keys()[Key::Left].Held = true; // no longer bound
    Frame();
    EXPECT_NEAR(router.Controls.Move.x, 0.70710678f, 1e-6f);
    EXPECT_NEAR(router.Controls.Move.y, 0.70710678f, 1e-6f);
    EXPECT_EQ(router.Controls.Aim, (Core::Vector2{-1, 0}));
    // Releases the held keys so that the presses below stand alone.
    Keys() = {};

    Press(Key::Space);
    Frame();
    EXPECT_FALSE(router.Controls.Bomb) << "Space is free now";
    EXPECT_TRUE(router.Confirm) << "but still confirms in menus";
    Press(Key::LeftShift);
    Frame();
    EXPECT_TRUE(router.Controls.Bomb);
    Press(Key::RightShift);
    Frame();
    EXPECT_TRUE(router.Controls.Bomb) << "a Shift no action has bombs, as it always did";
    // The built-in bomb on a Shift key applies only while no action owns that key.
    k.Bind(Action::FireDown, Key::RightShift);
    Press(Key::RightShift);
    Frame();
    EXPECT_FALSE(router.Controls.Bomb) << "once bound, it does only its action";

    Press(Key::P);
    Frame();
    EXPECT_FALSE(router.Pause);
    Press(Key::Digit0);
    Frame();
    EXPECT_TRUE(router.Pause);
    Press(Key::Escape);
    Frame();
    EXPECT_TRUE(router.Pause && router.Back) << "Esc always pauses";
}

} // namespace
} // namespace Orvex::Input::Testing
