/*
 * Lets tests run a pie menu without real glyphs or a real modal loop. What the menu draws ends up
 * as a list of texts with their positions and colours, and a modal run is one call of a function
 * set by the test.
 */
#pragma once

// A font that measures 8 pixels a byte and 10 high and notes what it draws, and a manager
// stand-in with a cursor and a modal run the test scripts.
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinMgrStandIn.h"

#include <functional>
#include <string>
#include <vector>

class cPieTestFont final : public cFontStandIn
{
public:
    struct sDrawn
    {
        std::string text;
        Sint32 x, y;
        Uint32 color;
    };

    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Other interfaces are refused and leave out untouched.
        if (iid != kKWUnknownIID && iid != kKWIIDFont)
            return false;
        *out = static_cast<cIKWFont*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refCount; }
    Uint32 Release() override { return --refCount; }
    Uint32 GetColor() override { return color; }
    void SetColor(Uint32 c, Uint32) override { color = c; }
    void GetTextExtent(const void*, Uint32 length, KWRect& out) override
    {
        // "Go" measures 16 x 10; the menu adds 3 pixels on each side, which makes a box of 22 x
        // 16.
        out = {0, 0, Sint32(8 * length), 10};
    }
    bool DrawText(cIKWBitmap*, Sint32 x, Sint32 y, const void* text, Uint32 length, Uint32, Uint32,
                  const KWRect*, KWPoint*) override
    {
        // The text is taken by its length, with no need of a terminator, and with the colour set
        // at this moment. The bitmap stays untouched.
        drawn.push_back({std::string(static_cast<const char*>(text), length), x, y, color});
        return true;
    }

    // Starts with the owner's own reference; Release frees nothing, so the font can be a plain
    // member or local.
    Uint32 refCount = 1;
    Uint32 color = 0x123456;
    std::vector<sDrawn> drawn;
};

class cPieWinMgr final : public cWinMgrStandIn
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID && iid != kKWWinMgrIID)
            return false;
        *out = static_cast<cIKWWinMgr*>(this);
        return true;
    }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    void GetCursorPos(Sint32& x, Sint32& y) override
    {
        x = cursor[0];
        y = cursor[1];
    }
    Sint32 DoModal(cIKWWin* window) override
    {
        modalRuns.push_back(window);
        if (modalLoop)
            modalLoop();
        // Answers the latest entry. Earlier runs stay in the list, so a test with several runs
        // clears it in between; with no entry the run counts as failed.
        return endedModal.empty() ? kKWModalResultFailed : endedModal.back().second;
    }

    Sint32 cursor[2] = {};
    std::function<void()> modalLoop;
};
