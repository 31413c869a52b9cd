/*
 * Moves a boat by one tick at a time and poses its model to match. LoadDriveParameters fills
 * mDrive, which the move reads for its speed and turn limits, its turning circles and its angles.
 * MoveStep starts from the transform the model has now, goes straight or along an arc, leans and
 * pitches the hull, and then publishes the result. The boat's place exists twice: mMotionPosition
 * and mHeading are worked on here, and _PublishPlacement copies them to mPosition and mDirection.
 * MoveStep also keeps the position it left, and UndoMove goes back to that one.
 */
#include "automata/water/cVYRWatercraft.h"

#include "automata/script/cVYROccupantGroup.h"
#include "automata/water/VYRWatercraftKinds.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "terrain/cITRNTerrain.h"

#include <cmath>
#include <cstring>
#include <variant>

namespace
{

constexpr Uint32 kMotionParameterCount = 40;
// The parameters are copied between the struct and flat arrays with memcpy, so the struct must
// hold exactly 40 floats. A new field needs a new count and a default at the same place in the
// list.
static_assert(sizeof(cVYRWatercraftDriveParams) == kMotionParameterCount * sizeof(Float32));

// In table order; the three derived ones (MinTurn, the two pitch modifiers) are 0 here and
// computed after the others.
constexpr Float32 kMotionDefaults[kMotionParameterCount] = {
    0.1f,       0.001f,     1.0f,        0.05f,  0.2f,       5.0f,    -0.1f,      0.3f,
    0.0f,       2.0f,       0.001f,      50.0f,  5.0f,       0.001f,  0.001f,     0.1f,
    0.5f,       0.0f,       0.31415927f, 0.0f,   0.2617994f, 8000.0f, 0.7853975f, 0.95f,
    2.1816616f, 1.0471976f, 10.0f,       0.5f,   0.25f,      0.75f,   -2000.0f,   3000.0f,
    150.0f,     0.0f,       2.0f,        100.0f, 300.0f,     90.0f,   1.0f,       1.0f};

// The group's own table wins, then the first one met in the order of GetAncestors. Tables are not
// merged: a 0 in the chosen table is filled from kMotionDefaults, even where a later ancestor
// gives a value.
const cVYRWatercraftDriveParams* MotionTableOf(const cVYROccupantGroup* group)
{
    if (!group)
        return nullptr;
    if (const auto* own = std::get_if<cVYRWatercraftDriveParams>(&group->mMotionDrive))
        return own;
    for (const cVYROccupantGroup* ancestor : group->GetAncestors())
        if (const auto* table = std::get_if<cVYRWatercraftDriveParams>(&ancestor->mMotionDrive))
            return table;
    return nullptr;
}

// A usable divisor: not 0 and finite.
bool MotionDivides(Float32 value)
{
    return value != 0.0f && std::isfinite(value);
}

// With low 1 and high -1 a value of 0 gives 1, as the low bound is tested first. A NaN fails both
// tests and comes back unchanged.
Float32 MotionClamp(Float32 value, Float32 low, Float32 high)
{
    // Not std::clamp: a table may give its bounds the wrong way round.
    return value < low ? low : value > high ? high : value;
}

// out must not be the same array as v, because out[0] is written while v[0] is still needed for
// the other two rows.
void MotionApply(const Float32 (&m)[3][3], const Float32 (&v)[3], Float32 (&out)[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}

bool MotionFinite(const Float32* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

const cITRNTerrain* MotionTerrain()
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
}

Float32 MotionSeaLevel()
{
    const cITRNTerrain* terrain = MotionTerrain();
    return terrain ? terrain->GetSeaLevel() : 0.0f;
}

} // namespace

// A 0 in the table means "not given", so a table cannot ask for 0 itself. With no table at all,
// given stays zero and the boat runs on the defaults.
void cVYRWatercraft::LoadDriveParameters()
{
    const cVYRWatercraftDriveParams* table = MotionTableOf(GetTemplate());
    Float32 given[kMotionParameterCount] = {};
    if (table)
        std::memcpy(given, table, sizeof(given));
    // A value that is not finite would reach the radius and the angle as a NaN: it takes the
    // default as 0.0 does.
    const auto usable = [](Float32 value) { return value != 0.0f && std::isfinite(value); };
    Float32 values[kMotionParameterCount];
    for (Uint32 i = 0; i < kMotionParameterCount; ++i)
        values[i] = usable(given[i]) ? given[i] : kMotionDefaults[i];
    std::memcpy(&mDrive, values, sizeof(values));
    // The derived values come last because they read MaxTurn, MaxSpeed and the two largest angles
    // after the defaults have been filled in. A MaxTurn of 2 gives a MinTurn of -2, and a largest
    // side angle of 0.5 then gives a side modifier of 0.25.
    if (!usable(table ? table->MinTurn : 0.0f))
        mDrive.MinTurn = -mDrive.MaxTurn;
    if (!usable(table ? table->ForwardMotionPitchModifier : 0.0f))
        mDrive.ForwardMotionPitchModifier = mDrive.ForwardMotionPitchMaxAngle / mDrive.MaxSpeed;
    if (!usable(table ? table->SideMotionPitchModifier : 0.0f))
        mDrive.SideMotionPitchModifier = mDrive.SideMotionPitchMaxAngle / mDrive.MaxTurn;
}

void cVYRWatercraft::SetPositionAndHeading(const Float32* position, const Float32* heading)
{
    // What the base refuses stays out of the boat's own copy too: a NaN would reach every
    // later move.
    if (position && MotionFinite(position))
        std::memcpy(mMotionPosition, position, sizeof(mMotionPosition));
    if (heading && MotionFinite(heading) &&
        (heading[0] != 0.0f || heading[1] != 0.0f || heading[2] != 0.0f))
        std::memcpy(mHeading, heading, sizeof(mHeading));
    cVYRAutomatonBase::MoveTo(position, heading);
    UpdateEffectTransforms();
    PoseModelInstances();
}

// Without a main model the result is a fresh transform. With one it is the pose of the last tick,
// so whatever a step does not overwrite, such as the rotation, carries over.
void cVYRWatercraft::_GetTransform(cVYRModelTransform& out) const
{
    out = cVYRModelTransform{};
    if (cIVYRAnimatedModel* model = GetMainModel())
        model->GetDrawable()->GetTransform(out);
}

// mPose is kept even when there is no model to pass it on to.
void cVYRWatercraft::_SetTransform(const cVYRModelTransform& transform)
{
    mPose = transform;
    if (cIVYRAnimatedModel* model = GetMainModel())
        model->GetDrawable()->SetTransform(transform);
}

// With heading false, mDirection keeps its value and OnMoved is told that only the position
// changed.
void cVYRWatercraft::_PublishPlacement(bool heading)
{
    std::memcpy(mPosition, mMotionPosition, sizeof(mPosition));
    if (heading)
        std::memcpy(mDirection, mHeading, sizeof(mDirection));
    OnMoved(true, heading);
    UpdateEffectTransforms();
    PoseModelInstances();
}

void cVYRWatercraft::MoveStep(Float32& dt)
{
    // A negative or NaN tick counts as none, an endless one as the longest.
    dt = dt > 0.0f ? (dt < mDrive.MaxMillisecondDelta ? dt : mDrive.MaxMillisecondDelta) : 0.0f;
    cVYRModelTransform transform;
    _GetTransform(transform);
    // The limits are applied before the move, because MoveOnArc and ApplyRoll divide speed and
    // turn by them and count on the ratios staying in range.
    mTurn = MotionClamp(mTurn, mDrive.MinTurn, mDrive.MaxTurn);
    mMotionSpeed = MotionClamp(mMotionSpeed, mDrive.MinSpeed, mDrive.MaxSpeed);
    Float32 next[3] = {mMotionPosition[0], mMotionPosition[1], mMotionPosition[2]};
    if (mMotionSpeed != 0.0f && mTurn == 0.0f)
        MoveStraight(dt, transform, next);
    else if (mMotionSpeed != 0.0f)
    {
        // The arc's rotation serves twice: MoveOnArc swings the position with it, and the heading
        // is turned by it here, so the boat keeps pointing along the circle.
        cVYRModelTransform rotation;
        MoveOnArc(dt, transform, next, rotation);
        std::memcpy(mPreviousHeading, mHeading, sizeof(mHeading));
        Float32 turned[3];
        MotionApply(rotation.rotation, mHeading, turned);
        if (VYRWatercraftNormalise(turned))
            std::memcpy(mHeading, turned, sizeof(mHeading));
    }
    // Saved for UndoMove before the new position is taken. If next is not finite, the boat keeps
    // its place and both positions are equal.
    std::memcpy(mPreviousPosition, mMotionPosition, sizeof(mMotionPosition));
    if (MotionFinite(next))
        std::memcpy(mMotionPosition, next, sizeof(mMotionPosition));
    if (mMotionSpeed != 0.0f || mTurn != 0.0f)
        ApplyMotionAttitude(transform);
    _SetTransform(transform);
    _PublishPlacement(true);
}

// The distance is SpeedModifier * speed * dt: 0.001 * 20 * 50 ms moves the boat by 1. Only the
// level part of the heading counts, so the height stays, and a heading with no level part leaves
// the boat where it is.
void cVYRWatercraft::MoveStraight(Float32 dt, cVYRModelTransform& transform, Float32 (&next)[3])
{
    Float32 direction[3] = {mHeading[0], 0.0f, mHeading[2]};
    std::memcpy(next, mMotionPosition, sizeof(next));
    if (VYRWatercraftNormalise(direction))
    {
        const Float32 distance = mDrive.SpeedModifier * mMotionSpeed * dt;
        next[0] = mMotionPosition[0] + distance * direction[0];
        next[2] = mMotionPosition[2] + distance * direction[2];
    }
    std::memcpy(transform.translation, next, sizeof(next));
    transform.kind |= cVYRModelTransform::kTranslationSet;
    ++transform.serial;
}

// Swings the boat about a centre beside it, on the side of the turn. The distance becomes an
// angle, so a length of 2 on a radius of 20 turns by 0.1 radians. Going astern makes the length
// negative and runs the same circle backwards.
void cVYRWatercraft::MoveOnArc(Float32 dt, cVYRModelTransform& transform, Float32 (&next)[3],
                               cVYRModelTransform& rotation)
{
    std::memcpy(next, mMotionPosition, sizeof(next));
    // The heading turned a quarter in the level plane: (0, 0, 1) gives (1, 0, 0), the side on
    // which a positive turn has its centre.
    Float32 side[3] = {mHeading[2], 0.0f, -mHeading[0]};
    VYRWatercraftNormalise(side);
    const Float32 length = mDrive.SpeedModifier * mMotionSpeed * dt;
    // Faster boats take a wider circle and harder turns a tighter one. At half speed and half turn
    // the factor is 0.5 + 0.5 + 0.5 = 1.5; at full speed and full turn it is also 1.5, and at full
    // speed with hardly any turn it nears 2.5.
    Float32 radius = 0.0f;
    if (mMotionSpeed > 0.0f)
        radius =
            (mMotionSpeed / mDrive.MaxSpeed + 0.5f + (1.0f - std::fabs(mTurn) / mDrive.MaxTurn)) *
            mDrive.BaseForwardTurnRadius;
    else
        radius = (std::fabs(mMotionSpeed) / std::fabs(mDrive.MinSpeed) + 0.5f +
                  (1.0f - std::fabs(mTurn) / std::fabs(mDrive.MinTurn))) *
                 mDrive.BaseBackwardTurnRadius;
    if (rotation.kind != 0)
        rotation.SetIdentity();
    // A circle of no size has no centre to turn about: the boat stays where it is.
    if (MotionDivides(radius))
    {
        const Float32 sense = mTurn > 0.0f ? 1.0f : -1.0f;
        Float32 centre[3];
        for (int i = 0; i < 3; ++i)
            centre[i] = mMotionPosition[i] + radius * sense * side[i];
        // The centre lies at sea level, so a boat at that height has a level spoke and stays at
        // that height all along the arc.
        centre[1] = MotionSeaLevel();
        Float32 spoke[3] = {mMotionPosition[0] - centre[0], mMotionPosition[1] - centre[1],
                            mMotionPosition[2] - centre[2]};
        VYRWatercraftNormalise(spoke);
        const Float32 angle = sense * length / radius;
        const Float32 c = std::cos(angle);
        const Float32 s = std::sin(angle);
        for (auto& row : rotation.rotation)
        {
            // Both old values are read first, since the new row[2] still needs the old row[0].
            const Float32 x = row[0];
            const Float32 z = row[2];
            row[0] = x * c - z * s;
            row[2] = z * c + x * s;
        }
        rotation.kind |= cVYRModelTransform::kRotationSet;
        ++rotation.serial;
        Float32 swung[3];
        MotionApply(rotation.rotation, spoke, swung);
        for (Float32& v : swung)
            v *= rotation.scale;
        // Back to unit length, so that rotation.scale does not change how far from the centre the
        // boat ends up.
        VYRWatercraftNormalise(swung);
        for (int i = 0; i < 3; ++i)
            next[i] = centre[i] + radius * swung[i];
    }
    std::memcpy(transform.translation, next, sizeof(next));
    transform.kind |= cVYRModelTransform::kTranslationSet;
    ++transform.serial;
}

// ApplyRoll has to come first, because the up axis is read from the rotation it writes. Astern it
// writes nothing, and the up axis is the one already in the transform.
void cVYRWatercraft::ApplyMotionAttitude(cVYRModelTransform& transform)
{
    if (mMotionSpeed == 0.0f)
        return;
    ApplyRoll(transform);
    Float32 up[3] = {transform.rotation[0][1] * transform.scale,
                     transform.rotation[1][1] * transform.scale,
                     transform.rotation[2][1] * transform.scale};
    VYRWatercraftNormalise(up);
    // The lower bound of 0 keeps the bow level when a negative speed makes the product negative.
    // With a largest angle of 0.3 at speed 60, a speed of 30 gives 0.15.
    const Float32 pitch = MotionClamp(mDrive.ForwardMotionPitchModifier * mMotionSpeed, 0.0f,
                                      mDrive.ForwardMotionPitchMaxAngle);
    // The heading turned by the pitch about heading x up, which lifts the bow.
    static constexpr Float32 kWorldUp[3] = {0.0f, 1.0f, 0.0f};
    Float32 axis[3];
    VYRWatercraftCross(mHeading, kWorldUp, axis);
    VYRWatercraftNormalise(axis);
    Float32 bow[3];
    VYRWatercraftRotate(mHeading, axis, pitch, bow);
    VYRWatercraftNormalise(bow);
    // This raises the pose only, not mMotionPosition. It does not add up over the ticks, because
    // the move has just overwritten the translation with next.
    transform.translation[1] += mDrive.ForwardMotionPitchMaxAngle * 0.5f;
    VYRWatercraftSetFrame(transform, up, bow);
    transform.kind |= cVYRModelTransform::kTranslationSet;
    ++transform.serial;
}

// Only a boat going ahead leans. The modifier derived from the table's limits gives the full angle
// at full speed and full turn, and a quarter of it at half of both.
void cVYRWatercraft::ApplyRoll(cVYRModelTransform& transform)
{
    if (mMotionSpeed <= 0.0f)
        return;
    const Float32 roll =
        MotionClamp(mMotionSpeed / mDrive.MaxSpeed * mDrive.SideMotionPitchModifier * mTurn,
                    -mDrive.SideMotionPitchMaxAngle, mDrive.SideMotionPitchMaxAngle);
    Float32 axis[3] = {mHeading[0], mHeading[1], mHeading[2]};
    VYRWatercraftNormalise(axis);
    const Float32 s = std::sin(roll * 0.5f);
    const Float32 w = std::cos(roll * 0.5f);
    const Float32 x = axis[0] * s;
    const Float32 y = axis[1] * s;
    const Float32 z = axis[2] * s;
    // The quaternion's matrix stored transposed: the up axis leans towards the turn's centre.
    const Float32 m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                             {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                             {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            transform.rotation[i][j] = m[j][i];
    transform.kind |= cVYRModelTransform::kRotationSet;
    ++transform.serial;
}

// Goes back one step only, as a second call finds the same saved position. The heading is not
// touched, which is why the placement is published without it.
void cVYRWatercraft::UndoMove()
{
    std::memcpy(mMotionPosition, mPreviousPosition, sizeof(mMotionPosition));
    cVYRModelTransform transform;
    _GetTransform(transform);
    std::memcpy(transform.translation, mMotionPosition, sizeof(mMotionPosition));
    transform.kind |= cVYRModelTransform::kTranslationSet;
    ++transform.serial;
    _SetTransform(transform);
    _PublishPlacement(false);
}

// This is more than a question: a boat that is off the city gets the leave state pushed here. That
// test comes before the look at the current state, so it also applies to boats aground or sinking.
bool cVYRWatercraft::MayMove()
{
    if (TestFlag(kVYRAutomatonFlagRemove))
        return false;
    if (IsOffCity())
    {
        _PushState(kVYRWatercraftStateLeave);
        return false;
    }
    const Uint32 state = GetCurrentStateId();
    return state != kVYRWatercraftStateRunAground && state != kVYRWatercraftStateSinking;
}

// One corner of the boat's cell rectangle outside the city is enough. Without a city nothing
// counts as off it.
bool cVYRWatercraft::IsOffCity() const
{
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        return false;
    Sint32 rect[4];
    GetCellRect(rect);
    return !city->IsCellInCity(rect[0], rect[1]) || !city->IsCellInCity(rect[0], rect[3]) ||
           !city->IsCellInCity(rect[2], rect[1]) || !city->IsCellInCity(rect[2], rect[3]);
}

bool cVYRWatercraft::IsOverLand() const
{
    const cIVYRCity* city = VYRGetCity();
    const cITRNTerrain* terrain = MotionTerrain();
    if (!city || !terrain)
        return false;
    Sint32 x = 0;
    Sint32 z = 0;
    city->WorldToCell(mMotionPosition[0], mMotionPosition[2], x, z);
    if (!city->IsCellInCity(x, z))
        return false;
    // Ground exactly at sea level still counts as water, since only a higher top is land.
    return terrain->GetSeaLevel() <
           terrain->GetCellTopAltitude(static_cast<Uint32>(x), static_cast<Uint32>(z));
}
