/*
 * Runs a building site on a lot. SetLot builds the scaffold around the building, places crane,
 * props, workers, effects and dirt, and works out a schedule. New simulator days move the stage
 * on: the platform rises to the foundation, then for each floor it rises and the building grows,
 * and at last it sinks and the site removes itself. Animation ticks interpolate within the stage.
 * Placements cut their room out of shared free areas, so their order matters. After Read, the
 * geometry and crane are rebuilt when the post city init message arrives.
 */
#include "city/cVYRConstructionOccupant.h"

#include "app/VYRAppMessages.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cVYRPreferences.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/cIVYRAutomaton.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewFilterMessage.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRFoundationOccupant.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupantFilter.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cIVYRPropOccupantVisualEffect.h"
#include "city/cVYRPropOccupantVisualEffect.h"
#include "city/cVYRShuffledSequence.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRLightingManager.h"
#include "render/cIVYRModelResource.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/context/cVYRDrawStateBits.h"
#include "render/models/cVYRModelInstance.h"
#include "render/models/cVYRModelOwner.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXRandom.h"
#include "util/cPXTime.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <numeric>

namespace
{

// Both directions of _Listen walk this list, so what Init registers is what Shutdown takes back.
// Animation ticks are registered separately.
constexpr Uint32 kConstructionMessages[] = {kVYRMessageZurNewDay, kVYRMessageViewZRChange3,
                                            kVYRMessagePostViewFilterChange,
                                            kVYRMessagePostCityInit};
constexpr Uint32 kConstructionLotState = 3;
// The height of the foundation's top above the building's bottom; the crane column also starts out
// this high, until _SetLevel stretches it.
constexpr Float32 kConstructionFoundationRise = 0.1f;
// The platform of a new site starts this far above the ground, so that it does not lie in the same
// plane.
constexpr Float32 kConstructionLevelLift = 0.001f;
constexpr Float32 kConstructionCraneMinimumHeight = 12.0f;
constexpr Float64 kConstructionTwoPi = 2.0 * std::numbers::pi;
constexpr Float64 kConstructionPi = std::numbers::pi;
constexpr Uint32 kConstructionRandomSeedMask = 0xec09c32a;

// Prop ids; the first kConstructionFootprintKinds serve inside the footprint, all of them in
// the yard.
constexpr Uint32 kConstructionPropIDs[] = {0x02000000, 0x02010000, 0x02050000, 0x03040000,
                                           0x03050000, 0x03030000, 0x02050000, 0x02060000};
constexpr size_t kConstructionFootprintKinds = 5;

// Model instances of the workers' automata, under the workers' model type and group.
constexpr Uint32 kConstructionYardWorkers[] = {0x0210b000, 0x0210c000, 0x0210a000};
constexpr Uint32 kConstructionScaffoldWorkers[] = {0x02109000, 0x0210d000};
constexpr Uint32 kConstructionWorkerFlags = 0x4101;
constexpr Uint32 kConstructionWorkerMode = 0x32000;
constexpr Uint32 kConstructionWorkerOption = 0x32;
constexpr Uint32 kConstructionWorkerModelType = 0x29a5d1ec;
constexpr Uint32 kConstructionWorkerModelGroup = 0x49a593e7;
// Workers walk only at this application detail or more.
constexpr Uint8 kConstructionWorkerDetail = 3;
// A worker needs an area wider and deeper than this.
constexpr Float32 kConstructionWorkerRoom = 2.0f;
// The occupant flag of an occupant filed in the occupant manager.
constexpr Uint8 kConstructionFiledFlag = 1;

// A prop kind with its extents along x and z for orientations 0 and 2; at orientations 1 and 3 the
// two change places.
struct sConstructionProp
{
    Uint32 propID;
    Float32 sizeX;
    Float32 sizeZ;
};

// What every site shares, read once per program run.
struct sConstructionShared
{
    cVYRConstructionOccupant::sTuning tuning;
    cVYRConstructionOccupant::cCraneSizes craneSizes{};
    // Holds just the kinds that have a prop record, so an index into it is not an index into
    // kConstructionPropIDs.
    std::vector<sConstructionProp> props;
    size_t footprintProps = 0;
    bool read = false;
};

// The crane models by size index.
cKWPersistResourceKey CraneModelKey(Uint32 size)
{
    // size must be below kCraneSizes, as the table is indexed unchecked. ReadSharedValues loops
    // within that range and _PlaceCraneModel tests the size before it asks.
    constexpr Uint32 kInstances[cVYRConstructionOccupant::kCraneSizes] = {0x1c210000, 0x1c220000,
                                                                          0x282a0000};
    return {kVYRModelResourceType, kVYRModelResourceGroup, kInstances[size]};
}

sConstructionShared& _ConstructionShared()
{
    static sConstructionShared shared;
    return shared;
}

cPXRandom& _ConstructionRandom()
{
    // One generator serves all sites, so the draws of one site change what the next one gets.
    // ReadSharedValues seeds it again.
    static cPXRandom random(PXGetCurrentTime() ^ kConstructionRandomSeedMask);
    return random;
}

cIVYRPropManager* _ConstructionPropManager()
{
    return VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
}

cIVYROccupantManager* _ConstructionOccupantManager()
{
    return VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
}

cIVYRAutomataManager* _ConstructionPedestrians()
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYRAutomataManager*>(
                      city->GetSubsystem(kVYRSubsystemPedestrianManager))
                : nullptr;
}

const cITRNTerrain* _ConstructionTerrain()
{
    return VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
}

// A day count of at most one: the nearest integer, halves to even, of a non-negative amount.
Uint32 _ConstructionAtMostOneDay(Float64 days)
{
    // With the default rounding mode 0.5 goes to 0, 0.6 gives 1 and 7.0 gives 1 as well, so a
    // stage timed by this lasts a day at most and may take none.
    return std::nearbyint(days) >= 1.0 ? 1 : 0;
}

// How far a stage of that many days has come; a stage of no length is complete at once.
Float64 _ConstructionFraction(Float64 elapsedDays, Uint32 days)
{
    // The test for 0 keeps the division defined. The cap at 1 lets a stage that has played to its
    // end hold there until AdvanceToDay moves on: 1.3 days of a one-day stage still give 1.
    return days == 0 ? 1.0 : std::min(elapsedDays / days, 1.0);
}

// Vertices a, a up, b up, b of a vertical quad from corner a to corner b.
template <typename tVertex>
void _ConstructionUprightQuad(tVertex* quad, Float32 ax, Float32 az, Float32 bx, Float32 bz,
                              Float32 bottom, Float32 top)
{
    // Vertices 1 and 2 are the upper ones. SetScaffoldLevel and _SetLevel raise and lower walls,
    // posts and crane column by writing y at those two indices, so the order must not change.
    const Float32 points[4][3] = {{ax, bottom, az}, {ax, top, az}, {bx, top, bz}, {bx, bottom, bz}};
    for (Uint32 i = 0; i < 4; ++i)
    {
        quad[i].x = points[i][0];
        quad[i].y = points[i][1];
        quad[i].z = points[i][2];
    }
}

// A flat quad over x1..x2, z1..z2: (x1, z2), (x1, z1), (x2, z1), (x2, z2).
template <typename tVertex>
void _ConstructionFlatQuad(tVertex* quad, Float32 x1, Float32 z1, Float32 x2, Float32 z2, Float32 y)
{
    const Float32 points[4][2] = {{x1, z2}, {x1, z1}, {x2, z1}, {x2, z2}};
    for (Uint32 i = 0; i < 4; ++i)
    {
        quad[i].x = points[i][0];
        quad[i].y = y;
        quad[i].z = points[i][1];
    }
}

// The four sides of a box in the walls' pattern (front, back, right, left).
template <typename tVertex>
void _ConstructionBoxSides(tVertex* quads, Float32 x1, Float32 z1, Float32 x2, Float32 z2,
                           Float32 bottom, Float32 top)
{
    // The order is the side at z1, at z2, at x2 and at x1. ApplyLitColours relies on it when it
    // pairs the faces of a post with the lit colours.
    _ConstructionUprightQuad(quads, x1, z1, x2, z1, bottom, top);
    _ConstructionUprightQuad(quads + 4, x1, z2, x2, z2, bottom, top);
    _ConstructionUprightQuad(quads + 8, x2, z2, x2, z1, bottom, top);
    _ConstructionUprightQuad(quads + 12, x1, z1, x1, z2, bottom, top);
}

void _ConstructionPaint(cVYRConstructionOccupant::sColouredVertex* quad,
                        const cVYRConstructionOccupant::sColour& colour)
{
    // Alpha is left alone; the geometry builders set it once to 0xff.
    for (Uint32 i = 0; i < 4; ++i)
    {
        quad[i].r = colour.r;
        quad[i].g = colour.g;
        quad[i].b = colour.b;
    }
}

} // namespace

// The site as the renderer sees it: the model owner's state and the scaffold textures, drawn by
// the site.
class cVYRConstructionScaffoldDrawable : public cVYRModelOwner
{
public:
    explicit cVYRConstructionScaffoldDrawable(cVYRConstructionOccupant& site) : mSite(site)
    {
        SetPassFlags(cVYRConstructionOccupant::kScaffoldPassFlags);
    }
    ~cVYRConstructionScaffoldDrawable() override { ReleaseTextures(); }

    // Interfaces and reference counts are passed on to the site. The drawable is a member of the
    // site and has no count of its own, so whoever holds the drawable keeps the site alive.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        return static_cast<cIVYRConstructionOccupant&>(mSite).QueryInterface(iid, out);
    }
    Uint32 AddRef() override { return static_cast<cIVYRConstructionOccupant&>(mSite).AddRef(); }
    Uint32 Release() override { return static_cast<cIVYRConstructionOccupant&>(mSite).Release(); }

    void GetWorldBounds(Float32 (&box)[6]) const override
    {
        Float32 minimum[3], maximum[3];
        static_cast<const cVYROccupant&>(mSite).GetBoundingBox(minimum, maximum);
        JoinBounds(minimum, maximum, box);
    }
    void GetFirstTextureID(Uint32& out) const override { out = mSite.GetMaterialKey(); }
    bool Draw(cVYRDrawContext& context, Uint32 pass) override
    {
        return mSite.DrawScaffold(context, pass);
    }

    void LoadTextures()
    {
        // The loaded mark is set once the texture manager has been found, so a call without one
        // can be repeated. A texture that cannot be had stays null, and Name then gives 0 for it.
        if (mbLoaded)
            return;
        cKWRefPtr<cIVYRTextureManager> manager;
        if (!KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, manager))
            return;
        mbLoaded = true;
        // Sets 0 to 3 belong to the four walls in drawing order, set 4 to the planks and set 5 to
        // the plate. The zoom level is added to the base, so set 0 at zoom 2 is instance
        // 0x696f3002.
        constexpr Uint32 kBases[cVYRConstructionOccupant::kScaffoldTextureSets] = {
            0x696f3000, 0x696f2000, 0x696f1000, 0x696f2000, 0x696f4000, 0x696f5000};
        for (Uint32 set = 0; set < std::size(kBases); ++set)
            for (Uint32 zoom = 0; zoom < cVYRConstructionOccupant::kZoomLevels; ++zoom)
            {
                const cKWPersistResourceKey key(kVYRTextureResourceType, 0x1abe787d,
                                                kBases[set] + zoom);
                cVYRTexture*& texture = textures[set][zoom];
                if (!manager->GetTextureByKey(&key, &texture))
                    texture = nullptr;
            }
    }
    void ReleaseTextures()
    {
        for (auto& set : textures)
            for (cVYRTexture*& texture : set)
            {
                if (texture)
                    texture->Release();
                // Clearing the slot makes a second call harmless, which happens when the
                // destructor runs after Shutdown.
                texture = nullptr;
            }
        mbLoaded = false;
    }
    // The driver name of a texture; 0 without one.
    Uint32 Name(Uint32 set, Uint32 zoom) const
    {
        const cVYRTexture* texture = textures[set][zoom];
        return texture && texture->names && texture->nameCount > 0 ? texture->names[0] : 0;
    }

    // Each entry that is not null holds a reference which ReleaseTextures gives back.
    cVYRTexture* textures[cVYRConstructionOccupant::kScaffoldTextureSets]
                         [cVYRConstructionOccupant::kZoomLevels] = {};
    std::unique_ptr<cVYRConstructionOccupant::cCraneColumn> craneColumn;
    cKWRefPtr<cVYRModelInstance> crane;

private:
    // A plain reference is enough, since the site owns the drawable and outlives it.
    cVYRConstructionOccupant& mSite;
    bool mbLoaded = false;
};

namespace
{

constexpr Uint32 kScaffoldTexturedFormat = 2;
constexpr Uint32 kScaffoldColouredFormat = 1;
constexpr Uint32 kScaffoldRepeat = 3;

// Texture coordinates from the view-space position, k per unit, anchored at the vertex:
// u = k (q.x - p.x), v = -k (q.y - p.y).
void ScaffoldTexCoords(cVYRDrawContext& context,
                       const cVYRConstructionOccupant::sTexturedVertex& anchor, Float32 k)
{
    // The anchor is taken into view space, so the pattern sticks to the surface as the view moves.
    // With k 0.5, an anchor at (4, 2) and a point at (8, 2), u is 0.5 * (8 - 4) = 2 and v is 0.
    // Without a view transform the world position itself serves as the anchor.
    Vec3 p{anchor.x, anchor.y, anchor.z};
    if (const cVYRViewTransform* view = VYRGetCurrentViewTransform())
        view->ProjectWorldPoint(p);
    const Float32 projection[16] = {k, 0, 0, -k * p.x, 0, -k, 0, k * p.y,
                                    0, 0, k, -k * p.z, 0, 0, 0, 1};
    context.SetTexCoordProjection(projection, 0);
}

} // namespace

void cVYRConstructionOccupant::ReadSharedValues()
{
    sConstructionShared& shared = _ConstructionShared();
    // Marked as read before anything is fetched, so Init does not come back here even if the
    // exemplar or the models are not found; the default tuning and empty crane sizes then stay in
    // use.
    shared.read = true;
    _ConstructionRandom().Seed(PXGetCurrentTime());
    cKWRefPtr<cIKWPersistResourceManager> resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cKWPersistResourceKey key(cVYRConstructionOccupant::kTuningType,
                                    cVYRConstructionOccupant::kTuningGroup,
                                    cVYRConstructionOccupant::kTuningInstance);
    if (GetResourceManagerService(resources) &&
        resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) && exemplar)
        shared.tuning = cVYRConstructionOccupant::ReadTuning(exemplar->GetPropertySet());
    for (Uint32 size = 0; size < cVYRConstructionOccupant::kCraneSizes; ++size)
    {
        cVYRConstructionOccupant::sCraneSize& crane = shared.craneSizes[size];
        // A length of 0 marks a size that cannot be used; both placement functions pass over it.
        crane = {};
        const cKWRefPtr<cVYRModelInstance> instance = cVYRModelInstance::Load(CraneModelKey(size));
        if (!instance)
            continue;
        // The box starts out reversed, minimum above maximum, so that a model which does not fill
        // it in is recognised as empty by the test below.
        Float32 box[6] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
        instance->GetBoundingBox(box);
        // A model without vertices keeps its box empty and must never be chosen.
        if (box[0] > box[3])
            continue;
        // The crane turns about the model's origin, so its box along x splits into two arms. A box
        // from -30 to 10 gives a length of 40, a long arm of 30 and a short arm of 10.
        crane.length = box[3] - box[0];
        crane.longArm = std::max(std::abs(box[0]), std::abs(box[3]));
        crane.shortArm = std::min(std::abs(box[0]), std::abs(box[3]));
    }
    shared.props.clear();
    shared.footprintProps = 0;
    const cIVYRPropManager* props = _ConstructionPropManager();
    // Kinds without a record are left out, and footprintProps counts those found among the first
    // kConstructionFootprintKinds entries. If one of these five has no record it becomes 4, and
    // the footprint kinds still lie at the front of the list. Without a prop manager the list
    // stays empty and no loose props are placed.
    for (size_t i = 0; props && i < std::size(kConstructionPropIDs); ++i)
        if (const sVYRPropRecord* record = props->FindPropRecord(kConstructionPropIDs[i]))
        {
            shared.props.push_back({kConstructionPropIDs[i], record->size[0], record->size[2]});
            if (i < kConstructionFootprintKinds)
                shared.footprintProps = shared.props.size();
        }
}

cVYRConstructionOccupant::cVYRConstructionOccupant()
{
    mType = kVYROccupantTypeConstruction;
    mpDrawable = std::make_unique<cVYRConstructionScaffoldDrawable>(*this);
}

// Defined here because deleting the drawable through its unique_ptr needs the complete type.
cVYRConstructionOccupant::~cVYRConstructionOccupant() = default;

cIKWUnknown* cVYRConstructionOccupant::Create()
{
    return static_cast<cIVYRConstructionOccupant*>(new cVYRConstructionOccupant());
}

bool cVYRConstructionOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRConstructionOccupantIID)
        *out = static_cast<cIVYRConstructionOccupant*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kVYRModelDrawableIID)
        *out = static_cast<cIVYRModelDrawable*>(mpDrawable.get());
    else
        return cVYROccupant::QueryInterface(iid, out);
    // One AddRef serves all three interfaces, as the drawable's count is the site's own.
    AddRef();
    return true;
}

cVYRConstructionOccupant::sTuning
cVYRConstructionOccupant::ReadTuning(const cIKWPropertyHolder* properties)
{
    // Starts from the default values of sTuning; a property that is missing or refused leaves its
    // default in place, and without a property set the defaults come back whole.
    sTuning tuning;
    const struct
    {
        Uint32 id;
        Float32 sTuning::*value;
        bool reciprocal;
        bool positive; // a value of 0 or below would divide by zero
    } kFields[] = {
        {0x8989ec22, &sTuning::floorHeight, false, true},
        {0x8989ec23, &sTuning::postSize, false, false},
        {0x8989ec24, &sTuning::scaffoldMargin, false, false},
        {0x8989ec25, &sTuning::plankWidth, false, false},
        {0x8989ec26, &sTuning::plankTextureFactor, true, true},
        {0x8989ec27, &sTuning::wallTextureFactor, true, true},
        {0x8989ec28, &sTuning::topTextureFactor, true, true},
        {0x8989ec29, &sTuning::riseDaysPerUnit, true, true},
        {0x8989ec2a, &sTuning::finishDaysPerUnit, true, true},
        {0x8989ec2b, &sTuning::craneBaseSize, false, false},
        {0x8989ec2c, &sTuning::craneClearance, false, false},
        {0x8989ec2d, &sTuning::craneLift, false, false},
        {0x8989ec2e, &sTuning::craneTurnMilliseconds, false, false},
    };
    for (const auto& field : kFields)
    {
        Float32 value = 0.0f;
        if (!properties || !GetPropertyFloat32(properties, field.id, value))
            continue;
        // Written as a negated comparison so that NaN is refused along with 0 and negative values.
        if (field.positive && !(value > 0.0f))
            continue;
        // Reciprocal fields are stored ready to multiply with: a property of 4 becomes a factor of
        // 0.25. This is why the positive test has to come first.
        tuning.*field.value = field.reciprocal ? 1.0f / value : value;
    }
    return tuning;
}

const cVYRConstructionOccupant::sTuning& cVYRConstructionOccupant::GetTuning()
{
    return _ConstructionShared().tuning;
}

const cVYRConstructionOccupant::cCraneSizes& cVYRConstructionOccupant::GetCraneSizes()
{
    return _ConstructionShared().craneSizes;
}

bool cVYRConstructionOccupant::Init()
{
    // A repeated call must not register the targets a second time. SetLot relies on this function
    // to set up a site that has not been initialised.
    if (IsInitialized())
        return true;
    cVYROccupant::Init();
    if (!_ConstructionShared().read)
        ReadSharedValues();
    _Listen(true);
    mpDrawable->LoadTextures();
    AddToGroup(kVYROccupantGroupConstruction);
    return true;
}

bool cVYRConstructionOccupant::Shutdown()
{
    if (!IsInitialized())
        return true;
    // The 0 answers the 1 that SetLot posts under the same message type. It is sent while the site
    // still holds its lot and building.
    _Post(kVYRMessageConstructionSiteSound, 0);
    cVYROccupant::Shutdown();
    mpLot.Reset();
    mpBuilding.Reset();
    _Listen(false);
    // The drawable leaves the renderer before its textures, crane and geometry are let go, so no
    // emptied object stays on the render list.
    _SetShown(false);
    mpDrawable->ReleaseTextures();
    mpDrawable->crane.Reset();
    mpScaffold.reset();
    mpDrawable->craneColumn.reset();
    _ReleaseDressing();
    return true;
}

void cVYRConstructionOccupant::_ReleaseDressing()
{
    cIVYRPropManager* props = _ConstructionPropManager();
    // Props are taken out of the city through the prop manager. The lists are cleared even without
    // one, so the site gives up its references either way.
    for (auto* list : {&mYardProps, &mFootprintProps})
    {
        for (const cKWRefPtr<cIVYRPropOccupant>& prop : *list)
            if (props && prop)
                props->RemoveProp(prop->GetOccupant());
        list->clear();
    }
    if (mpDust && props)
        props->RemoveProp(mpDust->GetOccupant());
    mpDust.Reset();
    for (const cKWRefPtr<cVYRPropOccupantVisualEffect>& effect : mWeldingEffects)
        if (props && effect)
            props->RemoveProp(effect->GetOccupant());
    mWeldingEffects.clear();
    cIVYRAutomataManager* pedestrians = _ConstructionPedestrians();
    for (const sWorker& worker : mWorkers)
    {
        // Workers are held as plain unknown references and asked for the automaton interface here;
        // one that did not resolve on reading is just dropped.
        cKWRefPtr<cIVYRAutomaton> automaton;
        if (pedestrians && KWQuery(worker.automaton.get(), kVYRAutomatonIID, automaton.AsPPVoid()))
            pedestrians->RemoveAutomaton(automaton.get(), false);
    }
    mWorkers.clear();
}

void cVYRConstructionOccupant::_Listen(bool listen)
{
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (Uint32 type : kConstructionMessages)
            listen ? server->AddTarget(this, type) : server->RemoveTarget(this, type);
    // The tick target is removed under the same priority with which it was added.
    if (listen)
        VYRAddAnimationTickTarget(this, kTickPriority);
    else
        VYRRemoveAnimationTickTarget(this, kTickPriority);
}

void cVYRConstructionOccupant::_Post(Uint32 type, Uint32 data)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message = server ? KWCreateMessage(type) : nullptr;
    if (!message)
        return;
    message->SetData(1, data);
    // The cast names the one base under which receivers get the site, which has several
    // interfaces.
    message->SetObject2(static_cast<cIVYROccupant*>(this));
    server->Post(message, false);
}

void cVYRConstructionOccupant::_SetCompletion(Float32 completion)
{
    // Animate calls this on every tick of stage 2. Once the fraction is capped at 1 the same value
    // comes again, and the comparison spares the building and its listeners a message without
    // news.
    if (!mpBuilding || mpBuilding->GetCompletion() == completion)
        return;
    mpBuilding->SetCompletion(completion);
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message =
        server ? KWCreateMessage(kVYRMessageBuildingCompletionChange) : nullptr;
    if (!message)
        return;
    message->SetDataPointer(1, mpBuilding.get());
    message->SetObject2(mpBuilding);
    server->Post(message, false);
}

void cVYRConstructionOccupant::_UpdateVisibility()
{
    cIVYR3DRender* render = VYRGetCurrent3DRender();
    cIVYROccupantFilter* filter = render ? render->GetViewOccupantFilter() : nullptr;
    // Without a renderer or a filter the site counts as shown.
    _SetShown(!filter || filter->IsOccupantIncluded(this));
}

void cVYRConstructionOccupant::_SetShown(bool shown)
{
    // The flag records the state last asked for, so the drawable is not added to or removed from
    // the renderer twice in a row.
    if (shown == TestFlags(kVYROccupantFlagShown))
        return;
    shown ? SetFlags(kVYROccupantFlagShown) : ClearFlags(kVYROccupantFlagShown);
    if (cIVYR3DRender* render = VYRGetCurrent3DRender())
        shown ? render->AddRenderObject(mpDrawable.get())
              : render->RemoveRenderObject(mpDrawable.get());
}

void cVYRConstructionOccupant::_FilterChanged(cIKWMessage* message)
{
    // The filter is taken from the message and not from the renderer, unlike in _UpdateVisibility.
    const cKWRefPtr<cIVYROccupantFilter> filter = VYRViewFilterOfMessage(message);
    const bool included = !filter || filter->IsOccupantIncluded(this);
    _SetShown(included);
}

cIVYRModelDrawable* cVYRConstructionOccupant::GetDrawable() const
{
    return mpDrawable.get();
}

const cVYRConstructionOccupant::cCraneColumn* cVYRConstructionOccupant::GetCraneColumn() const
{
    return mpDrawable->craneColumn.get();
}

const cVYRModelInstance* cVYRConstructionOccupant::GetCraneInstance() const
{
    return mpDrawable->crane.get();
}

cVYRTexture* cVYRConstructionOccupant::GetScaffoldTexture(Uint32 set, Uint32 zoomLevel) const
{
    return set < kScaffoldTextureSets && zoomLevel < kZoomLevels
               ? mpDrawable->textures[set][zoomLevel]
               : nullptr;
}

Uint32 cVYRConstructionOccupant::GetMaterialKey() const
{
    return mpDrawable->Name(0, 0);
}

void cVYRConstructionOccupant::_RecomputeColours(const cIVYRLightingManager* lighting)
{
    // Lowered even when there is nothing to colour yet; _BuildGeometry raises it again as soon as
    // it has made new vertices.
    mbColoursDirty = false;
    if ((!mpScaffold && !mpDrawable->craneColumn) || !lighting)
        return;
    // The normals face the z1, z2, x2 and x1 sides and then up. ApplyLitColours reads the five
    // results in this order.
    constexpr Float32 kNormals[5][3] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}};
    sColour lit[5];
    for (Uint32 i = 0; i < 5; ++i)
    {
        Uint8 rgb[3] = {0, 0, 0};
        lighting->GetColourBytes(rgb, kNormals[i]);
        lit[i] = {rgb[0], rgb[1], rgb[2]};
    }
    ApplyLitColours(lit, mpScaffold.get(), mpDrawable->craneColumn.get());
}

bool cVYRConstructionOccupant::DrawScaffold(cVYRDrawContext& context, Uint32 pass)
{
    // The whole site is drawn in pass 0; the other passes report success without drawing.
    if (pass != 0 || !context.GetDriver())
        return true;
    if (mbColoursDirty)
        _RecomputeColours(context.GetLighting());
    context.FetchViewTransform();
    context.ApplyDrawState(cVYRDrawStateBits::BlendedTextured());
    cVYRModelDrawInfo info;
    mpDrawable->GetDrawInfo(info);
    const Float32 tint[3] = {info.colour[0], info.colour[1], info.colour[2]};
    context.ApplyMaterial(static_cast<cIVYROccupant*>(this), &tint);
    // Held to 0 to 4 because it indexes the texture table.
    const Uint32 zoom = static_cast<Uint32>(std::clamp(context.zoom, 0, 4));
    const sTuning& tuning = GetTuning();
    if (sScaffold* scaffold = mpScaffold.get())
    {
        // Only the third wall drawn, and the plate, are culled by their facing.
        const std::array<Uint8, 4> order = GetWallOrder(static_cast<Uint32>(context.rotation));
        // Here i is the place in the drawing order and not the number of a wall: it selects the
        // texture, the scale and the culling, while order[i] selects the geometry. At rotation 1
        // the wall at x2 is drawn first with texture set 0. As the walls are blended, this order
        // decides which one covers which.
        for (Uint32 i = 0; i < order.size(); ++i)
        {
            context.SetTextureScale(i < 2 ? 1 : -1);
            const sTexturedVertex(&wall)[4] = scaffold->walls[order[i]];
            context.BindTexture(mpDrawable->Name(i, zoom), 0);
            context.SetTextureAddressing(kScaffoldRepeat, kScaffoldRepeat, 0);
            context.SetFaceCulling(i == 2);
            ScaffoldTexCoords(context, wall[0], tuning.wallTextureFactor);
            context.DrawArrays(kKWGDriverPrimitive_Quads, kScaffoldTexturedFormat, 4, wall);
        }
        ScaffoldTexCoords(context, scaffold->plate[0], tuning.topTextureFactor);
        context.SetFaceCulling(true);
        context.BindTexture(mpDrawable->Name(5, zoom), 0);
        context.DrawArrays(kKWGDriverPrimitive_Quads, kScaffoldTexturedFormat, 4, scaffold->plate);
        // The planks carry u and v of their own, so the coordinate projection used for the walls
        // and the plate has to be gone before they are drawn.
        context.ResetTextureUnit(0);
        context.SetFaceCulling(false);
        context.BindTexture(mpDrawable->Name(4, zoom), 0);
        context.DrawArrays(kKWGDriverPrimitive_Quads, kScaffoldTexturedFormat, 16,
                           scaffold->planks);
        // The posts have colours but no texture coordinates. Four posts of 20 vertices make the
        // 80, and texturing is switched on again for whatever is drawn next.
        context.SetTexturing(false, 0);
        context.DrawArrays(kKWGDriverPrimitive_Quads, kScaffoldColouredFormat, 80, scaffold->posts);
        context.SetTexturing(true, 0);
        context.SetTextureScale(0);
    }
    // Stage 3 lowers the empty scaffold without a crane, so neither the column nor the model is
    // drawn from then on.
    if (mpDrawable->craneColumn && mSchedule.stage <= 2)
    {
        context.SetTexturing(false, 0);
        context.DrawArrays(kKWGDriverPrimitive_Quads, kScaffoldColouredFormat, 16,
                           mpDrawable->craneColumn->data());
        context.SetTexturing(true, 0);
    }
    context.RestoreAmbientColour();
    if (mpDrawable->crane && mSchedule.stage <= 2)
        mpDrawable->crane->Draw(context);
    return true;
}

bool cVYRConstructionOccupant::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageZurNewDay:
        {
            const auto* simulator =
                VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
            if (simulator)
                AdvanceToDay(simulator->GetDayNumber());
            break;
        }
        case kVYRMessageAnimationTick:
            // The tick's time is divided by 1000 to get milliseconds and then scaled by the
            // simulator's speed, so the animation keeps pace with the game days.
            Animate(TickMilliseconds(
                message->GetData2() / 1000,
                VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator)));
            break;
        case kVYRMessagePostViewFilterChange:
            _FilterChanged(message);
            break;
        case kVYRMessagePostCityInit:
            // A site that was read from a record waits for this message with its geometry; a site
            // set up by SetLot has none pending and ignores it.
            if (mbRebuildPending)
                _PostCityInit();
            break;
        case kVYRMessageViewZRChange3:
        {
            // The message brings the values before and after the change. A difference in the
            // second one makes the next draw light the vertex colours anew; other changes leave
            // them valid.
            const auto* before = static_cast<const Uint32*>(message->GetDataPointer(1));
            const auto* after = static_cast<const Uint32*>(message->GetDataPointer(2));
            if (before && after && before[1] != after[1])
                mbColoursDirty = true;
            break;
        }
        default:
            break;
    }
    return true;
}

void cVYRConstructionOccupant::GetPosition(Float32 (&position)[3]) const
{
    position[0] = (mBounds.x1 + mBounds.x2) / 2;
    position[1] = (mBounds.y1 + mBounds.y2) / 2;
    position[2] = (mBounds.z1 + mBounds.z2) / 2;
}

void cVYRConstructionOccupant::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    // This is the box of the finished height. _SetLevel changes mScaffoldBox.y2 alone, so the
    // bounds hold still while the platform moves.
    minimum[0] = mBounds.x1;
    minimum[1] = mBounds.y1;
    minimum[2] = mBounds.z1;
    maximum[0] = mBounds.x2;
    maximum[1] = mBounds.y2;
    maximum[2] = mBounds.z2;
}

void cVYRConstructionOccupant::SetLot(cIVYRLot* lot)
{
    if (!IsInitialized())
        Init();
    mpLot = lot;
    mpBuilding.Reset();
    if (!mpLot)
    {
        _UpdateVisibility();
        return;
    }
    cIVYRBuildingOccupant* building = mpLot->GetBuilding();
    if (!building)
    {
        // With neither lot nor building the site stays inert: AdvanceToDay and Animate both return
        // at once without a building.
        mpLot.Reset();
        return;
    }
    mpBuilding = building;
    // Has to come first, because it sets mBounds and mScaffoldBox, from which the crane, the
    // effects and the schedule take their measures.
    _BuildGeometry();
    cFreeAreas areas = ComputeFreeAreas(_LotArea(), _BuildingArea(), GetTuning().scaffoldMargin);
    // The crane chooses before the yard props and the workers, while the areas are still whole.
    // Each placement cuts its room out of the area it used, so later ones do not stand in it.
    _PlaceCrane(areas);
    _PlaceYardProps(areas);
    // Workers and footprint props cut their room out of this copy one after the other;
    // mScaffoldBox itself must stay whole for the effects.
    sArea scaffold = mScaffoldBox;
    _PlaceWorkers(areas, scaffold);
    _PlaceFootprintProps(scaffold);
    _CreateEffects();
    _CreateDirt();

    const sArea box = _BuildingArea();
    const auto* simulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    mSchedule.startDay = simulator ? simulator->GetDayNumber() : 0;
    ComputeSchedule(mBounds.y1, box.y1, box.y2, mpBuilding->GetBuildingRecord().constructionDays,
                    GetTuning(), mSchedule);
    mSchedule.stage = 0;
    mSchedule.floorIndex = 0;
    mSchedule.animationMs = 0;
    // With stage0Days at 0 the first event falls on the starting day itself, and the next new-day
    // message moves the site on.
    mSchedule.nextEventDay = mSchedule.startDay + mSchedule.stage0Days;
    _SetCompletion(0.0f);
    // Called after everything is placed, because it also sets the height of the crane, the
    // footprint props and the workers on the scaffold.
    _SetLevel(mBounds.y1 + kConstructionLevelLift);
    // State 2 with the timer already past the period makes the next SwingCrane call choose a
    // target at once. That call takes over target as the starting angle, so the first swing sets
    // out from the minimum, where the model is turned to here.
    if (mbCrane)
    {
        mSwing.previous = mSwing.maximum;
        mSwing.target = mSwing.minimum;
        mSwing.timer = 1;
        mSwing.period = 0;
        mSwing.state = 2;
        _SetCraneRotation(mSwing.minimum);
    }
    _Post(kVYRMessageConstructionWorkBurst, 1);
    _Post(kVYRMessageConstructionSiteSound, 1);
    _UpdateVisibility();
}

void cVYRConstructionOccupant::ComputeSchedule(Float32 ground, Float32 buildingBottom, Float32 top,
                                               Uint32 constructionDays, const sTuning& tuning,
                                               sSchedule& schedule)
{
    const Float32 foundationTop = buildingBottom + kConstructionFoundationRise;
    // With foundationTop 10.1, top 21.1 and a floor height of 4, floor(11 / 4) + 1 gives 3 floors
    // and a floorsHeight of 12, so the last platform level lies at or above the building's top. A
    // building lower than its foundation top still gets one floor.
    const Float64 floors = std::floor((top - foundationTop) / tuning.floorHeight) + 1.0;
    schedule.floorCount = floors >= 1.0 ? static_cast<Uint32>(floors) : 1;
    schedule.floorsHeight = static_cast<Float32>(schedule.floorCount) * tuning.floorHeight;
    schedule.foundationTop = foundationTop;
    const Sint64 total = constructionDays ? constructionDays : kDefaultConstructionDays;
    schedule.stage0Days =
        _ConstructionAtMostOneDay(Float64(foundationTop - ground) * tuning.riseDaysPerUnit);
    schedule.stage1Days =
        _ConstructionAtMostOneDay(Float64(tuning.floorHeight) * tuning.riseDaysPerUnit);
    schedule.stage3Days =
        _ConstructionAtMostOneDay(Float64(top - ground) * tuning.finishDaysPerUnit);
    const Sint64 floorCount = schedule.floorCount;
    // What is left of the total after the other stages is shared out among the floors. 20 days
    // with 3 floors and one day for each of the stages 0, 1 and 3 leave 20 - 3 - 1 - 1 = 15, so
    // stage 2 takes 5 days a floor; a remainder of the division is dropped. Signed 64-bit
    // arithmetic lets the rest go below 0.
    Sint64 rest = total - Sint64(schedule.stage1Days) * floorCount - schedule.stage0Days -
                  schedule.stage3Days;
    // Every floor gets at least one day, so a short construction time with many floors runs longer
    // than asked.
    if (rest < floorCount)
        rest = floorCount;
    schedule.stage2Days = static_cast<Uint32>(rest / floorCount);
}

void cVYRConstructionOccupant::AdvanceToDay(Uint32 today)
{
    // One call makes at most one step, and the next event is counted from today. Days that were
    // skipped are therefore not made up for in one go.
    if (mSchedule.stage >= kLastStage || today < mSchedule.nextEventDay || !mpBuilding)
        return;
    // The animation clock starts anew with every stage, since Animate measures the fraction from
    // it.
    mSchedule.animationMs = 0;
    switch (mSchedule.stage)
    {
        case 0:
        case 2:
            // The floor index counts from 1 and grows when a stage 1 is about to begin. Two floors
            // run through the stages 0, 1, 2, 1, 2, 3, and during stage 3 the index is one past
            // the floor count.
            if (++mSchedule.floorIndex > mSchedule.floorCount)
            {
                mSchedule.stage = 3;
                mSchedule.nextEventDay = today + mSchedule.stage3Days;
                // The footprint props ride on the platform, so they are removed before it sinks.
                // Yard props stay until Shutdown.
                cIVYRPropManager* props = _ConstructionPropManager();
                for (const cKWRefPtr<cIVYRPropOccupant>& prop : mFootprintProps)
                    if (props && prop)
                        props->RemoveProp(prop->GetOccupant());
                mFootprintProps.clear();
                if (mpDust)
                    mpDust->StopEffect(true);
            }
            else
            {
                _Post(kVYRMessageConstructionWorkBurst, 1);
                mSchedule.stage = 1;
                mSchedule.nextEventDay = today + mSchedule.stage1Days;
            }
            // A read record may name an effect that did not resolve.
            for (const cKWRefPtr<cVYRPropOccupantVisualEffect>& effect : mWeldingEffects)
                if (effect)
                    effect->StopEffect(true);
            break;
        case 1:
        {
            mSchedule.nextEventDay = today + mSchedule.stage2Days;
            mSchedule.stage = 2;
            // The effects lie far from the site: their memory comes in while the draws run.
            for (const cKWRefPtr<cVYRPropOccupantVisualEffect>& effect : mWeldingEffects)
                if (effect)
                    effect->PrefetchPlacement();
            // The four sides in a shuffled order, shuffled afresh for every four effects, as a
            // sequence of the sides started anew for each placement hands them out.
            constexpr Sint32 kSides = 4;
            Sint32 sides[kSides] = {};
            // Starting at the full count makes the first effect shuffle the sides; the fifth does
            // so again. Up to four effects in a row thus get different sides.
            Sint32 handedOut = kSides;
            const sArea& s = mScaffoldBox;
            cPXRandom& random = _ConstructionRandom();
            for (const cKWRefPtr<cVYRPropOccupantVisualEffect>& effect : mWeldingEffects)
            {
                if (!effect)
                    continue;
                if (handedOut == kSides)
                {
                    std::iota(std::begin(sides), std::end(sides), 0);
                    cVYRShuffledSequence::Shuffle(sides, kSides);
                    handedOut = 0;
                }
                // Side 0 lies at z1, 1 at x2, 2 at z2 and 3 at x1. The coordinate along the side
                // is drawn at random, the other one stays on the edge.
                const Sint32 side = sides[handedOut++];
                Float64 x = side == 1 ? s.x2 : s.x1;
                Float64 z = side == 2 ? s.z2 : s.z1;
                if (side == 0 || side == 2)
                    x = random.NextBellInRange(s.x1, s.x2);
                else
                    z = random.NextBellInRange(s.z1, s.z2);
                // y2 is the present platform level, so the sparks appear between the ground and
                // the floor that has been reached.
                const Float64 y = random.NextBellInRange(s.y1, s.y2);
                effect->SetPosition(static_cast<Float32>(x), static_cast<Float32>(y),
                                    static_cast<Float32>(z));
                effect->StartEffect(true);
            }
            break;
        }
        default:
            _FinishConstruction();
            break;
    }
}

void cVYRConstructionOccupant::_FinishConstruction()
{
    // Set first, so that a message which arrives during the steps below finds the site finished
    // and neither advances nor animates it.
    mSchedule.stage = kLastStage;
    _SetCompletion(1.0f);
    _SetShown(false);
    // The occupant manager's reference may be the last one: the site must outlive its Shutdown.
    cKWRefPtr<cIVYRConstructionOccupant> self(this);
    if (cIVYROccupantManager* occupants = _ConstructionOccupantManager())
        occupants->RemoveOccupant(this, false, 0);
    // Shutdown lets go of the lot, so its state has to be changed before.
    if (mpLot)
        mpLot->SetState(kConstructionLotState, 0, 0);
    Shutdown();
}

void cVYRConstructionOccupant::Animate(Uint32 milliseconds)
{
    if (!mpBuilding || mSchedule.stage >= kLastStage)
        return;
    mSchedule.animationMs += milliseconds;
    // The clock runs on scaled ticks and not on the calendar. If it gets ahead, the fraction stays
    // at 1 until the new day changes the stage.
    const Float64 t = mSchedule.animationMs * kAnimationDaysPerMillisecond;
    const Float64 ground = mBounds.y1;
    const Float64 foundation = mSchedule.foundationTop;
    const Float64 floorHeight = GetTuning().floorHeight;
    switch (mSchedule.stage)
    {
        case 0:
            _SetLevel(static_cast<Float32>(
                ground + (foundation - ground) * _ConstructionFraction(t, mSchedule.stage0Days)));
            break;
        // The platform climbs one floor height from the level of the floor before. With the
        // foundation at 10.1, floor 2, a height of 4 and half the time gone, the level is 10.1 + 4
        // + 2 = 16.1.
        case 1:
            _SetLevel(static_cast<Float32>(
                foundation + (Float64(mSchedule.floorIndex) - 1.0) * floorHeight +
                _ConstructionFraction(t, mSchedule.stage1Days) * floorHeight));
            break;
        case 2:
        {
            // Each floor adds an equal share to the building's completion. Halfway through floor 3
            // of 4 it is 2/4 + 0.5/4 = 0.625; the platform does not move in this stage.
            const Float64 floors = mSchedule.floorCount;
            _SetCompletion(
                static_cast<Float32>((Float64(mSchedule.floorIndex) - 1.0) / floors +
                                     _ConstructionFraction(t, mSchedule.stage2Days) / floors));
            break;
        }
        default:
            // Sinks from the foundation's top plus all floors, which is where the last stage 1
            // ended, down to the ground. The return leaves out the swing, as the crane is no
            // longer drawn.
            _SetLevel(static_cast<Float32>(ground +
                                           (1.0 - _ConstructionFraction(t, mSchedule.stage3Days)) *
                                               ((foundation - ground) + mSchedule.floorsHeight)));
            return;
    }
    Float32 angle = 0.0f;
    if (mbCrane && SwingCrane(mSwing, milliseconds, GetTuning().craneTurnMilliseconds,
                              _ConstructionRandom(), angle))
        _SetCraneRotation(angle);
}

void cVYRConstructionOccupant::_PostCityInit()
{
    // mBounds is needed first, since the crane column starts at its y1.
    _BuildGeometry();
    if (mbCranePending)
    {
        mbCrane = true;
        // The model is placed at height 0; the Animate call below brings it, the column and the
        // scaffold to the right level through _SetLevel.
        _PlaceCraneModel();
        _PlaceCraneColumn();
    }
    _UpdateVisibility();
    if (mSchedule.stage == 2)
    {
        // Stage 1's level puts the platform back at the current floor.
        mSchedule.stage = 1;
        Animate(0);
        mSchedule.stage = 2;
    }
    else
        Animate(0);
    // Cleared at the end, so a further message of this type leaves the finished site as it is.
    mbRebuildPending = false;
}

bool cVYRConstructionOccupant::_BuildGeometry()
{
    if (!mpBuilding)
        return false;
    const sArea building = _BuildingArea();
    // The lowest of the building's bottom and the terrain at its four corners, so that the walls
    // reach the ground on a slope. A bottom of 12 over corners at 11, 10, 12 and 13 gives 10.
    Float32 ground = building.y1;
    if (const cITRNTerrain* terrain = _ConstructionTerrain())
        for (Float32 x : {building.x1, building.x2})
            for (Float32 z : {building.z1, building.z2})
                ground = std::min(ground, terrain->GetAltitude(x, z));
    if (!mpScaffold)
        mpScaffold = std::make_unique<sScaffold>();
    BuildScaffold(*mpScaffold, building, ground, GetTuning(), mScaffoldBox, mBounds);
    mbColoursDirty = true;
    return true;
}

void cVYRConstructionOccupant::BuildScaffold(sScaffold& scaffold, const sArea& building,
                                             Float32 ground, const sTuning& tuning,
                                             sArea& scaffoldBox, sArea& bounds)
{
    const Float32 top = building.y2;
    const Float32 m = tuning.scaffoldMargin;
    const Float32 x1 = building.x1 - m;
    const Float32 z1 = building.z1 - m;
    const Float32 x2 = building.x2 + m;
    const Float32 z2 = building.z2 + m;
    sTexturedVertex(&walls)[4][4] = scaffold.walls;
    _ConstructionUprightQuad(walls[0], x1, z1, x2, z1, ground, top);
    _ConstructionUprightQuad(walls[1], x1, z2, x2, z2, ground, top);
    _ConstructionUprightQuad(walls[2], x2, z2, x2, z1, ground, top);
    _ConstructionUprightQuad(walls[3], x1, z1, x1, z2, ground, top);

    const Float32 w = tuning.plankWidth;
    // The planks form a rim of width w. The two along x run the full length and the two along z
    // are shorter by w at each end, so no corner is covered twice; the plate fills what is left
    // inside.
    const Float32 planks[4][4] = {{x1, z1, x2, z1 + w},
                                  {x2 - w, z1 + w, x2, z2 - w},
                                  {x1, z2 - w, x2, z2},
                                  {x1, z1 + w, x1 + w, z2 - w}};
    for (Uint32 i = 0; i < 4; ++i)
    {
        sTexturedVertex* quad = scaffold.planks + 4 * i;
        _ConstructionFlatQuad(quad, planks[i][0], planks[i][1], planks[i][2], planks[i][3], top);
        for (Uint32 v = 0; v < 4; ++v)
        {
            // Taken from world positions, so the pattern runs on from one plank to the next.
            // Changing the level leaves x and z alone and these values with them.
            quad[v].u = quad[v].x * tuning.plankTextureFactor;
            quad[v].v = quad[v].z * tuning.plankTextureFactor;
        }
    }
    _ConstructionFlatQuad(scaffold.plate, x1 + w, z1 + w, x2 - w, z2 - w, top);

    const Float32 p = tuning.postSize;
    const Float32 corners[4][2] = {{x1, z1}, {x2, z1}, {x1, z2}, {x2, z2}};
    for (Uint32 k = 0; k < 4; ++k)
    {
        // A post takes 20 vertices: 16 for its sides and then 4 for its top. SetScaffoldLevel,
        // ApplyLitColours and the draw call count on this layout.
        sColouredVertex* post = scaffold.posts + 20 * k;
        const Float32 px1 = corners[k][0] - p / 2;
        const Float32 pz1 = corners[k][1] - p / 2;
        const Float32 px2 = corners[k][0] + p / 2;
        const Float32 pz2 = corners[k][1] + p / 2;
        _ConstructionBoxSides(post, px1, pz1, px2, pz2, ground, top + p);
        _ConstructionFlatQuad(post + 16, px1, pz1, px2, pz2, top + p);
        for (Uint32 v = 0; v < 20; ++v)
            post[v].a = 0xff;
    }
    // The scaffold box ends at the walls. The bounds are wider by p on each side, which takes in
    // the posts, as these reach p / 2 beyond the corners.
    scaffoldBox = {x1, ground, z1, x2, top, z2};
    bounds = {x1 - p, ground, z1 - p, x2 + p, top, z2 + p};
}

void cVYRConstructionOccupant::SetScaffoldLevel(sScaffold& scaffold, Float32 level,
                                                Float32 postSize)
{
    // The lower vertices 0 and 3 stay on the ground, so the walls are stretched and not shifted.
    for (auto& wall : scaffold.walls)
        wall[1].y = wall[2].y = level;
    for (sTexturedVertex& vertex : scaffold.planks)
        vertex.y = level;
    for (sTexturedVertex& vertex : scaffold.plate)
        vertex.y = level;
    for (Uint32 k = 0; k < 4; ++k)
    {
        sColouredVertex* post = scaffold.posts + 20 * k;
        // Likewise the two upper vertices of each post side, then the four of the top face; posts
        // end postSize above the platform.
        for (Uint32 side = 0; side < 4; ++side)
            post[4 * side + 1].y = post[4 * side + 2].y = level + postSize;
        for (Uint32 v = 16; v < 20; ++v)
            post[v].y = level + postSize;
    }
}

void cVYRConstructionOccupant::_SetLevel(Float32 level)
{
    // Kept up to date because the welding effects draw their heights from this box.
    mScaffoldBox.y2 = level;
    const sTuning& tuning = GetTuning();
    if (mpScaffold)
        SetScaffoldLevel(*mpScaffold, level, tuning.postSize);
    const Float32 craneFoot = level + tuning.craneLift;
    if (mbCrane)
    {
        mCranePosition[1] = craneFoot;
        if (mpDrawable->crane)
        {
            cVYRModelTransform transform;
            mpDrawable->crane->GetTransform(transform);
            // Height is the one value changed, so the rotation last set is kept. The serial is
            // raised with every change of the transform, here as in _SetCraneRotation.
            transform.translation[1] = craneFoot;
            transform.kind |= cVYRModelTransform::kTranslationSet;
            ++transform.serial;
            mpDrawable->crane->SetTransform(transform);
        }
    }
    // The feet of the column stay on the ground and its top follows the crane's foot, so it grows
    // with the building.
    if (mpDrawable->craneColumn)
        for (Uint32 face = 0; face < 4; ++face)
            (*mpDrawable->craneColumn)[4 * face + 1].y =
                (*mpDrawable->craneColumn)[4 * face + 2].y = craneFoot;
    cIVYROccupantManager* occupants = _ConstructionOccupantManager();
    // Each footprint prop keeps its x and z and takes the platform's height. It is then filed anew
    // with the occupant manager, and its move is announced.
    for (const cKWRefPtr<cIVYRPropOccupant>& prop : mFootprintProps)
    {
        cIVYROccupant* occupant = prop->GetOccupant();
        Float32 position[3];
        occupant->GetPosition(position);
        occupant->SetPosition(position[0], level, position[2]);
        if (occupants)
            occupants->MoveOccupant(occupant, false);
        occupant->PostOccupantMessage(kVYRMessageMoveOccupant, 0);
    }
    for (const sWorker& worker : mWorkers)
    {
        cKWRefPtr<cIVYRAutomaton> automaton;
        // Workers in the yard stay on the terrain; those on the scaffold ride with the platform.
        if (!worker.onScaffold ||
            !KWQuery(worker.automaton.get(), kVYRAutomatonIID, automaton.AsPPVoid()))
            continue;
        Float32 position[3];
        automaton->GetPosition(position);
        position[1] = level;
        automaton->SetPosition(position);
    }
}

void cVYRConstructionOccupant::BuildCraneColumn(cCraneColumn& column, Float32 x, Float32 z,
                                                Float32 ground, Float32 baseSize)
{
    const Float32 h = baseSize * 0.5f;
    // The first corner is repeated at the end, so face i runs from corner i to corner i + 1
    // without a special case. The faces follow each other around the square: z - h, x + h, z + h,
    // x - h.
    const Float32 corners[5][2] = {
        {x - h, z - h}, {x + h, z - h}, {x + h, z + h}, {x - h, z + h}, {x - h, z - h}};
    for (Uint32 i = 0; i < 4; ++i)
        _ConstructionUprightQuad(column.data() + 4 * i, corners[i][0], corners[i][1],
                                 corners[i + 1][0], corners[i + 1][1], ground,
                                 ground + kConstructionFoundationRise);
    for (sColouredVertex& vertex : column)
    {
        // A medium grey that lasts until the lighting has been worked out. Alpha is set here for
        // good.
        vertex.r = vertex.g = vertex.b = 0x80;
        vertex.a = 0xff;
    }
}

void cVYRConstructionOccupant::_PlaceCraneColumn()
{
    if (!mpDrawable->craneColumn)
        mpDrawable->craneColumn = std::make_unique<cCraneColumn>();
    BuildCraneColumn(*mpDrawable->craneColumn, mCranePosition[0], mCranePosition[2], mBounds.y1,
                     GetTuning().craneBaseSize);
}

void cVYRConstructionOccupant::_PlaceCraneModel()
{
    mpDrawable->crane.Reset();
    // The real height comes with the next _SetLevel call.
    mCranePosition[1] = 0.0f;
    if (mCraneSize >= kCraneSizes)
        return;
    cKWRefPtr<cVYRModelInstance> crane = cVYRModelInstance::Load(CraneModelKey(mCraneSize));
    if (!crane)
        return;
    mpDrawable->crane = crane;
    // A loaded crane pausing between swings stands where its last swing ended; a new site turns
    // it to the swing minimum at once.
    _SetCraneRotation(mSwing.target);
    // Fetched after the rotation was set, so writing the transform back with the new translation
    // does not lose the turn.
    cVYRModelTransform transform;
    crane->GetTransform(transform);
    std::copy(mCranePosition, mCranePosition + 3, transform.translation);
    transform.kind |= cVYRModelTransform::kTranslationSet | cVYRModelTransform::kRotationSet;
    transform.serial = static_cast<Uint8>(transform.serial + 2);
    crane->SetTransform(transform);
    crane->SetOwner(static_cast<cIVYROccupant*>(this));
}

void cVYRConstructionOccupant::_SetCraneRotation(Float32 angle)
{
    cVYRModelInstance* crane = mpDrawable->crane.get();
    if (!crane)
        return;
    constexpr Float32 kFullTurn = 2.0f * std::numbers::pi_v<Float32>;
    // Half a turn is added and the result is brought back to at most one full turn: 1.5 pi becomes
    // 2.5 pi and then 0.5 pi.
    Float32 a = angle + std::numbers::pi_v<Float32>;
    while (a > kFullTurn)
        a -= kFullTurn;
    // The unit quaternion (0, sin(-a/2), 0, cos(-a/2)) as a matrix: a turn by -a about y for
    // points taken as rows. The record turns columns, so it holds the transpose; only so does
    // the jib, along the model's -x, point across the building from every side the placement
    // chose.
    const Float32 y = std::sin(-a / 2.0f);
    const Float32 w = std::cos(-a / 2.0f);
    const Float32 rotation[3][3] = {{1.0f - 2.0f * y * y, 0.0f, -2.0f * y * w},
                                    {0.0f, 1.0f, 0.0f},
                                    {2.0f * y * w, 0.0f, 1.0f - 2.0f * y * y}};
    cVYRModelTransform transform;
    crane->GetTransform(transform);
    std::copy(&rotation[0][0], &rotation[0][0] + 9, &transform.rotation[0][0]);
    transform.kind |= cVYRModelTransform::kRotationSet;
    ++transform.serial;
    crane->SetTransform(transform);
}

void cVYRConstructionOccupant::ApplyLitColours(const sColour (&lit)[5], sScaffold* scaffold,
                                               cCraneColumn* column)
{
    // Vertex colours are half of the lit ones, 200 becoming 100; the shift cannot overflow.
    sColour halved[5];
    for (Uint32 j = 0; j < 5; ++j)
        halved[j] = {static_cast<Uint8>(lit[j].r >> 1), static_cast<Uint8>(lit[j].g >> 1),
                     static_cast<Uint8>(lit[j].b >> 1)};
    if (scaffold)
        for (Uint32 k = 0; k < 4; ++k)
            for (Uint32 j = 0; j < 5; ++j)
                _ConstructionPaint(scaffold->posts + 20 * k + 4 * j, halved[j]);
    // The column's faces go around the square while the lit colours list opposite sides together,
    // so faces 1 and 2 take colours 2 and 1. The column has no top face, which leaves the fifth
    // colour unused here.
    constexpr Uint32 kColumnFaceColours[4] = {0, 2, 1, 3};
    if (column)
        for (Uint32 j = 0; j < 4; ++j)
            _ConstructionPaint(column->data() + 4 * j, halved[kColumnFaceColours[j]]);
}

std::array<Uint8, 4> cVYRConstructionOccupant::GetWallOrder(Uint32 rotation)
{
    constexpr std::array<Uint8, 4> kOrders[4] = {
        {0, 3, 1, 2}, {2, 0, 3, 1}, {1, 2, 0, 3}, {3, 1, 2, 0}};
    // The mask keeps any value in range: 5 counts as 1, and -1 cast to unsigned counts as 3.
    return kOrders[rotation & 3];
}

cVYRConstructionOccupant::sArea cVYRConstructionOccupant::_BuildingArea() const
{
    Float32 minimum[3];
    Float32 maximum[3];
    // Needs mpBuilding; the callers make sure that it is set.
    mpBuilding->GetOccupant()->GetBoundingBox(minimum, maximum);
    return {minimum[0], minimum[1], minimum[2], maximum[0], maximum[1], maximum[2]};
}

cVYRConstructionOccupant::sArea cVYRConstructionOccupant::_LotArea() const
{
    // Without a city or a lot this area of no width or depth comes back, in which nothing can be
    // placed.
    sArea lot{0, 0, 0, 0, 1, 0};
    const cIVYRCity* city = VYRGetCity();
    if (!city || !mpLot)
        return lot;
    Sint32 x1, z1, x2, z2;
    mpLot->GetCellRect(x1, z1, x2, z2);
    city->CellToWorld(x1, z1, lot.x1, lot.z1);
    // The cell rectangle includes its last cell, so the far edge is the start of the cell after
    // it. With cells of 16, cells 2 to 3 span 32 to 64.
    city->CellToWorld(x2 + 1, z2 + 1, lot.x2, lot.z2);
    return lot;
}

cVYRConstructionOccupant::cFreeAreas
cVYRConstructionOccupant::ComputeFreeAreas(const sArea& lot, const sArea& building, Float32 margin)
{
    // The building's box, widened by the margin and held inside the lot. Where the building
    // reaches the lot's edge, the area on that side gets no width and is passed over.
    const Float32 p1 = std::max(building.x1 - margin, lot.x1);
    const Float32 p2 = std::min(building.x2 + margin, lot.x2);
    const Float32 p3 = std::max(building.z1 - margin, lot.z1);
    const Float32 p4 = std::min(building.z2 + margin, lot.z2);
    // Indices 0 to 3 are the strips beside the building at low z, high x, high z and low x; 4 to 7
    // are the corners. PlaceCraneBeside depends on this order. For a lot from 0 to 64, a building
    // from 16 to 48 and a margin of 2, strip 3 covers x from 0 to 14 and strip 1 from 50 to 64.
    const Float32 ranges[8][4] = {{p1, p2, lot.z1, p3},     {p2, lot.x2, p3, p4},
                                  {p1, p2, p4, lot.z2},     {lot.x1, p1, p3, p4},
                                  {lot.x1, p1, lot.z1, p3}, {p2, lot.x2, lot.z1, p3},
                                  {p2, lot.x2, p4, lot.z2}, {lot.x1, p1, p4, lot.z2}};
    cFreeAreas areas;
    for (Uint32 i = 0; i < 8; ++i)
        areas[i] = {ranges[i][0], 0.0f, ranges[i][2], ranges[i][1], 1.0f, ranges[i][3]};
    return areas;
}

void cVYRConstructionOccupant::CutFootprint(sArea& area, const sArea& footprint)
{
    const sArea candidates[4] = {{area.x1, area.y1, area.z1, area.x2, area.y2, footprint.z1},
                                 {footprint.x2, area.y1, area.z1, area.x2, area.y2, area.z2},
                                 {area.x1, area.y1, footprint.z2, area.x2, area.y2, area.z2},
                                 {area.x1, area.y1, area.z1, footprint.x1, area.y2, area.z2}};
    // The area shrinks to the largest of the four strips around the footprint and the rest is
    // given up. In a 10 by 10 area with a footprint over x 2 to 4 and z 3 to 5 the strips measure
    // 30, 60, 50 and 20, so x 4 to 10 stays.
    const Float32 sizes[4] = {(footprint.z1 - area.z1) * (area.x2 - area.x1),
                              (area.z2 - area.z1) * (area.x2 - footprint.x2),
                              (area.z2 - footprint.z2) * (area.x2 - area.x1),
                              (area.z2 - area.z1) * (footprint.x1 - area.x1)};
    Sint32 best = -1;
    for (Sint32 i = 0; i < 4; ++i)
        if (sizes[i] > 0.0f && (best < 0 || sizes[i] > sizes[best]))
            best = i;
    // If no strip has a positive size the area collapses to a point, which the size tests of the
    // callers then pass over.
    if (best >= 0)
        area = candidates[best];
    else
        area = {area.x1, area.y1, area.z1, area.x1, area.y1, area.z1};
}

const char* cVYRConstructionOccupant::DustEffectName(Float32 size)
{
    if (size < 10.0f)
        return "small_dust";
    return size < 20.0f ? "medium_dust" : "large_dust";
}

Uint32 cVYRConstructionOccupant::WeldingEffectCount(Float32 size)
{
    // A size of exactly 20 already gets two effects and one of 30 gets three.
    if (size < 20.0f)
        return 1;
    return size < 30.0f ? 2 : 3;
}

cKWRefPtr<cIVYRPropOccupant> cVYRConstructionOccupant::_PlaceSiteProp(sArea& area, Uint32 entry,
                                                                      bool visible)
{
    cIVYRPropManager* props = _ConstructionPropManager();
    const sConstructionProp& kind = _ConstructionShared().props[entry];
    cKWRefPtr<cIVYRPropOccupant> prop;
    // On failure the area is left uncut; the callers count the attempt all the same.
    if (!props || !props->CreatePropByID(kind.propID, prop.AsOutParam()) || !prop)
        return nullptr;
    cPXRandom& random = _ConstructionRandom();
    const Float32 w = area.Width();
    const Float32 d = area.Depth();
    // 0 and 2 come first, so a draw of two gives just the orientations that do not swap the
    // extents. The other two are allowed when the prop also fits turned; that it fits unturned is
    // what the callers test beforehand.
    constexpr Sint32 kAnyTurn[4] = {0, 2, 1, 3};
    const Sint32 orientation = w > kind.sizeZ && d > kind.sizeX ? kAnyTurn[random.Uniform(4)]
                                                                : kAnyTurn[random.Uniform(2)];
    const bool turned = orientation == 1 || orientation == 3;
    const Float32 extentX = turned ? kind.sizeZ : kind.sizeX;
    const Float32 extentZ = turned ? kind.sizeX : kind.sizeZ;
    // The corner is drawn within the room left over and then moved to the centre. An extent of 4
    // in an area from 0 to 10 draws 0 to 6, so the centre lies between 2 and 8.
    const Float32 x =
        static_cast<Float32>(area.x1 + random.RangeDouble(0, w - extentX) + extentX / 2);
    const Float32 z =
        static_cast<Float32>(area.z1 + random.RangeDouble(0, d - extentZ) + extentZ / 2);
    // On a lot with a foundation the prop takes the height of the foundation's position. Otherwise
    // it takes the highest terrain under its four corners, so that no corner is buried in a slope.
    Float32 y = 0.0f;
    auto* developer = VYRGetCachedCitySubsystemAs<cIVYRLotDeveloper>(kVYRSubsystemLotDeveloper);
    if (cIVYRFoundationOccupant* foundation =
            developer ? developer->GetLotFoundation(mpLot) : nullptr)
    {
        Float32 top[3];
        foundation->GetOccupant()->GetPosition(top);
        y = top[1];
    }
    else if (const cITRNTerrain* terrain = _ConstructionTerrain())
    {
        y = -std::numeric_limits<Float32>::max();
        for (Float32 cx : {x - extentX / 2, x + extentX / 2})
            for (Float32 cz : {z - extentZ / 2, z + extentZ / 2})
                y = std::max(y, terrain->GetAltitude(cx, cz));
    }
    cIVYROccupant* occupant = prop->GetOccupant();
    occupant->SetPosition(x, y, z);
    prop->SetOrientation(orientation);
    // The flag sets the props inside the footprint apart from those in the yard.
    if (!visible)
        occupant->SetFlags(kFootprintPropFlag);
    props->InsertLotProp(mpLot, occupant);
    CutFootprint(area,
                 {x - extentX / 2, 0.0f, z - extentZ / 2, x + extentX / 2, 1.0f, z + extentZ / 2});
    return prop;
}

void cVYRConstructionOccupant::_PlaceYardProps(cFreeAreas& areas)
{
    const sConstructionShared& shared = _ConstructionShared();
    if (shared.props.empty())
        return;
    Sint32 count = _ConstructionRandom().Range(1, 4);
    // The loop ends when the count is used up or when a whole pass over areas and kinds finds
    // nothing that fits.
    for (bool placed = true; count > 0 && placed;)
    {
        placed = false;
        cVYRShuffledSequence areaOrder;
        areaOrder.n = static_cast<Sint32>(areas.size());
        areaOrder.Start(true);
        for (Sint32 a = 0; !placed && areaOrder.Next(a);)
        {
            sArea& area = areas[static_cast<size_t>(a)];
            if (!(area.Width() > 0 && area.Depth() > 0))
                continue;
            cVYRShuffledSequence kinds;
            kinds.n = static_cast<Sint32>(shared.props.size());
            kinds.Start(true);
            for (Sint32 k = 0; !placed && kinds.Next(k);)
            {
                const sConstructionProp& kind = shared.props[static_cast<size_t>(k)];
                // Both extents must be smaller than the area, as _PlaceSiteProp expects room for
                // the unturned prop.
                if (!(kind.sizeX < area.Width() && kind.sizeZ < area.Depth()))
                    continue;
                // Counted before the prop exists, so a kind that cannot be created uses up its
                // turn and cannot keep the loop going.
                --count;
                placed = true;
                if (cKWRefPtr<cIVYRPropOccupant> prop =
                        _PlaceSiteProp(area, static_cast<Uint32>(k), true))
                    mYardProps.push_back(prop);
            }
        }
    }
}

void cVYRConstructionOccupant::_PlaceWorkers(cFreeAreas& areas, sArea& scaffold)
{
    // Without preferences the detail counts as just high enough, and workers are placed.
    const cVYRPreferences* preferences = VYRGetCachedPreferences();
    if ((preferences ? preferences->GetCityDetail() : kConstructionWorkerDetail) <
        kConstructionWorkerDetail)
        return;
    cPXRandom& random = _ConstructionRandom();
    const Sint32 passes = random.Range(2, 4);
    bool placed = true;
    // Each pass puts at most one worker into the first area with room, in shuffled order; a pass
    // without such an area ends the yard's share.
    for (Sint32 pass = 0; pass < passes && placed; ++pass)
    {
        placed = false;
        cVYRShuffledSequence areaOrder;
        areaOrder.n = static_cast<Sint32>(areas.size());
        areaOrder.Start(true);
        for (Sint32 a = 0; !placed && areaOrder.Next(a);)
        {
            sArea& area = areas[static_cast<size_t>(a)];
            if (!(area.Width() > kConstructionWorkerRoom && area.Depth() > kConstructionWorkerRoom))
                continue;
            placed = true;
            _CreateWorker(area, false, kConstructionYardWorkers[random.Uniform(3)]);
        }
    }
    // One or two workers. The room is tested again before each, because _CreateWorker cuts the
    // scaffold area down.
    const Uint32 onScaffold = random.Uniform(2) + 1;
    for (Uint32 i = 0; i < onScaffold && scaffold.Width() > kConstructionWorkerRoom &&
                       scaffold.Depth() > kConstructionWorkerRoom;
         ++i)
        _CreateWorker(scaffold, true, kConstructionScaffoldWorkers[random.Uniform(2)]);
}

void cVYRConstructionOccupant::_CreateWorker(sArea& area, bool onScaffold, Uint32 kind)
{
    cPXRandom& random = _ConstructionRandom();
    // A worker gets a spot of 1 by 1 that keeps 0.5 away from the edges. Between 0 and 10 it
    // starts at 0.5 to 8.5 and ends by 9.5. The callers ask for more than kConstructionWorkerRoom,
    // which keeps the range from turning around.
    const Float64 x = random.RangeDouble(area.x1 + 0.5, area.x2 - 1.5);
    const Float64 z = random.RangeDouble(area.z1 + 0.5, area.z2 - 1.5);
    // The spot is cut out before the manager is looked up, so the area shrinks even if no worker
    // comes of it.
    CutFootprint(area, {static_cast<Float32>(x), 0.0f, static_cast<Float32>(z),
                        static_cast<Float32>(x + 1.0), 1.0f, static_cast<Float32>(z + 1.0)});
    cIVYRAutomataManager* pedestrians = _ConstructionPedestrians();
    if (!pedestrians)
        return;
    Float32 position[3] = {static_cast<Float32>(x + 0.5), 0.0f, static_cast<Float32>(z + 0.5)};
    // Scaffold workers start on the terrain too; SetLot's call of _SetLevel lifts them onto the
    // platform.
    if (const cITRNTerrain* terrain = _ConstructionTerrain())
        position[1] = terrain->GetAltitude(position[0], position[2]);
    const cKWPersistResourceKey model(kConstructionWorkerModelType, kConstructionWorkerModelGroup,
                                      kind);
    cKWRefPtr<cIVYRAutomaton> automaton(
        pedestrians->CreateAutomaton(kConstructionWorkerFlags, position, kConstructionWorkerMode,
                                     model, 0, kConstructionWorkerOption, 0));
    if (!automaton)
        return;
    automaton->SetFlag(kVYRAutomatonFlagSelfControl, false);
    const Float64 heading = random.RangeDouble(0.0, kConstructionTwoPi);
    // A unit vector in the ground plane, so the worker faces a random way.
    const Float32 direction[3] = {static_cast<Float32>(std::cos(heading)), 0.0f,
                                  static_cast<Float32>(std::sin(heading))};
    automaton->SetDirection(direction);
    mWorkers.push_back({false, onScaffold, cKWRefPtr<cIKWUnknown>(automaton.get())});
}

void cVYRConstructionOccupant::_PlaceFootprintProps(sArea& footprint)
{
    const sConstructionShared& shared = _ConstructionShared();
    const Float32 size = footprint.Width() * footprint.Depth();
    // Larger footprints get more: a scaffold of 40 by 40 measures 1600 and adds one for passing
    // 256 and one for passing 1024.
    Sint32 count =
        _ConstructionRandom().Range(0, 1) + (size > 256.0f ? 1 : 0) + (size > 1024.0f ? 1 : 0);
    for (bool placed = true; count > 0 && placed && shared.footprintProps > 0;)
    {
        placed = false;
        const Float32 w = footprint.Width();
        const Float32 d = footprint.Depth();
        cVYRShuffledSequence kinds;
        // Draws from the front part of the shared list, where the footprint kinds lie.
        kinds.n = static_cast<Sint32>(shared.footprintProps);
        kinds.Start(true);
        for (Sint32 k = 0; !placed && kinds.Next(k);)
        {
            const sConstructionProp& kind = shared.props[static_cast<size_t>(k)];
            if (!(kind.sizeX < w && kind.sizeZ < d))
                continue;
            --count;
            placed = true;
            if (cKWRefPtr<cIVYRPropOccupant> prop =
                    _PlaceSiteProp(footprint, static_cast<Uint32>(k), false))
                mFootprintProps.push_back(prop);
        }
    }
}

cKWRefPtr<cVYRPropOccupantVisualEffect> cVYRConstructionOccupant::_CreateEffect(const char* name)
{
    cKWRefPtr<cVYRPropOccupantVisualEffect> effect(new cVYRPropOccupantVisualEffect());
    cIVYROccupant* occupant = effect->GetOccupant();
    occupant->Init();
    Float32 position[3];
    // The building's position is a first place for every effect. The dust stays there, while the
    // welding sparks are moved each time stage 2 begins.
    mpBuilding->GetOccupant()->GetPosition(position);
    occupant->SetPosition(position[0], position[1], position[2]);
    effect->SetEffectName(name);
    return effect;
}

void cVYRConstructionOccupant::_CreateEffects()
{
    // The longer side of the scaffold decides both the dust effect and the number of welding
    // effects.
    const Float32 size = std::max(mScaffoldBox.Width(), mScaffoldBox.Depth());
    cIVYRPropManager* props = _ConstructionPropManager();
    mpDust = _CreateEffect(DustEffectName(size)).get();
    if (mpDust)
    {
        if (props)
            props->InsertLotProp(mpLot, mpDust->GetOccupant());
        mpDust->StartEffect(true);
    }
    for (Uint32 i = 0; i < WeldingEffectCount(size); ++i)
        if (cKWRefPtr<cVYRPropOccupantVisualEffect> effect = _CreateEffect("welding_sparks"))
        {
            // Sparks are created at rest; AdvanceToDay starts them with stage 2 and stops them
            // when it is over.
            effect->StopEffect(true);
            mWeldingEffects.push_back(effect);
            if (props)
                props->InsertLotProp(mpLot, effect->GetOccupant());
        }
}

std::vector<cVYRLotBaseTextureCell> cVYRConstructionOccupant::CollectDirtCells(Sint32 x1, Sint32 z1,
                                                                               Sint32 x2, Sint32 z2,
                                                                               cPXRandom& random)
{
    std::vector<cVYRLotBaseTextureCell> cells;
    const cIVYRCity* city = VYRGetCity();
    const cITRNTerrain* terrain = _ConstructionTerrain();
    // The rectangle includes its last row and column, so equal corners mean one cell and a
    // reversed rectangle none.
    if (!city || x2 < x1 || z2 < z1)
        return cells;
    cells.reserve(static_cast<size_t>(x2 - x1) * static_cast<size_t>(z2 - z1));
    for (Sint32 x = x1; x <= x2; ++x)
        for (Sint32 z = z1; z <= z2; ++z)
        {
            // Cells outside the city and cells with water get no dirt.
            if (x < 0 || z < 0 || x >= city->GetCellCountX() || z >= city->GetCellCountZ())
                continue;
            if (terrain && terrain->CellHasWater(static_cast<Uint32>(x), static_cast<Uint32>(z)))
                continue;
            cVYRLotBaseTextureCell& cell = cells.emplace_back();
            // Picks one of four textures whose instances lie 256 apart: kDirtInstance plus 0, 256,
            // 512 or 768.
            cell.texture = kDirtInstance + random.Uniform(4) * 256;
            cell.x = static_cast<Uint8>(x);
            cell.z = static_cast<Uint8>(z);
        }
    return cells;
}

void cVYRConstructionOccupant::_CreateDirt()
{
    Sint32 x1, z1, x2, z2;
    mpLot->GetCellRect(x1, z1, x2, z2);
    const std::vector<cVYRLotBaseTextureCell> cells =
        CollectDirtCells(x1, z1, x2, z2, _ConstructionRandom());
    auto* developer = VYRGetCachedCitySubsystemAs<cIVYRLotDeveloper>(kVYRSubsystemLotDeveloper);
    cKWRefPtr<cIVYRLotBaseTextureOccupant> ground;
    if (!developer || !developer->GetLotBaseTexture(mpLot, ground.AsOutParam(), true) || !ground)
        return;
    ground->SetTextures(cells.data(), static_cast<Uint32>(cells.size()), nullptr);
    cIVYROccupantManager* occupants = _ConstructionOccupantManager();
    cIVYROccupant* occupant = ground->GetOccupant();
    if (!occupants || !occupant)
        return;
    // A ground occupant that is already filed is moved, which refreshes its entry; inserting is
    // for one that is not filed yet.
    if (occupant->TestFlags(kConstructionFiledFlag))
        occupants->MoveOccupant(occupant, false);
    else
        occupants->InsertOccupant(occupant, 0);
}

void cVYRConstructionOccupant::_PlaceCrane(cFreeAreas& areas)
{
    mbCrane = false;
    // The building's property chooses the place: 1 beside it, 2 on top of it, 3 beside it and on
    // top if there is no room. A building without the property keeps 0 and gets no crane.
    Uint8 mode = 0;
    GetPropertyUint8(mpBuilding->GetOccupant()->GetPropertyHolder(), kVYRBuildingCraneModeProperty,
                     mode);
    if (mode < 1 || mode > 3)
        return;
    const sArea lot = _LotArea();
    const cCraneSizes& sizes = _ConstructionShared().craneSizes;
    cPXRandom& random = _ConstructionRandom();
    sCranePlacement placement;
    bool placed = false;
    if (mode != 2)
    {
        // The scaffold box still has its full height here, because _SetLevel has not run yet for
        // this site.
        placement = PlaceCraneBeside(areas, lot, mScaffoldBox.y2 - mScaffoldBox.y1, sizes,
                                     GetTuning(), random);
        placed = placement.side >= 0;
    }
    if (!placed && mode != 1)
        placed = PlaceCraneOnBuilding(_BuildingArea(), sizes, random, placement);
    if (!placed)
        return;
    mbCrane = true;
    mCraneSize = placement.size;
    mCranePosition[0] = placement.x;
    mCranePosition[1] = 0.0f;
    mCranePosition[2] = placement.z;
    mSwing.minimum = placement.minimum;
    mSwing.maximum = placement.maximum;
    _PlaceCraneModel();
    _PlaceCraneColumn();
}

cVYRConstructionOccupant::sCranePlacement
cVYRConstructionOccupant::PlaceCraneBeside(cFreeAreas& areas, const sArea& lot, Float32 height,
                                           const cCraneSizes& sizes, const sTuning& tuning,
                                           cPXRandom& random)
{
    sCranePlacement placement;
    // Width and depth of the building with its margins, read back from the gaps between opposite
    // strips.
    const Float32 w = areas[1].x1 - areas[3].x2;
    const Float32 d = areas[2].z1 - areas[0].z2;
    bool allowed[4] = {};
    Uint32 allowedCount = 0;
    Uint32 size = 0;
    // Sizes are tried in index order, and the first one that fits on some side ends the loop. The
    // increment has run by then, hence the size - 1 further down.
    for (; size < kCraneSizes && allowedCount == 0; ++size)
    {
        const sCraneSize& crane = sizes[size];
        if (crane.length == 0.0f)
            continue;
        // The scaffold must be at least 12 high. In addition its width must cover eight tenths of
        // the long arm, 24 for an arm of 30, or its depth must be at least 12.
        if (!((0.8f * crane.longArm <= w || d >= kConstructionCraneMinimumHeight) &&
              height >= kConstructionCraneMinimumHeight))
            continue;
        // A crane on one side reaches over the building into the strip opposite, so the building
        // and that strip together must be at least as long as the long arm. This is why side 3 is
        // tested with strip 1.
        allowed[3] = w + areas[1].Width() >= crane.longArm;
        allowed[1] = w + areas[3].Width() >= crane.longArm;
        allowed[2] = d + areas[0].Depth() >= crane.longArm;
        allowed[0] = d + areas[2].Depth() >= crane.longArm;
        // The strip on the crane's own side has to be thicker than clearance, short arm and base
        // together.
        const Float32 need = tuning.craneClearance + crane.shortArm + tuning.craneBaseSize;
        for (Uint32 side = 0; side < 4; ++side)
        {
            const Float32 thickness = side % 2 == 0 ? areas[side].Depth() : areas[side].Width();
            allowed[side] = allowed[side] && thickness > need;
            allowedCount += allowed[side] ? 1 : 0;
        }
    }
    if (allowedCount == 0)
        return placement;
    placement.size = static_cast<Uint8>(size - 1);
    const sCraneSize& crane = sizes[placement.size];
    // Picks the k-th allowed side, counted from 0. With sides 0, 2 and 3 allowed and k 1 it stops
    // at side 2; k is below the number of allowed sides, so the loop ends within one round.
    Uint32 k = random.Uniform(allowedCount);
    Uint32 side = 0;
    for (;; side = (side + 1) % 4)
        if (allowed[side] && k-- == 0)
            break;
    sArea& area = areas[side];
    // Measured from the edge of the strip that faces the building, so the crane stands close to it
    // in the middle of the strip.
    const Float32 inset = tuning.craneBaseSize * 0.5f + tuning.craneClearance;
    const Float32 middleX = (area.x1 + area.x2) / 2;
    const Float32 middleZ = (area.z1 + area.z2) / 2;
    const Float32 positions[4][2] = {{middleX, area.z2 - inset},
                                     {area.x1 + inset, middleZ},
                                     {middleX, area.z1 + inset},
                                     {area.x2 - inset, middleZ}};
    placement.side = static_cast<Sint32>(side);
    placement.x = positions[side][0];
    placement.z = positions[side][1];
    const Float64 l = crane.longArm;
    const bool across = side == 1 || side == 3;
    const Float64 reach = across ? std::min(lot.z2 - placement.z, placement.z - lot.z1)
                                 : std::min(lot.x2 - placement.x, placement.x - lot.x1);
    // Centre of the swing per side, and the half-turn used when the reach is not shorter.
    const Float64 centres[4] = {1.5 * kConstructionPi, kConstructionPi, 0.5 * kConstructionPi,
                                kConstructionTwoPi};
    // The swing stops where the tip of the long arm would pass the nearer lot edge. A reach of 10
    // with an arm of 20 allows asin(0.5), 30 degrees to either side of the centre; a reach as long
    // as the arm allows a quarter turn each way. The test also keeps the argument of asin below 1.
    const Float64 a = reach < l ? std::asin(reach / l) : 0.5 * kConstructionPi;
    placement.minimum = static_cast<Float32>(centres[side] - a);
    placement.maximum = static_cast<Float32>(centres[side] + a);
    // Half the side of the square that the crane blocks. It is clipped to the strip before it is
    // cut out, so yard props and workers keep clear of it.
    const Float32 r = tuning.craneClearance + crane.shortArm + tuning.craneBaseSize;
    const sArea box{placement.x - r, 0.0f, placement.z - r, placement.x + r, 1.0f, placement.z + r};
    sArea cut{std::max(box.x1, area.x1), std::max(box.y1, area.y1), std::max(box.z1, area.z1),
              std::min(box.x2, area.x2), std::min(box.y2, area.y2), std::min(box.z2, area.z2)};
    if (box.x1 > box.x2 || area.x1 > area.x2)
        cut = {1, 1, 1, 0, 0, 0};
    CutFootprint(area, cut);
    return placement;
}

bool cVYRConstructionOccupant::PlaceCraneOnBuilding(const sArea& building, const cCraneSizes& sizes,
                                                    cPXRandom& random, sCranePlacement& out)
{
    const Float32 dx = building.Width();
    const Float32 dz = building.Depth();
    // The jib lies along the longer side of the building, and the random draw decides which end it
    // points to.
    const bool alongX = dx >= dz;
    const bool low = random.NextRaw() < 0x7fffffffu;
    const Uint32 direction = alongX ? (low ? 0 : 2) : (low ? 1 : 3);
    const Float32 span = alongX ? dx : dz;
    Uint32 size = 0;
    // Takes the first usable size whose two arms together are shorter than that side; if there is
    // none, the caller goes without a crane.
    while (size < kCraneSizes &&
           !(sizes[size].length > 0.0f && sizes[size].shortArm + sizes[size].longArm < span))
        ++size;
    if (size == kCraneSizes)
        return false;
    const sCraneSize& crane = sizes[size];
    // Shifts the mast so that both arms together are centred on the building. Arms of 5 and 15
    // give 10 - 5 = 5: the mast stands 5 off the centre and the jib reaches 10 to each side of it.
    const Float32 off = (crane.shortArm + crane.longArm) * 0.5f - crane.shortArm;
    const Float32 centreX = (building.x1 + building.x2) / 2;
    const Float32 centreZ = (building.z1 + building.z2) / 2;
    // Half the width across the jib limits the swing here, in place of the distance to the lot's
    // edge.
    const Float64 half = (alongX ? dz : dx) / 2.0;
    const Float64 l = crane.longArm;
    const Float64 a = half < l ? std::asin(half / l) : 0.5 * kConstructionPi;
    // Centre of the swing by direction.
    const Float64 centres[4] = {kConstructionTwoPi, 0.5 * kConstructionPi, kConstructionPi,
                                1.5 * kConstructionPi};
    out.side = -1;
    out.size = static_cast<Uint8>(size);
    out.x = direction == 0 ? centreX - off : direction == 2 ? centreX + off : centreX;
    out.z = direction == 1 ? centreZ + off : direction == 3 ? centreZ - off : centreZ;
    out.minimum = static_cast<Float32>(centres[direction] - a);
    out.maximum = static_cast<Float32>(centres[direction] + a);
    return true;
}

Uint32 cVYRConstructionOccupant::TickMilliseconds(Uint32 milliseconds,
                                                  const cIVYRSimulator* simulator)
{
    if (!simulator)
        return milliseconds;
    // A tick of 40 at scale 2.5 counts as 100 and a scale of 0 stops the animation. A negative
    // scale is taken as 0, and the cap keeps the conversion within 32 bits.
    const Float64 scaled = Float64(milliseconds) * std::max(simulator->GetTimeScale(), 0.0f);
    return static_cast<Uint32>(std::min(std::nearbyint(scaled), 4294967295.0));
}

bool cVYRConstructionOccupant::SwingCrane(sCraneSwing& swing, Uint32 milliseconds,
                                          Float32 turnMilliseconds, cPXRandom& random,
                                          Float32& angle)
{
    // State 0 turns the crane, 1 lets it rest and 2 picks the next target. While the period runs,
    // an angle comes back in state 0 alone; every other path returns false and leaves angle
    // untouched.
    swing.timer += milliseconds;
    if (swing.timer < swing.period)
    {
        if (swing.state != 0)
            return false;
        const Float32 s = static_cast<Float32>(swing.timer) / static_cast<Float32>(swing.period);
        // Eases in and out: a quarter of the time covers 0.15625 of the way, half the time covers
        // half. The period is above 0 here, since the timer is below it.
        const Float32 e = (3.0f - 2.0f * s) * s * s;
        angle = swing.previous + (swing.target - swing.previous) * e;
        return true;
    }
    swing.timer = 0;
    switch (swing.state)
    {
        case 0:
            swing.state = 1;
            // A rest of 1000 to 1999 milliseconds.
            swing.period = random.Uniform(1000) + 1000;
            break;
        case 1:
            // The period is kept, so the same length of rest runs once more in state 2 before a
            // target is chosen.
            swing.state = 2;
            break;
        case 2:
        {
            swing.state = 0;
            const Float64 mid = (swing.maximum - swing.minimum) * 0.5 + swing.minimum;
            // The new target comes from the half of the range in which the crane does not stand.
            // In a range from 0 to 2, a crane at 1.4 gets a target between 0 and 1.
            swing.previous = swing.target;
            swing.target = static_cast<Float32>(swing.previous >= mid
                                                    ? random.RangeDouble(swing.minimum, mid)
                                                    : random.RangeDouble(mid, swing.maximum));
            // The time grows with the angle, turnMilliseconds being that of a full turn, so a
            // quarter turn takes a quarter of it. A period of 0 ends at the next call without
            // reaching the division above.
            swing.period = static_cast<Uint32>(std::nearbyint(
                turnMilliseconds * std::fabs(swing.target - swing.previous) / kConstructionTwoPi));
            break;
        }
        default:
            break;
    }
    return false;
}

bool cVYRConstructionOccupant::Write(cIKWWriteStream& stream)
{
    // Read takes the fields in exactly this order. Any change to the order or the widths needs a
    // new version and a branch in Read.
    stream.WriteUint16(kVersion);
    if (!cVYROccupant::Write(stream))
        return !stream.IsFailed();
    VYRWriteObjectRef(stream, mpLot);
    VYRWriteObjectRef(stream, mpBuilding);
    // A site without a transform writes a default one, so the layout stays the same.
    VYRWriteOccupantTransform(stream, mpTransform ? *mpTransform : cVYROccupantTransform());
    for (const sArea* box : {&mBounds, &mScaffoldBox})
        for (Float32 value : {box->x1, box->y1, box->z1, box->x2, box->y2, box->z2})
            stream.WriteFloat32(value);
    VYRWriteBool(stream, mbCrane);
    VYRWriteTriple(stream, mCranePosition);
    for (const auto* list : {&mYardProps, &mFootprintProps})
    {
        stream.WriteUint32(static_cast<Uint32>(list->size()));
        for (const cKWRefPtr<cIVYRPropOccupant>& prop : *list)
            VYRWriteObjectRef(stream, prop);
    }
    stream.WriteUint32(static_cast<Uint32>(mWeldingEffects.size()));
    for (const cKWRefPtr<cVYRPropOccupantVisualEffect>& effect : mWeldingEffects)
        VYRWriteObjectRef(stream, static_cast<cIVYRPropOccupantVisualEffect*>(effect.get()));
    VYRWriteObjectRef(stream, mpDust);
    const sSchedule& s = mSchedule;
    stream.WriteSint8(static_cast<Sint8>(s.stage));
    for (Uint32 value : {s.startDay, s.reserved, s.nextEventDay, s.floorCount, s.floorIndex})
        stream.WriteUint32(value);
    stream.WriteFloat32(s.floorsHeight);
    stream.WriteFloat32(s.foundationTop);
    // Stage 3's days come before stage 2's in the record, and Read keeps to that.
    for (Uint32 value : {s.stage0Days, s.stage1Days, s.stage3Days, s.stage2Days, s.animationMs})
        stream.WriteUint32(value);
    stream.WriteSint8(static_cast<Sint8>(mSwing.state));
    stream.WriteFloat32(mSwing.minimum);
    stream.WriteFloat32(mSwing.maximum);
    VYRWriteBool(stream, mSwing.reserved);
    stream.WriteUint32(mSwing.timer);
    stream.WriteUint32(mSwing.period);
    stream.WriteFloat32(mSwing.target);
    stream.WriteFloat32(mSwing.previous);
    stream.WriteUint8(mCraneSize);
    stream.WriteUint32(static_cast<Uint32>(mWorkers.size()));
    for (const sWorker& worker : mWorkers)
    {
        VYRWriteBool(stream, worker.reserved);
        VYRWriteBool(stream, worker.onScaffold);
        VYRWriteObjectRef(stream, worker.automaton);
    }
    return !stream.IsFailed();
}

namespace
{

// Each stored reference takes at least four bytes, a worker two more.
constexpr Uint64 kConstructionReferenceBytes = 4;
constexpr Uint64 kConstructionWorkerBytes = 6;
// Used when workers are read back. The result is held as a plain unknown reference, and its users
// ask it for kVYRAutomatonIID.
constexpr Uint32 kConstructionAutomatonIID = 0xa9b40f05;

// A stored count the bytes left can hold; false for one they cannot.
bool _ConstructionReadCount(cIKWReadStream& stream, Uint64 bytesEach, Uint32& count)
{
    count = 0;
    if (!stream.ReadUint32(&count))
        return false;
    Uint64 left = 0;
    // With 20 bytes left and 4 bytes each, a count of 5 passes and 6 is refused before anything is
    // allocated for it. The product is formed in 64 bits and cannot wrap. If the stream cannot
    // tell what is left, the fixed maximum alone applies.
    if (count > kVYRMaxReferenceCount ||
        (VYRGetBytesLeft(stream, left) && Uint64(count) * bytesEach > left))
    {
        KWLogError("Error: cVYRConstructionOccupant::Read : Count beyond the record refused "
                   "(%08x)\n",
                   count);
        return false;
    }
    return true;
}

// The objects asked for by interface, held as tHeld: the interface itself, or the class that
// alone answers the class id asked for.
template <typename tHeld, typename tInterface = tHeld>
bool _ConstructionReadRefs(cIKWReadStream& stream, Uint32 iid, std::vector<cKWRefPtr<tHeld>>& out)
{
    Uint32 count = 0;
    if (!_ConstructionReadCount(stream, kConstructionReferenceBytes, count))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        cKWRefPtr<tInterface> object;
        // A reference that does not read may have consumed nothing: it fails the list.
        if (!VYRReadObjectRef(stream, iid, object.AsPPVoid(), false))
            return false;
        // A reference can be read and still resolve to nothing. The null is kept in the list, so
        // whoever walks it has to test its entries.
        out.push_back(static_cast<tHeld*>(object.get()));
    }
    return !stream.IsFailed();
}

} // namespace

bool cVYRConstructionOccupant::_RefuseRecord()
{
    // A refused site stays inert: without its building it neither builds nor advances.
    mpLot.Reset();
    mpBuilding.Reset();
    mbRebuildPending = false;
    mbCranePending = false;
    return false;
}

bool cVYRConstructionOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // A later record's layout is unknown: reading it would misplace every field.
    if (version < kOldestVersion || version > kVersion)
    {
        KWLogError("Error: cVYRConstructionOccupant::Read : Unknown record version (%08x)\n",
                   version);
        return false;
    }
    // Set this early so that the post city init message rebuilds the site; _RefuseRecord takes it
    // back.
    mbRebuildPending = true;
    if (!cVYROccupant::Read(stream))
        return !stream.IsFailed();
    mpLot.Reset();
    mpBuilding.Reset();
    // The results are not tested here. If the building does not resolve, its pointer stays null
    // and the site neither builds nor advances.
    VYRReadObjectRef(stream, kVYRLotIID, mpLot.AsPPVoid(), false);
    VYRReadObjectRef(stream, kVYRBuildingOccupantIID, mpBuilding.AsPPVoid(), false);
    cVYROccupantTransform transform;
    // The oldest version stored the transform in its full form, and the later ones use the form
    // that Write produces.
    if (version == kOldestVersion)
        VYRReadOccupantTransformFull(stream, transform);
    else
        VYRReadOccupantTransform(stream, transform);
    mpTransform = std::make_unique<cVYROccupantTransform>(transform);
    for (sArea* box : {&mBounds, &mScaffoldBox})
        for (Float32* value : {&box->x1, &box->y1, &box->z1, &box->x2, &box->y2, &box->z2})
            stream.ReadFloat32(value);
    // Goes into the pending flag and not into mbCrane, because the model and the column are not
    // placed until _PostCityInit.
    VYRReadBool(stream, mbCranePending);
    VYRReadTriple(stream, mCranePosition);
    if (!_ConstructionReadRefs(stream, kVYRPropOccupantIID, mYardProps) ||
        !_ConstructionReadRefs(stream, kVYRPropOccupantIID, mFootprintProps) ||
        !_ConstructionReadRefs<cVYRPropOccupantVisualEffect, cIVYRPropOccupantVisualEffect>(
            stream, kVYRPropOccupantVisualEffectCID, mWeldingEffects))
        return _RefuseRecord();
    VYRReadObjectRef(stream, kVYRPropOccupantVisualEffectCID, mpDust.AsPPVoid(), false);
    sSchedule& s = mSchedule;
    Sint8 stage = 0;
    stream.ReadSint8(&stage);
    // Widened with its sign, so a stored -1 becomes 0xffffffff and is caught by the test against
    // kLastStage below.
    s.stage = static_cast<Uint32>(static_cast<Sint32>(stage));
    for (Uint32* value : {&s.startDay, &s.reserved, &s.nextEventDay, &s.floorCount, &s.floorIndex})
        stream.ReadUint32(value);
    stream.ReadFloat32(&s.floorsHeight);
    stream.ReadFloat32(&s.foundationTop);
    for (Uint32* value :
         {&s.stage0Days, &s.stage1Days, &s.stage3Days, &s.stage2Days, &s.animationMs})
        stream.ReadUint32(value);
    Sint8 swingState = 0;
    stream.ReadSint8(&swingState);
    mSwing.state = swingState;
    stream.ReadFloat32(&mSwing.minimum);
    stream.ReadFloat32(&mSwing.maximum);
    VYRReadBool(stream, mSwing.reserved);
    stream.ReadUint32(&mSwing.timer);
    stream.ReadUint32(&mSwing.period);
    stream.ReadFloat32(&mSwing.target);
    stream.ReadFloat32(&mSwing.previous);
    stream.ReadUint8(&mCraneSize);
    Uint32 workers = 0;
    if (!_ConstructionReadCount(stream, kConstructionWorkerBytes, workers))
        return _RefuseRecord();
    for (Uint32 i = 0; i < workers && !stream.IsFailed(); ++i)
    {
        sWorker worker;
        VYRReadBool(stream, worker.reserved);
        VYRReadBool(stream, worker.onScaffold);
        if (!VYRReadObjectRef(stream, kConstructionAutomatonIID, worker.automaton.AsPPVoid(),
                              false))
            return _RefuseRecord();
        mWorkers.push_back(worker);
    }
    // The single values above are read without a test of their own; a failure in any of them shows
    // up here, before the stage and floor values are judged.
    if (stream.IsFailed())
        return _RefuseRecord();
    // A stage past the last, no floors to divide the completion by, or a floor beyond the one
    // after the last would drive the stage machine off its table.
    if (s.stage > kLastStage || s.floorCount == 0 || s.floorIndex > s.floorCount + 1)
    {
        KWLogError("Error: cVYRConstructionOccupant::Read : Stage or floor refused (%08x)\n",
                   s.stage);
        return _RefuseRecord();
    }
    // A crane of no known size cannot be placed again: the site goes on without it.
    if (mCraneSize >= kCraneSizes)
        mbCranePending = false;
    return true;
}
