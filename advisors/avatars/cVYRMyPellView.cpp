/*
 * Ties a resident avatar to the 3D city view: it finds where the avatar is, turns the camera
 * there, floats a name label over its home and works out a screen point on its marker.
 * ShowNameLabel drives the label: it builds the window through _MakeNameLabel if there is none,
 * places it with UpdateNameLabelPosition, then sets the text and shows it. HideNameLabel keeps the
 * window for the next showing, while _DropNameLabel takes it out of its parent and forgets it.
 * World positions come from occupants or the dispatch's current place, screen positions from the
 * view transform or a marker's rectangle.
 */
#include "advisors/avatars/cVYRMyPell.h"

#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "render/cIVYR3DRender.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/markers/cVYRMarkerManager.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "terrain/cITRNTerrain.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/window/KWWin.h"
#include "util/PXFormat.h"
#include "web/dialogs/VYRModalDialogs.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr Uint32 kViewTextGroup = 0xea231e96;
constexpr Uint32 kViewNameLabelText = 0xea4018d3;
constexpr Sint32 kViewLabelLift = 5;
constexpr Sint32 kViewAnchorDrop = 25;
// The name label's text style and its skin {0x856ddbac, 0x46a006b0, 0x14416190}.
constexpr Uint32 kViewNameLabelFont = 0xa85f1a83;
constexpr Uint32 kViewImageGroup = 0x46a006b0;
constexpr Uint32 kViewNameLabelSkin = 0x14416190;
constexpr Uint32 kViewJobAwayTitle = 0x2a7877e7;
constexpr Uint32 kViewJobAwayText = 0x0a7877f2;

// A null occupant gives the origin, so a caller that must tell "nowhere" from (0, 0, 0) has to
// test the pointer itself.
Vec3 _ViewPositionOf(cIVYROccupant* occupant)
{
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
    if (occupant)
        occupant->GetPosition(position);
    return {position[0], position[1], position[2]};
}

Vec3 _ViewPositionOf(cIVYRBuildingOccupant* building)
{
    return _ViewPositionOf(building ? building->GetOccupant() : nullptr);
}

// A projected coordinate as a whole pixel; one off any screen a float can reach becomes 0.
Sint32 _ViewPixel(Float32 value)
{
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, also
    // ends at 0. From 2^31 upwards the cast to Sint32 would be undefined. Values inside are cut
    // towards zero: 12.9 gives 12 and -12.9 gives -12.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<Sint32>(value);
}
} // namespace

// On false, out is left untouched, so callers must check the result before they read it.
bool cVYRMyPell::GetWorldPosition(Float32 (&out)[3]) const
{
    if (!mpDispatch)
        return false;
    const cVYRMyPellPlace& place = mpDispatch->GetCurrentPlace();
    // A negative cell index on either axis marks a place that is not on the map.
    if (place.cellX < 0 || place.cellZ < 0)
        return false;
    const cIVYRCity* city = VYRGetCity();
    const auto* terrain = city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
    out[0] = place.x;
    out[1] = terrain ? terrain->GetAltitude(place.x, place.z) : 0.0f;
    out[2] = place.z;
    return true;
}

// Picks the target by state: the job at work, the home at home, otherwise the dispatch's current
// place. False means that there is no renderer or camera; the message shown for a job elsewhere
// still counts as success, but leaves the camera where it is.
bool cVYRMyPell::FocusCamera()
{
    cIVYR3DRender* renderer = VYRGetCurrent3DRender();
    cVYRCameraControl* camera = renderer ? renderer->GetCameraControl() : nullptr;
    if (!camera)
        return false;
    Vec3 target;
    bool dialog = false;
    if (mState == kMyPellStateAtWork)
    {
        if (mpJob)
            target = _ViewPositionOf(mpJob.get());
        else if (mpJobLot)
        {
            // A job in a neighbouring city has no place in this one to look at: say where it is.
            cPXString title;
            cPXString text;
            cVYRLocalizedString::Load(title, kViewTextGroup, kViewJobAwayTitle, nullptr);
            cVYRLocalizedString::Load(text, kViewTextGroup, kViewJobAwayText, nullptr);
            const cPXString name(GetName());
            const char* city = mpJobCityLabel ? mpJobCityLabel->ToChar() : "";
            ShowMessageDialog(
                cPXString(PXFillStrings(title.ToChar(), {name.ToChar()}).c_str()),
                cPXString(PXFillStrings(text.ToChar(), {name.ToChar(), city}).c_str()));
            dialog = true;
        }
    }
    else if (mState == kMyPellStateAtHome && mpHome)
        target = _ViewPositionOf(mpHome.get());
    else if (mpDispatch)
        target = _ViewPositionOf(mpDispatch->GetCurrentPlace().occupant.get());
    if (!dialog)
    {
        // No camera-zoom option exists, so the camera keeps its zoom.
        camera->SetTarget(target);
    }
    SetDispatchFollow(true);
    return true;
}

bool cVYRMyPell::ShowNameLabel()
{
    if (mState == kMyPellStateNone || !mpHome)
        return false;
    if (!mpNameLabel)
        _MakeNameLabel();
    // Position and title are set before Show, so the label does not appear at an old spot or with
    // an old text.
    UpdateNameLabelPosition();
    cPXString format;
    cVYRLocalizedString::Load(format, kViewTextGroup, kViewNameLabelText, nullptr);
    const cPXString name(GetName());
    mNameLabelText.Sprintf(format.c_str(), name.c_str());
    if (mpNameLabel)
    {
        mpNameLabel->SetTitle(mNameLabelText);
        mpNameLabel->GetWindow()->Show();
        mpNameLabel->GetWindow()->BringToFront();
    }
    // Set even if no window could be made. mpNameLabel is then still null, so the next call runs
    // _MakeNameLabel again.
    mbNameLabelShown = 1;
    return true;
}

bool cVYRMyPell::HideNameLabel()
{
    if (mpNameLabel)
        mpNameLabel->GetWindow()->Hide();
    mbNameLabelShown = 0;
    return true;
}

// Without a state, a home occupant or a view transform the last position stays in place.
void cVYRMyPell::UpdateNameLabelPosition()
{
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    cIVYROccupant* occupant = mpHome ? mpHome->GetOccupant() : nullptr;
    if (mState == kMyPellStateNone || !occupant || !view)
        return;
    Float32 low[3];
    Float32 high[3];
    occupant->GetBoundingBox(low, high);
    Vec3 a{low[0], low[1], low[2]};
    Vec3 b{high[0], high[1], high[2]};
    view->ProjectToScreen(a);
    view->ProjectToScreen(b);
    // Two opposite corners of the box stand for the whole building. If they project to (100, 200)
    // and (160, 140), the anchor is x = 130 and y = 140 - 5 = 135, just above the higher corner,
    // since screen y grows downwards.
    mNameLabelX = _ViewPixel((a.x + b.x) * 0.5f);
    mNameLabelY = _ViewPixel(std::min(a.y, b.y) - static_cast<Float32>(kViewLabelLift));
    if (mpNameLabel)
        mpNameLabel->SetAnchor({mNameLabelX, mNameLabelY});
}

void cVYRMyPell::_MakeNameLabel()
{
    // Without a city view there is nothing to float over; the next showing tries again.
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    cIKWWin* parent = view ? view->GetWindow() : nullptr;
    if (!parent)
        return;
    cKWRefPtr<cVYRWinCommonWindow> label(
        new cVYRWinCommonWindow(parent->GetWinMgr(), parent->GetWinMgrContext()));
    label->SetTextFont(kViewNameLabelFont);
    label->SetIcon(nullptr);
    cKWRefPtr<cIKWBitmap> skin;
    skin.Attach(LoadLayoutImage(kViewImageGroup, kViewNameLabelSkin));
    if (skin)
        label->SetSkin(skin.get(), -1, -1);
    // Hidden before it joins the parent, because it has no position or title yet; ShowNameLabel
    // makes it visible.
    label->Hide();
    parent->AddChild(label.get());
    mpNameLabel = label.get();
}

void cVYRMyPell::_DropNameLabel()
{
    if (!mpNameLabel)
        return;
    KWWin* window = mpNameLabel->GetWindow();
    window->Hide();
    if (cIKWWin* parent = window->GetParent())
        parent->RemoveChild(window);
    // Cleared last, as the window is still needed to reach its parent. With the pointer null, the
    // next ShowNameLabel builds a new label.
    mpNameLabel = nullptr;
}

// False, with x and y unchanged, when the avatar has no marker, the marker has no record, or its
// rectangle is empty in either direction.
bool cVYRMyPell::GetMarkerAnchor(Sint32& x, Sint32& y)
{
    const Sint32 id = GetMarkerId();
    const cIVYRCity* city = VYRGetCity();
    auto* dispatch =
        city ? static_cast<cIVYRDispatchManager*>(city->GetDispatchManager()) : nullptr;
    const cVYRMarkerManager* markers = dispatch ? dispatch->GetMarkerManager() : nullptr;
    const cVYRMarkerRecord* record =
        id != -1 && markers ? markers->FindRecord(static_cast<Uint32>(id)) : nullptr;
    if (!record)
        return false;
    const KWRect& rect = record->screenRect;
    if (rect.right == rect.left || rect.bottom == rect.top)
        return false;
    // Halving the width instead of the sum of the edges keeps large coordinates from overflowing:
    // edges 100 and 131 give 100 + 15 = 115.
    x = rect.left + (rect.right - rect.left) / 2;
    y = rect.top + kViewAnchorDrop;
    return true;
}
