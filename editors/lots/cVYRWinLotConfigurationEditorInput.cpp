// The editor's keys and pointer: commands by key, selection and dragging in the plan, and the
// read-out of the pointer's position.

#include "app/VYRGameHelpers.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cVYRLotObject.h"
#include "editors/lots/cVYRWinLotConfigurationEditor.h"
#include "framework/KWServiceLookups.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"

namespace
{

// Pointer events arrive in window coordinates; _ToPlan turns them into plan pixels, HitTest names
// what lies there, and the hit code together with mMode picks the command. Mode 0 selects and
// drags, while the other modes place objects or toggle fences. A drag spans three events: the
// press selects the object, stores the grab offset and captures the mouse, each move calls
// MoveItemTo while the capture holds, and the release calls _EndDrag. Keys act on the editor as a
// whole first and on mCurrentItem last.
constexpr Uint32 kLotInputEscape = 0x1b;
constexpr Uint32 kLotInputBackspace = 0x08;
constexpr Uint32 kLotInputPageUp = 0x21;
constexpr Uint32 kLotInputPageDown = 0x22;
constexpr Uint32 kLotInputHome = 0x24;
// First of four consecutive codes up to kLotInputDown; OnKeyDown tests the arrows as one range,
// 0x25 to 0x28.
constexpr Uint32 kLotInputLeft = 0x25;
constexpr Uint32 kLotInputDown = 0x28;
constexpr Uint32 kLotInputDelete = 0x2e;
constexpr Uint32 kLotInputF1 = 0x70;
// Must stay equal to the case in PlaceItem that builds a network node.
constexpr Uint32 kLotInputNetworkMode = 4;
// Has no case in PlaceItem, so a click on an object or on empty ground in this mode places
// nothing.
constexpr Uint32 kLotInputFenceMode = 8;

// Kinds left out, such as foundations and constraints, can still be selected, and the arrow keys
// still move them; they just don't follow the pointer.
bool _LotInputDraggable(Uint8 kind)
{
    return kind == kVYRLotObjectBuilding || kind == kVYRLotObjectProp ||
           kind == kVYRLotObjectLotTexture || kind == kVYRLotObjectFlora ||
           kind == kVYRLotObjectNetworkNode;
}

} // namespace

bool cVYRWinLotConfigurationEditor::OnKeyDown(Uint32 key, Uint32 flags)
{
    cIKWWinMgr* manager = GetWinMgr() ? GetWinMgr() : KWGetCachedWinManager();
    // While the editor holds the mouse, keys are swallowed, so no key can delete or reorder the
    // objects under a drag that keeps a pointer to one of them.
    if (manager && manager->GetCapture() == this)
        return true;
    // Without the capture no drag can be going on, so a flag left from an interrupted one is
    // dropped here.
    mDragging = false;
    const bool shift = (flags & kKWWinModShift) != 0;
    const bool control = (flags & kKWWinModControl) != 0;
    const bool alt = (flags & kKWWinModAlt) != 0;
    switch (key)
    {
        case kLotInputEscape:
            SetMode(0);
            return true;
        case 'C':
            CycleLotCondition();
            return true;
        case 'R':
            RebuildDisplayedLot();
            return true;
        case 'B':
            BeginPlacingBuildings();
            return true;
        case 'T':
            BeginPlacingLotTextures();
            return true;
        case 'P':
            if (shift)
                BeginPlacingProps(false, true);
            else if (control)
                BeginPlacingProps(true, false);
            else
                BeginPlacingProps(true, true);
            return true;
        case 'F':
            if (shift || control)
                BeginEditingFences();
            else
                BeginPlacingFlora();
            return true;
        case 'S':
            // Shift is asked before Alt: Control-Shift-Alt-S saves as, not as a copy.
            if (control && shift)
                SaveLotConfigurationAs(false, true, true);
            else if (control && alt)
                SaveLotConfigurationAs(true, true, true);
            else if (control)
                Save(true, true);
            return true;
        case 'G':
            GoTo3DView();
            return true;
        case kLotInputF1:
            ShowHelp();
            return true;
        default:
            break;
    }
    // From here on the keys need a selected object; without one the key still counts as handled.
    cVYRLotObject* item = mCurrentItem;
    if (!item)
        return true;
    if (key >= kLotInputLeft && key <= kLotInputDown)
        NudgeItem(item, key, flags);
    else if (key == kLotInputPageUp || key == kLotInputPageDown)
        RotateItem(item);
    else if (key == 'M')
        ToggleTextureMirroring(item);
    else if (key == 'D' && control)
        DuplicateItem(item);
    else if (key == kLotInputDelete || key == kLotInputBackspace)
    {
        // DeleteLotObject doesn't report whether the user agreed, so the object count before and
        // after tells whether the lot changed. The item pointer must not be used after the call.
        const size_t before = mLotConfiguration ? mLotConfiguration->GetObjects().size() : 0;
        DeleteLotObject(item, true);
        if (mLotConfiguration && mLotConfiguration->GetObjects().size() != before)
            SetModified(true);
    }
    else if (key == 'N')
        CycleItemVariant();
    else if (key == kLotInputHome && item->y != 0.0f)
    {
        item->y = 0.0f;
        SetModified(true);
        DrawPlan();
    }
    return true;
}

void cVYRWinLotConfigurationEditor::BeginPlacingNetworkNodes()
{
    if (mMode != kLotInputNetworkMode)
        SetMode(kLotInputNetworkMode);
}

void cVYRWinLotConfigurationEditor::BeginEditingFences()
{
    if (mMode != kLotInputFenceMode)
        SetMode(kLotInputFenceMode);
}

// Writes x and y back only on success, so a caller may go on with its own coordinates after a
// false. The range is half open: a view 200 wide accepts 0 to 199.
bool cVYRWinLotConfigurationEditor::_ToPlan(Sint32& x, Sint32& y)
{
    cIKWWin* view = mLotView ? mLotView->GetWindow() : nullptr;
    if (!view)
        return false;
    Sint32 px = x, py = y;
    if (!MapPointToWindow(view, px, py))
        return false;
    if (px < 0 || py < 0 || px >= view->GetWidth() || py >= view->GetHeight())
        return false;
    x = px;
    y = py;
    return true;
}

bool cVYRWinLotConfigurationEditor::OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags)
{
    Sint32 px = x, py = y;
    if (_ToPlan(px, py))
        return OnPlanLeftButtonDown(px, py, flags);
    KWWinGen::OnMouseDownL(x, y, flags);
    return true;
}

// The drag ends wherever the button is released, inside the plan or not, and before the base class
// sees the event.
bool cVYRWinLotConfigurationEditor::OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags)
{
    _EndDrag();
    KWWinGen::OnMouseUpL(x, y, flags);
    return true;
}

bool cVYRWinLotConfigurationEditor::OnMouseDownR(Sint32 x, Sint32 y, Uint32 flags)
{
    Sint32 px = x, py = y;
    if (_ToPlan(px, py))
        return OnPlanRightButtonDown(px, py, flags);
    // Outside the plan the point is still in window coordinates, which is what ShowSaveMenu
    // expects; the plan's menus take plan pixels instead.
    ShowSaveMenu(x, y);
    return true;
}

bool cVYRWinLotConfigurationEditor::OnMouseMove(Sint32 x, Sint32 y, Uint32 flags)
{
    if (GetDragMode() != 0)
        return KWWinGen::OnMouseMove(x, y, flags);
    Sint32 px = x, py = y;
    // During a drag, a pointer that leaves the plan no longer reaches OnPlanMouseMove, so the
    // object waits at its last place until the pointer returns.
    if (_ToPlan(px, py))
        return OnPlanMouseMove(px, py, flags);
    KWWinGen::OnMouseMove(x, y, flags);
    return true;
}

// HitTest answers 0 for outside the lot, 1 for empty ground, 2 for the foundation band, 3 for a
// cell line and 100 plus the index for an object. Objects are tested before lines, so an object
// covering a line takes the click.
bool cVYRWinLotConfigurationEditor::OnPlanLeftButtonDown(Sint32 x, Sint32 y, Uint32 modifiers)
{
    cVYRLotObject* object = nullptr;
    const Sint32 hit = HitTest(x, y, modifiers, object);
    auto deselect = [this]()
    {
        if (!mCurrentItem)
            return;
        SetCurrentItem(nullptr);
        DrawPlan();
        Invalidate();
    };
    if (hit == 0)
        deselect();
    else if (hit == 1)
    {
        if (mMode == 0)
            deselect();
        else
            PlaceItem(x, y);
    }
    else if (hit == 2)
    {
        if (mMode == 0)
        {
            // The null object makes the choice apply to the lot; a building's own foundation
            // passes the building here.
            ChooseFoundation(GetLotFoundationId(), nullptr);
            SetCurrentItem(nullptr);
        }
    }
    else if (hit == 3)
    {
        if (mMode == 0)
        {
            if (mCurrentItem)
            {
                SetCurrentItem(nullptr);
                RefreshPlan();
            }
        }
        else if (mMode == kLotInputFenceMode)
            ToggleFenceSegment(x, y);
    }
    else if (hit >= 100 && object)
    {
        if (mMode != 0)
            PlaceItem(x, y);
        else
        {
            SetCurrentItem(object);
            // Control-click is how HitTest offers its list of overlapping objects, so it selects
            // without starting a drag.
            if (!(modifiers & kKWWinModControl) && _LotInputDraggable(object->type))
            {
                mDragging = true;
                cIKWWinMgr* manager = GetWinMgr() ? GetWinMgr() : KWGetCachedWinManager();
                if (!manager || manager->GetCapture() != this)
                    CaptureMouse();
                Float32 worldX = 0.0f, worldZ = 0.0f;
                PixelToLot(x, y, worldX, worldZ);
                // Keeps the object from jumping to the pointer. Grabbed at 30 with its x at 26,
                // the offset is 4, and a pointer at 35 later puts the object at 31.
                mGrabOffsetX = worldX - object->x;
                mGrabOffsetZ = worldZ - object->z;
            }
            RefreshPlan();
        }
    }
    return true;
}

bool cVYRWinLotConfigurationEditor::OnPlanRightButtonDown(Sint32 x, Sint32 y, Uint32 modifiers)
{
    // Menus belong to mode 0; in a placing or fence mode the right button is swallowed.
    if (mMode != 0)
        return true;
    cVYRLotObject* object = nullptr;
    const Sint32 hit = HitTest(x, y, modifiers, object);
    if (hit == 0 || hit == 1)
        ShowMainMenu(x, y);
    else if (hit == 2)
        ShowLotFoundationMenu(x, y);
    else if (hit == 3)
        ShowFenceMenu(x, y);
    else if (hit >= 100 && object)
        ShowItemMenu(x, y, object);
    return true;
}

void cVYRWinLotConfigurationEditor::ShowFenceMenu(Sint32 x, Sint32 y)
{
    const std::vector<cPXString> entries = {cPXString("Set Fence Type..."), cPXString("---"),
                                            cPXString("Help... (F1)")};
    const Sint32 entry = _ShowPlanMenu(x, y, entries);
    if (entry == 0)
        MessageBox("Sorry, the fence options menu isn't implemented yet and won't be implemented "
                   "until fence functionality is in place.",
                   kNotice);
    else if (entry == 2)
        ShowHelp();
}

bool cVYRWinLotConfigurationEditor::OnPlanMouseMove(Sint32 x, Sint32 y, Uint32)
{
    Float32 worldX = 0.0f, worldZ = 0.0f;
    PixelToLot(x, y, worldX, worldZ);
    cIKWWinMgr* manager = GetWinMgr() ? GetWinMgr() : KWGetCachedWinManager();
    // Losing the capture stops the movement even if mDragging is still set.
    if (mDragging && mCurrentItem && manager && manager->GetCapture() == this)
        MoveItemTo(mCurrentItem, worldX - mGrabOffsetX, worldZ - mGrabOffsetZ);
    if (mReadout)
    {
        cPXString text;
        // The world figures are the pointer's, not the object's; the id reads 00000000 when
        // nothing is selected.
        text.Sprintf("%08x: Pixel: (%d,%d) World: (%.1f,%.1f)",
                     mCurrentItem ? mCurrentItem->objectId : 0u, x, y, static_cast<double>(worldX),
                     static_cast<double>(worldZ));
        mReadout->SetCaption(text);
    }
    return true;
}
