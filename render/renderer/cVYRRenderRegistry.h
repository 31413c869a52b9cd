#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <functional>
#include <vector>

class cIVYRModelDrawable;
class cIVYRRenderSettings;
class cVYRViewTransform;

// Record flags.
constexpr Uint16 kVYRRecordDrawnLast = 0x0001;
constexpr Uint16 kVYRRecordVisited = 0x0002;
constexpr Uint16 kVYRRecordFiled = 0x0004;
constexpr Uint16 kVYRRecordStatic = 0x0008;
constexpr Uint16 kVYRRecordChangeQueued = 0x0010;
constexpr Uint16 kVYRRecordNeverStatic = 0x0020;
constexpr Uint16 kVYRRecordMayBeStatic = 0x0040;
constexpr Uint16 kVYRRecordHighlighted = 0x0080;
constexpr Uint16 kVYRRecordDynamicB = 0x0100;
constexpr Uint16 kVYRRecordRedrawFully = 0x0200;
constexpr Uint16 kVYRRecordTerrain = 0x0400;
constexpr Uint16 kVYRRecordBuildings = 0x0800;
constexpr Uint16 kVYRRecordBuildings2 = 0x1000;
constexpr Uint16 kVYRRecordFlora = 0x2000;

// The renderer's record of a render object: where it is filed and how it is drawn.
struct cVYRRenderRecord
{
    Uint16 flags = 0;
    // First row, first column, last row, last column of the grid.
    Sint32 cells[4] = {0, 0, -1, -1};
    cIVYRModelDrawable* object = nullptr;
    // Minimum corner, then maximum; the default is empty.
    Float32 box[6] = {1, 1, 1, 0, 0, 0};
};

// A queued change of a render object.
struct cVYRRenderChange
{
    enum eKind : Uint8
    {
        kAppeared,
        kRemoved,
        kMoved,
        kRedrawObject,
        kRedrawRegion,
        kFlagsChanged,
    };
    cKWRefPtr<cIVYRModelDrawable> object;
    Uint8 kind = kAppeared;
    Float32 box[6] = {1, 1, 1, 0, 0, 0};
};

// The render objects of one renderer: a record per object, filed in a bucket grid over the
// backing plane (the screen space of the current zoom and rotation, shifted so that the city
// lands in positive coordinates), and the queue of their changes, which turn into redrawn
// regions at the start of the next frame. An object carries its record's handle in its tag.
class cVYRRenderRegistry
{
public:
    // A redrawn region: kind, world box, object (may be null), urgency.
    using InvalidateBox =
        std::function<void(Uint32 kind, const Float32 (&box)[6], cIVYRModelDrawable*, Uint32)>;

    cVYRRenderRegistry() = default;
    ~cVYRRenderRegistry();
    cVYRRenderRegistry(const cVYRRenderRegistry&) = delete;
    cVYRRenderRegistry& operator=(const cVYRRenderRegistry&) = delete;

    void SetView(cVYRViewTransform* view) { mpView = view; }
    void SetSettings(cIVYRRenderSettings* settings) { mpSettings = settings; }
    // The zoom that static visibility is judged at.
    void SetZoom(Sint32 zoom) { mZoom = zoom; }
    void SetRotation(Sint32 rotation) { mRotation = rotation; }
    // Regions go here while invalidating is allowed; the 200th queued change asks for a full
    // redraw.
    void SetInvalidation(InvalidateBox invalidate, std::function<bool()> allowed,
                         std::function<void()> invalidateAll)
    {
        mInvalidate = std::move(invalidate);
        mInvalidating = std::move(allowed);
        mInvalidateAll = std::move(invalidateAll);
    }
    // A new empty grid for the plane scale.
    void Create(Sint32 planeScale);
    // Every record lets go of its object, which is not told.
    void Clear();

    bool PrepareObjectChange(cIVYRModelDrawable* object);
    bool AddRenderObject(cIVYRModelDrawable* object);
    bool RemoveRenderObject(cIVYRModelDrawable* object);
    bool MoveRenderObject(cIVYRModelDrawable* object);
    bool ChangeRenderObject(cIVYRModelDrawable* object, Uint32 what);
    void ProcessRenderChanges();
    // Refiles every record for a new zoom or rotation.
    void Rebuild(Sint32 oldZoom, Sint32 oldRotation, Sint32 newZoom, Sint32 newRotation);
    // After a zoom change: static visibility again and every cell visited by the dynamic view.
    void ReevaluateStatic();

    const cVYRRenderRecord* GetRecord(const cIVYRModelDrawable* object) const;
    size_t GetChangeCount() const { return mChanges.size(); }
    const std::vector<cVYRRenderChange>& GetChanges() const { return mChanges; }
    size_t GetRecordCount() const;
    bool IsCellDynamic(Sint32 row, Sint32 column) const;
    Float32 GetPlaneSize() const { return mPlaneSize; }

    // Each record filed in the cells under the plane rectangle, once. With dynamicOnly, only the
    // cells flagged dynamic are visited and a cell keeps its flag while it holds a record that is
    // not static or is highlighted.
    void VisitRecords(const Float32 (&rect)[4], bool dynamicOnly,
                      const std::function<void(cVYRRenderRecord&)>& visit);
    // The plane rectangle under two screen corners, held inside the plane.
    void ScreenToPlaneRect(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1, Float32 (&out)[4]) const;
    // A 2 x 2 plane rectangle round the plane point under the pixel, held inside the plane.
    void GetPointPlaneRect(Sint32 x, Sint32 y, Float32 (&out)[4]) const;
    // The view depth of a box's farthest corner scaled to 16 bits.
    Uint32 DepthKey(const Float32 (&box)[6]) const;

    void BuildRecordFlags(cIVYRModelDrawable& object, cVYRRenderRecord& record) const;
    bool IsStaticAtCurrentZoom(const cVYRRenderRecord& record) const;
    // Left, top, right, bottom on the backing plane.
    void ComputePlaneRect(const Float32 (&box)[6], Float32 (&out)[4], Sint32 rotation) const;
    void WorldToPlane(const Float32 (&point)[3], Sint32 rotation, Float32 (&out)[2]) const;

private:
    cVYRRenderRecord* _Record(const cIVYRModelDrawable* object) const;
    // The plane point under a pixel; false without a valid view.
    bool _ScreenToPlane(Sint32 x, Sint32 y, Float32 (&out)[2]) const;
    void _Queue(cIVYRModelDrawable* object, cVYRRenderRecord& record, Uint8 kind,
                const Float32* box);
    bool _IsQueued(const cIVYRModelDrawable* object, Uint8 kind) const;
    bool _File(Uint32 handle, const Float32 (&rect)[4], bool dynamic);
    void _Unfile(Uint32 handle);
    bool _Refile(Uint32 handle);
    void _MarkDynamic(const cVYRRenderRecord& record);
    Uint32 _NewRecord();
    void _FreeRecord(Uint32 handle);
    bool _CanInvalidate() const { return mInvalidating && mInvalidating(); }
    void _Invalidate(Uint32 kind, const Float32 (&box)[6], cIVYRModelDrawable* object,
                     Uint32 urgency);

    cVYRViewTransform* mpView = nullptr;
    cIVYRRenderSettings* mpSettings = nullptr;
    Sint32 mZoom = 0;
    Sint32 mRotation = 0;
    Sint32 mPlaneScale = 1;
    Float32 mPlaneSize = 8192.0f;
    Sint32 mCellsPerSide = 0;
    Float32 mCellSize = 32.0f;
    // Handle - 1 indexes the records; null entries are free.
    std::vector<cVYRRenderRecord*> mRecords;
    std::vector<Uint32> mFreeHandles;
    struct sCell
    {
        std::vector<Uint32> handles;
        bool dynamic = false;
    };
    std::vector<sCell> mCells;
    std::vector<cVYRRenderChange> mChanges;
    bool mbProcessing = false;
    InvalidateBox mInvalidate;
    std::function<bool()> mInvalidating;
    std::function<void()> mInvalidateAll;
};
