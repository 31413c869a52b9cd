#pragma once

#include "city/VYRGeometry.h"
#include "city/VYRPooledClass.h"
#include "city/cVYROccupant.h"
#include "framework/cIKWMessageTarget.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "networks/underground/VYRUndergroundVertexList.h"
#include "render/models/cVYRModelOwner.h"
#include "resdb/cVYROccupantTransform.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIVYREffect;

class cIKWPropertyHolder;
class cVYRPowerLineOccupant;

// The wire tuning exemplar that all poles share.
constexpr Uint32 kVYRPowerPoleTuningType = 0x6534284a;
constexpr Uint32 kVYRPowerPoleTuningGroup = 0xe7e2c2db;
constexpr Uint32 kVYRPowerPoleTuningInstance = 0xc911e35b;

// One cell under a span as the power line tool lays it out: the wire over it once built.
struct VYRPowerSpanCell
{
    Uint32 x = 0;
    Uint32 z = 0;
    cKWRefPtr<cVYRPowerLineOccupant> wire;
    Uint8 flags = 0;
};

// A pole of a power line. It keeps one connection per neighbouring pole; of two connected poles
// the one in the lower cell (smaller z, then smaller x) owns the span: it hangs the four sagging
// wires between the attachment points of both poles, holds the wire occupants of the cells
// under the span and puts them into the city once it is itself inserted. Poles come from a pool
// of their own.
class cVYRPowerPoleOccupant : public cIVYRPowerPoleOccupant,
                              public cIKWMessageTarget,
                              public cVYROccupant,
                              public cVYRModelOwner,
                              public cVYRPooled<cVYRPowerPoleOccupant, 15, 112>
{
public:
    static constexpr Uint16 kVersion = 5;
    // The first texture the renderer sorts poles by.
    static constexpr Uint32 kMaterialKey = 0xaa9da78e;
    static constexpr Uint16 kOldestVersion = 4;
    static constexpr Uint32 kWireCount = 4;
    static constexpr Uint32 kMarkerPoints = 3;
    // How far the box reaches above the pole's position.
    static constexpr Float32 kBoundsHeight = 60.0f;
    // The model key property of the exemplar.
    static constexpr Uint32 kModelKeyProperty = 0x27812821;

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;
    using sPoint = sVYRPoint3;
    using sCurve = std::vector<sPoint>;

    // What shapes every wire; a value the tuning cannot use keeps its default.
    struct sWireTuning
    {
        Float32 maxSagSpread = 16.0f;
        Float32 sagSpreadPercent = 10.0f;
        Float32 maxSagDrop = 10.0f;
        Float32 sagDropPercent = 0.15f;
        Float32 segmentLength = 8.0f;
        Uint32 minSegments = 5;
    };

    struct sConnection
    {
        cKWRefPtr<cIVYRPowerPoleOccupant> pole;
        // Only on the owning side.
        std::vector<cKWRefPtr<cVYRPowerLineOccupant>> wires;
        bool inserted = false;
        bool owner = false;
        Sint32 cellX = 0;
        Sint32 cellZ = 0;
        std::vector<sCurve> wireCurves;
        // Four three-point curves when the span touches water.
        std::vector<sCurve> markerCurves;
    };

    cVYRPowerPoleOccupant();
    // A pole of count 0.
    static cIKWUnknown* Create();
    // The pole behind the interface when it is one of this class; no reference is added.
    static cVYRPowerPoleOccupant* FromInterface(cIVYRPowerPoleOccupant* pole);

    // The drawable id reaches the model owner only after the occupant's ids.
    bool QueryInterface(Uint32 iid, void** out) override;
    // One count for the whole object: the model owner's is never used.
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }

    cIVYROccupant* GetOccupant() override { return this; }
    Uint32 GetConnectionCount() const override { return static_cast<Uint32>(mConnections.size()); }
    bool GetSpanCells(Uint32 index, std::vector<VYRNetworkCell>& out) override;
    void DisconnectAll(bool quiet) override;
    cIVYRPowerPoleOccupant* GetConnectedPole(Uint32 index) const override;
    void GetCell(Sint32& x, Sint32& z) const override;
    void InsertWires() override;
    Uint64 GetWireStyle() const override;
    bool IsZapping() const override { return mbZapping; }
    void SetZapping(bool on) override;
    Uint8 GetSimulationMark() const override { return mSimulationMark; }
    void SetSimulationMark(Uint8 mark) override { mSimulationMark = mark; }
    bool Init(cIKWExemplar* exemplar, Uint32 kindMask) override;
    void AddRenderObject(cIVYRModelDrawable** array, Uint32& count) override;
    void OnViewChanged(Sint32 zoom, Sint32 rotation) override;
    bool GetSpanCellsTo(cIVYRPowerPoleOccupant* pole, std::vector<VYRNetworkCell>& out) override;
    void RemoveWireTo(cIVYRPowerPoleOccupant* pole, bool quiet) override;

    // Inserts the wires once the occupant manager announces this pole's own insertion.
    bool DoMessage(cIKWMessage* message) override;

    bool Init() override;
    bool Shutdown() override;
    void GetPosition(Float32 (&position)[3]) const override;
    void SetPosition(Float32 x, Float32 y, Float32 z) override;
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;
    void SetHighlight(Uint8 value, bool changeOnly) override;
    // The renderer holds the pole's render object while the view shows the pole.
    void SetFlagByte(Uint8 value) override;
    // None is made: the pole shows its own model, turned and placed for its wires, and models
    // the model manager hung on an attachment would stand beside it a second time.
    cIVYROccupantAttachment* GetOrCreateAttachment() override { return GetAttachment(); }

    // The drawable stands for itself; the pole keeps its model apart.
    cIKWUnknown* GetAssociatedObject() const override
    {
        return const_cast<cIVYRModelDrawable*>(static_cast<const cIVYRModelDrawable*>(this));
    }
    void SetAssociatedObject(cIKWUnknown*) override {}
    // The model's bounds when the pole shows one.
    void GetLocalBounds(Float32 (&box)[6]) const override;
    void GetWorldBounds(Float32 (&box)[6]) const override;
    void GetFirstTextureID(Uint32& out) const override { out = kMaterialKey; }
    void GetTransform(cVYRModelTransform& out) const override;
    void SetTransform(const cVYRModelTransform& transform) override;
    // The pick test of Pick with the query's ray, lowering its distance on a hit.
    bool HitTest(cVYRRayHitQuery& query) const override;
    // The model, the foundation and skirts lit by the scene, and the wires of the owned spans;
    // a pole without a model tries to load it first.
    bool Draw(cVYRDrawContext& context, Uint32 highlighted) override;
    // The model the pole shows; null without one.
    cIVYRModelDrawable* GetModel() const { return mpModel.get(); }
    // The quads of the owned spans' wire segments, each 2 width across, and the water markers'
    // squares, in the colour; nothing for a width that is not positive.
    void BuildWireQuads(Float32 width, const Float32 (&colour)[3], VYRUndergroundVertexList& wires,
                        VYRUndergroundVertexList& markers) const;
    const cVYROccupantTransform& GetModelTransform() const { return mTransform; }

    // Joins the neighbour; the owner of the span takes the wires of the span's cells.
    void Connect(cIVYRPowerPoleOccupant* neighbour, const std::vector<VYRPowerSpanCell>* span);
    void Disconnect(cIVYRPowerPoleOccupant* neighbour, bool quiet);
    // Hangs the wires of an owned span again between the poles as they now stand.
    void RecomputeWires(cIVYRPowerPoleOccupant* neighbour);
    // The owner flag by the cell rule when allowed, else cleared.
    void UpdateOwnership(cIVYRPowerPoleOccupant* neighbour, bool allowed);
    // Holds the exemplar; a new one chooses the attachment table again and rehangs every span.
    void SetExemplar(cIKWExemplar* exemplar);
    cIKWExemplar* GetExemplar() const;
    // The table from bits 8 to 11 of the exemplar key's instance: 1 and 2 the straight one, 3
    // and 4 the diagonal one; any other value keeps the current choice.
    void ChooseAttachTable();
    // The four points of the orientation's row, each plus the position; false without a table.
    bool GetAttachPoints(Uint32 orientation, sPoint (&out)[kWireCount]) const;
    bool HasAttachTable() const { return mbHasAttachTable; }

    Uint32 GetKindMask() const { return mKindMask; }
    void SetKindMask(Uint32 mask) { mKindMask = mask; }
    const std::vector<sConnection>& GetConnections() const { return mConnections; }
    Float32 GetGroundAltitude() const { return mGroundAltitude; }
    Uint8 GetHighlightFlags() const { return mHighlightFlags; }
    Uint8 GetHighlightIndex() const { return mHighlightIndex; }
    const VYRUndergroundVertexList& GetBaseQuad() const { return mBaseQuad; }
    const VYRUndergroundVertexList& GetSkirt(Uint32 which) const { return mSkirts[which & 1]; }

    // The ray against the model's bounds moved to the pole and widened by the skirts; a hit
    // nearer than best becomes best. False without a model.
    bool Pick(const sPoint& origin, const sPoint& direction, Float32& best) const;
    // The same test for model bounds given as minimum x, y, z then maximum x, y, z.
    bool PickBox(const Float32 (&modelBox)[6], const sPoint& origin, const sPoint& direction,
                 Float32& best) const;

    bool Write(cIKWWriteStream& stream) override;
    // Reads versions 4 and 5; the stored attachment points go into this pole alone.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRPowerPoleOccupantCID; }

    // The sag of a wire from p to q: its two control points and the number of its points.
    // False, with nothing written, for points that coincide.
    static bool ComputeWireCurve(const sPoint& p, const sPoint& q, sPoint& c1, sPoint& c2,
                                 Uint32& count);
    // The count points of the curve from p to q, p first and q last; a count of 1 writes q.
    static void EvaluateWire(const sPoint& p, const sPoint& c1, const sPoint& c2, const sPoint& q,
                             sPoint* out, Uint32 count);
    // The shared tuning: the defaults, then the exemplar's properties; read once.
    static const sWireTuning& GetWireTuning();
    static void LoadPoleTuning();
    // The shared tuning exemplar of poles and the power line tool; null without one.
    static cKWRefPtr<cIKWExemplar> GetTuningExemplar();
    static void ApplyPoleTuning(const cIKWPropertyHolder* properties);
    // Forgets the shared data, so that the next pole reads it again.
    static void ReleasePoleClassData();
    // The city's cell size shared by every pole, taken when a pole is initialised.
    static Float32 GetCellWidth();
    static Float32 GetCellDepth();
    // Keeps a positive cell size for every pole.
    static void SetCellSize(Float32 width, Float32 depth);
    // The wire width of a zoom level, 0.3 unless the tuning gives one; 0 for a level outside.
    static Float32 GetWireWidth(Sint32 zoom);
    // How many times the shared material textures were loaded.
    static Uint32 GetMaterialTextureLoads();
    // Gives the shared material textures back and forgets the wire widths.
    static void ReleasePoleDrawData();

protected:
    ~cVYRPowerPoleOccupant() override;

private:
    sConnection* _FindConnection(cIVYRPowerPoleOccupant* neighbour);
    bool _OwnsSpanTo(Sint32 x, Sint32 z) const;
    // The walk from this pole to the connection's neighbour cell; a pole that does not own the
    // span asks its neighbour once, never back and forth.
    bool _SpanCells(Uint32 index, std::vector<VYRNetworkCell>& out, bool askNeighbour);
    void _ClearConnection(sConnection& connection, bool quiet);
    void _HangWires(sConnection& connection, cIVYRPowerPoleOccupant* neighbour);
    void _OwnCell(Sint32& x, Sint32& z) const;
    void _Listen(bool listen);
    // The model of the exemplar's key for the pole's zoom and rotation, placed and turned to
    // the view; none when the key gives no model.
    void _LoadModel();
    void _PlaceModel();
    // The model told its owner holds the pole: it lets go when the pole drops it.
    void _DropModel();
    // The bounds are computed again; a pole the renderer holds is filed again under them, so
    // that what its wires cover is drawn anew.
    void _WiresChanged();
    void _BuildBase();
    void _BuildSkirts();
    bool _IsBaseTurned() const;
    bool _ReadConnection(cIKWReadStream& stream, sConnection& connection);

    Uint8 mHighlightFlags = 0;
    Uint8 mHighlightIndex = 0;
    Float32 mShade = 1.0f;
    cVYROccupantTransform mTransform;
    Float32 mPosition[3] = {};
    std::vector<sConnection> mConnections;
    Uint32 mKindMask = 0;
    cKWRefPtr<cIVYRModelDrawable> mpModel;
    Sint32 mRotation = -1;
    Sint32 mZoom = -1;
    Sint32 mCellX = 0;
    Sint32 mCellZ = 0;
    mutable bool mbBoundsDirty = true;
    mutable Sint32 mCellBounds[4] = {};
    bool mbHasAttachTable = false;
    sPoint mAttachTable[4][kWireCount] = {};
    VYRUndergroundVertexList mBaseQuad;
    VYRUndergroundVertexList mSkirts[2];
    Float32 mGroundAltitude = 0.0f;
    bool mbReserved = false;
    bool mbListening = false;
    bool mbZapping = false;
    // Plays while the pole zaps.
    cKWRefPtr<cIVYREffect> mpZap;
    Uint8 mSimulationMark = 0;
};
