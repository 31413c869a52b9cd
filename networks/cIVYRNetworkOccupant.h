#pragma once

#include "city/cIVYROccupant.h"
#include "networks/VYRNetworkTypes.h"

class cVYRDrawContext;
struct cVYRDrawStateBits;
struct cVYRTexture;
class cIVYRLightingManager;
class cIVYRPathInfo;
// What the renderer draws of a piece: its drawable.
class cIVYRModelDrawable;
using cIVYRRenderObject = cIVYRModelDrawable;
class cIKWReadStream;
class cIKWWriteStream;

constexpr Uint32 kVYRNetworkOccupantIID = 0xa821ef94;
// Every network object answers the network manager's id as well.
constexpr Uint32 kVYRNetworkObjectIID = 0xa9764c8c;
constexpr Uint32 kVYRNetworkTunnelOccupantIID = 0x8a4bd52b;
constexpr Uint32 kVYRPathInfoIID = 0xa9667793;

// Data word 1: 1 usable, 0 not; object 2: the piece.
constexpr Uint32 kVYRMessageNetworkOccupantUsableChange = 0x89d3e9f3;
// Sent before a placement tool demolishes a piece; data word 1 and object 2: its occupant.
constexpr Uint32 kVYRMessagePreDemolishNetworkOccupant = 0xaa7a014d;

// The flag word of a piece. The low 13 bits are the carried types (a type mask).
constexpr Uint32 kVYRNetworkFlagTypes = 0x00001fff;
constexpr Uint32 kVYRNetworkFlagConnectionsBuilt = 0x00002000;
constexpr Uint32 kVYRNetworkFlagTranslucent = 0x00004000;
constexpr Uint32 kVYRNetworkFlagLightingValid = 0x00008000;
constexpr Uint32 kVYRNetworkFlagRunKind = 0x00040000;
constexpr Uint32 kVYRNetworkFlagTunnel = 0x00080000;
constexpr Uint32 kVYRNetworkFlagIntersectionLayout = 0x00100000;
constexpr Uint32 kVYRNetworkFlagKeepTriangles = 0x00200000;
constexpr Uint32 kVYRNetworkFlagPreBuiltModel = 0x00400000;
constexpr Uint32 kVYRNetworkFlagReannounce = 0x00800000;
constexpr Uint32 kVYRNetworkFlagSplitOtherDiagonal = 0x01000000;
constexpr Uint32 kVYRNetworkFlagFirstTriangle = 0x02000000;
constexpr Uint32 kVYRNetworkFlagSecondTriangle = 0x04000000;
constexpr Uint32 kVYRNetworkFlagRaisedBase = 0x08000000;
constexpr Uint32 kVYRNetworkFlagUsable = 0x10000000;
constexpr Uint32 kVYRNetworkFlagVisualState = 0x20000000;
constexpr Uint32 kVYRNetworkFlagRaised = 0x40000000;
constexpr Uint32 kVYRNetworkFlagPreview = 0x80000000;
// Kept only while the piece lives: cleared after a load.
constexpr Uint32 kVYRNetworkFlagsTransient = 0x0000e000;

// One corner of a piece: world position (y the height), colour bytes, texture place.
struct VYRNetworkVertex
{
    Float32 x = 0, y = 0, z = 0;
    Uint8 blue = 0, green = 0, red = 0, alpha = 0;
    Float32 u = 0, v = 0;
};

struct VYRNetworkTriangle
{
    Uint32 textureId = 0;
    VYRNetworkVertex vertices[3];
};

// The edge word of every type a piece carries. The first pair is inline so that a piece of one
// type allocates nothing.
struct VYRNetworkEdgeMap
{
    struct sEntry
    {
        Uint8 type = 0;
        Uint32 value = 0;
    };

    VYRNetworkEdgeMap() = default;
    VYRNetworkEdgeMap(const VYRNetworkEdgeMap& other);
    VYRNetworkEdgeMap& operator=(const VYRNetworkEdgeMap& other);
    ~VYRNetworkEdgeMap();

    void Set(Uint8 type, Uint32 word);
    // 0 for a type not present.
    Uint32 Get(Uint8 type) const;
    Uint32 OrAll() const;
    // The words of the types in kVYRElevatedNetworkTypes.
    Uint32 OrElevated() const;
    void Clear();

    // The stored form: version 2, the count, the inline pair, then the extra entries.
    bool Write(cIKWWriteStream& stream) const;
    // Another version, more entries than the record holds, or a type above 12 fail, leaving
    // the map empty.
    bool Read(cIKWReadStream& stream);

    Uint8 count = 0;
    Uint8 firstType = 0;
    Uint32 firstValue = 0;
    sEntry* extra = nullptr;

private:
    void _Append(Uint8 type, Uint32 word);
};

// One cell of network: a piece of one or more network types. Slots 0-2 are the base's.
class cIVYRNetworkOccupant : public cIKWUnknown
{
public:
    virtual bool InitWithCorners(const Float32 (&corners)[4][3]) = 0;
    virtual bool Shutdown() = 0;
    virtual bool IsPreBuiltModelKind() const = 0;
    virtual bool IsManagerTracked() const = 0;
    virtual void SetManagerTracked(bool tracked) = 0;
    virtual bool HasAllFlags(Uint32 mask) const = 0;
    virtual bool HasAnyFlag(Uint32 mask) const = 0;
    // Usable and translucent transitions announce themselves.
    virtual void SetFlags(Uint32 mask) = 0;
    virtual void ClearFlags(Uint32 mask) = 0;
    virtual Uint32 GetFlags() const = 0;
    virtual bool GetTagPair(Uint32& a, Uint32& b) const = 0;
    virtual void SetTagPair(Uint32 a, Uint32 b) = 0;
    virtual Uint32 GetCustomPathIdProperty() const = 0;
    virtual void SetCustomPathId(Uint32 id) = 0;
    virtual bool HasPreBuiltModel() const = 0;
    virtual void SetHasPreBuiltModel(bool has) = 0;
    virtual bool IsUsable() const = 0;
    virtual void SetUsable(bool usable) = 0;
    // Filed in the occupant manager.
    virtual bool IsInserted() const = 0;
    // False for types above 12.
    virtual bool CarriesNetworkType(Uint32 type) const = 0;
    virtual Uint32 GetTextureId() const = 0;
    virtual Uint8 GetRotation() const = 0;
    virtual bool IsMirrored() const = 0;
    virtual Uint8 GetOrientation() const = 0;
    virtual void SetTextureVariant(Uint8 variant) = 0;
    virtual Uint8 GetTextureVariant() const = 0;
    virtual void SetOverlayTextureId(Uint32 id) = 0;
    virtual void SetTexture(Uint32 textureId, Uint8 orientation) = 0;
    virtual void AddTriangle(const Float32 (*positions)[3], const Float32 (*uvs)[2],
                             const Uint32 (&index)[3], Uint32 textureId) = 0;
    virtual bool IsModelPiece() const = 0;
    // The list receives this piece's render object with a reference.
    virtual void GetRenderObjects(Uint32 a, Uint32 b, cIVYRRenderObject** list, Uint32 d,
                                  Uint32& count) = 0;
    virtual void GetCornerHeights(Float32 (&heights)[4]) const = 0;
    // 0 for corners above 3.
    virtual Float32 GetCornerHeight(Uint32 corner) const = 0;
    virtual void SetCornerHeights(const Float32 (&heights)[4]) = 0;
    virtual void SetEdgeWord(Uint8 type, Uint32 word) = 0;
    virtual Uint32 GetEdgeWord(Uint8 type) const = 0;
    // Sides above 3 change nothing.
    virtual void SetSideCode(Uint8 type, Uint32 side, Uint8 code) = 0;
    virtual Uint8 GetEdgeMaskAll() const = 0;
    virtual Uint8 GetEdgeMask(Uint8 type) const = 0;
    virtual Uint8 GetConnectionMask(Uint8 type) const = 0;
    virtual Uint8 GetEdgeFlagMaskAll() const = 0;
    virtual void SetEdgeMap(const VYRNetworkEdgeMap& map) = 0;
    virtual VYRNetworkEdgeMap& GetEdgeMap() = 0;
    virtual void InvalidateLighting() = 0;
    virtual bool HasConnectionOnSide(Uint32 side, Uint8 type) const = 0;
    // No reference added.
    virtual cIVYROccupant* AsOccupant() = 0;
    // Null while the piece has no path information; no reference added.
    virtual cIVYRPathInfo* GetPathInfo() = 0;
    virtual void ReleasePathInfo() = 0;
    virtual void SetCustomPathIdField(Uint32 id) = 0;
    virtual Uint32 GetCustomPathId() const = 0;
    // Side or bit 0xFF counts over all sides or bits; rows above 7 count nothing.
    virtual Uint8 CountConnections(Uint32 row, Uint8 side, Uint8 bit) = 0;
    virtual void AddConnection(Uint32 row, Uint8 side, Uint8 bit) = 0;
    virtual bool UsesListedAvenueTexture() const = 0;
    virtual Float32 GetHeightAt(Float32 x, Float32 z) const = 0;
    // Scaled so that y is 16.
    virtual void GetNormalAt(Float32 x, Float32 z, Float32 (&normal)[3]) const = 0;
    virtual void SetTranslucency(bool on, Uint8 alpha) = 0;
    virtual void GetCell(Sint32& x, Sint32& z) const = 0;
    virtual bool GetVisualState() const = 0;
    virtual void SetVisualState(bool state) = 0;
    virtual bool HasVisualState() const = 0;
    // The cost recorded on the piece when it was built.
    virtual Sint64 GetOwnerValue() const = 0;
    virtual void SetOwnerValue(Sint64 value) = 0;
    virtual void OnModelParam(Uint32 value) = 0;
    virtual bool IsSameAnchorCell(cIVYRNetworkOccupant* other) = 0;
    virtual bool GetFloatTag(Float32& value) const = 0;
    virtual void SetFloatTag(Float32 value) = 0;
    virtual Uint8 GetOneWayCode() const = 0;
    virtual void SetOneWayCode(Uint8 code) = 0;
    virtual bool GetAnchorCell(Uint32& x, Uint32& z) const = 0;
    virtual void SetAnchorCell(Uint32 x, Uint32 z) = 0;
    virtual bool HasAlternateDrawFlag() const = 0;
    virtual void SetOrientation(Uint8 orientation) = 0;
    virtual void GetCenter(Float32 (&center)[3]) const = 0;
    virtual void DrawOneWayArrows(cVYRDrawContext& context, bool highlight,
                                  const cVYRDrawStateBits& restore, Uint8 code) = 0;
    // Null when neither texture loads; no reference added.
    virtual cVYRTexture* GetTexture(Uint32 id, Uint32 fallbackId) = 0;
    virtual void FlushTextureCache(cVYRDrawContext& context) = 0;
    virtual void ApplyLighting(cIVYRLightingManager& lighting) = 0;
    virtual void ComputeBounds(Float32 (&minimum)[3], Float32 (&maximum)[3]) = 0;

    // The piece's network information, read from its path information (none answers false).
    // Whether it has paths of the transport kind; kind 0 asks for any path.
    virtual bool HasPathsOfKind(Uint32 kind) = 0;
    // Whether traffic that enters by the side meets the piece as a junction, where it may be
    // held: a path enters by the side and the piece's paths enter by three sides or more, on
    // a piece where no raised network passes over a ground one.
    virtual bool AnswersApproach(Uint8 side) = 0;
    // The height of the piece's path nearest to the world point, where automata run over it.
    virtual bool GetPathSurfaceHeight(Float32 x, Float32 z, Float32& height) = 0;
};

// The two ends of a tunnel know each other.
class cIVYRNetworkTunnelOccupant : public cIKWUnknown
{
public:
    // No reference added; null when never paired.
    virtual cIVYRNetworkOccupant* GetOtherEnd() const = 0;
};
