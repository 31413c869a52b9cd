#pragma once

#include "ui/window/cIKWWinGenHandler.h"
#include "util/cKWRefPtr.h"

class cIKWWin;
class cIVYRTractDeveloper;

// The layout of the tract developer's panel and the window the city view loads from it.
constexpr Uint32 kVYRTractPanelLayout = 0x6bc61f19;
constexpr Uint32 kVYRTractPanelWindowID = 0xabc619d2;
// The panel's two parts.
constexpr Uint32 kVYRTractPanelCollapsedID = 0x8bca20c3;
constexpr Uint32 kVYRTractPanelExpandedID = 0x2bc619af;
// The four style buttons, each standing for the style of its id.
constexpr Uint32 kVYRTractPanelFirstStyleID = 0x2000;
constexpr Uint32 kVYRTractPanelStyleCount = 4;
// Option A grows the styles one after the other, option B all at once.
constexpr Uint32 kVYRTractPanelOptionAID = 0xcbc61559;
constexpr Uint32 kVYRTractPanelOptionBID = 0xebc61560;
constexpr Uint32 kVYRTractPanelOptionALabelID = 0xcbc3c2b9;
constexpr Uint32 kVYRTractPanelOptionAControlID = 0xcbc61581;
// The years between style changes: set by the spinner, shown by the text.
constexpr Uint32 kVYRTractPanelYearsSpinnerID = 0xabc61550;
constexpr Uint32 kVYRTractPanelYearsTextID = 0xabc61589;
constexpr Uint32 kVYRTractPanelSwitchID = 0x0bc61548;
constexpr Uint32 kVYRTractPanelSwitchOtherID = 0x2bc619f3;
constexpr Uint32 kVYRTractPanelCollapseID = 0xcbc61567;
constexpr Uint32 kVYRTractPanelExpandID = 0xebc619fd;

// Drives the panel of the tract developer's building styles: which styles may grow, whether
// they grow all at once, and the years between changes. It only passes the values on to the
// city's tract developer; a style is never switched off when it is the last one on.
class cVYRTractDeveloperPanel final : public cIKWWinGenHandler
{
public:
    explicit cVYRTractDeveloperPanel(cIKWWin* panel);
    cVYRTractDeveloperPanel(const cVYRTractDeveloperPanel&) = delete;
    cVYRTractDeveloperPanel& operator=(const cVYRTractDeveloperPanel&) = delete;

    // The handler's id only.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init();
    bool Shutdown();
    // Reads the developer into the controls and shows the panel.
    void Refresh();
    void Hide();
    bool IsVisible() const;
    void SetExpanded(bool expanded);
    bool IsExpanded() const { return mExpanded; }

    // Every case lets the panel's own handling go on.
    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }

private:
    ~cVYRTractDeveloperPanel();
    static cIVYRTractDeveloper* _Developer();
    void _OnClick(Uint32 id, bool on);
    void _SetButton(Uint32 id, bool on) const;
    void _ShowYears(cIVYRTractDeveloper& developer) const;
    void _ApplyLastStyleRule() const;

    Uint32 mRefCount = 0;
    bool mInitialised = false;
    cKWRefPtr<cIKWWin> mPanel;
    cKWRefPtr<cIKWWin> mCollapsed;
    cKWRefPtr<cIKWWin> mExpandedPart;
    bool mExpanded = true;
};
