/*
 * Forms the base of the building pickers: it shows the avatar's portrait and an info balloon
 * beside an acceptable building and hands a click to the derived tool. Each mouse move picks a
 * building and asks Accepts; _Hover then highlights it, resets the balloon's data and has Describe
 * fill it before it is shown. The hovered building links the two halves, since a click passes it
 * to Pick, and a true answer ends the tool. Setup must run first, as it supplies avatar, simulator
 * and portrait; Shutdown restores the highlight and removes the windows.
 */
#include "advisors/avatars/tools/cVYRMyPellPickerTool.h"

#include "advisors/cIVYRMyPell.h"
#include "advisors/cIVYRMyPellAgentSimulator.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "gfx/2d/cIKWBitmap.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "util/cIKWString.h"

namespace
{
// Indexed by wealth level 0 to 3 as the filled share of three icons: level 2 gives 0.66, about two
// of them.
constexpr Float32 kPickerWealthScales[4] = {0.0f, 0.33f, 0.66f, 1.0f};
constexpr Uint32 kPickerHighlight = 1;
constexpr Uint32 kPickerResidencePurpose = 1;
// The info balloon's text styles and its margins inside the skin.
constexpr Uint32 kPickerTitleFont = 0x0a52f5c6;
constexpr Uint32 kPickerTextFont = 0xa85f1a83;
constexpr Sint32 kPickerInfoMarginX = 12;
constexpr Sint32 kPickerInfoMarginY = 10;
constexpr Uint32 kPickerWealthIcons = 3;

const cIVYRCity* _PickerCity()
{
    return VYRGetCity();
}
} // namespace

cVYRMyPellPickerTool::cVYRMyPellPickerTool() = default;
cVYRMyPellPickerTool::~cVYRMyPellPickerTool() = default;

bool cVYRMyPellPickerTool::Init()
{
    if (IsInitialized())
        return true;
    if (!GetWindow())
        SetCursorWindow(VYRGetCachedView3DWin());
    mCursorId = kCursor;
    return cVYRViewInputControl::Init();
}

bool cVYRMyPellPickerTool::Setup(cIVYRMyPell* avatar)
{
    if (!Init())
        return false;
    mpAvatar = avatar;
    const cIVYRCity* city = _PickerCity();
    // Without a city the simulator stays null, and OnMouseMove then accepts no building.
    mpSimulator =
        city ? static_cast<cIVYRMyPellAgentSimulator*>(city->GetMyPellAgentSimulator()) : nullptr;
    // The picture comes from the stored avatar, so that is set first. A portrait already made is
    // kept as it is.
    if (!mpPortrait)
        _MakePortrait();
    mbPortraitShown = false;
    return true;
}

void cVYRMyPellPickerTool::_MakePortrait()
{
    cIVYRView3DWin* view = GetView();
    cIKWWin* viewWindow = view ? view->GetWindow() : nullptr;
    if (!viewWindow ||
        !LoadWindowFromLayout(cKWPersistResourceKey(0, kPortraitLayoutGroup, kPortraitLayout),
                              viewWindow, kPortraitWindow, kKWWinGenIID, mpPortrait.AsPPVoid()) ||
        !mpPortrait)
        return;
    cIKWWin* window = mpPortrait->GetWindow();
    // The portrait sits right beside the cursor and would otherwise get in the way of the view's
    // mouse input.
    window->SetFlag(kKWWinFlagIgnoreMouse, true);
    if (cIKWWin* child = window->FindWindowByID(kPortraitChild))
        child->SetFlag(kKWWinFlagIgnoreMouse, true);
    // The avatar's own picture: the game's image by its id, else its family's picture file.
    cKWRefPtr<cIKWUnknown> picture;
    cKWRefPtr<cIKWBitmap> bitmap;
    if (mpAvatar && mpAvatar->GetPortrait(picture.AsOutParam()) && picture)
        picture->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid());
    // When no picture was found the bitmap is null, and the picture windows are given that null
    // image.
    for (Uint32 id : kPortraitPictures)
    {
        cKWRefPtr<cIKWWinBMP> image;
        if (window->FindWindowByIDAs(id, kKWWinBMPIID, image.AsPPVoid()) && image)
            image->SetImage(bitmap.get());
    }
    // These offsets put the portrait left of the cursor and centre it vertically. A 60 by 80
    // portrait gives (60, 40), so with the cursor at (200, 100) it covers x 140 to 200 and y 60 to
    // 140.
    mPortraitOffset[0] = window->GetWidth();
    mPortraitOffset[1] = window->GetHeight() / 2;
    window->Hide();
}

cIKWWin* cVYRMyPellPickerTool::GetPortraitWindow() const
{
    return mpPortrait ? mpPortrait->GetWindow() : nullptr;
}

void cVYRMyPellPickerTool::HidePortraitPart(Uint32 id)
{
    // Does nothing when the portrait could not be made or has no such part.
    if (cIKWWin* window = GetPortraitWindow())
        if (cIKWWin* part = window->FindWindowByID(id))
            part->Hide();
}

void cVYRMyPellPickerTool::_ShowPortrait(bool window, bool child)
{
    cIKWWin* portrait = GetPortraitWindow();
    if (!portrait)
        return;
    if (cIKWWin* inner = portrait->FindWindowByID(kPortraitChild))
        child ? inner->Show() : inner->Hide();
    window ? portrait->Show() : portrait->Hide();
}

bool cVYRMyPellPickerTool::Shutdown()
{
    mpAvatar.Reset();
    // Must run while the hovered building is still held, because the highlight is restored through
    // it.
    _RestoreHighlight();
    mpHovered.Reset();
    mpSimulator.Reset();
    if (mpInfoWindow)
    {
        KWWin* window = mpInfoWindow->GetWindow();
        window->Hide();
        if (cIKWWin* parent = window->GetParent())
            parent->RemoveChild(window);
        mpInfoWindow.Reset();
    }
    // Lets the next hover after a new Setup make a fresh balloon.
    mbInfoMade = false;
    mInfoSkin = 0;
    mbInfoShown = false;
    // The portrait is the tool's own: it is destroyed, not just taken off the view.
    if (cIKWWin* portrait = GetPortraitWindow())
    {
        portrait->Hide();
        if (cIKWWin* parent = portrait->GetParent())
            parent->DestroyChild(portrait);
        else
            portrait->Shutdown();
    }
    mpPortrait.Reset();
    mbPortraitShown = false;
    return cVYRViewInputControl::Shutdown();
}

Uint32 cVYRMyPellPickerTool::RatingIndex(Float32 value)
{
    // The bounds belong to the higher step: 49.9 gives 0, 50 gives 1, 99.9 gives 1 and 100 gives
    // 2.
    if (value < 50.0f)
        return 0;
    return value < 100.0f ? 1 : 2;
}

cIVYRLot* cVYRMyPellPickerTool::LotOf(cIVYRBuildingOccupant* building, bool atPosition)
{
    const cIVYRCity* city = _PickerCity();
    const auto* lots =
        city ? static_cast<const cIVYRZoneDeveloper*>(city->GetLotManager()) : nullptr;
    cIVYROccupant* occupant = building ? building->GetOccupant() : nullptr;
    if (!lots || !occupant)
        return nullptr;
    // The two look-ups serve different callers: homes ask by occupant, workplaces by position.
    // Null comes back when city, lot manager or occupant is missing.
    if (!atPosition)
        return lots->GetLotAtOccupant(occupant);
    Float32 position[3];
    occupant->GetPosition(position);
    return lots->GetLotAtPosition(position);
}

// ---- Hovering

bool cVYRMyPellPickerTool::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    cIVYRView3DWin* view = GetView();
    cKWRefPtr<cIVYROccupant> occupant;
    cKWRefPtr<cIVYRBuildingOccupant> building;
    // The pick runs without a filter, so the type is tested here before the building interface is
    // asked for.
    const bool picked = view && view->PickOccupant(x, y, nullptr, occupant.AsOutParam()) &&
                        occupant && occupant->GetOccupantType() == kVYROccupantTypeBuilding &&
                        occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid());
    // A building still going up is no one's home or workplace yet.
    if (picked && mpSimulator && building->GetCompletion() >= 1.0f && Accepts(building.get()))
        _Hover(building.get(), x, y);
    else
        _Unhover();
    return false;
}

void cVYRMyPellPickerTool::_Hover(cIVYRBuildingOccupant* building, Sint32 x, Sint32 y)
{
    if (cIKWWin* portrait = GetPortraitWindow())
    {
        const Sint32 left = x - mPortraitOffset[0];
        const Sint32 top = y - mPortraitOffset[1];
        portrait->SetArea(left, top, left + portrait->GetWidth(), top + portrait->GetHeight());
        _ShowPortrait(true, false);
    }
    mbPortraitShown = true;
    // Done only when the building changes. Saving the highlight on each move would store the
    // picker's own highlight as the one to restore.
    if (building != mpHovered.get())
    {
        _RestoreHighlight();
        mpHovered = building;
        cIVYROccupant* occupant = building->GetOccupant();
        mSavedHighlight = occupant ? occupant->GetHighlight() : 0;
        if (occupant)
            occupant->SetHighlight(kPickerHighlight, false);
    }
    // The flag is set even when no window could be made, so the attempt is not repeated on each
    // move.
    if (!mbInfoMade)
    {
        _MakeInfoWindow();
        mbInfoMade = true;
    }
    // Describe fills in only what its tool needs, so leftovers of the last building are cleared
    // first. The job picker, for one, leaves the scale at 0 and so shows no wealth meter.
    mInfo.layout = kDefaultLayout;
    mInfo.imageScale = 0.0f;
    mInfo.text.Clear();
    mInfo.ratings[0] = mInfo.ratings[1] = 0;
    if (!building->GetName(mInfo.title))
        mInfo.title.Clear();
    Describe(building);
    mInfo.x = x + 1;
    mInfo.y = y;
    _ShowInfo();
    mbInfoShown = true;
}

void cVYRMyPellPickerTool::_MakeInfoWindow()
{
    cIVYRView3DWin* view = GetView();
    cIKWWin* viewWindow = view ? view->GetWindow() : nullptr;
    // The balloon becomes a sibling of the view's window, not its child. Without a parent none is
    // made, and the code that shows or hides it checks for that.
    cIKWWin* parent = viewWindow ? viewWindow->GetParent() : nullptr;
    if (!parent)
        return;
    cKWRefPtr<cVYRWinCommonWindow> info(
        new cVYRWinCommonWindow(parent->GetWinMgr(), parent->GetWinMgrContext()));
    info->SetTextFont(kPickerTextFont);
    info->SetTitleFont(kPickerTitleFont);
    info->SetIcon(nullptr);
    info->Hide();
    parent->AddChild(info.get());
    const Sint32 portraitOffsetY = mPortraitOffset[1];
    // The gap follows half the portrait's height: an 80 high portrait gives {-40, -1000, 40, 28}.
    info->SetAnchorGap({-portraitOffsetY, -1000, portraitOffsetY, 28});
    mpInfoWindow = info.get();
    mInfoSkin = 0;
}

void cVYRMyPellPickerTool::_ShowInfo()
{
    if (!mpInfoWindow)
        return;
    // Moves over buildings with the same layout reuse the skin; the image is loaded only when the
    // layout changes.
    if (mInfo.layout != mInfoSkin)
    {
        cKWRefPtr<cIKWBitmap> skin;
        skin.Attach(LoadLayoutImage(kLayoutGroup, mInfo.layout));
        mpInfoWindow->SetSkin(skin.get(), kPickerInfoMarginX, kPickerInfoMarginY);
        mInfoSkin = mInfo.layout;
    }
    mpInfoWindow->SetTitle(mInfo.title);
    mpInfoWindow->SetText(mInfo.text);
    // A scale of 0 clears the meter, so one set for an earlier building does not stay.
    if (mInfo.imageScale > 0.0f)
    {
        cKWRefPtr<cIKWBitmap> wealth;
        wealth.Attach(LoadLayoutImage(kLayoutGroup, kWealthImage));
        mpInfoWindow->SetMeter(wealth.get(), kPickerWealthIcons, mInfo.imageScale);
    }
    else
        mpInfoWindow->SetMeter(nullptr, 0, 0.0f);
    mpInfoWindow->SetAnchor({mInfo.x, mInfo.y});
    mpInfoWindow->GetWindow()->Show();
}

void cVYRMyPellPickerTool::_Unhover()
{
    _ShowPortrait(false, true);
    mbPortraitShown = false;
    if (mpInfoWindow)
        mpInfoWindow->GetWindow()->Hide();
    mbInfoShown = false;
    // Before the reset, since the highlight is given back through the hovered building.
    _RestoreHighlight();
    mpHovered.Reset();
}

void cVYRMyPellPickerTool::_RestoreHighlight()
{
    // The hovered building is left in place; callers replace or reset it right afterwards.
    cIVYROccupant* occupant = mpHovered ? mpHovered->GetOccupant() : nullptr;
    if (occupant)
        occupant->SetHighlight(static_cast<Uint8>(mSavedHighlight), false);
}

bool cVYRMyPellPickerTool::OnMouseLeave()
{
    // Only the portrait goes. The hovered building, its highlight and the balloon stay until a
    // later move or Shutdown.
    _ShowPortrait(false, false);
    mbPortraitShown = false;
    return false;
}

// ---- Homes

bool cVYRMyPellPickerTool::AcceptsHome(cIVYRBuildingOccupant* building, bool requireSameWealth)
{
    // A home that the simulator already finds for an avatar is turned down. The simulator is used
    // unchecked because OnMouseMove tests it before asking Accepts.
    if (mpSimulator->FindByHome(building))
        return false;
    if (building->GetBuildingRecord().purpose != kPickerResidencePurpose)
        return false;
    if (!mpAvatar || !mpAvatar->CanMoveInto(building, true, requireSameWealth))
        return false;
    const cIVYRLot* lot = LotOf(building, false);
    return lot && lot->GetState() == kVYRLotStateOccupied;
}

void cVYRMyPellPickerTool::DescribeHome(cIVYRBuildingOccupant* building)
{
    const cIVYRLot* lot = LotOf(building, false);
    const Uint32 wealth = lot ? lot->GetLevel() : 0;
    // The test keeps the index inside the four entries, and levels from 4 up count as full.
    // Without a lot the level is 0, so the scale is 0 and no meter shows.
    mInfo.imageScale = wealth < 4 ? kPickerWealthScales[wealth] : 1.0f;
    const cIVYRCity* city = _PickerCity();
    const auto* residents =
        city ? static_cast<const cIVYRResidentialSimulator*>(city->GetResidentialSimulator())
             : nullptr;
    cIVYROccupant* occupant = building->GetOccupant();
    Float32 first = 0.0f;
    Float32 second = 0.0f;
    // When something is missing both values stay 0, which picks the lowest rating texts.
    if (residents && occupant && city)
    {
        Float32 position[3];
        occupant->GetPosition(position);
        Sint32 cellX = 0;
        Sint32 cellZ = 0;
        // The cell comes from the ground plane, elements 0 and 2; the height in element 1 plays no
        // part.
        city->WorldToCell(position[0], position[2], cellX, cellZ);
        first = residents->GetEQAt(cellX, cellZ, wealth);
        second = residents->GetHQAt(cellX, cellZ, wealth);
    }
    // Each value picks its own text: 75 for the first takes entry 1 of its table, 100 for the
    // second entry 2 of the other.
    mInfo.ratings[0] = kFirstRatingTexts[RatingIndex(first)];
    mInfo.ratings[1] = kSecondRatingTexts[RatingIndex(second)];
    const cVYRLocalizedString firstText(kTextGroup, mInfo.ratings[0], false);
    const cVYRLocalizedString secondText(kTextGroup, mInfo.ratings[1], false);
    mInfo.text.Sprintf("%s\n%s", firstText.c_str(), secondText.c_str());
}

// ---- Clicks and keys

bool cVYRMyPellPickerTool::OnMouseDown(Sint32, Sint32, Uint32)
{
    if (!IsCurrent())
        return false;
    // Held: the pick may end the tool, which lets go of the building.
    const cKWRefPtr<cIVYRBuildingOccupant> building = mpHovered;
    // The click goes to the building of the last hover and does not pick again at its own point.
    // When Pick refuses, the tool stays for another try.
    if (building && Pick(building.get()))
        Deactivate();
    // A click with no building hovered is taken as well, and the tool stays.
    return true;
}

bool cVYRMyPellPickerTool::OnKeyDown(Uint32 key, Uint32)
{
    // Only Escape ends the tool; other keys are answered as not handled.
    if (key != kKeyEscape)
        return false;
    Deactivate();
    return true;
}
