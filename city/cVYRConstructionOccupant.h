#pragma once

#include "city/VYRPooledClass.h"
#include "city/cIVYRConstructionOccupant.h"
#include "city/cIVYRLotBaseTextureOccupant.h"
#include "city/cVYROccupant.h"
#include "framework/cIKWMessageTarget.h"
#include "resdb/cVYROccupantTransform.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <memory>
#include <vector>

class cIKWPropertyHolder;
class cIVYRBuildingOccupant;
class cIVYRPropOccupant;
class cIVYRPropOccupantVisualEffect;
class cIVYRSimulator;
class cPXRandom;
class cVYRPropOccupantVisualEffect;
class cIVYRLightingManager;
class cIVYRModelDrawable;
class cVYRConstructionScaffoldDrawable;
class cVYRDrawContext;
class cVYRModelInstance;
struct cVYRTexture;

// The construction site standing on a lot while its building goes up: it turns the building's
// construction time into stages (foundations, the scaffold climbing floor by floor while the
// completion grows, the scaffold coming down), dresses the lot with props, effects and dirt, and
// takes itself away once the building is complete. Sites come from a pool of 32 KB pages.
class cVYRConstructionOccupant : public cIVYRConstructionOccupant,
                                 public cIKWMessageTarget,
                                 public cVYROccupant,
                                 public cVYRPooled<cVYRConstructionOccupant, 15, 78>
{
public:
    static constexpr Uint16 kVersion = 5;
    // The oldest record read; it keeps the transform in the older form.
    static constexpr Uint16 kOldestVersion = 4;
    static constexpr Uint32 kTickPriority = 0x80;
    static constexpr Uint32 kLastStage = 4;
    static constexpr Float64 kAnimationDaysPerMillisecond = 0.002;
    static constexpr Uint32 kDefaultConstructionDays = 10;
    static constexpr Uint32 kCraneSizes = 3;
    // The exemplar holding the tuning values.
    static constexpr Uint32 kTuningType = 0x6534284a;
    static constexpr Uint32 kTuningGroup = 0x2989fd57;
    static constexpr Uint32 kTuningInstance = 0x8989dbe3;
    static constexpr Uint32 kDirtInstance = 0xa990c100;
    static constexpr Uint8 kFootprintPropFlag = 0x10;
    // Six sets of textures (four walls, the planks, the plate), one per zoom level.
    static constexpr Uint32 kScaffoldTextureSets = 6;
    static constexpr Uint32 kZoomLevels = 5;
    // The pass flags the renderer reads from the site's drawable.
    static constexpr Uint32 kScaffoldPassFlags = 5;

    // The values shared by every site, from the tuning exemplar.
    struct sTuning
    {
        Float32 floorHeight = 3.0f;
        Float32 postSize = 1.0f;
        Float32 scaffoldMargin = 1.0f;
        Float32 plankWidth = 2.0f;
        Float32 plankTextureFactor = 0.0f;
        Float32 wallTextureFactor = 0.0f;
        Float32 topTextureFactor = 0.0f;
        Float32 riseDaysPerUnit = 1.0f;
        Float32 finishDaysPerUnit = 2.0f;
        Float32 craneBaseSize = 1.5f;
        Float32 craneClearance = 0.5f;
        Float32 craneLift = 1.0f;
        Float32 craneTurnMilliseconds = 6000.0f;
    };

    // The stage machine's days: first what every day change reads, then what the start of a
    // floor's welding reads, then the rest.
    struct sSchedule
    {
        Uint32 stage = 0;
        Uint32 nextEventDay = 0;
        Uint32 floorIndex = 0;
        Uint32 floorCount = 0;
        Uint32 stage1Days = 0;
        Uint32 animationMs = 0;
        Uint32 stage2Days = 0;
        Uint32 stage3Days = 0;
        Uint32 startDay = 0;
        Uint32 reserved = 0;
        Float32 floorsHeight = 0.0f;
        Float32 foundationTop = 0.0f;
        Uint32 stage0Days = 0;
    };

    // An axis-aligned box in world units.
    struct sArea
    {
        Float32 x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
        Float32 Width() const { return x2 - x1; }
        Float32 Depth() const { return z2 - z1; }
        bool operator==(const sArea&) const = default;
    };
    using cFreeAreas = std::array<sArea, 8>;

    struct sTexturedVertex
    {
        Float32 x, y, z, u, v;
    };
    struct sColouredVertex
    {
        Float32 x, y, z;
        Uint8 b, g, r, a;
    };
    struct sColour
    {
        Uint8 r, g, b;
    };
    // The scaffold's quads, four vertices each.
    struct sScaffold
    {
        sTexturedVertex walls[4][4];
        sTexturedVertex planks[16];
        sTexturedVertex plate[4];
        sColouredVertex posts[80];
    };
    using cCraneColumn = std::array<sColouredVertex, 16>;

    // One crane model's reach along its jib; a length of 0 is never chosen.
    struct sCraneSize
    {
        Float32 length = 0;
        Float32 longArm = 0;
        Float32 shortArm = 0;
    };
    using cCraneSizes = std::array<sCraneSize, kCraneSizes>;
    // Where a crane stands, its size and its swing range in radians.
    struct sCranePlacement
    {
        Sint32 side = -1;
        Uint8 size = 0;
        Float32 x = 0, z = 0;
        Float32 minimum = 0, maximum = 0;
    };
    // The jib's swing: state 0 swinging toward the target, 1 and 2 the two pauses.
    struct sCraneSwing
    {
        Sint32 state = 0;
        Float32 minimum = 0, maximum = 0;
        bool reserved = false;
        Uint32 timer = 0;
        Uint32 period = 0;
        Float32 target = 0, previous = 0;
    };

    struct sWorker
    {
        bool reserved = false;
        bool onScaffold = false;
        cKWRefPtr<cIKWUnknown> automaton;
    };

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;

    cVYRConstructionOccupant();

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }
    cIVYROccupant* GetOccupant() override { return this; }
    void SetLot(cIVYRLot* lot) override;

    bool Init() override;
    bool Shutdown() override;
    void GetPosition(Float32 (&position)[3]) const override;
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;

    bool DoMessage(cIKWMessage* message) override;

    // The day change: acts once today has reached the next event day.
    void AdvanceToDay(Uint32 today);
    // Moves the platform and the completion on by the milliseconds of animation.
    void Animate(Uint32 milliseconds);

    const sSchedule& GetSchedule() const { return mSchedule; }
    Uint32 GetStage() const override { return mSchedule.stage; }
    const sArea& GetScaffoldBox() const { return mScaffoldBox; }
    const sScaffold* GetScaffold() const { return mpScaffold.get(); }
    const cCraneColumn* GetCraneColumn() const;
    // The crane model placed on the site; null without a crane or when its model did not load.
    const cVYRModelInstance* GetCraneInstance() const;
    const sCraneSwing& GetCraneSwing() const { return mSwing; }
    bool HasCrane() const { return mbCrane; }
    const cIVYRPropOccupantVisualEffect* GetDust() const { return mpDust; }
    const std::vector<cKWRefPtr<cVYRPropOccupantVisualEffect>>& GetWeldingEffects() const
    {
        return mWeldingEffects;
    }
    bool IsRebuildPending() const { return mbRebuildPending; }
    const std::vector<cKWRefPtr<cIVYRPropOccupant>>& GetYardProps() const { return mYardProps; }
    const std::vector<cKWRefPtr<cIVYRPropOccupant>>& GetFootprintProps() const
    {
        return mFootprintProps;
    }

    // What the renderer's draw list holds while the site is shown; its counts are the site's.
    cIVYRModelDrawable* GetDrawable() const;
    // Null when the texture was not found or the site is not initialised.
    cVYRTexture* GetScaffoldTexture(Uint32 set, Uint32 zoomLevel) const;
    // The driver name of the first wall's zoom-0 texture; 0 without one.
    Uint32 GetMaterialKey() const;
    // The walls in the view's order, the plate, the planks, the posts and, before the scaffold
    // comes down, the crane's column; one pass.
    bool DrawScaffold(cVYRDrawContext& context, Uint32 pass);

    bool Write(cIKWWriteStream& stream) override;
    // Refuses other versions and records whose stage or floor cannot be.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRConstructionOccupantCID; }

    // The tuning read from an exemplar's properties; a value missing or not above 0 keeps its
    // default, so no reciprocal or floor height divides by zero.
    static sTuning ReadTuning(const cIKWPropertyHolder* properties);
    static const sTuning& GetTuning();
    // The floors and the durations for the building between ground and top; 0 days count as
    // the default construction time.
    static void ComputeSchedule(Float32 ground, Float32 buildingBottom, Float32 top,
                                Uint32 constructionDays, const sTuning& tuning,
                                sSchedule& schedule);
    // The eight areas of the lot around the building widened by the margin.
    static cFreeAreas ComputeFreeAreas(const sArea& lot, const sArea& building, Float32 margin);
    // Replaces the area by the largest part of it beside the footprint.
    static void CutFootprint(sArea& area, const sArea& footprint);
    static const char* DustEffectName(Float32 size);
    static Uint32 WeldingEffectCount(Float32 size);
    // A dirt cell of a random kind for every cell of the inclusive rectangle inside the terrain
    // and not under water.
    static std::vector<cVYRLotBaseTextureCell> CollectDirtCells(Sint32 x1, Sint32 z1, Sint32 x2,
                                                                Sint32 z2, cPXRandom& random);
    // Reads the tuning values, the crane models' sizes and the prop table again, as the first
    // Init of a run does.
    static void ReadSharedValues();
    static const cCraneSizes& GetCraneSizes();
    // The animation milliseconds of a tick at the city's time scale: none while the game is
    // paused, so the crane and the scaffold stand still with the city; all of them without a
    // simulator.
    static Uint32 TickMilliseconds(Uint32 milliseconds, const cIVYRSimulator* simulator);
    // The walls in drawing order for a view rotation of 0 to 3.
    static std::array<Uint8, 4> GetWallOrder(Uint32 rotation);
    // Builds the walls, planks, plate and posts around the building box.
    static void BuildScaffold(sScaffold& scaffold, const sArea& building, Float32 ground,
                              const sTuning& tuning, sArea& scaffoldBox, sArea& bounds);
    // Moves everything on the platform to the level.
    static void SetScaffoldLevel(sScaffold& scaffold, Float32 level, Float32 postSize);
    static void BuildCraneColumn(cCraneColumn& column, Float32 x, Float32 z, Float32 ground,
                                 Float32 baseSize);
    // The five lit colours (three faces, two faces, top) halved onto the posts and the column.
    static void ApplyLitColours(const sColour (&lit)[5], sScaffold* scaffold, cCraneColumn* column);
    // The crane beside the building, in one of the four strips; side -1 when none fits. The
    // chosen strip loses the crane's footprint.
    static sCranePlacement PlaceCraneBeside(cFreeAreas& areas, const sArea& lot, Float32 height,
                                            const cCraneSizes& sizes, const sTuning& tuning,
                                            cPXRandom& random);
    // The crane on the building's roof; false when no size fits its span.
    static bool PlaceCraneOnBuilding(const sArea& building, const cCraneSizes& sizes,
                                     cPXRandom& random, sCranePlacement& out);
    // Advances the swing by the milliseconds; true when the jib's angle changed to `angle`.
    static bool SwingCrane(sCraneSwing& swing, Uint32 milliseconds, Float32 turnMilliseconds,
                           cPXRandom& random, Float32& angle);

private:
    ~cVYRConstructionOccupant() override;

    void _Listen(bool listen);
    void _Post(Uint32 type, Uint32 data);
    void _SetCompletion(Float32 completion);
    void _UpdateVisibility();
    // The shown flag and the renderer's draw list in step.
    void _SetShown(bool shown);
    void _RecomputeColours(const cIVYRLightingManager* lighting);
    void _FilterChanged(cIKWMessage* message);
    void _PostCityInit();
    bool _BuildGeometry();
    void _SetLevel(Float32 level);
    sArea _BuildingArea() const;
    // The lot's cells in world units, y from 0 to 1.
    sArea _LotArea() const;
    void _PlaceCrane(cFreeAreas& areas);
    void _PlaceCraneColumn();
    // Loads the crane model of the crane's size and stands it at the crane's position.
    void _PlaceCraneModel();
    // Turns the crane model's jib to the swing angle.
    void _SetCraneRotation(Float32 angle);
    // One construction prop of the table's entry in the area, cut out of it; null on failure.
    cKWRefPtr<cIVYRPropOccupant> _PlaceSiteProp(sArea& area, Uint32 entry, bool visible);
    void _PlaceYardProps(cFreeAreas& areas);
    // The workers in the free areas and on the scaffold box's copy, which they shrink.
    void _PlaceWorkers(cFreeAreas& areas, sArea& scaffold);
    void _CreateWorker(sArea& area, bool onScaffold, Uint32 kind);
    void _PlaceFootprintProps(sArea& footprint);
    cKWRefPtr<cVYRPropOccupantVisualEffect> _CreateEffect(const char* name);
    void _CreateEffects();
    void _CreateDirt();
    void _FinishConstruction();
    void _ReleaseDressing();
    bool _RefuseRecord();

    // The order keeps a site at 416 bytes, 78 to a page, and the building with the schedule's
    // daily fields in one 32-byte half line (object offsets 128 to 160), so that a day that
    // starts no welding reads one memory line; the welding start reads the fields that follow.
    cKWRefPtr<cIVYRLot> mpLot;
    cKWRefPtr<cIVYRBuildingOccupant> mpBuilding;
    sSchedule mSchedule;
    Float32 mCranePosition[3] = {0, 0, 0};
    // Held by their class, so that a day calls them directly.
    std::vector<cKWRefPtr<cVYRPropOccupantVisualEffect>> mWeldingEffects;
    sArea mScaffoldBox{1, 1, 1, 0, 0, 0};
    sArea mBounds{1, 1, 1, 0, 0, 0};
    sCraneSwing mSwing;
    std::vector<cKWRefPtr<cIVYRPropOccupant>> mYardProps;
    std::vector<cKWRefPtr<cIVYRPropOccupant>> mFootprintProps;
    std::vector<sWorker> mWorkers;
    // The transform a read record carried; a site begun in this city keeps the default one.
    std::unique_ptr<cVYROccupantTransform> mpTransform;
    std::unique_ptr<sScaffold> mpScaffold;
    cKWRefPtr<cIVYRPropOccupantVisualEffect> mpDust;
    // Holds the scaffold textures and the crane's column too, keeping a site within its share of
    // a pool page.
    std::unique_ptr<cVYRConstructionScaffoldDrawable> mpDrawable;
    bool mbCranePending = false;
    bool mbRebuildPending = false;
    bool mbColoursDirty = false;
    bool mbCrane = false;
    Uint8 mCraneSize = 0;
};
