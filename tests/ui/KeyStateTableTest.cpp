#include "ui/services/cKWKeyStateTable.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

namespace
{

TEST(KeyStateTable, OnlyShiftControlAndAltAreModifiers)
{
    cKWKeyStateTable keys;
    const struct
    {
        Uint32 key;
        bool modifier;
        Uint32 bit;
    } cases[] = {{0x10, true, 1},  {0x11, true, 2},  {0x12, true, 4},  {0x0f, false, 0},
                 {0x13, false, 0}, {0xa0, false, 0}, {0x110, false, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(keys.IsModifierKey(c.key), c.modifier) << c.key;
        keys.KeyDown(c.key);
        EXPECT_EQ(keys.GetModifiers(), c.bit) << c.key;
        EXPECT_EQ(keys.IsKeyComboDown(c.key, c.bit), c.key < 256) << c.key;
        keys.KeyUp(c.key);
    }
}

TEST(KeyStateTable, ResetForgetsEveryHeldKey)
{
    cKWKeyStateTable keys;
    for (const Uint32 key : {0x10u, 0x41u, 0xffu})
        keys.KeyDown(key);
    EXPECT_EQ(keys.HeldKeys(), (std::set<Uint32>{0x10, 0x41, 0xff}));
    keys.Reset();
    EXPECT_TRUE(keys.HeldKeys().empty());
    EXPECT_FALSE(keys.IsKeyDown(0x41));
    EXPECT_EQ(keys.GetModifiers(), 0u);
    keys.KeyDown(0x41);
    EXPECT_TRUE(keys.IsKeyDown(0x41)) << "downs count again after a reset";
}

TEST(KeyStateTable, TheWindowSystemIsAskedForLiveAndToggleStates)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    cKWKeyStateTable keys;
    keys.KeyDown(0x41);
    EXPECT_FALSE(keys.IsKeyDownAsync(0x41)) << "not what the table holds";
    EXPECT_FALSE(keys.IsKeyDownAsync(0x400));
    EXPECT_FALSE(keys.IsKeyToggled(0x41)) << "not a toggle key";
}

} // namespace
