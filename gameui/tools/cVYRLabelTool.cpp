/*
 * Creates, edits, drags, turns and deletes text labels on the terrain. A press on a label picks it
 * up, and what follows decides: a release opens its text dialog, a move drags it. A press on
 * ground without a label creates one and opens the dialog at once. mState tells these cases apart,
 * and mpCurrent holds the highlighted label that keys and drags act on. A created, dragged or
 * turned label goes through PlaceLabel, which takes colour, size, position and orientation from
 * the water or network piece in its cell.
 */
#include "gameui/tools/cVYRLabelTool.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRTextDecalOccupant.h"
#include "city/cVYRTextDecalOccupant.h"
#include "framework/KWServiceLookups.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/tools/cVYRSignFilters.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRPropDeveloper.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "terrain/cITRNTerrain.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"

namespace
{

// Network type bits: road 0, rail 1, street 3, avenue 6, one-way road 10.
constexpr Uint32 kLabelRoad = 1u << 0;
constexpr Uint32 kLabelRail = 1u << 1;
constexpr Uint32 kLabelAvenue = 1u << 6;
constexpr Uint32 kLabelOneWay = 1u << 10;
// Bits 0, 1, 3, 6 and 10, that is road, rail, street, avenue and one-way road: 1 + 2 + 8 + 64 +
// 1024 = 0x44b.
constexpr Uint32 kLabelAnyPiece = 0x44b;
// The same set without the avenue bit, 0x44b - 0x40, because avenues are snapped by a rule of
// their own.
constexpr Uint32 kLabelRoadPieces = 0x40b;
// Street is left out, so that a street piece falls through to kLabelStreetSize.
constexpr Uint32 kLabelNarrowPieces = kLabelRoad | kLabelRail | kLabelOneWay;

constexpr Float32 kLabelWideSize = 2.0f;
constexpr Float32 kLabelRoadSize = 0.8f;
constexpr Float32 kLabelStreetSize = 0.64f;
// The decal's colours run from 0 to 255.
constexpr Float32 kLabelColourScale = 255.0f;
constexpr Float32 kLabelWater[3] = {0.5f, 0.5f, 1.0f};
constexpr Float32 kLabelLand[3] = {0.5f, 1.0f, 0.5f};
constexpr Float32 kLabelNetwork[3] = {1.0f, 0.9f, 0.0f};
constexpr Uint32 kLabelEnter = 13;

cIVYRTrafficNetworkMap* LabelNetworks()
{
    return VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
}

// Unpacks one byte per side, the lowest byte first, and keeps the bits in the mask. With mask 7
// the word 0x02000200 gives the sides 0, 2, 0, 2.
void LabelSides(Uint32 word, Uint8 mask, Uint8 (&sides)[4])
{
    for (Uint32 i = 0; i < 4; ++i)
        sides[i] = static_cast<Uint8>((word >> (8 * i)) & mask);
}

} // namespace

cVYRLabelTool::cVYRLabelTool()
{
    mControlId = kVYRLabelToolID;
    mCursorId = kCursorId;
}

cVYRLabelTool::~cVYRLabelTool() = default;

bool cVYRLabelTool::Init()
{
    if (IsInitialized())
        return true;
    mControlId = kVYRLabelToolID;
    mCursorId = kCursorId;
    if (auto* developer =
            VYRGetCachedCitySubsystemAs<cIVYRPropDeveloper>(kVYRSubsystemPropDeveloper))
        developer->SetSignsVisible(true);
    return cVYRViewInputControl::Init();
}

bool cVYRLabelTool::Shutdown()
{
    if (!IsInitialized())
        return true;
    // The label outlives the tool's hold on it, so its highlight is taken off before the reference
    // is dropped.
    if (mpCurrent)
        mpCurrent->SetAlpha(kRestAlpha);
    mpCurrent.Reset();
    mState = kStateIdle;
    return cVYRViewInputControl::Shutdown();
}

// Home steps through 0, 3, 1, 2 and back to 0; End walks the same ring the other way, so one
// undoes the other. The mask keeps the table index within 0 to 3.
Uint32 cVYRLabelTool::TurnedOrientation(Uint32 orientation, bool home)
{
    static constexpr Uint32 kHome[4] = {3, 2, 0, 1};
    static constexpr Uint32 kEnd[4] = {2, 3, 1, 0};
    return (home ? kHome : kEnd)[orientation & 3];
}

// Chooses the label's orientation and its shift from the cell centre by the sides on which the
// piece connects. No connection, four connections or a pattern that matches no case leave
// orientation 1 and no shift.
void cVYRLabelTool::SnapByRoadSides(const Uint8 (&sides)[4], Uint32& orientation,
                                    Sint32 (&offset)[2])
{
    orientation = 1;
    offset[0] = offset[1] = 0;
    bool on[4] = {}, diagonal[4] = {};
    Uint32 count = 0;
    for (Uint32 i = 0; i < 4; ++i)
    {
        const Uint8 v = sides[i] & 7;
        // Zero means no connection on that side; 1 and 3 mark a connection that runs diagonally.
        on[i] = v != 0;
        diagonal[i] = v == 1 || v == 3;
        count += on[i] ? 1 : 0;
    }
    // A dead end follows its one side: orientation 0 along z, 1 along x.
    if (count == 1)
    {
        orientation = on[kSideMinusZ] || on[kSidePlusZ] ? 0 : 1;
        return;
    }
    if (count != 2 && count != 3)
        return;
    const auto set = [&](Uint32 o, Sint32 dx, Sint32 dz)
    {
        orientation = o;
        offset[0] = dx;
        offset[1] = dz;
    };
    // The order matters: a straight run through the cell is tried before the diagonal cases, so a
    // three-way piece with such a run keeps its label centred. For a diagonal, take minus x = 2
    // and plus z = 1 with the others 0: both straight tests fail and the label gets orientation 3,
    // shifted by -4 in x and 4 in z.
    if (on[kSideMinusX] && on[kSidePlusX] && !diagonal[kSidePlusX])
        set(1, 0, 0);
    else if (on[kSideMinusZ] && on[kSidePlusZ] && !diagonal[kSideMinusZ])
        set(0, 0, 0);
    else if (on[kSideMinusX] && diagonal[kSideMinusZ])
        set(2, -4, -4);
    else if (on[kSidePlusX] && diagonal[kSidePlusZ])
        set(2, 4, 4);
    else if (on[kSideMinusX] && diagonal[kSidePlusZ])
        set(3, -4, 4);
    else if (on[kSideMinusZ] && diagonal[kSidePlusX])
        set(3, 4, -4);
}

// The avenue counterpart of SnapByRoadSides, with shifts of 8, half a cell, instead of 4. The low
// two bits of a side give its direction, where 2 is straight and 1 or 3 diagonal, and bit 4 is a
// separate flag that only the mostly straight case reads.
void cVYRLabelTool::SnapByAvenueSides(const Uint8 (&sides)[4], Uint32& orientation,
                                      Sint32 (&offset)[2])
{
    orientation = 1;
    offset[0] = offset[1] = 0;
    Uint8 v[4] = {};
    bool flag[4] = {};
    Uint32 connected = 0, diagonals = 0;
    for (Uint32 i = 0; i < 4; ++i)
    {
        v[i] = sides[i] & 3;
        flag[i] = (sides[i] & 4) != 0;
        connected += v[i] != 0 ? 1 : 0;
        diagonals += v[i] == 1 || v[i] == 3 ? 1 : 0;
    }
    const Uint8 minusX = v[kSideMinusX], plusX = v[kSidePlusX], plusZ = v[kSidePlusZ];
    const auto set = [&](Uint32 o, Sint32 dx, Sint32 dz)
    {
        orientation = o;
        offset[0] = dx;
        offset[1] = dz;
    };
    // Also true when nothing is connected (0 == 0); no branch below then matches, and the defaults
    // stay.
    if (diagonals == connected)
    {
        // No connected side runs straight.
        if (connected == 4)
            orientation = minusX == 1 ? 2 : 3;
        else if (minusX == 1)
            set(2, -8, -8);
        else if (minusX == 3)
            set(3, -8, 8);
        else if (plusX == 1)
            set(2, 8, 8);
        else if (plusX == 3)
            set(3, 8, -8);
        return;
    }
    // Two diagonals among four connections are left for the last part; other mixtures with a
    // straight side are handled here.
    if (diagonals != 2 || connected != 4)
    {
        static constexpr Sint32 kShift[4][2] = {{-8, 0}, {0, -8}, {8, 0}, {0, 8}};
        // The shifts of flagged sides add up: flags at indices 0 and 1 give (-8, -8), while flags
        // at 0 and 2 cancel out to no shift in x.
        for (Uint32 i = 0; i < 4; ++i)
            if (flag[i])
            {
                offset[0] += kShift[i][0];
                offset[1] += kShift[i][1];
            }
        orientation = minusX == 2 || plusX == 2 ? 1 : 0;
        return;
    }
    // Two sides are straight and two diagonal here. The straight x side gives the sign of the x
    // shift, and plus z decides the z shift: minus x = 2 with plus z = 2 gives (-8, 8) and
    // orientation 2.
    if (minusX == 2)
    {
        if (plusZ == 2)
            set(2, -8, 8);
        else
            set(3, -8, -8);
    }
    else if (plusX == 2)
    {
        if (plusZ == 2)
            set(3, 8, 8);
        else
            set(2, 8, -8);
    }
}

// Moves the point to the centre of its cell plus the shift of the piece found there. Without a
// piece the point is still centred, with orientation 1. The height in point[1] is left alone.
void cVYRLabelTool::_SnapToRoad(Float32 (&point)[3], Uint32& orientation) const
{
    orientation = 1;
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        return;
    Sint32 cell[2] = {};
    city->WorldToCell(point[0], point[2], cell[0], cell[1]);
    Sint32 offset[2] = {0, 0};
    cIVYRTrafficNetworkMap* networks = LabelNetworks();
    if (cIVYRNetworkOccupant* piece =
            networks ? networks->FindOccupantAt(cell[0], cell[1], kLabelRoadPieces, false)
                     : nullptr)
    {
        // Starts as street and is overwritten by later matches, so for a piece with several flags
        // the last test wins: rail before one-way road before road. The numbers are the positions
        // of the type bits, and the edge word is read for that one type.
        Uint8 type = 3;
        if (piece->HasAnyFlag(kLabelRoad))
            type = 0;
        if (piece->HasAnyFlag(kLabelOneWay))
            type = 10;
        if (piece->HasAnyFlag(kLabelRail))
            type = 1;
        Uint8 sides[4] = {};
        LabelSides(piece->GetEdgeWord(type), 7, sides);
        SnapByRoadSides(sides, orientation, offset);
    }
    city->CellCenterToWorld(cell[0], cell[1], point[0], point[2]);
    point[0] += static_cast<Float32>(offset[0]);
    point[2] += static_cast<Float32>(offset[1]);
}

// Looks the avenue up by world position, not by cell. If none is found, the point keeps its place
// and only the orientation is reset to 1.
void cVYRLabelTool::_SnapToAvenue(Float32 (&point)[3], Uint32& orientation) const
{
    orientation = 1;
    const cIVYRCity* city = VYRGetCity();
    cIVYRTrafficNetworkMap* networks = LabelNetworks();
    cIVYRNetworkOccupant* piece =
        networks ? networks->FindOccupantAtPosition(point, kLabelAvenue, true) : nullptr;
    if (!city || !piece)
        return;
    Sint32 cell[2] = {};
    city->WorldToCell(point[0], point[2], cell[0], cell[1]);
    Uint8 sides[4] = {};
    // All eight bits pass, because SnapByAvenueSides splits each byte into direction and flag
    // itself.
    LabelSides(piece->GetEdgeWord(6), 0xff, sides);
    Sint32 offset[2] = {0, 0};
    SnapByAvenueSides(sides, orientation, offset);
    city->CellCenterToWorld(cell[0], cell[1], point[0], point[2]);
    point[0] += static_cast<Float32>(offset[0]);
    point[2] += static_cast<Float32>(offset[1]);
}

// Styles and moves a label for the spot it is given. Water comes before networks: over a wet cell
// even a label on a network piece gets the water colour and is not snapped. The given point is
// copied, so the caller's stays unchanged. Does nothing without a label or a city.
void cVYRLabelTool::PlaceLabel(const Float32 (&given)[3], cIVYRTextDecalOccupant* label)
{
    const cIVYRCity* city = VYRGetCity();
    if (!label || !city)
        return;
    Float32 point[3] = {given[0], given[1], given[2]};
    Sint32 cell[2] = {};
    city->WorldToCell(point[0], point[2], cell[0], cell[1]);
    // A cell touches water when a corner of it lies below the sea.
    bool wet = false;
    // The four corners are (0,0), (1,0), (0,1) and (1,1) from the cell, taken from the two bits of
    // the counter. Negative cells are excluded first, since the cast to unsigned would turn them
    // into huge indices.
    if (const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
        terrain && cell[0] >= 0 && cell[1] >= 0)
        for (Uint32 corner = 0; corner < 4 && !wet; ++corner)
            wet = terrain->IsVertexBelowSeaLevel(Uint32(cell[0]) + (corner & 1),
                                                 Uint32(cell[1]) + (corner >> 1));
    cIVYRTrafficNetworkMap* networks = LabelNetworks();
    cIVYRNetworkOccupant* piece =
        networks ? networks->FindOccupantAt(cell[0], cell[1], kLabelAnyPiece, false) : nullptr;
    // On land and water the tool's own orientation applies. Snapping writes to this copy only, so
    // a label dragged across a road gets mOrientation back once it leaves it.
    Uint32 orientation = mOrientation;
    Float32 size = kLabelWideSize;
    const Float32* colour = kLabelLand;
    if (wet)
        colour = kLabelWater;
    else if (piece)
    {
        colour = kLabelNetwork;
        if (piece->HasAllFlags(kLabelAvenue))
            _SnapToAvenue(point, orientation);
        else
        {
            // Avenues do not get here and keep the wide size, like open land.
            size = piece->HasAnyFlag(kLabelNarrowPieces) ? kLabelRoadSize : kLabelStreetSize;
            _SnapToRoad(point, orientation);
        }
    }
    // The network colour, for example, becomes 255, 229.5 and 0.
    label->SetColour(colour[0] * kLabelColourScale, colour[1] * kLabelColourScale,
                     colour[2] * kLabelColourScale);
    label->SetScale(size);
    cIVYROccupant* occupant = label->GetOccupant();
    occupant->SetPosition(point[0], point[1], point[2]);
    // A filed label is filed anew where it now lies, so that a pick there finds it.
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (occupants && occupant->TestFlags(kVYROccupantFlagFiled))
        occupants->MoveOccupant(occupant, false);
    label->SetOrientation(orientation);
}

// Returns the label at the point with a reference of its own, or null when there is none; the
// filter limits the search to text decals.
cKWRefPtr<cIVYRTextDecalOccupant> cVYRLabelTool::_PickLabel(const Float32 (&point)[3]) const
{
    cKWRefPtr<cIVYRTextDecalOccupant> label;
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (!occupants)
        return label;
    const cKWRefPtr<cVYRTextDecalFilter> filter(new cVYRTextDecalFilter());
    cKWRefPtr<cIVYROccupant> found;
    if (occupants->GetOccupantAtPoint(found.AsOutParam(), point[0], point[2], filter.get()) &&
        found)
        found->QueryInterface(kVYRTextDecalOccupantIID, label.AsPPVoid());
    return label;
}

void cVYRLabelTool::_SetCurrent(cIVYRTextDecalOccupant* label)
{
    // Needed for more than speed: with the same label on both sides, the lines below would
    // highlight it and then set it back to the rest alpha.
    if (label == mpCurrent.get())
        return;
    if (label)
        label->SetAlpha(kCurrentAlpha);
    if (mpCurrent)
        mpCurrent->SetAlpha(kRestAlpha);
    mpCurrent = label;
}

// The label must not be null. Callers drop mpCurrent first and hold their own reference during the
// call.
void cVYRLabelTool::_Remove(cIVYRTextDecalOccupant* label)
{
    if (auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager))
        props->RemoveProp(label->GetOccupant());
}

bool cVYRLabelTool::_PickGround(Sint32 x, Sint32 y, Float32 (&point)[3]) const
{
    cIVYRView3DWin* view = GetView();
    return view && view->PickWorldPoint(x, y, point, 0);
}

cIKWWinMgr* cVYRLabelTool::_Windows() const
{
    cIVYRView3DWin* view = GetView();
    cIKWWin* window = view ? view->GetWindow() : nullptr;
    cIKWWinMgr* manager = window ? window->GetWinMgr() : nullptr;
    return manager ? manager : KWGetCachedWinManager();
}

// Runs the text dialog modally and returns whether the label is to be kept; removing it is left to
// the caller. False comes from the delete button, or from OK with an empty text. Cancel keeps the
// label and its text, and when the dialog cannot be opened the result is true, so a failure never
// deletes a label.
bool cVYRLabelTool::EditLabelText(cIVYRTextDecalOccupant* label)
{
    if (!label)
        return true;
    cIKWWinMgr* manager = _Windows();
    cIVYRView3DWin* view = GetView();
    cIKWWin* viewWindow = view ? view->GetWindow() : nullptr;
    cIKWWin* parent = viewWindow ? viewWindow : manager ? manager->GetMainWindow() : nullptr;
    if (!manager || !parent || mpDialog)
        return true;
    cKWRefPtr<cIKWWin> dialog;
    dialog.Attach(CreateWindowFromLayout(cKWPersistResourceKey(0, kDialogGroup, kDialogInstance),
                                         parent, kDialogID));
    if (!dialog)
        return true;
    // A plain pointer for the message filter, valid while the local reference lives. While it is
    // set, the check above refuses a second dialog.
    mpDialog = dialog.get();
    dialog->AddMsgFilter(&mDialogFilter);
    dialog->FindWindowByIDAs(kTextFieldID, kKWWinTextEditIID, mpField.AsPPVoid());
    if (mpField)
    {
        cPXString text;
        label->GetText(text);
        mpField->SetTextString(text, false);
        mpField->SetSelection(0, text.size());
        mpField->SetMaxText(kMaxTextLength);
    }
    manager->SetFocus(manager->GetMainWindow());
    // Returns once _FilterDialogMsg ends the modal state, with the id of the button it passed on.
    const Sint32 result = manager->DoModal(dialog.get());
    bool keep = true;
    if (result == static_cast<Sint32>(kButtonOK))
    {
        cPXString text;
        if (mpField)
            mpField->GetText(text);
        keep = !text.IsEmpty();
        label->SetText(text);
    }
    else if (result == static_cast<Sint32>(kButtonDelete))
        keep = false;
    if (viewWindow)
        manager->SetFocus(viewWindow);
    // The filter comes off and the members are cleared while the local reference still keeps the
    // window alive; only then is it taken from its parent and shut down.
    dialog->RemoveMsgFilter(&mDialogFilter);
    mpField.Reset();
    mpDialog = nullptr;
    if (cIKWWin* owner = dialog->GetParent())
        owner->RemoveChild(dialog.get());
    dialog->Shutdown();
    return keep;
}

// Sees the dialog's messages while it is modal. Returning true consumes a message, false passes it
// on.
bool cVYRLabelTool::_FilterDialogMsg(cIKWWin*, const KWWinMsg& msg)
{
    cIKWWinMgr* manager = mpDialog ? mpDialog->GetWinMgr() : nullptr;
    if (!mpDialog || !manager)
        return false;
    if (msg.type == kKWWinMsgNotify && msg.word1 == kKWWinBtnMsgClicked)
    {
        const Uint32 button = static_cast<Uint32>(msg.word2);
        // Clicks on other controls must not close the dialog.
        if (button != kButtonOK && button != kButtonDelete && button != kButtonCancel)
            return false;
        manager->EndModal(mpDialog, static_cast<Sint32>(button));
        return true;
    }
    if (msg.type == kKWWinMsgSetFocus)
    {
        cKWRefPtr<cIKWWin> field;
        // Focus given to the dialog is passed on to the text field, so that typing goes there. The
        // field is held by its text interface and has to be asked for its window interface first.
        if (!mpField || !mpField->QueryInterface(kKWWinIID, field.AsPPVoid()) || !field)
            return false;
        manager->SetFocus(field.get());
        return true;
    }
    // Enter is OK, as its character or as its key: the window system here gives Enter's key
    // alone, with no character after it.
    if (msg.type == kKWWinMsgPreKey &&
        (msg.word2 == kKWWinMsgChar || msg.word2 == kKWWinMsgKeyDown) && msg.word3)
    {
        // The key message arrives wrapped: word2 is the inner message's type and word3 its
        // address, tested for zero above. The inner word1 holds the character or key code.
        const auto* wrapped = reinterpret_cast<const KWWinMsg*>(msg.word3);
        if (wrapped->word1 == kLabelEnter)
            manager->EndModal(mpDialog, static_cast<Sint32>(kButtonOK));
    }
    // Enter is still handed on.
    return false;
}

bool cVYRLabelTool::OnMouseDown(Sint32 x, Sint32 y, Uint32)
{
    if (!GetView())
        return true;
    Float32 point[3] = {};
    if (!_PickGround(x, y, point))
        return false;
    // An existing label is only marked as pressed; OnMouseUp or OnMouseMove decides between
    // editing and dragging. PlaceLabel is not called, so a plain click does not shift it.
    if (const cKWRefPtr<cIVYRTextDecalOccupant> picked = _PickLabel(point))
    {
        mState = kStatePressed;
        _SetCurrent(picked.get());
        PlaySound(kSoundPickedUp);
        return true;
    }
    auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
    const cKWRefPtr<cIKWUnknown> made(cVYRTextDecalOccupant::Create());
    cKWRefPtr<cIVYRTextDecalOccupant> label;
    if (!props || !made || !made->QueryInterface(kVYRTextDecalOccupantIID, label.AsPPVoid()))
        return true;
    label->GetOccupant()->SetPosition(point[0], point[1], point[2]);
    // The label is filed before its text is known, so each later exit that gives it up has to
    // remove it again.
    if (!props->InsertProp(label->GetOccupant()))
        return true;
    if (!EditLabelText(label.get()))
    {
        props->RemoveProp(label->GetOccupant());
        return true;
    }
    // The view is fetched again, since a modal dialog has run in between. Rotations 0 and 2 give
    // orientation 1, the others 0, so the starting direction depends on the camera.
    const Uint32 rotation = GetView() ? GetView()->GetCameraRotation() : 0;
    mOrientation = rotation == 0 || rotation == 2 ? 1 : 0;
    PlaceLabel(point, label.get());
    _SetCurrent(label.get());
    return true;
}

bool cVYRLabelTool::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    // Any move after the press starts the drag, without a minimum distance, and the same move
    // already places the label below.
    if (mState == kStatePressed && mpCurrent)
    {
        mState = kStateDragging;
        mpCurrent->SetDynamicLayers(true);
    }
    Float32 point[3] = {};
    const bool picked = _PickGround(x, y, point);
    if (mState == kStateDragging)
    {
        // When the pointer leaves the ground, the label stays at its last place.
        if (picked && mpCurrent)
            PlaceLabel(point, mpCurrent.get());
    }
    else if (mState == kStateIdle && GetView())
    {
        // Off the ground this is null, which takes the highlight off the label last hovered over.
        const cKWRefPtr<cIVYRTextDecalOccupant> hovered =
            picked ? _PickLabel(point) : cKWRefPtr<cIVYRTextDecalOccupant>();
        _SetCurrent(hovered.get());
    }
    return true;
}

bool cVYRLabelTool::OnMouseUp(Sint32, Sint32, Uint32)
{
    if (mState == kStatePressed && mpCurrent)
    {
        // This reference keeps the label alive after mpCurrent is reset, through its removal.
        const cKWRefPtr<cIVYRTextDecalOccupant> label(mpCurrent);
        if (!EditLabelText(label.get()))
        {
            label->SetAlpha(kRestAlpha);
            mpCurrent.Reset();
            _Remove(label.get());
        }
    }
    else if (mState == kStateDragging && mpCurrent)
    {
        mpCurrent->SetDynamicLayers(false);
        PlaySound(kSoundDropped);
    }
    // Reset whatever happened, so that hovering works again with the next move.
    mState = kStateIdle;
    return true;
}

bool cVYRLabelTool::OnKeyDown(Uint32 key, Uint32)
{
    if (key == kKeyDelete)
    {
        // Refused during a press or a drag, which still need the label.
        if (!mpCurrent || mState != kStateIdle)
            return false;
        const cKWRefPtr<cIVYRTextDecalOccupant> label(mpCurrent);
        mpCurrent.Reset();
        _Remove(label.get());
        return true;
    }
    if ((key == kKeyHome || key == kKeyEnd) && mpCurrent)
    {
        // Turns the tool's orientation, then places the label anew where it lies. On a dry network
        // cell snapping chooses the orientation, so the turn shows only on open land or water.
        mOrientation = TurnedOrientation(mOrientation, key == kKeyHome);
        Float32 point[3] = {};
        mpCurrent->GetOccupant()->GetPosition(point);
        PlaceLabel(point, mpCurrent.get());
    }
    // The view handles these keys too.
    return false;
}
