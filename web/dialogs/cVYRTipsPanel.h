#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/window/cKWWinGenHandlerBase.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWHTMLWindow;
class cIKWWin;
struct KWWinMsg;

// The tips window's layout and windows.
constexpr Uint32 kVYRTipsLayout = 0xca3bdd94;
constexpr Uint32 kVYRTipsWindowID = 0x4a3be152;
constexpr Uint32 kVYRTipsPagePlaceID = 0xaa3be17e;
constexpr Uint32 kVYRTipsCheckButtonID = 0xaa3be181;
constexpr Uint32 kVYRTipsNextID = 0x2a3ea604;
constexpr Uint32 kVYRTipsPreviousID = 0x4a3ea5fd;
constexpr Uint32 kVYRTipsCloseIDs[3] = {0x42b7c356, 0x42b7c353, 0xaa3be170};
// A tip is a property set of this kind whose text property holds the key of its page.
constexpr Uint32 kVYRTipKindProperty = 0x10;
constexpr Uint32 kVYRTipKind = 0x29;
constexpr Uint32 kVYRTipTextProperty = 0x6a3e9d02;

// The window of short pages, the tips, that the city view opens at its start: it goes on with the
// tip after the one shown last and steps forward and back through the data set's tips. Closing
// keeps the last tip and the state of its check button in the preferences.
class cVYRTipsPanel final : public cKWWinGenHandlerBase
{
public:
    cVYRTipsPanel(const cVYRTipsPanel&) = delete;
    cVYRTipsPanel& operator=(const cVYRTipsPanel&) = delete;

    // The window was filled once in this run.
    static bool WasShown();
    // At least one tip exists; the data set is searched once a run.
    static bool HasTips();
    // Opens the window under the main window; false, and nothing done, without a main window or
    // layout or while a tips window is open. With out, the caller gets the panel, referenced.
    static bool Show(cVYRTipsPanel** out);
    // Forgets what this run showed and found, as a new run of the game starts.
    static void ResetForNewRun();

    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;

    void Close();
    cIKWWin* GetWindow() const;
    // The keys of the tips found and the one shown.
    const std::vector<cKWPersistResourceKey>& GetTips() const { return mTips; }
    Uint32 GetTipIndex() const { return mIndex; }

private:
    cVYRTipsPanel() = default;
    ~cVYRTipsPanel() = default;

    void _Fill();
    void _CollectTips();
    void _ShowTip();
    void _Step(bool forward);

    std::vector<cKWPersistResourceKey> mTips;
    Uint32 mIndex = 0;
    cKWRefPtr<cIKWWinGen> mpWindow;
    cKWRefPtr<cIKWHTMLWindow> mpPage;
};
