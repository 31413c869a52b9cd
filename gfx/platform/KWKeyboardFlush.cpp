#include "gfx/platform/KWKeyboardFlush.h"

#include "platform/PXPlatformWindow.h"

Uint32 KWMarkFinishedKeyPresses(const sPXQueuedKeyMessage* messages, Uint32 count, bool* dropped)
{
    Uint32 marked = 0;
    const auto mark = [&](Uint32 i)
    {
        dropped[i] = true;
        ++marked;
    };
    for (Uint32 i = 0; i < count; ++i)
        dropped[i] = false;
    for (Uint32 i = count; i-- > 0;)
    {
        if (dropped[i])
            continue;
        if (messages[i].type == kPXWindowMessageText)
        {
            mark(i);
            continue;
        }
        if (messages[i].type != kPXWindowMessageKeyUp)
            continue;
        // Back to the previous key up: every key down of this key there belongs to this press,
        // the auto-repeated ones included, so none is left without its key up.
        bool pressed = false;
        for (Uint32 j = i; j-- > 0;)
        {
            if (messages[j].type == kPXWindowMessageKeyUp)
                break;
            if (messages[j].type == kPXWindowMessageKeyDown && messages[j].key == messages[i].key &&
                !dropped[j])
            {
                mark(j);
                pressed = true;
            }
        }
        if (pressed)
            mark(i);
    }
    return marked;
}
