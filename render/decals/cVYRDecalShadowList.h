/*
 * Manages textured overlays on terrain, from adding them to choosing which ones a draw has to
 * consider. The Add calls return an integer handle, which later calls pass back to change, query
 * or remove the overlay; inside, a handle is resolved to the records it stands for. Drawing enters
 * through the nested render layer, and the decal and shadow passes work on a list of candidate
 * record indices, filtered by flags. Init supplies the owner and terrain that the rest relies on,
 * so it comes before adding or drawing.
 */
#pragma once

#include "render/cIVYRRenderLayer.h"
#include "render/context/cVYRDrawStateBits.h"
#include "render/context/cVYRTextureUnitState.h"
#include "render/decals/VYRDecalPool.h"
#include "render/decals/cIVYRDecalShadowList.h"
#include "render/view/VYRMessageTargetOf.h"
#include "util/cKWRefPtr.h"

#include <vector>

// These types appear below only as pointers and as arguments of cKWRefPtr. The list's constructor
// and destructor are declared without a body here, so the code that releases the references can be
// compiled where the types are complete.
class cIKWMessage;
class cITRNTerrain;
class cIVYRDecalListOwner;
class cIVYRShadowLighting;
class cIVYRTextureManager;

// One drawable overlay.
struct cVYRDecalRecord
{
    // The flags are separate bits and combine with or: a repeating shadow is 0x02 | 0x08 = 0x0A,
    // and 0x0B once enabled.
    static constexpr Uint32 kEnabled = 0x01;
    static constexpr Uint32 kRepeat = 0x02;
    static constexpr Uint32 kShadow = 0x08;
    static constexpr Uint32 kDecal = 0x10;
    static constexpr Uint32 kHeightProjection = 0x20;
    static constexpr Uint32 kAmbientOverride = 0x40;
    static constexpr Uint32 kSnapshot = 0x80;

    // The record mixes a bare texture pointer with a counted source, so copying and destruction
    // are declared explicitly. Declaring them also suppresses the implicit moves: a container that
    // relocates records goes through the copy constructor.
    cVYRDecalRecord();
    cVYRDecalRecord(const cVYRDecalRecord& other);
    cVYRDecalRecord& operator=(const cVYRDecalRecord& other);
    ~cVYRDecalRecord();

    Sint32 link = -1;
    Uint32 flags = kEnabled;
    Uint8 drawState = 0;
    Uint16 stamp = 0;
    cVYRDecalCellRect cellRect;
    Float32 textureMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Starts as all zeros, unlike textureMatrix, which starts as the identity. It has to be filled
    // before it serves as a transform, since zeros send every point to the origin.
    Float32 maskMatrix[16] = {};
    Float32 opacity = 1.0f;
    Float32 colour[3] = {1.0f, 1.0f, 1.0f};
    cVYRTexture* texture = nullptr;
    cKWRefPtr<cIVYRDecalSource> source;
};

// The eight records of a ring decal.
struct cVYRDecalGroup
{
    Sint32 link = -1;
    Sint32 records[kVYRDecalRingPieces] = {};
};

// A terrain renderer's list of decals and shadows: kept in pools addressed by handle, found per
// visible cell through a bucket grid, and drawn by having the owner draw the cells under each
// overlay again with its texture. An immediate list keeps no grid and reports no changes.
class cVYRDecalShadowList final : public cIVYRDecalShadowList
{
public:
    // Draw state numbers run from 0 to 4. The shadow state is the last of them, so a change to the
    // count has to keep kShadowDrawState below it.
    static constexpr Uint32 kDrawStateCount = 5;
    static constexpr Uint8 kShadowDrawState = 4;

    cVYRDecalShadowList();
    ~cVYRDecalShadowList() override;
    // Copying is ruled out because mLayer and mMessageTarget are bound to this very object; copied
    // members would go on calling the original list.
    cVYRDecalShadowList(const cVYRDecalShadowList&) = delete;
    cVYRDecalShadowList& operator=(const cVYRDecalShadowList&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    // The count starts at 0, so the creator has to take a reference before handing the list out.
    // Otherwise a borrower's AddRef and Release pair would go 0, 1 and then destroy the list.
    Uint32 AddRef() override { return ++mRefCount; }
    // The Release that would take the count below 1 destroys the list.
    Uint32 Release() override;

    // The terrain comes from the owner's city; the lighting is borrowed.
    void Init(cIVYRDecalListOwner* owner, cITRNTerrain* terrain, bool immediate,
              bool surfaceVariant);
    void Shutdown();
    bool IsInitialised() const { return mbInitialised; }
    // Stores the pointer without taking a reference. Pass null before the lighting goes away; null
    // also brings back the fallback in _Lighting.
    void SetShadowLighting(cIVYRShadowLighting* lighting) { mpLighting = lighting; }
    // The layer is a member, so the pointer is valid only as long as the list. No reference is
    // added here; a caller that keeps it must AddRef, which counts on the list itself.
    cIVYRRenderLayer* GetRenderLayer() { return &mLayer; }
    cIKWMessageTarget* GetMessageTarget() { return &mMessageTarget; }

    Sint32 AddDecalFromSource(cIVYRDecalSource* source, const Float32 (&position)[2],
                              Float32 width, Float32 rotation) override;
    Sint32 AddDecal(cVYRTexture* texture, const Float32 (&position)[2], Float32 width,
                    Float32 rotation) override;
    Sint32 AddDecalByKey(const cKWPersistResourceKey& key, const Float32 (&position)[2],
                         Float32 width, Float32 rotation) override;
    Sint32 AddDecalById(Uint32 id, const Float32 (&position)[2], Float32 width,
                        Float32 rotation) override;
    // One handle covers all eight pieces, so the caller never has to track them separately.
    Sint32 AddRingDecal(Uint32 id, const Float32 (&position)[2], Float32 width,
                        Float32 rotation) override;
    Sint32 AddContourDecal(Uint32 id) override;
    Sint32 AddShadowDecalByKey(const cKWPersistResourceKey& key, const Float32 (&position)[2],
                               Float32 width, Float32 rotation, bool flipV) override;
    Sint32 AddShadowDecalById(Uint32 instance, const Float32 (&position)[2], Float32 width,
                              Float32 rotation, bool flipV) override;
    // The bounds must be an array of exactly six floats or the call does not compile, while the
    // length of points rests on pointCount alone.
    Sint32 AddShadow(cVYRTexture* silhouette, Uint32 pointCount, const void* modelData,
                     const Float32* points, const Float32 (&bounds)[6],
                     const void* projectionData) override;
    void SetPosition(Sint32 handle, const Float32 (&position)[2]) override;
    void SetPlacement(Sint32 handle, const cVYRDecalPlacement& placement) override;
    Sint32 GetPlacement(Sint32 handle, cVYRDecalPlacement& out) override;
    void Remove(Sint32 handle) override;
    void SetEnabled(Sint32 handle, bool enabled) override;
    void SetOpacity(Sint32 handle, Float32 opacity) override;
    void SetColour(Sint32 handle, const Float32 (&rgb)[3]) override;
    void SetDrawState(Sint32 handle, Uint8 state) override;
    void SetAmbientOverride(Sint32 handle, Uint32 mode) override;
    void SetHeightProjection(Sint32 handle, Float32 size, Float32 base) override;
    bool IsEnabled(Sint32 handle) override;
    Float32 GetOpacity(Sint32 handle) override;
    Float32* GetColour(Float32 (&rgb)[3], Sint32 handle) override;
    Uint8 GetDrawState(Sint32 handle) override;
    bool IsAmbientOverride(Sint32 handle) override;
    void Describe(cIKWString& out) override;

    bool Draw(cVYRDrawContext& context);
    bool DoMessage(cIKWMessage* message);

    // What the drawing and the tests read.
    const cVYRDecalRecord* GetRecord(Sint32 index) const;
    // The index is not checked and must be below the size of mDrawStates, which is empty in a new
    // list.
    const cVYRDrawStateBits& GetDrawStateBits(Uint32 index) const { return mDrawStates[index]; }
    const cVYRTextureCombine& GetShadowColourStage() const { return mShadowColourStage; }
    const cVYRTextureCombine& GetShadowMaskStage() const { return mShadowMaskStage; }
    const cVYRTextureCombine& GetDebugStage() const { return mDebugStage; }
    Sint32 GetShadowQuality() const { return mShadowQuality; }
    Uint32 GetDecalCount() const { return mDecalCount; }
    Uint32 GetShadowCount() const { return mShadowCount; }
    // The records of the visible cells, each once.
    void CollectVisible(std::vector<Uint32>& out);

private:
    // The lighting given, else the current view's.
    cIVYRShadowLighting* _Lighting() const;

    // Has no count of its own: a reference held on the layer keeps the whole list alive, and
    // interface queries get the same answer from either object.
    class cLayer final : public cIVYRRenderLayer
    {
    public:
        // Runs while the list is still being constructed, so it may only bind the reference;
        // members declared after mLayer do not exist yet.
        explicit cLayer(cVYRDecalShadowList& owner) : mOwner(owner) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mOwner.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }
        bool Draw(cVYRDrawContext& context) override { return mOwner.Draw(context); }
        // Overlays are never picked, and the output point is left untouched.
        bool Pick(const Float32 (&)[3], const Float32 (&)[3], Uint32, Float32 (&)[3]) override
        {
            return false;
        }

    private:
        cVYRDecalShadowList& mOwner;
    };
    // Links are indices into mNodes rather than pointers, so they stay valid when the vector grows
    // and moves its storage.
    struct sBucketNode
    {
        Sint32 record;
        Sint32 next;
    };

    // The records a handle names: one, a ring's eight, or none.
    Uint32 _Resolve(Sint32 handle, Sint32 (&records)[kVYRDecalRingPieces]) const;
    cVYRDecalRecord* _First(Sint32 handle);
    // Calls change for each record the handle names.
    template <typename tChange>
    void _ForEachRecord(Sint32 handle, tChange change);
    // The candidate's record when it is in use with all the flags; null otherwise.
    const cVYRDecalRecord* _CandidateWith(Uint32 index, Uint32 flags);
    // Adds the decal of a texture taken for the call, and lets the texture go.
    Sint32 _AddTaken(cVYRTexture* texture, const Float32 (&position)[2], Float32 width,
                     Float32 rotation);
    cVYRDecalPlacement* _Placement(Sint32 handle);
    Sint32 _AddPlaced(cVYRTexture* texture, cIVYRDecalSource* source, Uint32 width,
                      Uint32 height, const Float32 (&position)[2], Float32 size, Float32 rotation,
                      Uint32 flags);
    Sint32 _AddRecord(cVYRTexture* texture, const Float32 (&matrix)[16],
                      const cVYRDecalCellRect& cells, Uint32 flags);
    cVYRTexture* _TextureById(Uint32 id);
    void _ComputePlacement(const cVYRDecalPlacement& placement, bool updateGrid);
    void _SetRect(Sint32 record, const cVYRDecalCellRect& rect, bool updateGrid);
    void _UpdateRect(Sint32 record, const cVYRDecalCellRect& rect);
    void _RemoveRecord(Sint32 record);
    void _Insert(Sint32 record);
    // Takes no rectangle, so the record's stored cellRect is what tells which cells it was linked
    // under; it should still hold the old cells at this point.
    void _Unlink(Sint32 record);
    void _Report(const cVYRDecalCellRect& rect);
    void _ReadSettings(bool withCulling);
    void _BuildDrawStates();
    void _DrawDecals(const Float32 (&eyeToWorld)[16], cVYRDrawContext& context,
                     const std::vector<Uint32>& candidates);
    void _DrawShadowsSimple(const Float32 (&eyeToWorld)[16], cVYRDrawContext& context,
                            const std::vector<Uint32>& candidates);
    void _DrawShadowsTwoStage(const Float32 (&eyeToWorld)[16], cVYRDrawContext& context,
                              const std::vector<Uint32>& candidates);
    // The shadows' colour and alpha test as the lighting gives them, and what it gave.
    struct sShadowValues
    {
        Float32 alpha = 1.0f;
        Float32 fraction = 0.0f;
        Float32 rgb[3] = {0.0f, 0.0f, 0.0f};
    };
    sShadowValues _ApplyShadowColour(cVYRDrawContext& context);
    void _DrawCells(cVYRDrawContext& context, const cVYRDecalCellRect& cells);
    void _DrawCellsFiltered(cVYRDrawContext& context, const cVYRDecalCellRect& cells);

    Uint32 mRefCount = 0;
    cLayer mLayer{*this};
    cVYRMessageTargetOf<cVYRDecalShadowList> mMessageTarget{*this};
    bool mbInitialised = false;
    bool mbImmediate = false;
    bool mbSurfaceVariant = false;
    Sint32 mShadowQuality = 2;
    Sint32 mShadowDebug = 0;
    bool mbOverlayCulling = true;
    std::vector<cVYRDrawStateBits> mDrawStates;
    cVYRTextureCombine mShadowColourStage;
    cVYRTextureCombine mShadowMaskStage;
    cVYRTextureCombine mDebugStage;
    Sint32 mCellsX = 0;
    Sint32 mCellsZ = 0;
    // At 16 units a cell, an unrotated overlay 32 wide spans two cells when its edges meet cell
    // borders and three otherwise.
    Float32 mCellSize = 16.0f;
    cVYRDecalGeometry mGeometry;
    // These three are counted references, unlike mpLighting. If one of the objects in turn holds a
    // count on the list, neither is freed until the reference here is cleared.
    cKWRefPtr<cITRNTerrain> mpTerrain;
    cKWRefPtr<cIVYRDecalListOwner> mpOwner;
    cKWRefPtr<cIVYRTextureManager> mpTextures;
    cIVYRShadowLighting* mpLighting = nullptr;
    Uint32 mTerrainToken = 0;
    cVYRDecalPool<cVYRDecalRecord> mRecords;
    cVYRDecalPool<cVYRDecalPlacement> mPlacements;
    cVYRDecalPool<cVYRDecalGroup> mGroups;
    cVYRTexture* mpShadowMask = nullptr;
    Uint32 mDecalCount = 0;
    Uint32 mShadowCount = 0;
    // Compared with a record's stamp to tell whether this pass has already collected it. At 16
    // bits it wraps from 65535 to 0, which is also the stamp of a new record, so a wrap needs
    // care.
    Uint16 mVisitStamp = 0;
    // The width is the row stride of mBuckets: with a width of 10, column 3 of row 2 is bucket 2 *
    // 10 + 3 = 23.
    Sint32 mGridWidth = 0;
    Sint32 mGridHeight = 0;
    // One list per cell, row-major, threaded through the node array.
    std::vector<Sint32> mBuckets;
    std::vector<sBucketNode> mNodes;
    // Head of the chain of unused nodes, or -1 when there are none. Nodes are reused rather than
    // erased, because erasing one would shift the indices of those after it.
    Sint32 mFreeNode = -1;
};
