/*
 * Ties a fire to the occupant it burns, derives flame counts from that occupant's size and keeps
 * at most one visual effect per flame in step with the fire's stage. SetTarget must come before
 * the first SetStage, because it works out the counts that BuildFlames uses when SetStage finds no
 * flames. BuildFlames only places flames; _RecreateEffect then gives them the effects of the
 * stage. After a load, Read brings back stage, target and flames without effects, and Init creates
 * those effects. Shutdown frees the flames first and then unmarks and drops the target.
 */
#include "city/cVYRFireOccupant.h"

#include "automata/cIVYRAutomataControllerManager.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRFlamePlacement.h"
#include "city/cVYRLinearCurve.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/VYRDrawableTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{

// The smallest stored flame: version, kind, facing, position and a placement without parts.
constexpr Uint32 kFireMinFlameBytes = 2 + 1 + 4 + 3 * 4 + 1;

// The row is the stage counted from 0 and column 1 is for wall flames, so stage 2 on a wall gives
// "wfire_3".
const char* const kFireEffectNames[cVYRFireOccupant::kStageCount][2] = {
    {"fire_1", "wfire_1"}, {"fire_2", "wfire_2"}, {"fire_3", "wfire_3"},
    {"fire_4", "wfire_4"}, {"fire_5", "wfire_5"},
};

// The quarter turns' cosine and sine, exact.
constexpr Float32 kFireTurnCos[4] = {1, 0, -1, 0};
constexpr Float32 kFireTurnSin[4] = {0, 1, 0, -1};
// The automata controller of a burning building.
constexpr const char* kFireController = "fire_occupant";

// A curve value as a flame count, rounded half to even. Nothing below 0 and no NaN makes flames;
// a value past the range saturates rather than wrap.
Uint32 _FireFlameCount(Float32 value)
{
    // The test is negated because a comparison with NaN is false, so NaN ends up here along with 0
    // and the negatives.
    if (!(value > 0))
        return 0;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. Float64 is needed because Float32
    // cannot hold 4294967295 exactly, which would shift the limit tested below.
    const Float64 rounded = std::nearbyint(static_cast<Float64>(value));
    return rounded >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<Uint32>(rounded);
}

// The city view's mode; without a view, the mode a new view starts in, which shows flames.
Uint32 _FireViewFilterMode()
{
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    return view ? view->GetViewLevelValue() : cVYRFireOccupant::kViewFilterModeShown;
}

} // namespace

cVYRFireOccupant::cVYRFireOccupant()
{
    mType = kVYROccupantTypeFire;
}

cVYRFireOccupant::~cVYRFireOccupant() = default;

cIKWUnknown* cVYRFireOccupant::Create()
{
    return static_cast<cIVYRFireOccupant*>(new cVYRFireOccupant());
}

const char* cVYRFireOccupant::GetEffectName(Sint32 stage, bool wallFlame)
{
    if (stage < 0 || stage >= kStageCount)
        return nullptr;
    return kFireEffectNames[stage][wallFlame ? 1 : 0];
}

// Built on the first call and shared by all fires. SetTarget evaluates it once per target, so a
// curve loaded later leaves counts already worked out as they are.
cVYRPiecewiseLinearCurve& cVYRFireOccupant::GetRoofFlameCurve()
{
    static cVYRPiecewiseLinearCurve curve;
    return curve;
}

cVYRPiecewiseLinearCurve& cVYRFireOccupant::GetWallFlameCurve()
{
    static cVYRPiecewiseLinearCurve curve;
    return curve;
}

bool cVYRFireOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRFireOccupantIID)
        return cVYROccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRFireOccupant*>(this);
    // The pointer handed out counts as a reference, which the caller has to release.
    AddRef();
    return true;
}

bool cVYRFireOccupant::SetTarget(cIVYROccupant* target)
{
    mpTarget = target;
    if (!target)
        return true;
    cIKWPropertyHolder* properties = target->GetPropertyHolder();
    // A target without the property gets a maximum stage of 2.
    if (!GetPropertyUint32(properties, kMaximumStageProperty, mMaximumStage))
        mMaximumStage = kDefaultMaximumStage;
    Float32 minimum[3];
    Float32 maximum[3];
    target->GetBoundingBox(minimum, maximum);
    const Float32 dx = maximum[0] - minimum[0];
    const Float32 dy = maximum[1] - minimum[1];
    const Float32 dz = maximum[2] - minimum[2];
    // The areas come from the target's box. One 16 wide, 10 high and 8 deep reads the roof curve
    // at 16 * 8 = 128 and the wall curve at 2 * (160 + 80) = 480, the four sides together.
    mRoofFlameCount = _FireFlameCount(GetRoofFlameCurve().Evaluate(dx * dz));
    mWallFlameCount = _FireFlameCount(GetWallFlameCurve().Evaluate(2 * (dx * dy + dz * dy)));
    // Shutdown takes back the burning mark, the counter step and the controller, so anything added
    // to the target here needs its counterpart there.
    SetPropertyBool(properties, kBurningProperty, true);
    target->IncrementCounter(kTargetCounter);
    if (target->GetOccupantType() == kVYROccupantTypeBuilding)
        if (auto* controllers = VYRGetCachedCitySubsystemAs<cIVYRAutomataControllerManager>(
                kVYRSubsystemAutomataControllerManager))
            controllers->CreateControllerByName(target, kFireController, nullptr);
    return true;
}

void cVYRFireOccupant::SetStage(Sint32 stage)
{
    // Setting the same stage again must not restart the effects that are running.
    if (stage == mStage)
        return;
    mStage = stage;
    // Flames are placed once and then kept: later stages swap only their effects, not their
    // positions.
    if (mFlames.empty())
        BuildFlames();
    for (const std::unique_ptr<sFlame>& flame : mFlames)
        _RecreateEffect(*flame);
}

// Drops the old effect before asking for the new one. A stage outside 0 to 4, such as the initial
// -1, has no effect name, so the flame stays in the list without an effect until a later stage
// supplies one.
void cVYRFireOccupant::_RecreateEffect(sFlame& flame)
{
    if (flame.effect)
    {
        flame.effect->Stop(0);
        flame.effect.Reset();
    }
    auto* effects = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    const char* name = GetEffectName(mStage, flame.wallFlame);
    if (!effects || !name || !effects->CreateEffect(name, flame.effect.AsOutParam()) ||
        !flame.effect)
        return;
    // The new effect has no transform from this flame yet, so it is placed before it starts.
    _UpdatePlacement(flame);
    if (flame.shown)
        flame.effect->Start(0);
}

Uint32 cVYRFireOccupant::AdjustResponderWeight(Sint32 delta)
{
    // A negative delta removes no more than is there: weight 10 with delta -15 loses min(10, 15)
    // and ends at 0. The unsigned subtraction yields the magnitude even for the lowest Sint32,
    // whose plain negation would overflow.
    if (delta >= 0)
        mResponderWeight += static_cast<Uint32>(delta);
    else
        mResponderWeight -= std::min(mResponderWeight, 0u - static_cast<Uint32>(delta));
    return mResponderWeight;
}

Uint32 cVYRFireOccupant::CheckDeadline(Uint32 value)
{
    // 0 stands for unset. From there the values 100, 90 and 101 answer 100, 100 and 0, and the
    // next nonzero value arms the deadline afresh.
    if (mDeadline == 0)
        mDeadline = value;
    else if (value > mDeadline)
        mDeadline = 0;
    return mDeadline;
}

void cVYRFireOccupant::SetFlamesShown(bool shown)
{
    for (const std::unique_ptr<sFlame>& flame : mFlames)
        _SetFlameShown(*flame, shown);
}

void cVYRFireOccupant::BuildFlames()
{
    const bool shown = _FireViewFilterMode() == kViewFilterModeShown;
    std::vector<sVYRFlameSample> samples;
    // The sampler gets both counts as one sum and each sample says whether it is a wall flame; the
    // box placement below takes the two counts apart.
    if (VYRSampleSurface(mRoofFlameCount + mWallFlameCount, mpTarget, samples))
        mbFlamesFromModel = true;
    else
    {
        Float32 minimum[3];
        Float32 maximum[3];
        GetBoundingBox(minimum, maximum);
        const bool plant = mpTarget && mpTarget->GetOccupantType() == kVYROccupantTypeFlora;
        VYRPlaceFlamesOnBox(mRoofFlameCount, mWallFlameCount, minimum, maximum, plant,
                            VYRGetFlameBoxRandom(), samples);
    }
    mFlames.clear();
    mFlames.reserve(samples.size());
    for (const sVYRFlameSample& sample : samples)
    {
        auto flame = std::make_unique<sFlame>();
        flame->created = true;
        _CopySample(sample, *flame);
        // The flame has no effect yet, so this only clears its flag, which _RecreateEffect later
        // reads to leave the effect unstarted.
        if (!shown)
            _SetFlameShown(*flame, false);
        mFlames.push_back(std::move(flame));
    }
}

void cVYRFireOccupant::ResampleFlames()
{
    // The flag is not part of the stored record, so the flames of a freshly loaded fire stay where
    // the record put them.
    if (!mbFlamesFromModel || mFlames.empty())
        return;
    std::vector<sVYRFlameSample> samples;
    // Samples and flames are paired by index, so a different number of samples leaves every flame
    // where it was.
    if (!VYRSampleSurface(static_cast<Uint32>(mFlames.size()), mpTarget, samples) ||
        samples.size() != mFlames.size())
        return;
    const bool shown = _FireViewFilterMode() == kViewFilterModeShown;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // The effect keeps its name until the next stage, even when the kind changes.
        _CopySample(samples[i], *mFlames[i]);
        // This can only hide flames; one that is already hidden stays so until SetFlamesShown.
        if (!shown)
            _SetFlameShown(*mFlames[i], false);
    }
}

bool cVYRFireOccupant::Init()
{
    if (IsInitialized())
        return true;
    cVYROccupant::Init();
    AddToGroup(kGroup);
    // Flames from Read have a position and a shown flag but no effect. The stage was read with
    // them, so SetStage with that same stage would return early and create nothing.
    for (const std::unique_ptr<sFlame>& flame : mFlames)
    {
        flame->created = true;
        _RecreateEffect(*flame);
    }
    return true;
}

bool cVYRFireOccupant::Shutdown()
{
    if (!IsInitialized())
        return true;
    _FreeFlames();
    if (mpTarget)
    {
        // The reference must still be held here, since all three steps act on the target.
        SetPropertyBool(mpTarget->GetPropertyHolder(), kBurningProperty, false);
        mpTarget->DecrementCounter(kTargetCounter);
        if (auto* controllers = VYRGetCachedCitySubsystemAs<cIVYRAutomataControllerManager>(
                kVYRSubsystemAutomataControllerManager))
            controllers->DetachControllerByName(mpTarget.get(), kFireController);
        mpTarget.Reset();
    }
    cVYROccupant::Shutdown();
    return true;
}

void cVYRFireOccupant::GetPosition(Float32 (&position)[3]) const
{
    if (mpTarget)
        mpTarget->GetPosition(position);
    else
        cVYROccupant::GetPosition(position);
}

void cVYRFireOccupant::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    if (mpTarget)
        mpTarget->GetBoundingBox(minimum, maximum);
    else
        cVYROccupant::GetBoundingBox(minimum, maximum);
}

// Read takes the fields in exactly this order, so a change to either needs the other and a new
// kVersion. Flame counts, responder weight, deadline, origin tag and the shown flags are not
// stored.
bool cVYRFireOccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    if (!cVYROccupant::Write(stream))
        return !stream.IsFailed();
    stream.WriteUint32(mIntensity);
    // The stage passes through unsigned form and back, so -1 is stored as 0xFFFFFFFF and returns
    // as -1.
    stream.WriteUint32(static_cast<Uint32>(mStage));
    stream.WriteUint32(mMaximumStage);
    VYRWriteObjectRef(stream, mpTarget);
    stream.WriteUint32(static_cast<Uint32>(mFlames.size()));
    for (const std::unique_ptr<sFlame>& flame : mFlames)
    {
        stream.WriteUint16(kFlameVersion);
        VYRWriteBool(stream, flame->wallFlame);
        stream.WriteUint32(flame->facing);
        VYRWriteTriple(stream, flame->position);
        VYRWriteOccupantTransform(stream, flame->placement);
    }
    return !stream.IsFailed();
}

bool cVYRFireOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    if (version != kVersion)
        return _RefuseRead("Unknown record version", version);
    if (!cVYROccupant::Read(stream))
        return _RefuseRead("Occupant record refused", version);
    stream.ReadUint32(&mIntensity);
    Uint32 stage = 0;
    if (stream.ReadUint32(&stage))
        mStage = static_cast<Sint32>(stage);
    stream.ReadUint32(&mMaximumStage);
    mpTarget.Reset();
    VYRReadObjectRef(stream, kVYROccupantIID, mpTarget.AsPPVoid(), false);
    Uint32 count = 0;
    if (!stream.ReadUint32(&count))
        return _RefuseRead("Flame count missing", 0);
    Uint64 left = 0;
    // Checked before any flame is allocated. A flame takes at least 20 bytes, so 100 bytes left
    // allow 5 flames and a count of 6 is refused. When the bytes left are unknown, only the fixed
    // limit applies.
    if (count >= kVYRMaxVectorCount ||
        (VYRGetBytesLeft(stream, left) && count > left / kFireMinFlameBytes))
        return _RefuseRead("Stored flame count refused", count);
    for (Uint32 i = 0; i < count; ++i)
    {
        auto flame = std::make_unique<sFlame>();
        if (!_ReadFlame(stream, *flame))
            return _RefuseRead("Flame record refused", i);
        mFlames.push_back(std::move(flame));
    }
    if (stream.IsFailed())
        return _RefuseRead("Record cut short", count);
    return true;
}

void cVYRFireOccupant::_UpdatePlacement(sFlame& flame)
{
    cVYROccupantTransform& placement = flame.placement;
    // Facings wrap at four: 5 acts as 1, with cosine 0 and sine 1, and gives the rows (0, 0, 1),
    // (0, 1, 0) and (-1, 0, 0), a quarter turn about the vertical axis.
    const Uint32 turn = flame.facing % 4;
    const Float32 c = kFireTurnCos[turn];
    const Float32 s = kFireTurnSin[turn];
    const Float32 rotation[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    std::copy(&rotation[0][0], &rotation[0][0] + 9, &placement.rotation[0][0]);
    std::copy_n(flame.position, 3, placement.translation);
    placement.scale = 1.0f;
    placement.flags = cVYROccupantTransform::kRotated | cVYROccupantTransform::kTranslated;
    placement.changeCounter = 2;
    // The stored placement is current even without an effect; _RecreateEffect calls again once
    // there is one to move.
    if (!flame.effect)
        return;
    cVYRModelTransform handed;
    VYRCopyTransformToDrawable(placement, handed);
    flame.effect->SetTransform(handed);
}

void cVYRFireOccupant::_SetFlameShown(sFlame& flame, bool shown)
{
    if (flame.shown == shown)
        return;
    flame.shown = shown;
    if (!flame.effect)
        return;
    if (shown)
        flame.effect->Start(1);
    else
        flame.effect->Stop(1);
}

void cVYRFireOccupant::_CopySample(const sVYRFlameSample& sample, sFlame& flame)
{
    flame.wallFlame = sample.wallFlame;
    flame.facing = sample.facing;
    std::copy_n(sample.position, 3, flame.position);
    _UpdatePlacement(flame);
}

bool cVYRFireOccupant::_ReadFlame(cIKWReadStream& stream, sFlame& flame)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version < kOldestFlameVersion)
        return false;
    VYRReadBool(stream, flame.wallFlame);
    stream.ReadUint32(&flame.facing);
    VYRReadTriple(stream, flame.position);
    // Only version 2 takes the full form; the version was already checked to be no lower.
    if (version == kOldestFlameVersion)
        VYRReadOccupantTransformFull(stream, flame.placement);
    else
        VYRReadOccupantTransform(stream, flame.placement);
    return !stream.IsFailed();
}

void cVYRFireOccupant::_FreeFlames()
{
    for (const std::unique_ptr<sFlame>& flame : mFlames)
    {
        // A running effect is stopped before its reference goes, as dropping the reference need
        // not end it.
        if (flame->created && flame->effect && flame->effect->IsRunning())
            flame->effect->Stop(0);
        flame->effect.Reset();
        flame->created = false;
    }
    mFlames.clear();
}

// Logs, frees the flames read so far and returns false, so that Read can return its result
// directly. The value is a version, a flame count or a flame's index, depending on the step that
// failed.
bool cVYRFireOccupant::_RefuseRead(const char* what, Uint32 value)
{
    KWLogError("Error: cVYRFireOccupant::Read : %s (%08x)\n", what, value);
    _FreeFlames();
    return false;
}
