#pragma once

// A tree view on the 120 x 60 screen of the control drawing world, drawn with DejaVu Sans 12 as
// the builder's default font, with the toolkit's own scroll bars and an owner window that notes
// the tree's records and answers its drag queries.
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontSamples.h"

#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/controls/KWWinScrollbar.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/treeview/KWWinTreeView.h"
#include "ui/fonts/cKWFont.h"
#include "ui/window/KWWinMsg.h"
#include "util/PXClock.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

constexpr Uint32 kTreeTestWindowId = 7;

// Notes every record of the tree by name, checking the window id where a record carries it.
class cTreeOwner final : public KWWin
{
public:
    explicit cTreeOwner(cIKWWinMgr* manager) : KWWin(manager, manager->GetKeyboardState()) {}

    bool DoWinMsg(const KWWinMsg& msg) override
    {
        const Uint32 w1 = Uint32(msg.word1);
        const Uint32 w2 = Uint32(msg.word2);
        const Uint32 w3 = Uint32(msg.word3);
        const std::string node = std::to_string(w2);
        switch (msg.type)
        {
            case kKWWinTreeViewMsgSelectionChanged:
                return _Note(w1 == kTreeTestWindowId && w2 == 0 && w3 == 0, "changed");
            case kKWWinTreeViewMsgActivate:
                return _Note(w1 == kTreeTestWindowId && w3 == 0, "activate " + node);
            case kKWWinTreeViewMsgExpanded:
                return _Note(w1 == kTreeTestWindowId && w3 == 0, "expanded " + node);
            case kKWWinTreeViewMsgCollapsed:
                return _Note(w1 == kTreeTestWindowId && w3 == 0, "collapsed " + node);
            case kKWWinTreeViewMsgRightClick:
                return _Note(w2 == 0 && w3 == 0, "right " + std::to_string(w1));
            case kKWWinTreeViewMsgClick:
                return _Note(w2 == 0 && w3 == 0, "click " + std::to_string(w1));
            case kKWWinTreeViewMsgDrop:
                return _Note(w1 == kTreeTestWindowId, "drop " + std::to_string(Sint32(w2)) + " " +
                                                          std::to_string(Sint32(w3)));
            case kKWWinTreeViewMsgDragQuery:
                ++queries;
                if (allowDrags)
                    *reinterpret_cast<Uint8*>(msg.word2) = 1;
                return true;
            default:
                return KWWin::DoWinMsg(msg);
        }
    }

    std::vector<std::string> notes;
    bool allowDrags = false;
    int queries = 0;

private:
    bool _Note(bool wordsRight, const std::string& note)
    {
        notes.push_back(wordsRight ? note : note + " (wrong words)");
        return true;
    }
};

// A clock the test moves by hand, far beyond any real monotonic reading, so that the shared
// double-click stopwatch, whenever it was started, only ever sees it go forward.
class cTreeTestClock final : public cIPXClockSource
{
public:
    Uint64 GetMonotonicNanoseconds() override { return now; }
    Sint64 GetCalendarSeconds() override { return 0; }
    bool GetLocalTime(sPXCalendarTime&) override { return false; }
    static void AdvanceMs(Uint64 ms) { now += ms * 1000000; }

    // Shared by every test, so that it never goes back.
    static inline Uint64 now = Uint64(1) << 62;
};

// Public, so that the tables' actions reach the fixture.
class cTreeViewWorld : public cControlDrawWorld
{
public:
    using cControlDrawWorld::manager;
    using cControlDrawWorld::root;
    using cControlDrawWorld::service;
    using cControlDrawWorld::system;

    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        font->AddRef();
        font->SetFilePath(cPXString(FontSamples::kDejaVuSans));
        font->SetSize(12);
        font->SetEncoding(8);
        ASSERT_TRUE(font->Open());
        font->SetRenderMode(3);
        builder->fonts[kKWFontStyleDefault] = font;
        builder->makeScrollbar = [this](Uint32 id, Uint32 direction, Sint32 minimum, Sint32 maximum,
                                        Sint32 value) -> cIKWWinScrollbar*
        {
            auto* bar = new KWWinScrollbar(&manager, manager.GetKeyboardState());
            cIKWWinScrollbar* part = bar->GetScrollbarInterface();
            part->AddRef();
            part->GetSlider()->SetDirection(Sint32(direction));
            part->GetSlider()->SetMinValue(minimum);
            part->GetSlider()->SetMaxValue(maximum);
            bar->SetID(id);
            part->SetValue(value);
            return part;
        };
        previousClock = PXSetClockSource(&clock);
        owner = new cTreeOwner(&manager);
    }
    void TearDown() override
    {
        Drop();
        owner.Reset();
        PXSetClockSource(previousClock);
        builder->makeScrollbar = nullptr;
        builder->fonts.erase(kKWFontStyleDefault);
        font->Release();
        cControlDrawWorld::TearDown();
    }
    void Drop()
    {
        if (tree)
        {
            root->RemoveChild(tree.get());
            if (tree->GetWinMgr() != &manager)
                manager.UnregisterWindow(tree.get());
        }
        tree.Reset();
        system->screen->Clear(0, nullptr);
    }
    // A new tree over the area, owned by the owner window and shown on the screen.
    KWWinTreeView* Make(const KWRect& area = {0, 0, 120, 60}, cIKWWinMgr* with = nullptr)
    {
        Drop();
        cIKWWinMgr* treeManager = with ? with : &manager;
        tree = new KWWinTreeView(treeManager, treeManager->GetKeyboardState());
        tree->SetID(kTreeTestWindowId);
        tree->SetArea(area.left, area.top, area.right, area.bottom);
        tree->SetNotifyTarget(owner.get());
        // The root's manager must know a tree of another manager's to take it as a child.
        if (with)
            manager.RegisterWindow(tree.get());
        root->AddChild(tree.get());
        owner->notes.clear();
        return tree.get();
    }
    Uint32 Add(Uint32 parent, const char* text, Sint32 position = kKWWinTreeViewInsertLast)
    {
        return tree->InsertNode(parent, position, cPXString(text), 0);
    }
    // The display rows' texts, separated by spaces.
    std::string Rows()
    {
        tree->Layout();
        std::string rows;
        for (Uint32 row = 0; row < tree->GetRowCount(); ++row)
            rows += (rows.empty() ? "" : " ") +
                    std::string(tree->GetNodeText(tree->GetDisplayRow(row)->id).ToChar());
        return rows;
    }
    // The node's subtree as "text(child child)".
    std::string Shape(Uint32 id)
    {
        std::string shape = tree->GetNodeText(id).ToChar();
        std::vector<Uint32> children(tree->GetChildCount(id));
        if (children.empty())
            return shape;
        tree->GetChildIds(id, children.data());
        shape += "(";
        for (std::size_t i = 0; i < children.size(); ++i)
            shape += (i ? " " : "") + Shape(children[i]);
        return shape + ")";
    }
    std::vector<std::string> TakeNotes()
    {
        std::vector<std::string> notes;
        notes.swap(owner->notes);
        return notes;
    }
    void Draw()
    {
        root->Invalidate();
        tree->Invalidate();
        Frame();
    }
    // The centre of a node's drawn rectangle in window coordinates.
    static void Centre(const KWRect& r, KWWinTreeView& view, Sint32& x, Sint32& y)
    {
        Uint32 marginX = 0;
        Uint32 marginY = 0;
        view.GetMargins(marginX, marginY);
        x = (r.left + r.right) / 2 + Sint32(marginX);
        y = (r.top + r.bottom) / 2 + Sint32(marginY);
    }
    bool Press(Sint32 x, Sint32 y, Uint32 modifiers = 0)
    {
        return tree->DoWinMsg({kKWWinMsgLButtonDown, std::uintptr_t(Uint32(x)),
                               std::uintptr_t(Uint32(y)), std::uintptr_t(modifiers) << 16});
    }
    bool PressText(Uint32 id, Uint32 modifiers = 0)
    {
        Sint32 x = 0;
        Sint32 y = 0;
        Centre(tree->FindNode(id)->textRect, *tree, x, y);
        return Press(x, y, modifiers);
    }
    bool Key(Uint32 key) { return tree->DoWinMsg({kKWWinMsgKeyDown, key, 0, 0}); }

    cKWFont* font = new cKWFont;
    cKWRefPtr<KWWinTreeView> tree;
    cKWRefPtr<cTreeOwner> owner;
    cTreeTestClock clock;
    cIPXClockSource* previousClock = nullptr;
};
