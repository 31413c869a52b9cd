/*
 * Runs the map window's panel: its button groups, its four layouts and its legend. Show points the
 * panel's buttons at this window, so a click arrives in DoWinMsg, passes the tutorial check and
 * goes to _OnControl, which turns the control id into a view number or a layout. A view change
 * calls SetBaseView and then UpdateLegend, which fills the legend from that view's exemplar.
 * mMainView, mDevelopmentView and mTrafficView remember choices, so that a collapsed panel or a
 * left group can be restored, and mbPoliceExtra carries a decision from UpdateLegend to
 * _ShowLayout.
 */
#include "gameui/datamap/cVYRWinMapView.h"

#include "advisors/tutorial/cVYRTutorialSystem.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCommandServer.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cVYRLocalizedString.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinFlatRect.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/window/KWWinMsg.h"

#include <algorithm>

namespace
{

// Ids in a group run without gaps, so a button's id minus the group's first id indexes the group's
// view table. Each count must therefore match both the id range and the table length.
constexpr Uint32 kMapPanelMainFirst = 0x5001;
constexpr Uint32 kMapPanelMainCount = 17;
constexpr Uint32 kMapPanelDevelopmentFirst = 0x6001;
constexpr Uint32 kMapPanelDevelopmentCount = 12;
constexpr Uint32 kMapPanelTrafficFirst = 0x8003;
constexpr Uint32 kMapPanelTrafficCount = 10;
// The main group's views; 0x5005 and 0x5008 open the development and traffic groups.
constexpr Uint32 kMapPanelMainViews[kMapPanelMainCount] = {0, 5, 3,  27, 0, 10, 7,  0, 32,
                                                           2, 1, 30, 28, 8, 24, 25, 26};
// For example, button 0x6004 has index 3 and selects view 50.
constexpr Uint32 kMapPanelDevelopmentViews[kMapPanelDevelopmentCount] = {40, 41, 42, 50, 51, 52,
                                                                         53, 54, 60, 61, 62, 63};
constexpr Uint32 kMapPanelTrafficViews[kMapPanelTrafficCount] = {76, 77, 78, 79, 80,
                                                                 81, 82, 83, 84, 85};
constexpr Uint32 kMapPanelDevelopmentButton = 0x5005;
constexpr Uint32 kMapPanelTrafficButton = 0x5008;
constexpr Uint32 kMapPanelTrafficGrid = 0x8001;
constexpr Uint32 kMapPanelTrafficFlow = 0x8002;
constexpr Uint32 kMapPanelCountModeFirst = 0x8100;
constexpr Uint32 kCommandCancel = 0x6a935cf1;
constexpr Uint32 kMapPanelTitleProperty = 0x4a0b47f4;
constexpr Uint32 kMapPanelSwatchProperty = 0x4a0b47f2;
constexpr Uint32 kMapPanelLabelProperty = 0x4a0b47f3;
constexpr Uint32 kMapPanelDefaultTitle = 0x2a5e854f;
constexpr Sint32 kMapPanelLabelLeft = 278;
constexpr Sint32 kMapPanelLabelTop = 24;
constexpr Sint32 kMapPanelSwatchLeft = 371;
constexpr Sint32 kMapPanelSwatchTop = 61;
constexpr Sint32 kMapPanelRowStep = 18;

// These values index the layouts table in _ShowLayout, so the two must keep the same order.
enum eMapPanelLayout
{
    kMapPanelLayoutLegend,
    kMapPanelLayoutDevelopment,
    kMapPanelLayoutTraffic,
    kMapPanelLayoutCollapsed,
};

// The children whose notifications the window takes while the panel is shown.
std::vector<Uint32> MapPanelChildIds()
{
    // The list mirrors the ids that _OnControl answers. A button handled there but absent here
    // would not get this window as its notify target from Show.
    std::vector<Uint32> ids;
    for (Uint32 i = 0; i < kMapPanelMainCount; ++i)
        ids.push_back(kMapPanelMainFirst + i), ids.push_back(0x5101 + i);
    for (Uint32 i = 0; i < kMapPanelDevelopmentCount; ++i)
        ids.push_back(kMapPanelDevelopmentFirst + i), ids.push_back(0x6101 + i);
    for (Uint32 i = 0; i < kMapPanelTrafficCount; ++i)
        ids.push_back(kMapPanelTrafficFirst + i);
    for (const Uint32 id : {0x8001u, 0x8002u, 0x8100u, 0x8101u, 0xca2871f0u, 0xca2871f1u,
                            0x8a2871d5u, 0xea2871d9u, 0xea2871e9u, 0x4a32ca92u, 0xea8b80a6u,
                            0x0a32cac3u, 0xa32cacd4u, 0xea8b80a7u, 0xea8b80a8u})
        ids.push_back(id);
    return ids;
}

// Checks the one button whose id is selected and unchecks the rest of the range, so a selected id
// outside the range clears the whole group. Ids without a button window are skipped.
void MapPanelSelectRadioButton(cIKWWin* root, Uint32 first, Uint32 count, Uint32 selected)
{
    if (!root)
        return;
    for (Uint32 id = first; id < first + count; ++id)
    {
        cKWRefPtr<cIKWWinBtn> button;
        if (root->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid()) && button)
            button->SetChecked(id == selected);
    }
}

void MapPanelEnableButtons(cIKWWin* root, Uint32 first, Uint32 count, bool enabled)
{
    if (!root)
        return;
    for (Uint32 id = first; id < first + count; ++id)
        if (cIKWWin* window = root->FindWindowByID(id))
            window->SetFlag(kKWWinFlagEnabled, enabled);
}

// A missing root or button counts as off, so callers need no check of their own.
bool MapPanelIsOn(cIKWWin* root, Uint32 id)
{
    cKWRefPtr<cIKWWinBtn> button;
    return root && root->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid()) && button &&
           button->IsChecked();
}

} // namespace

// Opens the panel collapsed unless the legend frame is already visible, in which case the current
// layout is kept. Hide hides that frame, so a panel shown again after Hide starts collapsed.
void cVYRWinMapView::Show()
{
    if (!_IsChildVisible(kVYRMapLegendFrameID))
        _ShowChild(kVYRMapPanelCollapsedID, true);
    _ShowChild(kVYRMapPanelID, true);
    // Over the control panel's groups, which share its place above the control bar.
    if (cIKWWin* panel = _Root() ? _Root()->FindWindowByID(kVYRMapPanelID) : nullptr)
    {
        // The flag is on only around BringToFront. Afterwards the panel is not sortable, whatever
        // it was before.
        panel->SetFlag(kKWWinFlagSortable, true);
        panel->BringToFront();
        panel->SetFlag(kKWWinFlagSortable, false);
    }
    if (cIKWWin* root = _Root())
        for (const Uint32 id : MapPanelChildIds())
            if (cIKWWin* child = root->FindWindowByID(id))
                child->SetNotifyTarget(this);
    UpdateLegend(0);
    // 99 is not a number in kMapPanelDevelopmentViews, so it can mark that the groups have no
    // preset yet. The block checks the first button of each set and disables the traffic flow
    // buttons, because the grid button 0x8001 is the one checked. Storing 40, the view of button
    // 0x6001, keeps a later Show from resetting the user's choices.
    if (mDevelopmentView == 99)
    {
        cIKWWin* root = _Root();
        for (const Uint32 id : {0x5001u, 0x6001u, 0x8001u, 0x8100u, 0x8003u})
        {
            cKWRefPtr<cIKWWinBtn> button;
            if (root && root->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid()) && button)
                button->SetChecked(true);
        }
        MapPanelEnableButtons(root, kMapPanelTrafficFirst, kMapPanelTrafficCount, false);
        mDevelopmentView = 40;
    }
    mbShown = true;
    RefreshView();
}

// Does nothing at all when the collapsed panel's window cannot be found; mbShown then keeps its
// value too.
void cVYRWinMapView::Hide()
{
    cIKWWin* root = _Root();
    if (!root || !root->FindWindowByID(kVYRMapPanelCollapsedID))
        return;
    for (const Uint32 id :
         {kVYRWinMapViewWindowID, kVYRMapPanelCollapsedID, kVYRMapPanelID, kVYRMapLegendID,
          kVYRMapGroupsID, kVYRMapLegendFrameID, kVYRMapPoliceExtraID})
        if (cIKWWin* child = root->FindWindowByID(id))
            // The window's own flag is set directly: its IsVisible answers for the panel.
            child == this ? static_cast<void>(SetFlag(kKWWinFlagVisible, false)) : child->Hide();
    mbShown = false;
    RefreshView();
}

// Shows one list of children and hides another, leaving children in neither list as they are. A
// layout number of 4 or more is ignored, which keeps the table index in range.
void cVYRWinMapView::_ShowLayout(Uint32 layout)
{
    struct sLayout
    {
        std::vector<Uint32> shown;
        std::vector<Uint32> hidden;
    };
    const sLayout layouts[] = {
        {{kVYRMapLegendID, kVYRMapPanelID, kVYRMapLegendFrameID},
         {kVYRMapPanelCollapsedID, kVYRMapGroupsID, 0x8100, 0x8101}},
        {{kVYRMapGroupsID, kVYRMapPanelID, kVYRMapLegendFrameID},
         {kVYRMapPanelCollapsedID, kVYRMapLegendID, kVYRMapPoliceExtraID, kVYRMapTrafficExtraID,
          0x8100, 0x8101}},
        {{kVYRMapGroupsID, kVYRMapPanelID, kVYRMapLegendFrameID, kVYRMapTrafficExtraID, 0x8100,
          0x8101},
         {kVYRMapPanelCollapsedID, kVYRMapLegendID, kVYRMapPoliceExtraID}},
        {{kVYRMapPanelCollapsedID, kVYRMapPanelID},
         {kVYRMapLegendID, kVYRMapGroupsID, kVYRMapLegendFrameID, kVYRMapPoliceExtraID}},
    };
    if (layout >= 4)
        return;
    for (const Uint32 id : layouts[layout].shown)
        _ShowChild(id, true);
    for (const Uint32 id : layouts[layout].hidden)
        _ShowChild(id, false);
    // The police extra is in neither list of the legend layout because it depends on the view:
    // UpdateLegend sets mbPoliceExtra for view 3, and this line applies it once the legend is up.
    if (layout == kMapPanelLayoutLegend)
        _ShowChild(kVYRMapPoliceExtraID, mbPoliceExtra);
}

// UpdateLegend has to run before _ShowLayout. Coming from a group to view 3, the legend is still
// hidden, so UpdateLegend only records mbPoliceExtra, and the layout change then shows the extra.
// The layout changes only if the groups are visible, so a collapsed panel stays collapsed.
void cVYRWinMapView::_SelectMainView(Uint32 button, Uint32 view)
{
    MapPanelSelectRadioButton(_Root(), kMapPanelMainFirst, kMapPanelMainCount, button);
    SetBaseView(view);
    UpdateLegend(view);
    if (_IsChildVisible(kVYRMapGroupsID))
        _ShowLayout(kMapPanelLayoutLegend);
    mMainView = view;
}

// Remembers the view in mDevelopmentView, which _OnControl restores when the group is opened again
// or the panel is expanded.
void cVYRWinMapView::_SelectDevelopmentView(Uint32 button, Uint32 view)
{
    MapPanelSelectRadioButton(_Root(), kMapPanelDevelopmentFirst, kMapPanelDevelopmentCount,
                              button);
    SetBaseView(view);
    UpdateLegend(view);
    mDevelopmentView = view;
}

// Remembers the view in mTrafficView, so that a spell in the grid view 9 does not lose the chosen
// flow view.
void cVYRWinMapView::_SelectTrafficView(Uint32 button, Uint32 view)
{
    MapPanelSelectRadioButton(_Root(), kMapPanelTrafficFirst, kMapPanelTrafficCount, button);
    SetBaseView(view);
    UpdateLegend(view);
    mTrafficView = view;
}

// Takes only button clicks; word2 holds the id of the clicked control. A click the tutorial does
// not allow returns true and so is swallowed before it can act or reach KWWinGen.
bool cVYRWinMapView::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type != kKWWinMsgNotify || msg.word1 != kKWWinBtnMsgClicked)
        return KWWinGen::DoWinMsg(msg);
    const Uint32 command[4] = {msg.type, Uint32(msg.word1), Uint32(msg.word2), Uint32(msg.word3)};
    if (!VYRTutorialAllows(command))
        return true;
    if (_OnControl(Uint32(msg.word2)))
        return true;
    return KWWinGen::DoWinMsg(msg);
}

// Acts on one clicked control. The result says whether the click is used up, not whether the id
// was known: most branches fall through to false, and DoWinMsg then passes the message on to
// KWWinGen.
bool cVYRWinMapView::_OnControl(Uint32 id)
{
    cIKWWin* root = _Root();
    // The second row of main and development buttons acts as the first.
    if (id >= 0x5101 && id < 0x5101 + kMapPanelMainCount)
        id -= 0x100;
    // For example, 0x6102 becomes 0x6002, which has index 1 and selects view 41.
    if (id >= 0x6101 && id < 0x6101 + kMapPanelDevelopmentCount)
        id -= 0x100;
    // The layout goes first because UpdateLegend looks at whether the legend is visible when it
    // decides on the police extra.
    auto restore = [&](Uint32 layout, Uint32 view)
    {
        _ShowLayout(layout);
        SetBaseView(view);
        UpdateLegend(view);
    };
    // This button and the traffic one lie inside the main range, so they must be tested before it.
    // Otherwise their placeholder zeros in kMapPanelMainViews would be selected as view 0.
    if (id == kMapPanelDevelopmentButton)
    {
        MapPanelSelectRadioButton(root, kMapPanelMainFirst, kMapPanelMainCount, id);
        restore(kMapPanelLayoutDevelopment, mDevelopmentView);
        mMainView = mDevelopmentView;
    }
    else if (id == kMapPanelTrafficButton)
    {
        MapPanelSelectRadioButton(root, kMapPanelMainFirst, kMapPanelMainCount, id);
        // The grid switch has its own view, 9, which is never stored in mTrafficView by a flow
        // button. The checked state of the grid button therefore decides which of the two comes
        // back.
        const Uint32 view = MapPanelIsOn(root, kMapPanelTrafficGrid) ? 9 : mTrafficView;
        restore(kMapPanelLayoutTraffic, view);
        mMainView = view;
    }
    else if (id >= kMapPanelMainFirst && id < kMapPanelMainFirst + kMapPanelMainCount)
        _SelectMainView(id, kMapPanelMainViews[id - kMapPanelMainFirst]);
    else if (id >= kMapPanelDevelopmentFirst &&
             id < kMapPanelDevelopmentFirst + kMapPanelDevelopmentCount)
        _SelectDevelopmentView(id, kMapPanelDevelopmentViews[id - kMapPanelDevelopmentFirst]);
    else if (id >= kMapPanelTrafficFirst && id < kMapPanelTrafficFirst + kMapPanelTrafficCount)
        _SelectTrafficView(id, kMapPanelTrafficViews[id - kMapPanelTrafficFirst]);
    else if (id == kMapPanelTrafficGrid)
    {
        // The count of 2 covers the grid and flow switches, whose ids are adjacent. The ten flow
        // buttons are disabled while the grid is on, and mTrafficView is left alone for the flow
        // branch to return to.
        MapPanelSelectRadioButton(root, kMapPanelTrafficGrid, 2, id);
        MapPanelEnableButtons(root, kMapPanelTrafficFirst, kMapPanelTrafficCount, false);
        SetBaseView(9);
        UpdateLegend(9);
    }
    else if (id == kMapPanelTrafficFlow)
    {
        MapPanelSelectRadioButton(root, kMapPanelTrafficGrid, 2, id);
        MapPanelEnableButtons(root, kMapPanelTrafficFirst, kMapPanelTrafficCount, true);
        SetBaseView(mTrafficView);
        UpdateLegend(mTrafficView);
    }
    else if (id == kMapPanelCountModeFirst || id == kMapPanelCountModeFirst + 1)
    {
        MapPanelSelectRadioButton(root, kMapPanelCountModeFirst, 2, id);
        // The offset is the mode itself: 0x8100 stores 0 and 0x8101 stores 1.
        mTrafficCountMode = Uint8(id - kMapPanelCountModeFirst);
        RefreshView();
    }
    else if (id == 0xca2871f0 || id == 0xca2871f1)
    {
        RedrawMap();
        _ShowLayout(kMapPanelLayoutLegend);
        return true;
    }
    else if (id == 0x8a2871d5)
    {
        if (cIKWCommandServer* commands = KWGetCachedCommandServer())
            commands->ExecuteCommand(kCommandCancel, nullptr, nullptr);
    }
    else if (id == 0xea2871d9 || id == 0xea2871e9)
        Hide();
    else if (id == 0x4a32ca92 || id == 0xea8b80a6)
    {
        // Expands the panel to what it showed before. The development group is recognised by its
        // checked main button, the traffic views by mMapKind, and whatever remains uses the legend
        // layout with mMainView.
        if (MapPanelIsOn(root, kMapPanelDevelopmentButton))
            restore(kMapPanelLayoutDevelopment, mDevelopmentView);
        else if (mMapKind == kVYRMapKindTrafficFlow)
            restore(kMapPanelLayoutTraffic, mTrafficView);
        else if (mMapKind == 9)
            restore(kMapPanelLayoutTraffic, 9);
        else
            restore(kMapPanelLayoutLegend, mMainView);
    }
    else if (id == 0x0a32cac3 || id == 0xa32cacd4 || id == 0xea8b80a7 || id == 0xea8b80a8)
        _ShowLayout(kMapPanelLayoutCollapsed);
    return false;
}

// Rebuilds the title and rows for a view. The rows are hidden first, so a view with fewer rows
// than the last one leaves none behind, and a view without an exemplar shows no rows and keeps the
// previous title text.
void cVYRWinMapView::UpdateLegend(Uint32 view)
{
    cIKWWin* root = _Root();
    if (!root)
        return;
    for (Uint32 i = 0; i < kVYRMapLegendRows; ++i)
    {
        _ShowChild(kVYRMapLegendLabelBase + i, false);
        _ShowChild(kVYRMapLegendSwatchBase + i, false);
    }
    if (cIKWWin* first = root->FindWindowByID(kVYRMapLegendLabelBase))
        first->Invalidate();
    cKWRefPtr<cIKWWinText> title;
    root->FindWindowByIDAs(kVYRMapLegendTitleID, kKWWinTextIID, title.AsPPVoid());
    if (view == 0)
    {
        if (title)
            title->SetCaption(
                cVYRLocalizedString(kVYRDataViewTextGroup, kMapPanelDefaultTitle, ""));
        _ShowChild(kVYRMapPoliceExtraID, false);
        return;
    }
    cKWRefPtr<cIKWExemplar> exemplar;
    if (cIKWPersistResourceManager* resources = KWGetCachedResourceManager())
        resources->GetResource(cKWPersistResourceKey(kKWExemplarType, kVYRDataViewGroup,
                                                     kVYRDataViewInstanceBase + view),
                               kKWExemplarIID, exemplar.AsPPVoid(), 0, 0);
    const cIKWPropertyHolder* properties = exemplar ? exemplar->GetPropertySet() : nullptr;
    if (properties)
    {
        Uint32 titleId = kMapPanelDefaultTitle;
        GetPropertyUint32(properties, kMapPanelTitleProperty, titleId);
        if (title)
            title->SetCaption(cVYRLocalizedString(kVYRDataViewTextGroup, titleId, ""));
        std::vector<Uint32> colours, labels;
        GetPropertyUint32Array(properties, kMapPanelSwatchProperty, colours);
        GetPropertyUint32Array(properties, kMapPanelLabelProperty, labels);
        Sint32 y = 0;
        for (Uint32 i = 0; i < colours.size() && i < kVYRMapLegendRows; ++i)
        {
            // A zero colour marks an unused row. It takes no space, so later rows move up, though
            // each still uses the swatch and label controls of its own index.
            if (colours[i] == 0)
                continue;
            if (cIKWWin* swatch = root->FindWindowByID(kVYRMapLegendSwatchBase + i))
            {
                swatch->MoveTo(kMapPanelSwatchLeft, kMapPanelSwatchTop + y);
                swatch->Show();
                cKWRefPtr<cIKWWinFlatRect> rect;
                // The colour is packed as red, green and blue from bit 16 down: 0x00FF8000 gives
                // 255, 128, 0.
                if (swatch->QueryInterface(kKWWinFlatRectIID, rect.AsPPVoid()) && rect)
                    rect->SetFillColor(Uint8(colours[i] >> 16), Uint8(colours[i] >> 8),
                                       Uint8(colours[i]));
            }
            if (i >= labels.size())
                continue;
            cKWRefPtr<cIKWWinText> label;
            if (root->FindWindowByIDAs(kVYRMapLegendLabelBase + i, kKWWinTextIID,
                                       label.AsPPVoid()) &&
                label)
            {
                label->SetCaption(cVYRLocalizedString(kVYRDataViewTextGroup, labels[i], ""));
                cIKWWin* window = label->GetWindow();
                window->MoveTo(kMapPanelLabelLeft, kMapPanelLabelTop + y);
                window->Show();
                label->AutoFit(true, true);
                const Sint32 height = std::max(window->GetHeight(), 0);
                // The height is read after AutoFit, which may change it, and is rounded up to
                // whole steps of 18 so that wrapped labels push later rows down. A height of 30
                // gives 47 / 18 = 2 steps, or 36; a height of 18 gives one step, and 0 gives none.
                y += (height + kMapPanelRowStep - 1) / kMapPanelRowStep * kMapPanelRowStep;
            }
        }
    }
    // The flag is stored even while the legend is hidden, so that _ShowLayout can show the extra
    // later.
    mbPoliceExtra = view == 3;
    _ShowChild(kVYRMapPoliceExtraID, mbPoliceExtra && _IsChildVisible(kVYRMapLegendID));
}
