#include "gameui/datamap/cVYRWinMapView.h"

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

constexpr Uint32 kPanelMainFirst = 0x5001;
constexpr Uint32 kPanelMainCount = 17;
constexpr Uint32 kPanelDevelopmentFirst = 0x6001;
constexpr Uint32 kPanelDevelopmentCount = 12;
constexpr Uint32 kPanelTrafficFirst = 0x8003;
constexpr Uint32 kPanelTrafficCount = 10;
// The main group's views; 0x5005 and 0x5008 open the development and traffic groups.
constexpr Uint32 kPanelMainViews[kPanelMainCount] = {0, 5, 3, 27, 0, 10, 7, 0, 32,
                                                     2, 1, 30, 28, 8, 24, 25, 26};
constexpr Uint32 kPanelDevelopmentViews[kPanelDevelopmentCount] = {40, 41, 42, 50, 51, 52,
                                                                   53, 54, 60, 61, 62, 63};
constexpr Uint32 kPanelTrafficViews[kPanelTrafficCount] = {76, 77, 78, 79, 80,
                                                           81, 82, 83, 84, 85};
constexpr Uint32 kPanelDevelopmentButton = 0x5005;
constexpr Uint32 kPanelTrafficButton = 0x5008;
constexpr Uint32 kPanelTrafficGrid = 0x8001;
constexpr Uint32 kPanelTrafficFlow = 0x8002;
constexpr Uint32 kPanelCountModeFirst = 0x8100;
constexpr Uint32 kCommandCancel = 0x6a935cf1;
constexpr Uint32 kPanelTitleProperty = 0x4a0b47f4;
constexpr Uint32 kPanelSwatchProperty = 0x4a0b47f2;
constexpr Uint32 kPanelLabelProperty = 0x4a0b47f3;
constexpr Uint32 kPanelDefaultTitle = 0x2a5e854f;
constexpr Sint32 kPanelLabelLeft = 278;
constexpr Sint32 kPanelLabelTop = 24;
constexpr Sint32 kPanelSwatchLeft = 371;
constexpr Sint32 kPanelSwatchTop = 61;
constexpr Sint32 kPanelRowStep = 18;

enum ePanelLayout
{
    kPanelLayoutLegend,
    kPanelLayoutDevelopment,
    kPanelLayoutTraffic,
    kPanelLayoutCollapsed,
};

// The children whose notifications the window takes while the panel is shown.
std::vector<Uint32> PanelChildIds()
{
    std::vector<Uint32> ids;
    for (Uint32 i = 0; i < kPanelMainCount; ++i)
        ids.push_back(kPanelMainFirst + i), ids.push_back(0x5101 + i);
    for (Uint32 i = 0; i < kPanelDevelopmentCount; ++i)
        ids.push_back(kPanelDevelopmentFirst + i), ids.push_back(0x6101 + i);
    for (Uint32 i = 0; i < kPanelTrafficCount; ++i)
        ids.push_back(kPanelTrafficFirst + i);
    for (const Uint32 id : {0x8001u, 0x8002u, 0x8100u, 0x8101u, 0xca2871f0u, 0xca2871f1u,
                            0x8a2871d5u, 0xea2871d9u, 0xea2871e9u, 0x4a32ca92u, 0xea8b80a6u,
                            0x0a32cac3u, 0xa32cacd4u, 0xea8b80a7u, 0xea8b80a8u})
        ids.push_back(id);
    return ids;
}

void PanelSelectRadioButton(cIKWWin* root, Uint32 first, Uint32 count, Uint32 selected)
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

void PanelEnableButtons(cIKWWin* root, Uint32 first, Uint32 count, bool enabled)
{
    if (!root)
        return;
    for (Uint32 id = first; id < first + count; ++id)
        if (cIKWWin* window = root->FindWindowByID(id))
            window->SetFlag(kKWWinFlagEnabled, enabled);
}

bool PanelIsOn(cIKWWin* root, Uint32 id)
{
    cKWRefPtr<cIKWWinBtn> button;
    return root && root->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid()) && button &&
           button->IsChecked();
}

} // namespace

void cVYRWinMapView::Show()
{
    if (!_IsChildVisible(kVYRMapLegendFrameID))
        _ShowChild(kVYRMapPanelCollapsedID, true);
    _ShowChild(kVYRMapPanelID, true);
    // Over the control panel's groups, which share its place above the control bar.
    if (cIKWWin* panel = _Root() ? _Root()->FindWindowByID(kVYRMapPanelID) : nullptr)
    {
        panel->SetFlag(kKWWinFlagSortable, true);
        panel->BringToFront();
        panel->SetFlag(kKWWinFlagSortable, false);
    }
    if (cIKWWin* root = _Root())
        for (const Uint32 id : PanelChildIds())
            if (cIKWWin* child = root->FindWindowByID(id))
                child->SetNotifyTarget(this);
    UpdateLegend(0);
    if (mDevelopmentView == 99)
    {
        cIKWWin* root = _Root();
        for (const Uint32 id : {0x5001u, 0x6001u, 0x8001u, 0x8100u, 0x8003u})
        {
            cKWRefPtr<cIKWWinBtn> button;
            if (root && root->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid()) && button)
                button->SetChecked(true);
        }
        PanelEnableButtons(root, kPanelTrafficFirst, kPanelTrafficCount, false);
        mDevelopmentView = 40;
    }
    mbShown = true;
    RefreshView();
}

void cVYRWinMapView::Hide()
{
    cIKWWin* root = _Root();
    if (!root || !root->FindWindowByID(kVYRMapPanelCollapsedID))
        return;
    for (const Uint32 id : {kVYRWinMapViewWindowID, kVYRMapPanelCollapsedID, kVYRMapPanelID,
                            kVYRMapLegendID, kVYRMapGroupsID, kVYRMapLegendFrameID,
                            kVYRMapPoliceExtraID})
        if (cIKWWin* child = root->FindWindowByID(id))
            // The window's own flag is set directly: its IsVisible answers for the panel.
            child == this ? static_cast<void>(SetFlag(kKWWinFlagVisible, false)) : child->Hide();
    mbShown = false;
    RefreshView();
}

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
    if (layout == kPanelLayoutLegend)
        _ShowChild(kVYRMapPoliceExtraID, mbPoliceExtra);
}

void cVYRWinMapView::_SelectMainView(Uint32 button, Uint32 view)
{
    PanelSelectRadioButton(_Root(), kPanelMainFirst, kPanelMainCount, button);
    SetBaseView(view);
    UpdateLegend(view);
    if (_IsChildVisible(kVYRMapGroupsID))
        _ShowLayout(kPanelLayoutLegend);
    mMainView = view;
}

void cVYRWinMapView::_SelectDevelopmentView(Uint32 button, Uint32 view)
{
    PanelSelectRadioButton(_Root(), kPanelDevelopmentFirst, kPanelDevelopmentCount, button);
    SetBaseView(view);
    UpdateLegend(view);
    mDevelopmentView = view;
}

void cVYRWinMapView::_SelectTrafficView(Uint32 button, Uint32 view)
{
    PanelSelectRadioButton(_Root(), kPanelTrafficFirst, kPanelTrafficCount, button);
    SetBaseView(view);
    UpdateLegend(view);
    mTrafficView = view;
}

bool cVYRWinMapView::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type != kKWWinMsgNotify || msg.word1 != kKWWinBtnMsgClicked)
        return KWWinGen::DoWinMsg(msg);
    // Waits for advisors/: a running tutorial that forbids the action swallows the press here.
    if (_OnControl(Uint32(msg.word2)))
        return true;
    return KWWinGen::DoWinMsg(msg);
}

bool cVYRWinMapView::_OnControl(Uint32 id)
{
    cIKWWin* root = _Root();
    // The second row of main and development buttons acts as the first.
    if (id >= 0x5101 && id < 0x5101 + kPanelMainCount)
        id -= 0x100;
    if (id >= 0x6101 && id < 0x6101 + kPanelDevelopmentCount)
        id -= 0x100;
    auto restore = [&](Uint32 layout, Uint32 view) {
        _ShowLayout(layout);
        SetBaseView(view);
        UpdateLegend(view);
    };
    if (id == kPanelDevelopmentButton)
    {
        PanelSelectRadioButton(root, kPanelMainFirst, kPanelMainCount, id);
        restore(kPanelLayoutDevelopment, mDevelopmentView);
        mMainView = mDevelopmentView;
    }
    else if (id == kPanelTrafficButton)
    {
        PanelSelectRadioButton(root, kPanelMainFirst, kPanelMainCount, id);
        const Uint32 view = PanelIsOn(root, kPanelTrafficGrid) ? 9 : mTrafficView;
        restore(kPanelLayoutTraffic, view);
        mMainView = view;
    }
    else if (id >= kPanelMainFirst && id < kPanelMainFirst + kPanelMainCount)
        _SelectMainView(id, kPanelMainViews[id - kPanelMainFirst]);
    else if (id >= kPanelDevelopmentFirst && id < kPanelDevelopmentFirst + kPanelDevelopmentCount)
        _SelectDevelopmentView(id, kPanelDevelopmentViews[id - kPanelDevelopmentFirst]);
    else if (id >= kPanelTrafficFirst && id < kPanelTrafficFirst + kPanelTrafficCount)
        _SelectTrafficView(id, kPanelTrafficViews[id - kPanelTrafficFirst]);
    else if (id == kPanelTrafficGrid)
    {
        PanelSelectRadioButton(root, kPanelTrafficGrid, 2, id);
        PanelEnableButtons(root, kPanelTrafficFirst, kPanelTrafficCount, false);
        SetBaseView(9);
        UpdateLegend(9);
    }
    else if (id == kPanelTrafficFlow)
    {
        PanelSelectRadioButton(root, kPanelTrafficGrid, 2, id);
        PanelEnableButtons(root, kPanelTrafficFirst, kPanelTrafficCount, true);
        SetBaseView(mTrafficView);
        UpdateLegend(mTrafficView);
    }
    else if (id == kPanelCountModeFirst || id == kPanelCountModeFirst + 1)
    {
        PanelSelectRadioButton(root, kPanelCountModeFirst, 2, id);
        mTrafficCountMode = Uint8(id - kPanelCountModeFirst);
        RefreshView();
    }
    else if (id == 0xca2871f0 || id == 0xca2871f1)
    {
        RedrawMap();
        _ShowLayout(kPanelLayoutLegend);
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
        if (PanelIsOn(root, kPanelDevelopmentButton))
            restore(kPanelLayoutDevelopment, mDevelopmentView);
        else if (mMapKind == kVYRMapKindTrafficFlow)
            restore(kPanelLayoutTraffic, mTrafficView);
        else if (mMapKind == 9)
            restore(kPanelLayoutTraffic, 9);
        else
            restore(kPanelLayoutLegend, mMainView);
    }
    else if (id == 0x0a32cac3 || id == 0xa32cacd4 || id == 0xea8b80a7 || id == 0xea8b80a8)
        _ShowLayout(kPanelLayoutCollapsed);
    return false;
}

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
            title->SetCaption(cVYRLocalizedString(kVYRDataViewTextGroup, kPanelDefaultTitle, ""));
        _ShowChild(kVYRMapPoliceExtraID, false);
        return;
    }
    cKWRefPtr<cIKWExemplar> exemplar;
    if (cIKWPersistResourceManager* resources = KWGetCachedResourceManager())
        resources->GetResource(
            cKWPersistResourceKey(kKWExemplarType, kVYRDataViewGroup, kVYRDataViewInstanceBase + view),
            kKWExemplarIID, exemplar.AsPPVoid(), 0, 0);
    const cIKWPropertyHolder* properties = exemplar ? exemplar->GetPropertySet() : nullptr;
    if (properties)
    {
        Uint32 titleId = kPanelDefaultTitle;
        GetPropertyUint32(properties, kPanelTitleProperty, titleId);
        if (title)
            title->SetCaption(cVYRLocalizedString(kVYRDataViewTextGroup, titleId, ""));
        std::vector<Uint32> colours, labels;
        GetPropertyUint32Array(properties, kPanelSwatchProperty, colours);
        GetPropertyUint32Array(properties, kPanelLabelProperty, labels);
        Sint32 y = 0;
        for (Uint32 i = 0; i < colours.size() && i < kVYRMapLegendRows; ++i)
        {
            if (colours[i] == 0)
                continue;
            if (cIKWWin* swatch = root->FindWindowByID(kVYRMapLegendSwatchBase + i))
            {
                swatch->MoveTo(kPanelSwatchLeft, kPanelSwatchTop + y);
                swatch->Show();
                cKWRefPtr<cIKWWinFlatRect> rect;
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
                window->MoveTo(kPanelLabelLeft, kPanelLabelTop + y);
                window->Show();
                label->AutoFit(true, true);
                const Sint32 height = std::max(window->GetHeight(), 0);
                y += (height + kPanelRowStep - 1) / kPanelRowStep * kPanelRowStep;
            }
        }
    }
    mbPoliceExtra = view == 3;
    _ShowChild(kVYRMapPoliceExtraID, mbPoliceExtra && _IsChildVisible(kVYRMapLegendID));
}
