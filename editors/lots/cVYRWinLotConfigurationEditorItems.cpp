// The editor's commands on single lot objects: bounds tests, placing, moving, turning, copying,
// deleting, fences and the lot's foundation, and what lies under a point of the plan.

#include "app/VYRGameHelpers.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cVYRLotObject.h"
#include "editors/lots/VYRLotPlan.h"
#include "editors/lots/cVYRWinLotConfigurationEditor.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace
{

// Lot objects live by value in the vector that mLotConfiguration hands out, and mCurrentItem
// points straight into it. Inserting or erasing can move them, so the methods here take an index
// with _IndexOf before the change and find the object again with _ObjectAt after it. Placing,
// turning, nudging and dragging change the object's position and its rectangle and end in
// _ItemChanged, which marks the lot modified and redraws. HitTest reads the same rectangles to
// tell the input code what was clicked.
constexpr Float32 kLotItemsMargin = 0.05f;
constexpr Float32 kLotItemsHalfCell = 8.0f;
constexpr Float32 kLotItemsSmallestBuilding = 4.0f;
// Pixels on either side of a cell line that still count as the line, so each line is seven pixels
// wide to the pointer. HitTest and ToggleFenceSegment share it: a click reported as a line must
// find its segment.
constexpr Sint32 kLotItemsLineReach = 3;
// Width in pixels of the strip along the lot's right and bottom sides that stands for the
// foundation.
constexpr Sint32 kLotItemsBand = 6;
constexpr Uint32 kLotItemsYesNo = 3;
constexpr Uint32 kLotItemsNo = 0x53018149;
constexpr Uint32 kLotItemsOKCancel = 1;
constexpr Uint32 kLotItemsOK = 0x5301814a;
constexpr Uint32 kLotItemsSpace = 0x20;
constexpr Uint32 kLotItemsLeft = 0x25;
constexpr Uint32 kLotItemsUp = 0x26;
constexpr Uint32 kLotItemsRight = 0x27;
constexpr Uint32 kLotItemsDown = 0x28;
// Goes into the third id of a new network node, the slot the node menu shows as its maximal edges.
// In that menu's table this value is the north edge alone.
constexpr Uint32 kLotItemsNetworkMaxEdges = 0x02000000;

// The kinds' names and the capital letters that begin them in a label; constraints have none.
struct sLotItemsKindName
{
    const char* name;
    // Written over the first letter of name when a label is wanted.
    char capital;
};
// Indexed by the object's type, so the rows must keep the order of the kinds' values.
constexpr sLotItemsKindName kLotItemsKindNames[] = {
    {"building", 'B'}, {"prop", 'P'},    {"lot texture", 'L'}, {"foundation", 'F'},
    {"flora", 'F'},    {"unknown", 'U'}, {"unknown", 'U'},     {"network", 'N'},
};

// Yields 0 when there is no COM object to ask.
Uint32 _LotItemsNewId()
{
    Uint32 id = 0;
    if (cIKWCOM* com = KWGetCOM())
        com->GenerateGUID(id);
    return id;
}

// Moves the position and the rectangle by the same amount. Changing one without the other would
// draw and hit the object away from where it stands. The height y is untouched.
void _LotItemsShift(cVYRLotObject& object, Float32 dx, Float32 dz)
{
    object.x += dx;
    object.z += dz;
    object.minX += dx;
    object.maxX += dx;
    object.minZ += dz;
    object.maxZ += dz;
}

// The kinds that CheckObjectsInBounds looks at; textures, network nodes, foundations and
// constraints are passed over.
bool _LotItemsPlaced(Uint8 kind)
{
    return kind == kVYRLotObjectBuilding || kind == kVYRLotObjectProp || kind == kVYRLotObjectFlora;
}

} // namespace

// Orders by bits 12 to 15 first and by the whole value only when those agree. So 0x12000 comes
// before 0x3000, since 2 is less than 3 in that digit although the number is larger.
Sint32 VYRCompareHexNames(Uint32 a, Uint32 b)
{
    const Sint32 highA = static_cast<Sint32>(a & 0xF000);
    const Sint32 highB = static_cast<Sint32>(b & 0xF000);
    if (highA != highB)
        return highA - highB;
    return a > b ? 1 : -1;
}

// Sorts the ids, then keeps one only if it lies at least 5 above the last one kept. From 10, 12,
// 14, 15, 19, 20 there remain 10, 15 and 20. Duplicates go the same way, and an empty list stays
// empty.
void VYRThinLotTextureIds(std::vector<Uint32>& ids)
{
    std::sort(ids.begin(), ids.end());
    std::vector<Uint32> kept;
    for (const Uint32 id : ids)
        // In 64 bits: near the top of the range the last id + 5 would wrap and keep everything.
        if (kept.empty() || static_cast<Uint64>(id) >= static_cast<Uint64>(kept.back()) + 5)
            kept.push_back(id);
    ids.swap(kept);
}

bool VYRIsLotObjectOccupantType(Uint32 type)
{
    return type == 0x278128a0 || type == 0x74758926 || type == 0xa823821e || type == 0xc772bf98;
}

// mScale is lot units per pixel, and both systems start at the same corner: at a scale of 0.5,
// pixel 40 is 20 units. Nothing is clamped to the lot.
void cVYRWinLotConfigurationEditor::PixelToLot(Sint32 x, Sint32 y, Float32& outX,
                                               Float32& outZ) const
{
    outX = static_cast<Float32>(x) * mScale;
    outZ = static_cast<Float32>(y) * mScale;
}

// The bounds are inclusive, so a rectangle that merely shares an edge with the lot counts as
// touching: one from -5 to 0 in x still passes that test.
bool cVYRWinLotConfigurationEditor::DoesObjectTouchLot(const cVYRLotObject& object) const
{
    Uint32 sizeX = 0, sizeZ = 0;
    if (mLotConfiguration)
        mLotConfiguration->GetSize(sizeX, sizeZ);
    const Float32 w = kVYRLotCellSize * sizeX, d = kVYRLotCellSize * sizeZ;
    return object.minX <= w && object.maxX >= 0.0f && object.minZ <= d && object.maxZ >= 0.0f;
}

bool cVYRWinLotConfigurationEditor::IsObjectInsideLot(const cVYRLotObject& object) const
{
    Uint32 sizeX = 0, sizeZ = 0;
    if (mLotConfiguration)
        mLotConfiguration->GetSize(sizeX, sizeZ);
    const Float32 w = kVYRLotCellSize * sizeX, d = kVYRLotCellSize * sizeZ;
    return object.minX >= 0.0f && object.minZ >= 0.0f && object.maxX <= w && object.maxZ <= d;
}

// Returns true when the caller may go on. The first object that fails decides: without ask the
// answer is false at once, with ask the user is questioned a single time however many objects
// fail.
bool cVYRWinLotConfigurationEditor::CheckObjectsInBounds(bool requireInside, bool ask)
{
    if (!mLotConfiguration)
        return true;
    for (const cVYRLotObject& object : mLotConfiguration->GetObjects())
    {
        if (!_LotItemsPlaced(object.type))
            continue;
        // With requireInside the whole rectangle must lie in the lot; otherwise an overlap is
        // enough.
        if (requireInside ? IsObjectInsideLot(object) : DoesObjectTouchLot(object))
            continue;
        if (!ask)
            return false;
        return MessageBox("One or more lot objects don't fit within the lot bounds. Do you want "
                          "to continue or cancel?",
                          kLotItemsOKCancel) == kLotItemsOK;
    }
    return true;
}

// Keeps either the rectangle or just the position at least kLotItemsMargin within the lot. A left
// edge at -1 is shifted by 1.05 and ends at 0.05, and the position moves along. An object wider
// than the lot ends up against the far edge and sticks out at the near one. The callers pass false
// for flora, whose rectangle may therefore overhang.
void cVYRWinLotConfigurationEditor::KeepObjectInsideLot(cVYRLotObject& object,
                                                        bool byRectangle) const
{
    Uint32 sizeX = 0, sizeZ = 0;
    if (mLotConfiguration)
        mLotConfiguration->GetSize(sizeX, sizeZ);
    const Float32 highX = kVYRLotCellSize * sizeX - kLotItemsMargin;
    const Float32 highZ = kVYRLotCellSize * sizeZ - kLotItemsMargin;
    // Each edge sees what the one before left, so the high edges win.
    const Float32 lowX = byRectangle ? object.minX : object.x;
    if (lowX < kLotItemsMargin)
        _LotItemsShift(object, kLotItemsMargin - lowX, 0.0f);
    const Float32 lowZ = byRectangle ? object.minZ : object.z;
    if (lowZ < kLotItemsMargin)
        _LotItemsShift(object, 0.0f, kLotItemsMargin - lowZ);
    const Float32 farX = byRectangle ? object.maxX : object.x;
    if (farX > highX)
        _LotItemsShift(object, -(farX - highX), 0.0f);
    const Float32 farZ = byRectangle ? object.maxZ : object.z;
    if (farZ > highZ)
        _LotItemsShift(object, 0.0f, -(farZ - highZ));
    if (object.x < 0.0f)
        object.x = 0.0f;
}

// Removes the segment if an equal one is stored and adds it otherwise. Equality covers all the
// coordinates, so both ends must be given in the order ToggleFenceSegment uses, lower one first.
// Marking the lot modified is left to the caller.
void cVYRWinLotConfigurationEditor::ToggleFence(const cVYRLotExtraEntry& segment)
{
    if (!mLotConfiguration)
        return;
    std::vector<cVYRLotExtraEntry>& fences = mLotConfiguration->GetExtraEntries();
    const auto found = std::find(fences.begin(), fences.end(), segment);
    if (found != fences.end())
        fences.erase(found);
    else
        fences.push_back(segment);
    RefreshPlan();
}

void cVYRWinLotConfigurationEditor::GetKindName(const cVYRLotObject& object, cIKWString& out,
                                                bool capitalise)
{
    // A type past the end of the table borrows the water constraint's row, so an unexpected kind
    // reads as unknown instead of running off the array.
    const sLotItemsKindName& kind = kLotItemsKindNames[object.type < std::size(kLotItemsKindNames)
                                                           ? size_t(object.type)
                                                           : size_t(kVYRLotObjectWaterConstraint)];
    std::string name = kind.name;
    if (capitalise)
        name[0] = kind.capital;
    out.FromChar(name.c_str());
}

// Compares addresses, not contents. After an insertion or removal an old pointer may match a
// different object, so the index must be taken before the vector changes.
Sint32 cVYRWinLotConfigurationEditor::_IndexOf(const cVYRLotObject* object) const
{
    if (!object || !mLotConfiguration)
        return -1;
    const std::vector<cVYRLotObject>& objects = mLotConfiguration->GetObjects();
    for (size_t i = 0; i < objects.size(); ++i)
        if (&objects[i] == object)
            return static_cast<Sint32>(i);
    return -1;
}

// The reverse of _IndexOf. A negative index gives null, so "nothing selected" survives the trip
// through -1 and back.
cVYRLotObject* cVYRWinLotConfigurationEditor::_ObjectAt(Sint32 index) const
{
    if (!mLotConfiguration || index < 0)
        return nullptr;
    std::vector<cVYRLotObject>& objects = mLotConfiguration->GetObjects();
    return static_cast<size_t>(index) < objects.size() ? &objects[static_cast<size_t>(index)]
                                                       : nullptr;
}

// Removes one object and keeps the selection on the object it was on. It returns nothing and
// doesn't mark the lot modified: callers that need to know compare the object count. A pointer
// that isn't in the lot is ignored.
void cVYRWinLotConfigurationEditor::DeleteLotObject(cVYRLotObject* object, bool ask)
{
    const Sint32 index = _IndexOf(object);
    if (index < 0)
        return;
    if (ask)
    {
        cPXString kind;
        GetKindName(*object, kind, false);
        cPXString text;
        text.Sprintf("Are you sure you want to delete this %s?", kind.c_str());
        if (MessageBox(text.c_str(), kLotItemsYesNo) == kLotItemsNo)
            return;
    }
    // Has to be read before the erase, after which the pointer names the next object or the end of
    // the vector.
    if (object->type == kVYRLotObjectBuilding)
        mPreviewBuildingId = 0;
    const Sint32 current = _IndexOf(mCurrentItem);
    std::vector<cVYRLotObject>& objects = mLotConfiguration->GetObjects();
    objects.erase(objects.begin() + index);
    // The later objects moved down: the current one keeps its object, not its address.
    if (current == index)
        SetCurrentItem(nullptr);
    else if (current > index)
    {
        // The old address now belongs to another object, so it is cleared before SetCurrentItem is
        // given the right one. With object 2 deleted and object 5 selected, the selection
        // continues at index 4.
        mCurrentItem = nullptr;
        SetCurrentItem(_ObjectAt(current - 1));
    }
    RefreshPlan();
}

// Takes the first foundation in the list; 0 stands for none.
Uint32 cVYRWinLotConfigurationEditor::GetLotFoundationId() const
{
    if (!mLotConfiguration)
        return 0;
    for (const cVYRLotObject& object : mLotConfiguration->GetObjects())
        if (object.type == kVYRLotObjectFoundation)
            return object.value;
    return 0;
}

void cVYRWinLotConfigurationEditor::_ItemChanged(bool redraw)
{
    SetModified(true);
    if (redraw)
        RefreshPlan();
}

// Builds an object from the current mode and mPendingIds, gives it a rectangle around the clicked
// point, pushes that into the lot and adds it to the list. The mode isn't changed here, so a
// further click can place another.
void cVYRWinLotConfigurationEditor::PlaceItem(Sint32 x, Sint32 y)
{
    if (!mLotConfiguration)
        return;
    const Uint32 id = _LotItemsNewId();
    Float32 lotX = 0.0f, lotZ = 0.0f;
    PixelToLot(x, y, lotX, lotZ);
    cVYRLotObject item;
    item.flags = 0;
    item.rotation = 0;
    item.topFlag = 0;
    item.value = 0;
    item.objectId = id;
    // The first two entries are the extents in x and z; the rest isn't read here.
    Float32 footprint[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool sized = false;
    bool needsIds = true;
    switch (mMode)
    {
        case 1:
            item.type = kVYRLotObjectBuilding;
            sized = true;
            if (!mPendingIds.empty() && mLotConfigurationManager)
                mLotConfigurationManager->GetBuildingFootprint(mPendingIds, footprint);
            // A building gets a rectangle of at least 4 by 4 units. A footprint of 1 by 10 becomes
            // 4 by 10, which gives halves of 2 and 5.
            footprint[0] = std::max(footprint[0], kLotItemsSmallestBuilding);
            footprint[1] = std::max(footprint[1], kLotItemsSmallestBuilding);
            break;
        case 2:
            item.type = kVYRLotObjectFlora;
            sized = true;
            if (!mPendingIds.empty() && mLotConfigurationManager)
                mLotConfigurationManager->GetFloraFootprint(mPendingIds, footprint);
            break;
        case 3:
            item.type = kVYRLotObjectProp;
            sized = true;
            if (!mPendingIds.empty() && mLotConfigurationManager)
                mLotConfigurationManager->GetPropFootprint(mPendingIds, footprint);
            break;
        case 4:
            item.type = kVYRLotObjectNetworkNode;
            item.rotation = 2;
            // Network nodes and constraints carry no chosen ids, so an empty mPendingIds mustn't
            // stop them.
            needsIds = false;
            break;
        case 5:
            item.type = kVYRLotObjectLotTexture;
            break;
        case 6:
            item.type = kVYRLotObjectWaterConstraint;
            needsIds = false;
            break;
        case 7:
            item.type = kVYRLotObjectTerrainConstraint;
            needsIds = false;
            break;
        // Modes without an object of their own, such as selecting and fences, leave before
        // anything is added.
        default:
            return;
    }
    // For kinds chosen from a catalogue, an empty choice places nothing.
    if (needsIds && mPendingIds.empty())
        return;
    if (mMode == 4)
        item.ids = {0, 0, kLotItemsNetworkMaxEdges, 0};
    else
        item.ids = mPendingIds;
    item.x = lotX;
    item.y = 0.0f;
    item.z = lotZ;
    // Kinds without a footprint get a square of 16 by 16 units around the point.
    const Float32 halfX = sized ? footprint[0] * 0.5f : kLotItemsHalfCell;
    const Float32 halfZ = sized ? footprint[1] * 0.5f : kLotItemsHalfCell;
    item.minX = lotX - halfX;
    item.maxX = lotX + halfX;
    item.minZ = lotZ - halfZ;
    item.maxZ = lotZ + halfZ;
    KeepObjectInsideLot(item, item.type != kVYRLotObjectFlora);
    std::vector<cVYRLotObject>& objects = mLotConfiguration->GetObjects();
    // Later objects are found first by a click; textures lie under everything.
    if (item.type == kVYRLotObjectLotTexture)
        objects.push_back(item);
    else
        objects.insert(objects.begin(), item);
    // The insertion may have moved the whole vector, so the old pointer is dropped without being
    // used.
    mCurrentItem = nullptr;
    SetCurrentItem(&objects.front());
    _ItemChanged(true);
}

// Turns a click near a cell line into the one-cell piece of that line and toggles it. Lines of
// constant x are tried first, so where two lines cross the click counts for that one.
void cVYRWinLotConfigurationEditor::ToggleFenceSegment(Sint32 x, Sint32 y)
{
    if (!mLotConfiguration)
        return;
    Uint32 sizeX = 0, sizeZ = 0;
    mLotConfiguration->GetSize(sizeX, sizeZ);
    // 0.0625 is 1/16, so the cell index agrees with the lines below only while kVYRLotCellSize is
    // 16. Pixel 40 at a scale of 0.5 is 20 units, which is cell 1.
    auto cell = [this](Sint32 pixel)
    { return static_cast<Sint32>(static_cast<Float32>(pixel) * mScale * 0.0625f); };
    cVYRLotExtraEntry segment{};
    bool found = false;
    // The end is included because a lot of 3 cells has 4 lines, its two borders among them.
    for (Uint32 i = 0; i <= sizeX && !found; ++i)
    {
        const Sint32 p = VYRLotPlanPixel(kVYRLotCellSize * i, mScale);
        if (p - kLotItemsLineReach <= x && x <= p + kLotItemsLineReach)
        {
            const Sint32 c = cell(y);
            segment = {static_cast<Uint8>(i), static_cast<Uint8>(c), static_cast<Uint8>(i),
                       static_cast<Uint8>(c + 1)};
            found = true;
        }
    }
    for (Uint32 j = 0; j <= sizeZ && !found; ++j)
    {
        const Sint32 p = VYRLotPlanPixel(kVYRLotCellSize * j, mScale);
        if (p - kLotItemsLineReach <= y && y <= p + kLotItemsLineReach)
        {
            const Sint32 c = cell(x);
            segment = {static_cast<Uint8>(c), static_cast<Uint8>(j), static_cast<Uint8>(c + 1),
                       static_cast<Uint8>(j)};
            found = true;
        }
    }
    if (!found)
        return;
    ToggleFence(segment);
    SetModified(true);
}

// Replaces, adds or removes the lot's foundation, which is an object in the same list as the
// others. With set false, id isn't used. Marking the lot modified is left to the caller, as the
// foundation menu does.
void cVYRWinLotConfigurationEditor::SetLotFoundation(Uint32 id, bool set)
{
    if (!mLotConfiguration)
        return;
    std::vector<cVYRLotObject>& objects = mLotConfiguration->GetObjects();
    const Sint32 current = _IndexOf(mCurrentItem);
    const auto found = std::find_if(objects.begin(), objects.end(),
                                    [](const cVYRLotObject& object)
                                    { return object.type == kVYRLotObjectFoundation; });
    if (found != objects.end())
    {
        if (set && found->value == id)
            return;
        const Sint32 index = static_cast<Sint32>(found - objects.begin());
        objects.erase(found);
        mCurrentItem = nullptr;
        // A selected foundation leaves nothing selected, later objects are one index lower, and
        // earlier ones keep theirs.
        SetCurrentItem(current == index ? nullptr
                                        : _ObjectAt(current > index ? current - 1 : current));
    }
    if (set)
    {
        cVYRLotObject foundation;
        foundation.type = kVYRLotObjectFoundation;
        foundation.minX = 0.0f;
        foundation.minZ = 0.0f;
        foundation.value = id;
        // Taken again because the erase above may have changed the index, and needed because
        // push_back can move the vector.
        const Sint32 kept = _IndexOf(mCurrentItem);
        objects.push_back(foundation);
        mCurrentItem = nullptr;
        SetCurrentItem(_ObjectAt(kept));
    }
}

// A quarter turn: 3 goes back to 0, and the rectangle swaps its half extents about its centre. One
// from 10 to 18 in x and 10 to 14 in z becomes 12 to 16 and 8 to 16.
void cVYRWinLotConfigurationEditor::RotateItem(cVYRLotObject* object)
{
    if (!object)
        return;
    object->rotation = static_cast<Uint8>((object->rotation + 1) % 4);
    const Float32 cx = (object->minX + object->maxX) * 0.5f;
    const Float32 cz = (object->minZ + object->maxZ) * 0.5f;
    const Float32 halfX = (object->maxX - object->minX) * 0.5f;
    const Float32 halfZ = (object->maxZ - object->minZ) * 0.5f;
    object->minX = cx - halfZ;
    object->maxX = cx + halfZ;
    object->minZ = cz - halfX;
    object->maxZ = cz + halfX;
    _ItemChanged(true);
}

void cVYRWinLotConfigurationEditor::ToggleTextureMirroring(cVYRLotObject* object)
{
    if (!object || object->type != kVYRLotObjectLotTexture)
        return;
    object->topFlag = object->topFlag ? 0 : 1;
    _ItemChanged(true);
}

void cVYRWinLotConfigurationEditor::DuplicateItem(cVYRLotObject* object)
{
    if (!object || !mLotConfiguration)
        return;
    if (object->type != kVYRLotObjectBuilding && object->type != kVYRLotObjectProp &&
        object->type != kVYRLotObjectLotTexture && object->type != kVYRLotObjectFlora)
        return;
    // Copied in full before the insertion, because object points into the vector that is about to
    // change. The copy needs an id of its own.
    cVYRLotObject copy = *object;
    copy.objectId = _LotItemsNewId();
    // The steps add up, since each shifts the same copy: the offsets from the original are (4, 4),
    // (-4, -4), (0, -4) and (-8, 4). The first that touches the lot is taken, and the last is used
    // if none does.
    const Float32 tries[4][2] = {{4.0f, 4.0f}, {-8.0f, -8.0f}, {4.0f, 0.0f}, {-8.0f, 8.0f}};
    for (const auto& step : tries)
    {
        _LotItemsShift(copy, step[0], step[1]);
        if (DoesObjectTouchLot(copy))
            break;
    }
    std::vector<cVYRLotObject>& objects = mLotConfiguration->GetObjects();
    objects.insert(objects.begin(), copy);
    mCurrentItem = nullptr;
    SetCurrentItem(&objects.front());
    _ItemChanged(true);
}

// The modifiers multiply: a plain arrow moves 0.25 units, Control 0.5, Shift 1, Alt 2, and all
// three together 16.
void cVYRWinLotConfigurationEditor::NudgeItem(cVYRLotObject* object, Uint32 key, Uint32 modifiers)
{
    if (!object)
        return;
    Float32 step = (modifiers & kKWWinModControl) ? 0.5f : 0.25f;
    if (modifiers & kKWWinModShift)
        step *= 4.0f;
    if (modifiers & kKWWinModAlt)
        step *= 8.0f;
    // As the window manager saw the keys, like the editor's other held-key tests.
    const bool space = _IsKeyDown(kLotItemsSpace);
    switch (key)
    {
        case kLotItemsLeft:
            _LotItemsShift(*object, -step, 0.0f);
            break;
        case kLotItemsRight:
            _LotItemsShift(*object, step, 0.0f);
            break;
        case kLotItemsUp:
        case kLotItemsDown:
        {
            const Float32 signed_ = key == kLotItemsUp ? -step : step;
            if (!space)
                _LotItemsShift(*object, 0.0f, signed_);
            else if (object->type == kVYRLotObjectProp)
                object->y -= signed_;
            break;
        }
        default:
            return;
    }
    KeepObjectInsideLot(*object, object->type != kVYRLotObjectFlora);
    _ItemChanged(true);
}

// x and z are where the position should go. The difference is applied to the rectangle too, and
// the lot's edge may then stop the object short.
void cVYRWinLotConfigurationEditor::MoveItemTo(cVYRLotObject* object, Float32 x, Float32 z)
{
    if (!object)
        return;
    _LotItemsShift(*object, x - object->x, z - object->z);
    KeepObjectInsideLot(*object, object->type != kVYRLotObjectFlora);
    _ItemChanged(true);
}

// Tests in a fixed order: the current object, the other objects, cell lines, the foundation band,
// then bare ground. The order matters because the areas overlap. out is set only with a result of
// 100 or more, and the remainder is the object's index.
Sint32 cVYRWinLotConfigurationEditor::HitTest(Sint32 x, Sint32 y, Uint32 modifiers,
                                              cVYRLotObject*& out)
{
    out = nullptr;
    if (!mLotConfiguration)
        return 0;
    auto contains = [this, x, y](const cVYRLotObject& object)
    {
        return VYRLotPlanPixel(object.minX, mScale) <= x &&
               x <= VYRLotPlanPixel(object.maxX, mScale) &&
               VYRLotPlanPixel(object.minZ, mScale) <= y &&
               y <= VYRLotPlanPixel(object.maxZ, mScale);
    };
    const bool control = (modifiers & kKWWinModControl) != 0;
    // The selected object wins over those that cover it, so it can be dragged although another
    // lies in front. Control skips this so that the list can offer every object at the point.
    if (mCurrentItem && !control && contains(*mCurrentItem))
    {
        out = mCurrentItem;
        return 100 + std::max(_IndexOf(mCurrentItem), 0);
    }
    std::vector<cVYRLotObject>& objects = mLotConfiguration->GetObjects();
    std::vector<Sint32> hits;
    for (size_t i = 0; i < objects.size(); ++i)
        if (contains(objects[i]))
            hits.push_back(static_cast<Sint32>(i));
    if (!hits.empty())
    {
        // Without a choice the lowest index wins, so objects inserted at the front of the list are
        // met first.
        Sint32 hit = hits.front();
        if (hits.size() > 1 && control)
        {
            std::vector<cPXString> lines;
            for (const Sint32 i : hits)
            {
                cPXString line;
                cPXString kind;
                GetKindName(objects[static_cast<size_t>(i)], kind, true);
                line.Sprintf("%d: %s", i, kind.c_str());
                lines.push_back(line);
            }
            Sint32 px = x, py = y;
            if (mLotView)
                mLotView->GetWindow()->MapPointToWindow(this, px, py);
            cPXString chosen;
            const Sint32 row = VYRDoModalListChoice(this, px, py, lines, chosen);
            // Closing the list counts as a click outside the lot, with out still null.
            if (row < 0 || static_cast<size_t>(row) >= hits.size())
                return 0;
            hit = hits[static_cast<size_t>(row)];
            if (cIKWWinMgr* manager = GetWinMgr() ? GetWinMgr() : KWGetCachedWinManager())
                manager->SetFocus(this);
        }
        out = &objects[static_cast<size_t>(hit)];
        return 100 + hit;
    }
    Uint32 sizeX = 0, sizeZ = 0;
    mLotConfiguration->GetSize(sizeX, sizeZ);
    KWRect lot;
    VYRGetLotPixelRect(mLotConfiguration.get(), mScale, lot);
    for (Uint32 i = 0; i <= sizeX; ++i)
    {
        const Sint32 p = VYRLotPlanPixel(kVYRLotCellSize * i, mScale);
        // Lines stop at the lot's far side; past it, the same pixels are free for the band or for
        // nothing.
        if (p - kLotItemsLineReach <= x && x <= p + kLotItemsLineReach && y <= lot.bottom)
            return 3;
    }
    for (Uint32 j = 0; j <= sizeZ; ++j)
    {
        const Sint32 p = VYRLotPlanPixel(kVYRLotCellSize * j, mScale);
        if (p - kLotItemsLineReach <= y && y <= p + kLotItemsLineReach && x <= lot.right)
            return 3;
    }
    // An L-shaped strip along the right and bottom sides. With the right edge at 200 it reaches to
    // 206, but pixels near a line have already been answered as 3.
    if ((lot.right <= x && x <= lot.right + kLotItemsBand && lot.top <= y &&
         y <= lot.bottom + kLotItemsBand) ||
        (lot.left <= x && x <= lot.right + kLotItemsBand && lot.bottom <= y &&
         y <= lot.bottom + kLotItemsBand))
        return 2;
    if (lot.left <= x && x <= lot.right && lot.top <= y && y <= lot.bottom)
        return 1;
    return 0;
}
