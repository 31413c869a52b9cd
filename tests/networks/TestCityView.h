#pragma once

#include "gameui/cIVYRView3DWin.h"
#include "tests/ui/CursorStandIn.h"
#include "tests/ui/WinMgrStandIn.h"
#include "ui/window/KWWin.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "util/cIKWString.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class cTestCursor : public cCursorStandIn
{
public:
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    Uint32 refs = 0;
};

// Cursors of every id but the unknown one, made on first use.
class cTestCursors : public cIKWCursorManager
{
public:
    static constexpr Uint32 kUnknown = 0xdead;

    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool AddCursorFromFile(const cIKWString&, Uint32) override { return false; }
    bool AddCursor(cIKWCursor*, Uint32) override { return false; }
    bool RemoveCursor(Uint32) override { return false; }
    cIKWCursor* GetCurrentCursor() override { return nullptr; }
    cIKWCursor* FindCursor(Uint32 id) override
    {
        if (id == kUnknown)
            return nullptr;
        std::unique_ptr<cTestCursor>& cursor = cursors[id];
        if (!cursor)
            cursor = std::make_unique<cTestCursor>();
        return cursor.get();
    }
    bool SetCurrentCursor(cIKWCursor*) override { return false; }
    bool SetCursorByID(Uint32) override { return false; }
    bool PushCursor(Uint32) override { return false; }
    bool PopCursor() override { return false; }
    void ShowSystemCursor() override {}
    void HideSystemCursor() override {}

    std::map<Uint32, std::unique_ptr<cTestCursor>> cursors;
};

// A city view over flat ground: screen positions are world x and z, the picked height is what
// the test sets. Its window belongs to a window manager of its own, which keeps the capture.
class cTestCityView : public cIVYRView3DWin
{
public:
    cTestCityView() { winMgr.cursorManager = &cursors; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWWinIID)
            return false;
        *out = static_cast<cIKWWin*>(window.get());
        window->AddRef();
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Pick(Sint32 screenX, Sint32 screenY, Float32 (&point)[3], Uint32) override
    {
        point[0] = static_cast<Float32>(screenX);
        point[1] = height;
        point[2] = static_cast<Float32>(screenY);
        return picks;
    }
    bool PickAtHeight(Sint32 screenX, Sint32 screenY, Float32 planeHeight,
                      Float32 (&point)[3]) override
    {
        planes.push_back(planeHeight);
        point[0] = static_cast<Float32>(screenX);
        point[1] = planeHeight;
        point[2] = static_cast<Float32>(screenY);
        return true;
    }
    void SetPointerText(Uint32 id, Sint32, Sint32, const cIKWString& text, Uint32) override
    {
        pointerId = id;
        pointerText = text.ToChar();
    }
    void ClearPointerText(Uint32 id) override
    {
        if (id == pointerId)
            pointerText.clear();
        ++clears;
    }
    void SetCostDisplay(bool on) override { costDisplay = on; }
    void ShowCost(Sint64 cost) override
    {
        shownCost = cost;
        costDisplay = true;
    }

    cVYRViewInputControl* GetCurrentInputControl() const override { return current; }
    bool PopInputControl(bool quiet) override
    {
        pops.push_back(quiet);
        return current != nullptr;
    }
    void OnControlDragBegin() override { ++dragBegins; }
    Uint32 GetCameraRotation() const override { return cameraRotation; }

    Float32 height = 0.0f;
    bool picks = true;
    std::vector<Float32> planes;
    Uint32 pointerId = 0;
    std::string pointerText;
    int clears = 0;
    bool costDisplay = false;
    Sint64 shownCost = -1;
    cVYRViewInputControl* current = nullptr;
    std::vector<bool> pops;
    int dragBegins = 0;
    Uint32 cameraRotation = 0;
    cTestCursors cursors;
    cLocalWinMgr winMgr;
    cKWRefPtr<KWWin> window{new KWWin(&winMgr, nullptr)};
};
