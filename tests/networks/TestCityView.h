/*
 * Stands in for the city view, its camera and its cursors, so that code driving a view can run
 * with no renderer or terrain and be checked by what it asked for. Queries answer from public
 * fields that a test fills in beforehand, such as `height`, `picks` and `current`, while commands
 * append to lists or step counters that the test reads afterwards. The view owns its cursors,
 * window manager and window and joins them as it is constructed; the camera is a separate object.
 * The reference counts of the view, the camera and the cursors do not control how long these live.
 */
#pragma once

#include "tests/gameui/View3DWinDefaults.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/cIVYRViewCamera.h"
#include "tests/ui/CursorStandIn.h"
#include "tests/ui/WinMgrStandIn.h"
#include "ui/window/KWWin.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "util/cIKWString.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class cTestCursor : public cCursorStandIn
{
public:
    Uint32 AddRef() override { return ++refs; }
    // Stops at 0 instead of wrapping, and deletes nothing: the cursor belongs to the map in
    // cTestCursors, so a test can still read `refs` after the last release.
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
        // The lookup inserts an empty entry for a new id, which is filled just below. Later calls
        // with the same id return the same cursor, so pointers can be compared and counts add up
        // over a test.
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

// The screen is the ground seen from above: screen x is world x, screen y is world z.
class cTestViewCamera : public cIVYRViewCamera
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    Uint32 GetZoomLevel() const override { return zoom; }
    void SetZoom(Uint32 level) override { zoom = level; }
    void GetTarget(Float32 (&point)[3]) const override
    {
        for (int i = 0; i < 3; ++i)
            point[i] = target[i];
    }
    void SetTarget(const Float32 (&point)[3]) override
    {
        // Counts calls, not changes: setting the target it already has still adds one.
        ++targetsSet;
        for (int i = 0; i < 3; ++i)
            target[i] = point[i];
    }
    void SetVelocity(const Float32 (&v)[3]) override
    {
        for (int i = 0; i < 3; ++i)
            velocity[i] = v[i];
    }
    void GetScreenSize(Sint32& width, Sint32& height) const override
    {
        width = 1200;
        height = 600;
    }
    // The height is dropped here and GetGroundPoint gives it back as 0, so a round trip keeps x
    // and z only. World (40, 7, 90) goes to screen (40, 90) and returns as (40, 0, 90).
    bool ProjectToScreen(const Float32 (&point)[3], Float32 (&screen)[2]) const override
    {
        screen[0] = point[0];
        screen[1] = point[2];
        return true;
    }
    bool GetGroundPoint(const Float32 (&screen)[2], Float32 (&point)[3]) const override
    {
        point[0] = screen[0];
        point[1] = 0.0f;
        point[2] = screen[1];
        return true;
    }
    bool AddDrawnObject(cIKWUnknown* object, Uint32 first, Uint32 second) override
    {
        // Keyed by the object, so adding one again replaces its two numbers and a single removal
        // is enough. The pointer is stored without taking a reference.
        drawn[object] = {first, second};
        return true;
    }
    bool RemoveDrawnObject(cIKWUnknown* object) override { return drawn.erase(object) != 0; }
    Uint32 zoom = 0;
    Float32 target[3] = {};
    Float32 velocity[3] = {};
    int targetsSet = 0;
    std::map<cIKWUnknown*, std::pair<Uint32, Uint32>> drawn;
};

// A city view over flat ground: screen positions are world x and z, the picked height is what
// the test sets. Its window belongs to a window manager of its own, which keeps the capture.
class cTestCityView : public cView3DWinDefaults
{
public:
    // The window was already made with &winMgr by its member initialiser; the cursors are hooked
    // up afterwards, before a test can use the view.
    cTestCityView() { winMgr.cursorManager = &cursors; }
    // Answers for the window interface alone, and a refused id leaves *out untouched. The window
    // handed out carries a reference that the caller has to release.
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
    // The point is filled in even when `picks` is false, so a caller that ignores the result still
    // gets plausible coordinates.
    bool PickWorldPoint(Sint32 screenX, Sint32 screenY, Float32 (&point)[3], Uint32) override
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
    // Holds one tip at a time: a second id overwrites the first. A null title is stored as empty
    // text, which looks the same as a removed tip, so use `clears` to tell them apart.
    void SetToolTip(Uint32 id, Uint32, const cIKWString* title, const cIKWString*, Uint32) override
    {
        pointerId = id;
        pointerText = title ? title->ToChar() : "";
    }
    void RemoveToolTip(Uint32 id) override
    {
        // Removing some other id leaves the text alone but is still counted below.
        if (id == pointerId)
            pointerText.clear();
        ++clears;
    }
    // Shares its flag with ShowAmountLabel, which also switches it on; the last of the two calls
    // decides what a test sees.
    void FreezeCostLabel(bool on) override { costDisplay = on; }
    void ShowAmountLabel(Uint32 amount) override
    {
        shownCost = amount;
        costDisplay = true;
    }
    void MoveToolTipToWorldPoint(const Float32 (&point)[3]) override
    {
        costPlaces.push_back({point[0], point[1], point[2]});
    }

    cVYRViewInputControl* GetCurrentInputControl() const override { return current; }
    // Records the request and leaves `current` in place, so the result says whether there was a
    // control to pop. A test that needs it gone must clear `current` itself.
    bool PopInputControl(bool quiet) override
    {
        pops.push_back(quiet);
        return current != nullptr;
    }
    void StopKeyScroll() override { ++dragBegins; }
    Uint32 GetCameraRotation() const override { return cameraRotation; }
    bool SetZoom(Sint32 level) override
    {
        zooms.push_back(level);
        return true;
    }
    bool SetZoomRange(Sint32 minimum, Sint32 maximum) override
    {
        zoomRanges.push_back({minimum, maximum});
        return true;
    }
    void CloseSecondModalPanel() override { closes.push_back("second modal panel"); }
    void CloseModalPanel() override { closes.push_back("modal panel"); }

    std::vector<std::pair<Sint32, Sint32>> zoomRanges;
    Float32 height = 0.0f;
    bool picks = true;
    std::vector<Float32> planes;
    Uint32 pointerId = 0;
    std::string pointerText;
    int clears = 0;
    bool costDisplay = false;
    // Wider than the Uint32 amounts and signed, so that -1 can mean that no amount was shown yet.
    Sint64 shownCost = -1;
    std::vector<std::array<Float32, 3>> costPlaces;
    cVYRViewInputControl* current = nullptr;
    std::vector<bool> pops;
    int dragBegins = 0;
    Uint32 cameraRotation = 0;
    std::vector<Sint32> zooms;
    // Both modal panel methods write here, which preserves the order in which they were called.
    std::vector<std::string> closes;
    cTestCursors cursors;
    cLocalWinMgr winMgr;
    // Must stay below `winMgr`, whose address it takes, as `winMgr` must stay below `cursors`.
    // Members are destroyed in reverse, so the view lets go of the window before the manager and
    // the cursors go.
    cKWRefPtr<KWWin> window{new KWWin(&winMgr, nullptr)};
};
