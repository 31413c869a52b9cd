/*
 * Builds the small world in which the grid tests run. The fixture registers the services with the
 * framework, hangs a notify window under the root and makes the grid a child of that window, so
 * the grid's notifications arrive there as messages and become lines of text. The font replaces
 * real glyph measuring with plain arithmetic, which lets a test work out row heights by hand.
 * SetUp must come before Make, and Make before Texts or Text, because these two go through the
 * fixture's grid pointer.
 */
#pragma once

// A real grid under the framework's manager stand-in with a real builder (which makes its scroll
// bars), a font of 10-pixel lines and 6-pixel characters, a sound system that notes what it
// plays and a notify target that writes down what the grid tells it.
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/LayoutTestSupport.h"
#include "tests/ui/SoundSystemStandIn.h"
#include "tests/ui/ValueControlSupport.h"
#include "tests/ui/WinMgrStandIn.h"

#include "framework/cKWFrameWork.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/controls/grid/KWWinGrid.h"
#include "ui/window/KWWinMsg.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Lines 10 pixels high, 6 pixels a character; a text wraps at the width it is given.
class cGridFont final : public cCountedFontStandIn
{
public:
    Sint32 GetLineHeight() override { return 10; }
    Uint32 FitLine(const void*, Uint32 length, Uint32 width, Uint32* outWidth, Uint32) override
    {
        // With 21 characters in 100 pixels, 100 / 6 gives 16, so 16 characters fit and the width
        // reported is 96. At least one character is taken even when the width is below 6, so that
        // a caller breaking text into lines moves forward.
        const Uint32 fit = std::max<Uint32>(1, std::min(length, width / 6));
        if (outWidth)
            *outWidth = 6 * fit;
        return fit;
    }
    Uint32 CountLines(const void*, Uint32 length, Uint32 width) override
    {
        // Rounds up: 21 characters at 16 a line give (21 + 15) / 16 = 2 lines. The lower limit of
        // 1 keeps the divisor from being 0 in a very narrow cell.
        const Uint32 perLine = std::max<Uint32>(1, width / 6);
        return (length + perLine - 1) / perLine;
    }
    bool DrawTextInRect(cIKWBitmap*, const KWRect* area, const void* text, Uint32 length,
                        Uint32 align, Uint32 color, Uint32 backColor, const KWRect*,
                        KWPoint*) override
    {
        // The text is cut by its length, not by a terminator, and copied, so the line outlives the
        // caller's buffer.
        drawn.push_back(std::string(static_cast<const char*>(text), length) + " at " +
                        std::to_string(area->left) + "," + std::to_string(area->top) + " align " +
                        std::to_string(align) + " colour " + std::to_string(color) + " on " +
                        std::to_string(backColor));
        return true;
    }
    std::vector<std::string> drawn;
};

// Writes each notification down as a line: what it is and the cell, hit or key it carries.
class cGridNoteWin final : public KWWin
{
public:
    explicit cGridNoteWin(cIKWWinMgr* manager) : KWWin(manager, manager->GetKeyboardState()) {}
    bool DoWinMsg(const KWWinMsg& msg) override
    {
        // Reads word2 as a pointer to a hit, so it may only be called for the message types that
        // carry one. The values are copied into the string while the message is being handled.
        const auto hit = [&](const char* name)
        {
            const auto* h = reinterpret_cast<const KWWinGridHit*>(msg.word2);
            return std::string(name) + " " + std::to_string(h->part) + " " +
                   std::to_string(h->col) + " " + std::to_string(h->row);
        };
        switch (msg.type)
        {
            case kKWWinGridNotifySelChange:
            {
                const auto* p = reinterpret_cast<const KWPoint*>(msg.word2);
                notes.push_back("sel " + std::to_string(p->x) + " " + std::to_string(p->y));
                break;
            }
            case kKWWinGridNotifyClick:
                notes.push_back(hit("click"));
                break;
            case kKWWinGridNotifyDoubleClick:
                notes.push_back(hit("double"));
                break;
            case kKWWinGridNotifyHover:
                notes.push_back(hit("hover"));
                break;
            case kKWWinGridNotifyKey:
                // Here word2 is the key itself, not a pointer.
                notes.push_back("key " + std::to_string(msg.word2));
                break;
            case kKWWinGridNotifyDropDownCancel:
                notes.push_back("cancel");
                break;
            case kKWWinMsgKeyDown:
            case kKWWinMsgKeyUp:
                notes.push_back((msg.type == kKWWinMsgKeyDown ? "down " : "up ") +
                                std::to_string(msg.word1));
                break;
            default:
                break;
        }
        // Reports each message as handled, including those the switch passes over, and does not
        // hand it on to KWWin.
        return true;
    }
    std::vector<std::string> notes;
};

// Flags without scroll bars, headings, grid lines or outlines, rows and columns shown past the
// last used one.
constexpr Uint32 kGridPlain = kKWWinGridFlagPastLastCol | kKWWinGridFlagPastLastRow;

class GridWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        display->format = cKWPixelFormat(kKWPixelFormat_X8R8G8B8);
        frameWork.AddSystemService(display.get());
        frameWork.AddSystemService(windows.get());
        frameWork.AddSystemService(builder.get());
        frameWork.AddSystemService(sounds.get());
        // The services are registered before the builder is initialised, and the default font is
        // set before any grid exists, since a grid without a font of its own answers this one.
        builder->Init();
        builder->SetFontStyle(kKWFontStyleDefault, font.get());
        target = new cGridNoteWin(windows.get());
        windows->root->AddChild(target.get());
        target->SetArea(0, 0, 800, 600);
    }
    void TearDown() override
    {
        // The pointer is null when a test made no grid or reset it itself, as the looping tests
        // do.
        if (grid)
            target->RemoveChild(grid->GetWin());
        // The grid and then the target go while the services are still registered; the services
        // follow in the reverse order of SetUp.
        grid.Reset();
        windows->root->RemoveChild(target.get());
        target.Reset();
        frameWork.RemoveSystemService(sounds.get());
        frameWork.RemoveSystemService(builder.get());
        frameWork.RemoveSystemService(windows.get());
        frameWork.RemoveSystemService(display.get());
        KWSetFrameWork(nullptr);
    }
    // A grid of the flags and size at (0, 0) of the target, initialised, gutters 0 unless
    // kept, with its layout worked out.
    cIKWWinGrid* Make(Uint32 flags, Sint32 width = 250, Sint32 height = 100, bool gutters = false)
    {
        grid = new KWWinGrid(flags);
        grid->GetWin()->SetID(0x77);
        // Adding the window is what initialises the grid: SetArea answers false before this and
        // true after it.
        target->AddChild(grid->GetWin());
        if (!gutters)
            grid->SetGutters(0, 0, 0, 0);
        grid->SetArea(0, 0, width, height);
        grid->UpdateLayout();
        // Drops what the set-up itself caused, so a test starts with no notes.
        target->notes.clear();
        return grid.get();
    }
    void Texts(const std::vector<std::array<Sint32, 2>>& cells, const char* prefix = "t")
    {
        for (const auto& [c, r] : cells)
        {
            const std::string text = prefix + std::to_string(c) + "_" + std::to_string(r);
            grid->SetCellText(c, r, text.c_str(), 0, 1, false);
        }
    }
    std::string Text(Sint32 col, Sint32 row)
    {
        cPXString out;
        // A cell without text gives "-", which keeps it apart from a cell with an empty text.
        return grid->GetCellText(col, row, out) ? out.ToChar() : "-";
    }

    // Declared first and so destroyed last, after the services and windows below.
    cKWFrameWork frameWork;
    cKWRefPtr<cControlScreenSystem> display{new cControlScreenSystem()};
    cKWRefPtr<cTestWinMgr> windows{new cTestWinMgr()};
    cKWRefPtr<cKWWinBuilder> builder{new cKWWinBuilder()};
    cKWRefPtr<cSoundSystemStandIn> sounds{new cSoundSystemStandIn()};
    cKWRefPtr<cGridFont> font{new cGridFont()};
    cKWRefPtr<cGridNoteWin> target;
    cKWRefPtr<KWWinGrid> grid;
};
