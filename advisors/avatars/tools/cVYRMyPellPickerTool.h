#pragma once

#include "gameui/common/IVYRWinCommonWindow.h"

#include "gameui/cVYRViewInputControl.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIKWWin;
class cIKWWinGen;
class cIVYRBuildingOccupant;
class cIVYRLot;
class cIVYRMyPell;
class cIVYRMyPellAgentSimulator;
class cIVYROccupant;

// What the info window beside the cursor shows of the hovered building.
struct sVYRMyPellPickInfo
{
    // The layout instance of the window's resource.
    Uint32 layout = 0;
    cPXString title;
    cPXString text;
    // The wealth image's scale; 0 when the window shows none.
    Float32 imageScale = 0.0f;
    // The instances of the first and second rating texts; 0 when the window shows none.
    Uint32 ratings[2] = {0, 0};
    Sint32 x = 0;
    Sint32 y = 0;
};

// The base of the tools with which the player picks a building for an avatar: the building
// under the cursor is offered when it passes the tool's tests, highlighted and described beside
// the cursor, and a click hands it to the avatar.
class cVYRMyPellPickerTool : public cVYRViewInputControl
{
public:
    static constexpr Uint32 kCursor = 0x43401c71;
    static constexpr Uint32 kTextGroup = 0xea231e96;
    static constexpr Uint32 kLayoutGroup = 0x46a006b0;
    static constexpr Uint32 kDefaultLayout = 0x14416208;
    // The picture of a home's wealth, shown as three icons of which the wealth fills a share.
    static constexpr Uint32 kWealthImage = 0x1441621f;
    // The avatar's portrait beside the cursor: its layout, its window and child, and the two
    // picture controls that take the avatar's picture.
    static constexpr Uint32 kPortraitLayoutGroup = 0x96a006b0;
    static constexpr Uint32 kPortraitLayout = 0x6a9455c9;
    static constexpr Uint32 kPortraitWindow = 0x27df05be;
    static constexpr Uint32 kPortraitChild = 0x27df05bf;
    static constexpr Uint32 kPortraitPictures[2] = {0xea9457ba, 0xea9457bb};
    // The first and second rating texts by a value: below 50, below 100, and the rest.
    static constexpr Uint32 kFirstRatingTexts[3] = {0xea5b8c93, 0xea5b8c94, 0xea5b8c95};
    static constexpr Uint32 kSecondRatingTexts[3] = {0xea5b8c90, 0xea5b8c91, 0xea5b8c92};

    cVYRMyPellPickerTool();

    bool Init() override;
    bool Shutdown() override;
    // Runs Init and holds the avatar and the city's avatar simulator.
    virtual bool Setup(cIVYRMyPell* avatar);

    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnKeyDown(Uint32 key, Uint32 modifiers) override;
    bool OnMouseLeave() override;

    // Without a reference.
    cIVYRBuildingOccupant* GetHoveredBuilding() const { return mpHovered.get(); }
    cIVYRMyPell* GetAvatar() const { return mpAvatar.get(); }
    const sVYRMyPellPickInfo& GetInfo() const { return mInfo; }
    bool IsInfoShown() const { return mbInfoShown; }
    bool IsPortraitShown() const { return mbPortraitShown; }
    // The balloon beside the cursor that shows the info; null until the first hover.
    IVYRWinCommonWindow* GetInfoWindow() const { return mpInfoWindow.get(); }
    // The portrait window under the view's window; null when the data has no layout for it.
    cIKWWin* GetPortraitWindow() const;

    // The index into the rating texts for a value.
    static Uint32 RatingIndex(Float32 value);

protected:
    ~cVYRMyPellPickerTool() override;

    // The tool's own tests of a building under the cursor.
    virtual bool Accepts(cIVYRBuildingOccupant* building) = 0;
    // The tool's own part of the info window.
    virtual void Describe(cIVYRBuildingOccupant* building) = 0;
    // The click on the hovered building; true when the tool is done.
    virtual bool Pick(cIVYRBuildingOccupant* building) = 0;

    // The tests of a home: no avatar lives there, the avatar takes it and its lot stands.
    bool AcceptsHome(cIVYRBuildingOccupant* building, bool requireSameWealth);
    // The wealth image and the two ratings of the building's cell.
    void DescribeHome(cIVYRBuildingOccupant* building);
    // The lot of the building's occupant, or the lot at its position; null when there is none.
    static cIVYRLot* LotOf(cIVYRBuildingOccupant* building, bool atPosition);
    sVYRMyPellPickInfo& Info() { return mInfo; }
    cIVYRMyPellAgentSimulator* Simulator() const { return mpSimulator.get(); }
    // Hides the portrait's part of that id, if it has one.
    void HidePortraitPart(Uint32 id);

private:
    void _Hover(cIVYRBuildingOccupant* building, Sint32 x, Sint32 y);
    void _Unhover();
    void _RestoreHighlight();
    void _MakeInfoWindow();
    // The info goes into the balloon, which moves beside the cursor and shows.
    void _ShowInfo();
    void _MakePortrait();
    void _ShowPortrait(bool window, bool child);

    cKWRefPtr<cIVYRMyPell> mpAvatar;
    cKWRefPtr<cIVYRBuildingOccupant> mpHovered;
    Uint32 mSavedHighlight = 0;
    cKWRefPtr<cIVYRMyPellAgentSimulator> mpSimulator;
    sVYRMyPellPickInfo mInfo;
    bool mbInfoMade = false;
    cKWRefPtr<IVYRWinCommonWindow> mpInfoWindow;
    Uint32 mInfoSkin = 0;
    bool mbInfoShown = false;
    bool mbPortraitShown = false;
    cKWRefPtr<cIKWWinGen> mpPortrait;
    // The portrait's width and half its height: the cursor stands at its right edge, halfway.
    Sint32 mPortraitOffset[2] = {0, 0};
};
