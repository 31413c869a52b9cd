/*
 * Checks the cursor and clipboard layers over SDL, with the offscreen video driver where the
 * environment names none. Converting cursor planes is plain bit work and needs no video, while
 * standard cursors and clipboard text go through SDL. Clipboard changes reach a listener as SDL
 * events, which the test pushes itself and counts through the listener's data pointer.
 */
#include "platform/PXPlatformClipboard.h"
#include "platform/PXPlatformCursor.h"
#include "platform/PXPlatformVideo.h"

#include <SDL.h>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace
{

TEST(PlatformCursor, PlanesBecomeTheWindowSystemsDataAndMask)
{
    // AND, XOR -> data, mask: black, white, transparent and inverted pixels.
    struct Case
    {
        // The cases fit mask = ~AND and data = ~(AND ^ XOR). For 0xf0 and 0x3c, the two differ in
        // 0xcc, which gives data 0x33, and ~0xf0 gives mask 0x0f; that byte holds all four pixel
        // kinds.
        std::uint8_t andBits, xorBits, data, mask;
    } cases[] = {
        {0x00, 0x00, 0xff, 0xff}, {0x00, 0xff, 0x00, 0xff}, {0xff, 0x00, 0x00, 0x00},
        {0xff, 0xff, 0xff, 0x00}, {0xf0, 0x3c, 0x33, 0x0f},
    };
    for (const Case& c : cases)
    {
        std::uint8_t andPlane[128], xorPlane[128], data[128], mask[128];
        for (int i = 0; i < 128; ++i)
        {
            andPlane[i] = c.andBits;
            xorPlane[i] = c.xorBits;
        }
        PXConvertCursorPlanes(andPlane, xorPlane, data, mask);
        EXPECT_EQ(data[0], c.data) << int(c.andBits) << "/" << int(c.xorBits);
        EXPECT_EQ(mask[127], c.mask) << int(c.andBits) << "/" << int(c.xorBits);
    }
}

TEST(PlatformCursor, IdsWithoutAStandardCursorGiveNone)
{
    // The last argument 0 keeps a driver that the environment already names. This comes before
    // video starts, because SDL reads the variable then.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_TRUE(PXPlatformStartVideo());
    for (const std::uint32_t id : {0u, 4u, 12u, 13u, 14u, 18u, 0xffffffffu})
        EXPECT_EQ(PXGetStandardCursor(id), nullptr) << id;
    // Neither a missing cursor nor a standard one is destroyed or shown.
    PXSetCursor(nullptr);
    PXDestroyCursor(nullptr);
    // The driver in use may offer no such cursor, and then this part is passed over.
    if (sPXCursor* arrow = PXGetStandardCursor(1))
    {
        PXDestroyCursor(arrow);
        EXPECT_EQ(PXGetStandardCursor(1), arrow);
    }
}

struct sClipboardTestCount
{
    int changes = 0;
};

void _ClipboardTestChanged(void* data)
{
    ++static_cast<sClipboardTestCount*>(data)->changes;
}

TEST(PlatformClipboard, TextGoesThroughAndChangesAreHeard)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The ü and ß take two bytes each in UTF-8, so text that was recoded or cut on the way would
    // not match.
    ASSERT_TRUE(PXPlatformSetClipboardText("Grüße, Varnholt"));
    std::string text = "old";
    ASSERT_TRUE(PXPlatformGetClipboardText(text));
    EXPECT_EQ(text, "Grüße, Varnholt");
    ASSERT_TRUE(PXPlatformSetClipboardText(""));
    EXPECT_FALSE(PXPlatformGetClipboardText(text)) << "no text";
    EXPECT_EQ(text, "Grüße, Varnholt") << "left as it was";

    sClipboardTestCount count;
    ASSERT_TRUE(PXPlatformAddClipboardListener(_ClipboardTestChanged, &count));
    SDL_Event event{};
    event.type = SDL_CLIPBOARDUPDATE;
    // SDL calls its event watches inside SDL_PushEvent, so the count can be read without pumping
    // events.
    SDL_PushEvent(&event);
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
    EXPECT_EQ(count.changes, 1);
    PXPlatformRemoveClipboardListener(_ClipboardTestChanged, &count);
    event.type = SDL_CLIPBOARDUPDATE;
    SDL_PushEvent(&event);
    EXPECT_EQ(count.changes, 1) << "no longer listening";
    // The pushed events still lie in SDL's process-wide queue, where a later test would receive
    // them.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

} // namespace
