/*
 * Presses and releases keys on a cPXKeyboardState and checks which combos, modifiers and key codes
 * its queries then report.
 */
#include "util/cPXKeyboardState.h"

#include <gtest/gtest.h>

TEST(KeyboardState, CombosNeedExactlyTheirModifiers)
{
    cPXKeyboardState keys;
    constexpr Uint32 kKey = 'S';
    EXPECT_FALSE(keys.IsKeyComboDown(kKey, 0));
    keys.SetKeyDown(cPXKeyboardState::kControlKey);
    keys.SetKeyDown(cPXKeyboardState::kShiftKey);
    keys.SetKeyDown(kKey);
    EXPECT_EQ(keys.GetModifierMask(), 3u);
    // Control and Shift are held, so the mask is 3 and a combo asking for just 2 fails: the masks
    // must be equal, not merely overlap.
    const struct
    {
        Uint32 mask;
        bool down;
    } cases[] = {{2, false}, {3, true}, {7, false}, {0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(keys.IsKeyComboDown(kKey, c.mask), c.down) << c.mask;

    keys.SetKeyUp(cPXKeyboardState::kShiftKey);
    EXPECT_TRUE(keys.IsKeyComboDown(kKey, 2));
    // Shift counts 1, Control 2 and Alt 4, so Control with Alt gives 6.
    keys.SetKeyDown(cPXKeyboardState::kAltKey);
    EXPECT_EQ(keys.GetModifierMask(), 6u);
    keys.Reset();
    EXPECT_FALSE(keys.IsKeyDown(kKey));
    EXPECT_EQ(keys.GetModifierMask(), 0u);
}

TEST(KeyboardState, ModifiersAndTheEdgeOfTheTable)
{
    cPXKeyboardState keys;
    for (Uint32 key = 0; key < 300; ++key)
        EXPECT_EQ(keys.IsModifierKey(key), key >= 16 && key <= 18) << key;
    keys.SetKeyDown(255);
    // Code 255 is the last one kept, so pressing 256 must leave no trace.
    keys.SetKeyDown(256);
    EXPECT_TRUE(keys.IsKeyDown(255));
    EXPECT_FALSE(keys.IsKeyDown(256)) << "beyond the table";
    EXPECT_FALSE(keys.IsKeyDownNow(65)) << "no window system has reported it";
}
