#pragma once

#include "city/VYRPooledClass.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cVYROccupant.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "render/models/cIVYRModelDrawable.h"
#include "resdb/cVYROccupantTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

class cIKWPersistResourceManager;
class cIVYRTextureManager;

constexpr Uint32 kVYRNetworkOccupantCID = 0xc9c05c6e;

// The flag word of the oldest records in the layout of today.
Uint32 VYRConvertLegacyNetworkFlags(Uint32 old);

// The properties a piece keeps on its own property set.
constexpr Uint32 kVYRPropNetworkTagPair = 0x4835c6a7;
constexpr Uint32 kVYRPropNetworkFloatTag = 0x4835c6a8;
constexpr Uint32 kVYRPropNetworkCustomPathId = 0x4835c6a9;
constexpr Uint32 kVYRPropNetworkOneWayCode = 0x4835c6aa;
constexpr Uint32 kVYRPropNetworkAnchorCell = 0x4835c6ab;
constexpr Uint32 kVYRPropNetworkManagerTracked = 0x4835c6ac;
// Reported present on every piece and stored nowhere.
constexpr Uint32 kVYRPropNetworkAlwaysPresent = 0x88696402;

// Resolves the one name that the piece's interface and the occupant base both give an
// operation of another return type.
class cVYRNetworkOccupantFlagWord : public cIVYRNetworkOccupant
{
public:
    Uint32 GetFlags() const final { return mNetworkFlags; }

protected:
    // Both quad triangles visible.
    Uint32 mNetworkFlags = kVYRNetworkFlagFirstTriangle | kVYRNetworkFlagSecondTriangle;
};

// One cell of network drawn as a quad over its cell with optional extra triangles. Pieces of a
// city are many, so they come from a pool of their own.
class cVYRNetworkOccupant
    : public cVYRNetworkOccupantFlagWord,
      public cVYROccupant,
      public cVYRPooled<cVYRNetworkOccupant, 15, cPXFixedSizePool::kAsManyAsFit>
{
public:
    static constexpr Uint16 kVersion = 8;
    static constexpr Uint16 kOldestVersion = 4;
    static constexpr Uint8 kRenderModeInitialised = 0x1a;
    static constexpr Uint8 kRenderStateTranslucent = 2;
    static constexpr Uint8 kTranslucentAlpha = 0x80;

    // What the renderer reads of the render part: the flags byte and the opacity.
    struct sRenderState
    {
        Uint8 flags = 0;
        Float32 opacity = 1.0f;
    };

    // The draw-state records a piece can draw with.
    enum eDrawState : Uint8
    {
        kDrawStateNormal,
        kDrawStateAlternate,
        kDrawStateHighlight,
    };

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;
    // The piece's flag word; the occupant base's flag byte stays reachable by its type.
    using cVYRNetworkOccupantFlagWord::GetFlags;
    using cVYROccupant::ClearFlags;
    using cVYROccupant::SetFlags;

    // The piece as the renderer holds it: its box, its placement and its drawing. It lives
    // inside the piece and shares its reference count.
    class cRenderPart final : public cIVYRModelDrawable
    {
    public:
        explicit cRenderPart(cVYRNetworkOccupant& piece) : mPiece(piece) {}
        cRenderPart(const cRenderPart&) = delete;
        cRenderPart& operator=(const cRenderPart&) = delete;

        bool QueryInterface(Uint32 iid, void** out) override;
        Uint32 AddRef() override { return mPiece.AddRef(); }
        Uint32 Release() override { return mPiece.Release(); }
        // The piece's occupant, which picking asks for.
        cIKWUnknown* GetAssociatedObject() const override;
        void SetAssociatedObject(cIKWUnknown*) override {}
        Uint32 GetTag() const override { return mTag; }
        void SetTag(Uint32 tag) override { mTag = tag; }
        void GetLocalBounds(Float32 (&box)[6]) const override;
        void GetWorldBounds(Float32 (&box)[6]) const override;
        void GetTransform(cVYRModelTransform& out) const override;
        void SetTransform(const cVYRModelTransform& transform) override;
        bool HitTest(cVYRRayHitQuery& query) const override;
        // Pass 1 is the highlight pass.
        bool Draw(cVYRDrawContext& context, Uint32 pass) override
        {
            return mPiece.Draw(context, pass != 0);
        }
        // The render part's mode value.
        Uint32 GetPassFlags() const override { return mPiece.mRenderMode; }
        void SetPassFlags(Uint32 flags) override { mPiece.mRenderMode = static_cast<Uint8>(flags); }
        // The render state (translucency) and the occupant's highlight.
        void GetDrawInfo(cVYRModelDrawInfo& out) const override;
        void SetDrawInfo(const cVYRModelDrawInfo& info) override;
        void GetFirstTextureID(Uint32& out) const override { mPiece.GetMaterialKey(out); }
        cIVYRModelResource* GetSourceModel() const override { return nullptr; }

    private:
        cVYRNetworkOccupant& mPiece;
        Uint32 mTag = 0;
    };

    cVYRNetworkOccupant();

    // A piece of count 0.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }

    bool InitWithCorners(const Float32 (&corners)[4][3]) override;
    bool Shutdown() override { return cVYROccupant::Shutdown(); }
    bool IsPreBuiltModelKind() const override { return false; }
    bool IsManagerTracked() const override;
    void SetManagerTracked(bool tracked) override;
    bool HasAllFlags(Uint32 mask) const override { return (mNetworkFlags & mask) == mask; }
    bool HasAnyFlag(Uint32 mask) const override { return (mNetworkFlags & mask) != 0; }
    void SetFlags(Uint32 mask) override;
    void ClearFlags(Uint32 mask) override;
    bool GetTagPair(Uint32& a, Uint32& b) const override;
    void SetTagPair(Uint32 a, Uint32 b) override;
    Uint32 GetCustomPathIdProperty() const override;
    void SetCustomPathId(Uint32 id) override;
    bool HasPreBuiltModel() const override { return HasAllFlags(kVYRNetworkFlagPreBuiltModel); }
    void SetHasPreBuiltModel(bool has) override;
    bool IsUsable() const override { return HasAllFlags(kVYRNetworkFlagUsable); }
    void SetUsable(bool usable) override;
    bool IsInserted() const override { return TestFlags(kVYROccupantFlagFiled); }
    bool CarriesNetworkType(Uint32 type) const override;
    Uint32 GetTextureId() const override { return mTextureId; }
    Uint8 GetRotation() const override { return mOrientation & 0x7f; }
    bool IsMirrored() const override { return (mOrientation >> 7) != 0; }
    Uint8 GetOrientation() const override { return mOrientation; }
    void SetTextureVariant(Uint8 variant) override;
    Uint8 GetTextureVariant() const override { return mTextureVariant; }
    void SetOverlayTextureId(Uint32 id) override;
    // Inline, as every planned piece is given its texture right after it is made.
    [[gnu::always_inline]] void SetTexture(Uint32 textureId, Uint8 orientation) override
    {
        if (!(mNetworkFlags & kVYRNetworkFlagKeepTriangles))
            mNetworkFlags |= kVYRNetworkFlagFirstTriangle | kVYRNetworkFlagSecondTriangle;
        ReleasePathInfo();
        mNetworkFlags &= ~kVYRNetworkFlagConnectionsBuilt;
        mTextureId = textureId;
        mOrientation = orientation;
        SetTextureCoordinates(orientation);
        for (Uint32 k = 0; k < 4; ++k)
            mCorners[k].alpha = 0xff;
    }
    void AddTriangle(const Float32 (*positions)[3], const Float32 (*uvs)[2],
                     const Uint32 (&index)[3], Uint32 textureId) override;
    bool IsModelPiece() const override { return false; }
    void GetRenderObjects(Uint32 a, Uint32 b, cIVYRRenderObject** list, Uint32 d,
                          Uint32& count) override;
    void GetCornerHeights(Float32 (&heights)[4]) const override;
    Float32 GetCornerHeight(Uint32 corner) const override;
    void SetCornerHeights(const Float32 (&heights)[4]) override;
    void SetEdgeWord(Uint8 type, Uint32 word) override { mEdgeWords.Set(type, word); }
    Uint32 GetEdgeWord(Uint8 type) const override { return mEdgeWords.Get(type); }
    void SetSideCode(Uint8 type, Uint32 side, Uint8 code) override;
    Uint8 GetEdgeMaskAll() const override;
    Uint8 GetEdgeMask(Uint8 type) const override;
    Uint8 GetConnectionMask(Uint8 type) const override;
    Uint8 GetEdgeFlagMaskAll() const override;
    void SetEdgeMap(const VYRNetworkEdgeMap& map) override { mEdgeWords = map; }
    VYRNetworkEdgeMap& GetEdgeMap() override { return mEdgeWords; }
    void InvalidateLighting() override { ClearFlags(kVYRNetworkFlagLightingValid); }
    bool HasConnectionOnSide(Uint32 side, Uint8 type) const override;
    cIVYROccupant* AsOccupant() override { return this; }
    cIVYRPathInfo* GetPathInfo() override;
    void ReleasePathInfo() final { mpPathInfo = nullptr; }
    void SetCustomPathIdField(Uint32 id) override { mCustomPathId = id; }
    Uint32 GetCustomPathId() const override { return mCustomPathId; }
    Uint8 CountConnections(Uint32 row, Uint8 side, Uint8 bit) override;
    void AddConnection(Uint32 row, Uint8 side, Uint8 bit) override;
    bool UsesListedAvenueTexture() const override;
    Float32 GetHeightAt(Float32 x, Float32 z) const override;
    void GetNormalAt(Float32 x, Float32 z, Float32 (&normal)[3]) const override;
    void SetTranslucency(bool on, Uint8 alpha) override;
    void GetCell(Sint32& x, Sint32& z) const override;
    // The cell GetCell gives, for walks over many pieces known to be of exactly this class.
    void GetCornerCell(Sint32& x, Sint32& z) const
    {
        x = static_cast<Sint32>(_RoundCellCoordinate(mCorners[0].x / kCellSize));
        z = static_cast<Sint32>(_RoundCellCoordinate(mCorners[0].z / kCellSize));
    }
    bool GetVisualState() const override { return HasAllFlags(kVYRNetworkFlagVisualState); }
    void SetVisualState(bool state) override;
    bool HasVisualState() const override { return false; }
    Sint64 GetOwnerValue() const override { return mOwnerValue; }
    void SetOwnerValue(Sint64 value) override { mOwnerValue = value; }
    void OnModelParam(Uint32) override {}
    bool IsSameAnchorCell(cIVYRNetworkOccupant* other) override;
    bool GetFloatTag(Float32& value) const override;
    void SetFloatTag(Float32 value) override;
    Uint8 GetOneWayCode() const override;
    void SetOneWayCode(Uint8 code) override;
    bool GetAnchorCell(Uint32& x, Uint32& z) const override;
    void SetAnchorCell(Uint32 x, Uint32 z) override;
    bool HasAlternateDrawFlag() const override { return HasAllFlags(kVYRNetworkFlagRaised); }
    void SetOrientation(Uint8 orientation) override { mOrientation = orientation; }
    void GetCenter(Float32 (&center)[3]) const override;
    void DrawOneWayArrows(cVYRDrawContext& context, bool highlight,
                          const cVYRDrawStateBits& restore, Uint8 code) override;
    cVYRTexture* GetTexture(Uint32 id, Uint32 fallbackId) override;
    void FlushTextureCache(cVYRDrawContext& context) override;
    void ApplyLighting(cIVYRLightingManager& lighting) override;
    void ComputeBounds(Float32 (&minimum)[3], Float32 (&maximum)[3]) override;
    bool HasPathsOfKind(Uint32 kind) override;
    bool AnswersApproach(Uint8 side) override;
    bool GetPathSurfaceHeight(Float32 x, Float32 z, Float32& height) override;

    // The occupant base's operations that the piece answers itself.
    bool Init() override;
    // A piece that the view shows is in the renderer's draw list; hidden, it leaves it.
    void SetFlagByte(Uint8 value) override;
    void GetPosition(Float32 (&position)[3]) const override { GetCenter(position); }
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRNetworkOccupantCID; }

    // The texture cache and draw states that all pieces share: made on the first initialise,
    // released at the application's shutdown. Idempotent.
    static bool InitNetworkOccupantStatics();
    static bool ShutdownNetworkOccupantStatics();

    // The detail value the texture cache was filled with.
    static Uint32 GetStaticsTextureDetail();

    // The draw decisions of the render object: a changed detail flushes the texture cache, a
    // piece without valid lighting is lit, and the draw state is chosen; always true.
    bool Draw(cVYRDrawContext& context, bool highlight);
    eDrawState ChooseDrawState() const;
    // The arrow texture and orientation of the one-way code; false when nothing is drawn.
    bool GetOneWayArrow(Uint8 code, Uint32& textureId, Uint8& orientation) const;
    void GetMaterialKey(Uint32& key) const;
    eDrawState GetDrawState() const { return mDrawState; }

    // SetFlags of the translucent mark alone, for a holder of a piece of exactly this class;
    // inline, as every planned piece is marked twice.
    [[gnu::always_inline]] void SetTranslucentFlag()
    {
        _SetTranslucency(true, kTranslucentAlpha);
        mNetworkFlags |= kVYRNetworkFlagTranslucent;
    }

    // The corner texture coordinates of each quarter turn (bits 0-1) and of each turn mirrored
    // (bit 2).
    using tCornerUVs = std::array<std::array<Float32, 2>, 4>;
    static const std::array<tCornerUVs, 8> kTurnUVs;
    // The corner texture coordinates for an orientation: bits 0-1 quarter turns, bit 7 mirror.
    // Inline, as every planned piece is given its texture right after it is made.
    void SetTextureCoordinates(Uint8 orientation)
    {
        const tCornerUVs& uv = kTurnUVs[(orientation & 3) | ((orientation >> 5) & 4)];
        for (Uint32 k = 0; k < 4; ++k)
        {
            mCorners[k].u = uv[k][0];
            mCorners[k].v = uv[k][1];
        }
    }

    const VYRNetworkVertex (&GetCorners() const)[4] { return mCorners; }
    // The box GetBoundingBox hands out, for a holder of a piece of exactly this class.
    const Float32 (&GetBoundsMinimum() const)[3] { return mBoundsMin; }
    const Float32 (&GetBoundsMaximum() const)[3] { return mBoundsMax; }
    const std::vector<VYRNetworkTriangle>& GetTriangles() const { return mTriangles; }
    const cVYROccupantTransform& GetTransform() const { return mTransform; }
    const sRenderState& GetRenderState() const { return mRenderState; }
    Uint8 GetRenderMode() const { return mRenderMode; }
    Uint32 GetOverlayTextureId() const { return mOverlayTextureId; }
    // The cell's offset within a multi-cell model, handed on with a custom path.
    void SetCustomPathParams(Sint32 a, Sint32 b)
    {
        mCustomPathParamA = a;
        mCustomPathParamB = b;
    }
    Sint32 GetCustomPathParamA() const { return mCustomPathParamA; }
    Sint32 GetCustomPathParamB() const { return mCustomPathParamB; }

protected:
    ~cVYRNetworkOccupant() override = default;
    void _RecomputeBounds() { ComputeBounds(mBoundsMin, mBoundsMax); }
    cVYROccupantTransform& _TransformRecord() { return mTransform; }
    void _SetRenderMode(Uint8 mode) { mRenderMode = mode; }
    bool _ReportsProperty(Uint32 id) const override { return id == kVYRPropNetworkAlwaysPresent; }
    // Keeps a placed path set, marks its lanes whose ends are off their sides and rebuilds the
    // connection table from it.
    cIVYRPathInfo* _KeepPathInfo(cIVYRPathInfo* placed);
    // Null while there is none.
    cIVYRPathInfo* _HeldPathInfo() const;

    VYRNetworkVertex mCorners[4];
    std::vector<VYRNetworkTriangle> mTriangles;

private:
    // The side of a cell in world units.
    static constexpr Uint32 kCellSize = 16;

    // std::lround of a cell coordinate without the library's call: below 2^23 a float plus a
    // half of its sign is exact in a double, and cutting off what is left rounds away from zero.
    static long _RoundCellCoordinate(Float32 value)
    {
        constexpr Float32 kExactWholes = 8388608.0f;
        if (!(std::fabs(value) < kExactWholes))
            return std::lround(value);
        const Float64 wide = value;
        return static_cast<long>(wide + std::copysign(0.5, wide));
    }
    const cIKWPropertyHolder* _Properties() const
    {
        return const_cast<cVYRNetworkOccupant*>(this)->GetPropertyHolder();
    }
    // Binds the texture and draws the visible quad triangles, again with the highlight state
    // when highlighting; false without a texture.
    bool _DrawQuad(cVYRDrawContext& context, cVYRTexture* texture, bool highlight);
    void _DrawArrows(cVYRDrawContext* context, bool highlight, Uint8 code);
    [[gnu::always_inline]] void _SetTranslucency(bool on, Uint8 alpha)
    {
        // The render part draws from this state: there is no copy of it to read or write back.
        if (on)
            mRenderState.flags |= kRenderStateTranslucent;
        else
        {
            mRenderState.flags &= ~kRenderStateTranslucent;
            alpha = 0xff;
        }
        // By index, so that the inlined stores need no walk over the array.
        for (Uint32 k = 0; k < 4; ++k)
            mCorners[k].alpha = alpha;
        mRenderState.opacity = alpha / 255.0f;
        PostOccupantMessage(kVYRMessageChangeOccupant, 0);
    }
    // The transform of the oldest records: every part and a change counter.
    bool _ReadOldTransform(cIKWReadStream& stream);
    // Posts the change-occupant message of a texture change.
    void _PostTextureChange();
    void _PostUsableChange(bool usable);
    static void _WidenBounds(const VYRNetworkVertex& vertex, Float32 (&minimum)[3],
                             Float32 (&maximum)[3])
    {
        const Float32 point[3] = {vertex.x, vertex.y, vertex.z};
        for (Uint32 i = 0; i < 3; ++i)
        {
            minimum[i] = std::min(minimum[i], point[i]);
            maximum[i] = std::max(maximum[i], point[i]);
        }
    }

    cVYROccupantTransform mTransform;
    cRenderPart mRenderPart{*this};
    Uint32 mTextureId = 0;
    Uint32 mOverlayTextureId = 0;
    Uint8 mOrientation = 0;
    Uint8 mTextureVariant = 0;
    VYRNetworkEdgeMap mEdgeWords;
    Float32 mBoundsMin[3] = {0, 0, 0};
    Float32 mBoundsMax[3] = {0, 0, 0};
    // The kept box is this class's full box of the piece as it stands, so a new triangle only
    // widens it instead of walking every triangle again.
    bool mbBoundsCurrent = false;
    cKWRefPtr<cIKWUnknown> mpPathInfo;
    Uint8 mConnections[8][4] = {};
    Uint32 mCustomPathId = 0;
    Sint32 mCustomPathParamA = 0;
    Sint32 mCustomPathParamB = 0;
    Sint64 mOwnerValue = 0;
    sRenderState mRenderState;
    Uint8 mRenderMode = 2;
    eDrawState mDrawState = kDrawStateNormal;
};
