/*
 * Keeps one record per drawable and files it in a square grid over a projected plane, so that
 * drawing and picking can find objects by rectangle. The object's tag holds its handle, the index
 * into mRecords plus one, and cells store handles. Changes to objects in the static image are
 * queued and applied by ProcessRenderChanges, which updates the records and reports the boxes to
 * redraw through the callbacks; other objects are mostly refiled or removed at once. Create must
 * run before anything can be filed, and Rebuild must follow a change of zoom or rotation, because
 * plane positions depend on both.
 */
#include "render/renderer/cVYRRenderRegistry.h"

#include "render/models/cIVYRModelDrawable.h"
#include "render/settings/cIVYRRenderSettings.h"
#include "render/view/cVYRViewTransform.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Float32 kRegistryPlaneBase = 8192.0f;
constexpr Float32 kRegistryCellBase = 32.0f;
constexpr size_t kRegistryFullRedrawChanges = 200;
constexpr size_t kRegistryProcessAbove = 8;
// Plane origin for each view rotation, in units of plane scale 1. Filing and screen lookups must
// use the same entry, or queries would land in the wrong cells.
constexpr Float32 kRegistryOffsets[4][2] = {{3000, 4500}, {1400, 6400}, {5200, 7200}, {6800, 5300}};
constexpr Float32 kRegistryEmptyBox[6] = {1, 1, 1, 0, 0, 0};

bool RegistryBoxFinite(const Float32 (&box)[6])
{
    return std::all_of(std::begin(box), std::end(box), [](Float32 v) { return std::isfinite(v); });
}

bool RegistryBoxEmpty(const Float32 (&box)[6])
{
    // The comparison is strict, so a flat box with equal sides on an axis is not empty.
    return box[0] > box[3] || box[1] > box[4] || box[2] > box[5];
}

// Apart on some axis by at least 0.0001.
bool RegistryBoxesApart(const Float32 (&a)[6], const Float32 (&b)[6])
{
    // Boxes that touch, or overlap by no more than 0.0001 on an axis, also count as apart: 0 to 10
    // and 10 to 20 do.
    for (int i = 0; i < 3; ++i)
        if (a[i] >= b[i + 3] - 0.0001f || a[i + 3] <= b[i] + 0.0001f)
            return true;
    return false;
}

} // namespace

cVYRRenderRegistry::~cVYRRenderRegistry()
{
    Clear();
}

void cVYRRenderRegistry::Create(Sint32 planeScale)
{
    Clear();
    // The scale enlarges plane and cells alike, so the grid stays 256 by 256: at scale 2 the plane
    // is 16384 wide and a cell 64.
    mPlaneScale = std::max(planeScale, 1);
    mPlaneSize = kRegistryPlaneBase * static_cast<Float32>(mPlaneScale);
    mCellSize = kRegistryCellBase * static_cast<Float32>(mPlaneScale);
    mCellsPerSide = static_cast<Sint32>(kRegistryPlaneBase / kRegistryCellBase);
    mCells.assign(static_cast<size_t>(mCellsPerSide) * static_cast<size_t>(mCellsPerSide), sCell());
}

void cVYRRenderRegistry::Clear()
{
    mChanges.clear();
    for (Uint32 handle = 1; handle <= mRecords.size(); ++handle)
    {
        cVYRRenderRecord* record = mRecords[handle - 1];
        if (!record)
            continue;
        if (record->object)
        {
            // The tag is reset before Release, since Release may drop the last reference and
            // destroy the object.
            record->object->SetTag(0);
            record->object->Release();
        }
        delete record;
    }
    mRecords.clear();
    mFreeHandles.clear();
    // The cells are emptied but kept, so objects can be added again without another Create.
    for (sCell& cell : mCells)
    {
        cell.handles.clear();
        cell.dynamic = false;
    }
}

size_t cVYRRenderRegistry::GetRecordCount() const
{
    // Each empty slot in mRecords has its handle in mFreeHandles, so the difference is the number
    // of live records.
    return mRecords.size() - mFreeHandles.size();
}

Uint32 cVYRRenderRegistry::_NewRecord()
{
    // The handle freed last is reused first. Records are allocated one by one, so a reference to a
    // record stays valid when mRecords grows.
    if (!mFreeHandles.empty())
    {
        const Uint32 handle = mFreeHandles.back();
        mFreeHandles.pop_back();
        mRecords[handle - 1] = new cVYRRenderRecord();
        return handle;
    }
    mRecords.push_back(new cVYRRenderRecord());
    return static_cast<Uint32>(mRecords.size());
}

void cVYRRenderRegistry::_FreeRecord(Uint32 handle)
{
    // The grid is not touched here. A filed record must go through _Unfile first, or its cells
    // would keep a handle that the next new record may receive.
    delete mRecords[handle - 1];
    mRecords[handle - 1] = nullptr;
    mFreeHandles.push_back(handle);
}

cVYRRenderRecord* cVYRRenderRegistry::_Record(const cIVYRModelDrawable* object) const
{
    if (!object)
        return nullptr;
    // Tag 0 means not registered. Comparing the stored pointer as well means a tag that happens to
    // be in range is not taken for one of ours.
    const Uint32 handle = object->GetTag();
    if (handle == 0 || handle > mRecords.size())
        return nullptr;
    cVYRRenderRecord* record = mRecords[handle - 1];
    // A tag this registry did not give out.
    return record && record->object == object ? record : nullptr;
}

const cVYRRenderRecord* cVYRRenderRegistry::GetRecord(const cIVYRModelDrawable* object) const
{
    return _Record(object);
}

bool cVYRRenderRegistry::IsCellDynamic(Sint32 row, Sint32 column) const
{
    if (row < 0 || column < 0 || row >= mCellsPerSide || column >= mCellsPerSide)
        return false;
    return mCells[static_cast<size_t>(row) * mCellsPerSide + column].dynamic;
}

// Flags.

void cVYRRenderRegistry::BuildRecordFlags(cIVYRModelDrawable& object,
                                          cVYRRenderRecord& record) const
{
    const Uint32 f = object.GetPassFlags() & 0xff;
    cVYRModelDrawInfo info;
    object.GetDrawInfo(info);
    const Uint8 s = info.bits;
    // Clears bits 5 to 13, which are rebuilt below, and keeps the rest of the record's state.
    Uint16 flags = record.flags & static_cast<Uint16>(~0x3fe0u);
    if (f & 0x01)
        flags |= kVYRRecordNeverStatic;
    // Bit 0x04 wins over 0x02. With either set, kVYRRecordMayBeStatic is not considered, so the
    // object cannot become static whatever its pass flags say.
    if (s & 0x04)
        flags |= kVYRRecordDynamicB | kVYRRecordDrawnLast;
    else if (s & 0x02)
        flags |= kVYRRecordDynamicB;
    else
    {
        if (f & 0x02)
            flags |= kVYRRecordMayBeStatic;
        if (f & 0x04)
            flags |= kVYRRecordDynamicB;
    }
    if (f & 0x08)
        flags |= kVYRRecordRedrawFully;
    // An object with no group bit counts as a building, so that one of the zoom limits applies to
    // it: pass flags 0x02 alone give may-be-static plus buildings.
    if ((f & 0xf0) == 0)
        flags |= kVYRRecordBuildings;
    else
    {
        if (f & 0x10)
            flags |= kVYRRecordTerrain;
        if (f & 0x20)
            flags |= kVYRRecordBuildings;
        if (f & 0x40)
            flags |= kVYRRecordBuildings2;
        if (f & 0x80)
            flags |= kVYRRecordFlora;
    }
    record.flags = flags;
}

bool cVYRRenderRegistry::IsStaticAtCurrentZoom(const cVYRRenderRecord& record) const
{
    const Uint16 f = record.flags;
    if ((f & kVYRRecordDynamicB) || (f & kVYRRecordNeverStatic) || !(f & kVYRRecordMayBeStatic))
        return false;
    auto below = [this](Uint32 id) { return mpSettings && mZoom < mpSettings->GetInt(id); };
    // One matching group is enough, so an object in two groups is static if either limit allows
    // it. The test is strict: with a limit of 4, zoom 3 is static and zoom 4 is not. Without
    // settings nothing is static.
    return ((f & kVYRRecordTerrain) && below(cIVYRRenderSettings::kBackingStoreMaxZoomTerrain)) ||
           ((f & (kVYRRecordBuildings | kVYRRecordBuildings2)) &&
            below(cIVYRRenderSettings::kBackingStoreMaxZoomBuildingsProps)) ||
           ((f & kVYRRecordFlora) && below(cIVYRRenderSettings::kBackingStoreMaxZoomFlora));
}

// The plane.

void cVYRRenderRegistry::WorldToPlane(const Float32 (&point)[3], Sint32 rotation,
                                      Float32 (&out)[2]) const
{
    Vec3 p{point[0], point[1], point[2]};
    Float32 scale = 1.0f;
    if (mpView)
    {
        mpView->RotateToView(p);
        scale = mpView->pixelsPerWorld;
    }
    // The rotation argument only picks the origin; the turn itself comes from mpView, so the two
    // must agree. A value outside 0 to 3 uses the first entry.
    const Float32(&offset)[2] = kRegistryOffsets[rotation >= 0 && rotation <= 3 ? rotation : 0];
    const Float32 planeScale = static_cast<Float32>(mPlaneScale);
    out[0] = p.x * scale + offset[0] * planeScale;
    // View y points up and plane y points down, hence the minus. With scale 2, plane scale 1 and
    // rotation 0, a view point (10, 5) lands at (3020, 4490).
    out[1] = -p.y * scale + offset[1] * planeScale;
}

void cVYRRenderRegistry::ComputePlaneRect(const Float32 (&box)[6], Float32 (&out)[4],
                                          Sint32 rotation) const
{
    // c1 is sin times cos of 22.5 degrees and c2 is the square of that sine. They build two
    // opposite corners of the rectangle around the box's footprint, in axes turned by 22.5 degrees
    // plus quarter turns.
    constexpr Float32 c1 = 0.3535534f;
    constexpr Float32 c2 = 0.1464466f;
    const Float32 ax = box[0], ay = box[1], az = box[2];
    const Float32 bx = box[3], by = box[4], bz = box[5];
    const Float32 dx = bx - ax;
    const Float32 dz = bz - az;
    Float32 p[3];
    Float32 q[3];
    // p takes the top height and gives the left and top edges; q takes the bottom height and gives
    // the right and bottom ones. For a box from (0, 0, 0) to (10, 20, 10) at rotation 0, p is
    // about (-3.54, 20, 1.46) and q about (13.54, 0, 8.54).
    switch (rotation)
    {
        case 1:
            p[0] = bx - c2 * dx, p[1] = by, p[2] = az - c1 * dx;
            q[0] = ax + c2 * dx, q[1] = ay, q[2] = bz + c1 * dx;
            break;
        case 2:
            p[0] = bx + c1 * dz, p[1] = by, p[2] = bz - c2 * dz;
            q[0] = ax - c1 * dz, q[1] = ay, q[2] = az + c2 * dz;
            break;
        case 3:
            p[0] = ax + c2 * dx, p[1] = by, p[2] = bz + c1 * dx;
            q[0] = bx - c2 * dx, q[1] = ay, q[2] = az - c1 * dx;
            break;
        default:
            p[0] = ax - c1 * dz, p[1] = by, p[2] = az + c2 * dz;
            q[0] = bx + c1 * dz, q[1] = ay, q[2] = bz - c2 * dz;
            break;
    }
    Float32 pp[2];
    Float32 qq[2];
    WorldToPlane(p, rotation, pp);
    WorldToPlane(q, rotation, qq);
    // Two units of margin are added on each side, then the edges are held half a unit inside the
    // plane.
    out[0] = std::max(pp[0] - 2.0f, 0.5f);
    out[1] = std::max(pp[1] - 2.0f, 0.5f);
    out[2] = std::min(qq[0] + 2.0f, mPlaneSize - 0.5f);
    out[3] = std::min(qq[1] + 2.0f, mPlaneSize - 0.5f);
    for (int axis = 0; axis < 2; ++axis)
    {
        // A box beyond the plane's edge comes out of the clamp reversed: with a left edge of 0.5
        // and a right edge of -28, the left becomes -28.1 and _File puts it in column 0. The
        // negated test also catches NaN.
        if (!(out[axis] < out[axis + 2]))
            out[axis] = out[axis + 2] - 0.1f;
        // A span over half the plane, 4096 at scale 1, is cut to one unit from its low edge.
        if (out[axis + 2] - out[axis] > mPlaneSize * 0.5f)
            out[axis + 2] = out[axis] + 1.0f;
    }
}

// The grid.

bool cVYRRenderRegistry::_File(Uint32 handle, const Float32 (&rect)[4], bool dynamic)
{
    cVYRRenderRecord& record = *mRecords[handle - 1];
    // Refusal comes before the record or a cell is touched, so a caller that gets false has
    // nothing to unfile.
    if (mCells.empty() ||
        !std::all_of(std::begin(rect), std::end(rect), [](Float32 v) { return std::isfinite(v); }))
        return false;
    auto cell = [this](Float32 v)
    {
        const Float32 c = std::floor(v / mCellSize);
        // The clamp is done in floating point because converting an out-of-range float to an
        // integer is undefined. Objects off the plane end up in the border cells.
        return static_cast<Sint32>(std::clamp(c, 0.0f, static_cast<Float32>(mCellsPerSide - 1)));
    };
    // Order is first row, first column, last row, last column, both ends inclusive, while rect
    // starts with the horizontal edge. With 32-unit cells, a left of 40 and a right of 100 cover
    // columns 1 to 3.
    record.cells[0] = cell(rect[1]);
    record.cells[1] = cell(rect[0]);
    record.cells[2] = cell(rect[3]);
    record.cells[3] = cell(rect[2]);
    for (Sint32 row = record.cells[0]; row <= record.cells[2]; ++row)
        for (Sint32 column = record.cells[1]; column <= record.cells[3]; ++column)
        {
            sCell& c = mCells[static_cast<size_t>(row) * mCellsPerSide + column];
            c.handles.push_back(handle);
            // Filing can set the mark but not clear it; only a dynamicOnly visit works it out
            // afresh.
            c.dynamic = c.dynamic || dynamic;
        }
    return true;
}

void cVYRRenderRegistry::_Unfile(Uint32 handle)
{
    cVYRRenderRecord& record = *mRecords[handle - 1];
    // The range saved by _File is used rather than the box, which _Refile has already overwritten
    // by now.
    for (Sint32 row = record.cells[0]; row <= record.cells[2]; ++row)
        for (Sint32 column = record.cells[1]; column <= record.cells[3]; ++column)
        {
            std::vector<Uint32>& handles =
                mCells[static_cast<size_t>(row) * mCellsPerSide + column].handles;
            handles.erase(std::remove(handles.begin(), handles.end(), handle), handles.end());
        }
    record.cells[0] = record.cells[1] = 0;
    // A last index of -1 makes an empty range, so a second _Unfile or a _MarkDynamic on this
    // record does nothing.
    record.cells[2] = record.cells[3] = -1;
}

void cVYRRenderRegistry::_MarkDynamic(const cVYRRenderRecord& record)
{
    for (Sint32 row = record.cells[0]; row <= record.cells[2]; ++row)
        for (Sint32 column = record.cells[1]; column <= record.cells[3]; ++column)
            mCells[static_cast<size_t>(row) * mCellsPerSide + column].dynamic = true;
}

bool cVYRRenderRegistry::_Refile(Uint32 handle)
{
    cVYRRenderRecord& record = *mRecords[handle - 1];
    record.object->GetWorldBounds(record.box);
    _Unfile(handle);
    Float32 rect[4];
    const bool finite = RegistryBoxFinite(record.box);
    if (finite)
        ComputePlaneRect(record.box, rect, mRotation);
    // A highlighted record makes its cells dynamic even while it is static, so that dynamicOnly
    // visits still reach it.
    const bool dynamic =
        !(record.flags & kVYRRecordStatic) || (record.flags & kVYRRecordHighlighted);
    if (finite && _File(handle, rect, dynamic))
        return true;
    // A box that cannot be filed leaves the grid with its record.
    cIVYRModelDrawable* object = record.object;
    // The pointer was copied out because _FreeRecord deletes the record, and Release comes last as
    // it may destroy the object. After a false result, callers must not use the record again.
    object->SetTag(0);
    _FreeRecord(handle);
    object->Release();
    return false;
}

// Changes.

bool cVYRRenderRegistry::_IsQueued(const cIVYRModelDrawable* object, Uint8 kind) const
{
    return std::any_of(mChanges.begin(), mChanges.end(),
                       [&](const cVYRRenderChange& change) {
                           // Kind 0xff matches an entry of whatever kind.
                           return change.object == object && (kind == 0xff || change.kind == kind);
                       });
}

void cVYRRenderRegistry::_Queue(cIVYRModelDrawable* object, cVYRRenderRecord& record, Uint8 kind,
                                const Float32* box)
{
    cVYRRenderChange change;
    change.object = object;
    change.kind = kind;
    if (box)
        std::copy(box, box + 6, change.box);
    // The box passed in is the one from before the change; the record's own box is replaced when
    // the entry is processed.
    mChanges.push_back(change);
    record.flags |= kVYRRecordChangeQueued;
    // Testing for equality asks for the full redraw once, when the queue reaches 200, and not
    // again for each later entry.
    if (mChanges.size() == kRegistryFullRedrawChanges && mInvalidateAll)
        mInvalidateAll();
}

void cVYRRenderRegistry::_Invalidate(Uint32 kind, const Float32 (&box)[6],
                                     cIVYRModelDrawable* object, Uint32 urgency)
{
    if (mInvalidate)
        mInvalidate(kind, box, object, urgency);
}

bool cVYRRenderRegistry::PrepareObjectChange(cIVYRModelDrawable* object)
{
    cVYRRenderRecord* record = _Record(object);
    if (!record)
        return false;
    if (record->flags & kVYRRecordChangeQueued)
    {
        // An object waiting to be removed takes no further changes.
        if (_IsQueued(object, cVYRRenderChange::kRemoved))
            return false;
        // Changes for one object may pile up while the queue is short; from nine entries on, the
        // queue is worked off before another is added.
        if (mChanges.size() > kRegistryProcessAbove)
            ProcessRenderChanges();
    }
    return true;
}

bool cVYRRenderRegistry::AddRenderObject(cIVYRModelDrawable* object)
{
    if (!object)
        return false;
    // Processing the queue may release the registry's reference, so this one keeps the object
    // alive until the end of the call.
    cKWRefPtr<cIVYRModelDrawable> hold(object);
    if (cVYRRenderRecord* existing = _Record(object))
    {
        // A registered object can be added again only if a queued change removes it first, as when
        // it is removed and re-added before the queue runs. Otherwise the call is refused.
        if (!(existing->flags & kVYRRecordChangeQueued) || !_IsQueued(object, 0xff))
            return false;
        ProcessRenderChanges();
        if (_Record(object))
            return false;
    }
    const Uint32 handle = _NewRecord();
    cVYRRenderRecord& record = *mRecords[handle - 1];
    object->SetTag(handle);
    object->GetWorldBounds(record.box);
    record.object = object;
    record.flags = 0;
    BuildRecordFlags(*object, record);
    Float32 rect[4];
    const bool finite = RegistryBoxFinite(record.box);
    if (finite)
        ComputePlaneRect(record.box, rect, mRotation);
    // A new record is filed as dynamic, since it turns static only when its kAppeared entry is
    // processed.
    if (!finite || !_File(handle, rect, true))
    {
        object->SetTag(0);
        _FreeRecord(handle);
        return false;
    }
    // The registry's reference is taken only after filing succeeds, so the failure path above has
    // none to give back.
    object->AddRef();
    record.flags |= kVYRRecordFiled;
    if (IsStaticAtCurrentZoom(record))
        _Queue(object, record, cVYRRenderChange::kAppeared, nullptr);
    return true;
}

bool cVYRRenderRegistry::RemoveRenderObject(cIVYRModelDrawable* object)
{
    cKWRefPtr<cIVYRModelDrawable> hold(object);
    cVYRRenderRecord* record = _Record(object);
    if (!record)
        return false;
    if (record->flags & kVYRRecordChangeQueued)
    {
        // Pending changes go first, as one of them may already remove the record; the old pointer
        // would then dangle, so it is looked up again.
        ProcessRenderChanges();
        record = _Record(object);
        if (!record)
            return false;
    }
    if (!(record->flags & kVYRRecordStatic))
    {
        const Uint32 handle = object->GetTag();
        _Unfile(handle);
        object->SetTag(0);
        _FreeRecord(handle);
        object->Release();
        return true;
    }
    // A static object is still part of the static image, so its record stays until the queue runs
    // and its box can be redrawn without it.
    _Queue(object, *record, cVYRRenderChange::kRemoved, record->box);
    return true;
}

bool cVYRRenderRegistry::MoveRenderObject(cIVYRModelDrawable* object)
{
    cVYRRenderRecord* record = _Record(object);
    // An unknown object is added instead, and the result is true even if that fails.
    if (!record)
        return AddRenderObject(object), true;
    if (!(record->flags & kVYRRecordStatic))
    {
        _Refile(object->GetTag());
        return true;
    }
    // The object has already moved, but the record still holds the bounds it was last filed with,
    // which cover the area to repair.
    _Queue(object, *record, cVYRRenderChange::kMoved, record->box);
    return true;
}

bool cVYRRenderRegistry::ChangeRenderObject(cIVYRModelDrawable* object, Uint32 what)
{
    if (what == 4)
        return MoveRenderObject(object);
    cVYRRenderRecord* record = _Record(object);
    if (!record)
        return false;
    // A highlight change takes effect at once and queues nothing. Switching it on marks the
    // record's cells; switching it off leaves the marks for the next dynamicOnly visit to clear.
    if (what == 1)
    {
        cVYRModelDrawInfo info;
        object->GetDrawInfo(info);
        if (info.highlight != 0)
        {
            record->flags |= kVYRRecordHighlighted;
            _MarkDynamic(*record);
        }
        else
        {
            record->flags &= static_cast<Uint16>(~kVYRRecordHighlighted);
        }
        return true;
    }
    // Redraw requests matter only for static objects. Value 5 is queued for others as well,
    // because new flags may make them static.
    if ((record->flags & kVYRRecordStatic) || what == 5)
    {
        const Uint8 kind = what == 2   ? cVYRRenderChange::kRedrawObject
                           : what == 3 ? cVYRRenderChange::kRedrawRegion
                                       : cVYRRenderChange::kFlagsChanged;
        _Queue(object, *record, kind, nullptr);
    }
    return true;
}

void cVYRRenderRegistry::ProcessRenderChanges()
{
    // Handlers and callbacks can lead back here, for example through RemoveRenderObject; the
    // nested call returns without doing anything.
    if (mbProcessing)
        return;
    mbProcessing = true;
    const bool invalidating = _CanInvalidate();
    // Entries queued while processing wait for the next round.
    std::vector<cVYRRenderChange> changes;
    changes.swap(mChanges);
    for (cVYRRenderChange& change : changes)
    {
        // Looked up afresh for each entry, since an earlier one may have dropped the object's
        // record.
        cVYRRenderRecord* record = _Record(change.object);
        if (!record)
            continue;
        cIVYRModelDrawable* object = change.object;
        record->flags &= static_cast<Uint16>(~kVYRRecordChangeQueued);
        const Uint32 regionKind = (record->flags & kVYRRecordRedrawFully) ? 1 : 0;
        switch (change.kind)
        {
            case cVYRRenderChange::kAppeared:
                record->flags |= kVYRRecordStatic;
                if (invalidating)
                    _Invalidate(regionKind, record->box, object, 0);
                break;
            case cVYRRenderChange::kRemoved:
            {
                // With this bit still set, RemoveRenderObject below would queue another removal
                // instead of freeing the record.
                record->flags &= static_cast<Uint16>(~kVYRRecordStatic);
                if (invalidating)
                    _Invalidate(2, change.box, object, 0);
                cKWRefPtr<cIVYRModelDrawable> removed = std::move(change.object);
                RemoveRenderObject(removed);
                break;
            }
            case cVYRRenderChange::kMoved:
            {
                // When refiling fails the record is gone and the object may be too, so neither is
                // touched after the break.
                if (!_Refile(object->GetTag()) || !invalidating)
                    break;
                const cVYRRenderRecord& moved = *_Record(object);
                // Boxes that are apart are reported separately, so the space between them is not
                // redrawn. A move from 0..10 to 20..30 on one axis gives two boxes; one from 0..10
                // to 5..15 gives a single box spanning 0..15.
                if (RegistryBoxEmpty(change.box) || RegistryBoxEmpty(moved.box) ||
                    RegistryBoxesApart(change.box, moved.box))
                {
                    if (!RegistryBoxEmpty(change.box))
                        _Invalidate(regionKind, change.box, object, 0);
                    _Invalidate(regionKind, moved.box, object, 0);
                }
                else
                {
                    Float32 both[6];
                    for (int i = 0; i < 3; ++i)
                    {
                        both[i] = std::min(change.box[i], moved.box[i]);
                        both[i + 3] = std::max(change.box[i + 3], moved.box[i + 3]);
                    }
                    _Invalidate(regionKind, both, object, 0);
                }
                break;
            }
            case cVYRRenderChange::kRedrawObject:
            case cVYRRenderChange::kRedrawRegion:
                // An object drawn alone lands over what it drew before: one whose region must be
                // redrawn fully, as a ground cover whose new texture is translucent or missing,
                // would leave its old look showing through.
                if (invalidating)
                    _Invalidate(change.kind == cVYRRenderChange::kRedrawRegion ? 3 : regionKind,
                                record->box, object, 0);
                break;
            default:
            {
                BuildRecordFlags(*object, *record);
                // Read after BuildRecordFlags, so this relies on the static bit being outside the
                // mask rebuilt there.
                const bool was = record->flags & kVYRRecordStatic;
                const bool is = IsStaticAtCurrentZoom(*record);
                if (is)
                    record->flags |= kVYRRecordStatic;
                else
                    record->flags &= static_cast<Uint16>(~kVYRRecordStatic);
                if (is && !was && invalidating)
                    _Invalidate(regionKind, record->box, object, 8);
                // The object leaves the static image: its cells are marked so dynamicOnly visits
                // find it, and its old area is redrawn. If the state did not change, nothing is
                // reported.
                if (!is && was)
                {
                    _MarkDynamic(*record);
                    if (invalidating)
                        _Invalidate(2, record->box, object, 0);
                }
                break;
            }
        }
    }
    mbProcessing = false;
}

void cVYRRenderRegistry::Rebuild(Sint32 oldZoom, Sint32 oldRotation, Sint32 newZoom,
                                 Sint32 newRotation)
{
    // Both values are stored even when the grid needs no work. mpView must already hold the new
    // view, because refiling projects through it.
    mZoom = newZoom;
    mRotation = newRotation;
    if ((oldZoom == newZoom && oldRotation == newRotation) || GetRecordCount() == 0)
        return;
    for (sCell& cell : mCells)
    {
        cell.handles.clear();
        cell.dynamic = false;
    }
    for (Uint32 handle = 1; handle <= mRecords.size(); ++handle)
    {
        cVYRRenderRecord* record = mRecords[handle - 1];
        if (!record)
            continue;
        // The cells were emptied in bulk above, so the record's range is emptied too and _Unfile
        // inside _Refile has nothing to search.
        record->cells[0] = record->cells[1] = 0;
        record->cells[2] = record->cells[3] = -1;
        _Refile(handle);
    }
}

void cVYRRenderRegistry::ReevaluateStatic()
{
    // Unlike ProcessRenderChanges, this sets the static bits directly and reports no box, so
    // redrawing is left to the caller.
    for (cVYRRenderRecord* record : mRecords)
    {
        if (!record)
            continue;
        if (IsStaticAtCurrentZoom(*record))
            record->flags |= kVYRRecordStatic;
        else
            record->flags &= static_cast<Uint16>(~kVYRRecordStatic);
    }
    // Marking the whole grid is enough: the next dynamicOnly visit clears the cells it covers that
    // hold only static, unhighlighted records.
    for (sCell& cell : mCells)
        cell.dynamic = true;
}

void cVYRRenderRegistry::VisitRecords(const Float32 (&rect)[4], bool dynamicOnly,
                                      const std::function<void(cVYRRenderRecord&)>& visit)
{
    if (mCells.empty())
        return;
    auto cell = [this](Float32 v)
    {
        const Float32 c = std::floor(v / mCellSize);
        // Unlike _File, a value that is not finite is accepted here and falls into cell 0.
        return static_cast<Sint32>(
            std::clamp(std::isfinite(c) ? c : 0.0f, 0.0f, static_cast<Float32>(mCellsPerSide - 1)));
    };
    const Sint32 firstRow = cell(rect[1]);
    const Sint32 firstColumn = cell(rect[0]);
    const Sint32 lastRow = cell(rect[3]);
    const Sint32 lastColumn = cell(rect[2]);
    for (Sint32 row = firstRow; row <= lastRow; ++row)
    {
        for (Sint32 column = firstColumn; column <= lastColumn; ++column)
        {
            sCell& c = mCells[static_cast<size_t>(row) * mCellsPerSide + column];
            if (dynamicOnly)
            {
                if (!c.dynamic)
                    continue;
                // Cleared before the records are walked, so that a mark set by visit, for example
                // by adding an object, is not lost.
                c.dynamic = false;
            }
            // Drawing may add or remove records: walk a copy of the cell.
            const std::vector<Uint32> handles = c.handles;
            for (Uint32 handle : handles)
            {
                cVYRRenderRecord* record =
                    handle <= mRecords.size() ? mRecords[handle - 1] : nullptr;
                if (!record)
                    continue;
                // Done before the once-only test below, because the mark belongs to each cell the
                // record covers and not just to the one where it is visited.
                if (dynamicOnly && (!(record->flags & kVYRRecordStatic) ||
                                    (record->flags & kVYRRecordHighlighted)))
                    c.dynamic = true;
                // A record spanning several cells is visited only in the first one shared with the
                // query. With rows 2 to 4 and columns 5 to 6, and a query starting at row 3,
                // column 0, that is row 3, column 5.
                if (row != std::max(firstRow, record->cells[0]) ||
                    column != std::max(firstColumn, record->cells[1]))
                    continue;
                visit(*record);
            }
        }
    }
}

bool cVYRRenderRegistry::_ScreenToPlane(Sint32 x, Sint32 y, Float32 (&out)[2]) const
{
    if (!mpView || !mpView->IsValid())
        return false;
    const cVYRViewTransform& view = *mpView;
    Vec3 eye = view.eye;
    view.RotateToView(eye);
    const Float32(&offset)[2] = kRegistryOffsets[mRotation >= 0 && mRotation <= 3 ? mRotation : 0];
    const Float32 planeScale = static_cast<Float32>(mPlaneScale);
    // Goes from pixel to view space, starting at the rotated eye, and then applies the scale and
    // origin of WorldToPlane, so the results compare directly with filed rectangles.
    const Float32 vx = eye.x + view.view.left + static_cast<Float32>(x) * view.invScaleX;
    const Float32 vy = eye.y + view.view.top - static_cast<Float32>(y) * view.invScaleY;
    out[0] = vx * view.pixelsPerWorld + offset[0] * planeScale;
    out[1] = -vy * view.pixelsPerWorld + offset[1] * planeScale;
    return true;
}

void cVYRRenderRegistry::ScreenToPlaneRect(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1,
                                           Float32 (&out)[4]) const
{
    Float32 a[2];
    Float32 b[2];
    if (!_ScreenToPlane(x0, y0, a) || !_ScreenToPlane(x1, y1, b))
    {
        // Without a valid view the whole plane is returned, so a query misses no record.
        out[0] = out[1] = 0.0f;
        out[2] = out[3] = mPlaneSize - 1.0f;
        return;
    }
    // The two corners may come in either order.
    out[0] = std::min(a[0], b[0]);
    out[1] = std::min(a[1], b[1]);
    out[2] = std::max(a[0], b[0]);
    out[3] = std::max(a[1], b[1]);
    for (int i = 0; i < 4; ++i)
        out[i] = std::isfinite(out[i]) ? std::clamp(out[i], 0.0f, mPlaneSize - 1.0f) : 0.0f;
}

void cVYRRenderRegistry::GetPointPlaneRect(Sint32 x, Sint32 y, Float32 (&out)[4]) const
{
    Float32 p[2] = {0.0f, 0.0f};
    if (!_ScreenToPlane(x, y, p))
        p[0] = p[1] = 0.0f;
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[0] + 2.0f;
    out[3] = p[1] + 2.0f;
    // Near the far edge both sides can clamp to the same value, so the loop below restores a width
    // of at least one: at plane size 8192, a point at 8190 gives 8190 to 8191.
    const Float32 top = std::max(mPlaneSize - 2.0f, 0.0f);
    for (int i = 0; i < 4; ++i)
        out[i] = std::isfinite(out[i]) ? std::clamp(out[i], 0.0f, top) : 0.0f;
    for (int i = 0; i < 2; ++i)
        out[i + 2] = std::max(out[i + 2], out[i] + 1.0f);
}

Uint32 cVYRRenderRegistry::DepthKey(const Float32 (&box)[6]) const
{
    if (!mpView)
        return 0;
    auto depth = [this](Float32 x, Float32 y, Float32 z) { return mpView->GetDepth({x, y, z}); };
    // Treats depth as linear in the position: the value at the origin and the steps along the
    // three axes give its coefficients, to which 1 is added.
    const Float32 d0 = depth(0, 0, 0);
    const Float32 plane[4] = {depth(1, 0, 0) - d0, depth(0, 1, 0) - d0, depth(0, 0, 1) - d0,
                              d0 + 1.0f};
    Float32 centre = plane[3];
    Float32 extent = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        centre += plane[i] * (box[i] + box[i + 3]) * 0.5f;
        extent += std::fabs((box[i + 3] - box[i]) * plane[i]);
    }
    // Centre plus half the extent is the greatest depth within the box. With a slope of 0.01 along
    // z only, depth 0 at the origin and z from 10 to 20, that is 1.15 + 0.05 = 1.2, and the key is
    // 78642.
    const Float32 key = 65535.0f * (centre + extent * 0.5f);
    // Written as a negation so that NaN gives 0 too, like a zero or negative key.
    if (!(key > 0.0f))
        return 0;
    return key >= 4294967295.0f ? 0xffffffffu : static_cast<Uint32>(std::lround(key));
}
