/*
 * Poses a crashing boat from the time elapsed in its crash sequence. PoseSinking and
 * PoseRunAground each work out the angle for mCrashTime, build a frame from a rolled up vector and
 * a bow, then set and publish it. A false return means the sequence is over. Both roll about
 * mPreviousHeading, which is not changed here while mHeading is rewritten, so the roll follows
 * from time and does not pile up from pose to pose.
 */
#include "automata/water/cVYRWatercraft.h"

#include "automata/water/VYRWatercraftKinds.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "terrain/cITRNTerrain.h"

#include <cmath>
#include <cstring>

namespace
{

const cITRNTerrain* CrashTerrain()
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
}

// Falls back to straight up without a city or terrain.
void CrashNormalAt(const Float32* position, Float32 (&out)[3])
{
    out[0] = 0.0f;
    out[1] = 1.0f;
    out[2] = 0.0f;
    if (const cITRNTerrain* terrain = CrashTerrain())
        terrain->GetSurfaceNormal(position[0], position[2], out);
    VYRWatercraftNormalise(out);
}

} // namespace

bool cVYRWatercraft::PoseSinking()
{
    const Float32 total = mDrive.CrashPitchTotal;
    const Float32 share = mCrashTime / mDrive.CrashSequenceMillisecondMax;
    cVYRModelTransform transform;
    _GetTransform(transform);
    // The angle grows in proportion to time: 3000 of 6000 milliseconds with a total of 1.2 gives
    // 0.6.
    const Float32 c = share * total;
    mCrashAngle = c;
    if (c >= total)
        return false;
    Float32 p[3] = {mPreviousHeading[0], mPreviousHeading[1], mPreviousHeading[2]};
    VYRWatercraftNormalise(p);
    static constexpr Float32 kUp[3] = {0.0f, 1.0f, 0.0f};
    Float32 up[3];
    // Roll turns the up vector about the old heading and pitch turns the bow about the horizontal
    // axis across it, both by the same angle; the two sink flags pick the directions.
    VYRWatercraftRotate(kUp, p, mSinkRollReverse ? c : -c, up);
    Float32 pitchAxis[3];
    VYRWatercraftCross(p, kUp, pitchAxis);
    VYRWatercraftNormalise(pitchAxis);
    Float32 bow[3];
    VYRWatercraftRotate(p, pitchAxis, mSinkPitchDown ? -c : c, bow);
    VYRWatercraftNormalise(bow);
    VYRWatercraftSetFrame(transform, up, bow);
    Float32 turned[3];
    for (int i = 0; i < 3; ++i)
        turned[i] = transform.rotation[i][0] * mHeading[0] +
                    transform.rotation[i][1] * mHeading[1] + transform.rotation[i][2] * mHeading[2];
    if (VYRWatercraftNormalise(turned))
        std::memcpy(mHeading, turned, sizeof(mHeading));
    if (c > 0.6f * total)
    {
        const cITRNTerrain* terrain = CrashTerrain();
        const Float32 sea = terrain ? terrain->GetSeaLevel() : 0.0f;
        const Float32 ground =
            terrain ? terrain->GetAltitude(mMotionPosition[0], mMotionPosition[2]) : sea;
        Float32 d = (sea - ground) * 0.5f;
        if (d > 0.0f)
            d = 0.0f;
        const Float32 q = (c - 0.6f * total) / (0.6f * total);
        transform.translation[1] = sea - q * d;
        transform.kind |= cVYRModelTransform::kTranslationSet;
        ++transform.serial;
        // The old position has to be saved before the height changes.
        std::memcpy(mPreviousPosition, mMotionPosition, sizeof(mPreviousPosition));
        mMotionPosition[1] = sea - share * d;
    }
    _SetTransform(transform);
    _PublishPlacement(true);
    return true;
}

bool cVYRWatercraft::PoseRunAground(Float32 dt)
{
    const Float32 period = mDrive.CrashSequenceMillisecondMax;
    const Float32 total = mDrive.CrashRunAgroundRollTotal;
    const Float32 t = mCrashTime;
    if (t >= period)
        return false;
    // The slide runs in a lambda so that its returns end only this step; the roll below still runs
    // in the same call.
    if (mSliding && t < period * 0.5f)
        [&]
        {
            Float32 normal[3];
            CrashNormalAt(mMotionPosition, normal);
            if (VYRWatercraftAngle(normal, mHeading, true) <=
                mDrive.CrashClimableTerrainAngleThreshold)
            {
                mSliding = 0;
                return;
            }
            // Applied once per call whatever dt is: a modifier of 0.9 leaves about 35 percent
            // after ten updates.
            mMotionSpeed *= mDrive.CrashRunAgroundSpeedReductionModifier;
            cVYRModelTransform roll;
            ApplyRoll(roll);
            Float32 up[3];
            for (int i = 0; i < 3; ++i)
                up[i] = roll.rotation[i][0] * normal[0] + roll.rotation[i][1] * normal[1] +
                        roll.rotation[i][2] * normal[2];
            const Float32 step = dt * mDrive.SpeedModifier * mMotionSpeed;
            const Float32 next[2] = {mMotionPosition[0] + mHeading[0] * step,
                                     mMotionPosition[2] + mHeading[2] * step};
            const cIVYRCity* city = VYRGetCity();
            const cITRNTerrain* terrain = CrashTerrain();
            if (!city || !terrain || !city->IsPointInCity(next[0], next[1]))
            {
                mSliding = 0;
                return;
            }
            Sint32 x = 0;
            Sint32 z = 0;
            city->WorldToCell(next[0], next[1], x, z);
            const Float32 top =
                terrain->GetCellTopAltitude(static_cast<Uint32>(x), static_cast<Uint32>(z));
            // The negated comparison makes a NaN height stop the slide as well; a drop counts just
            // like a rise.
            if (!(std::fabs(top - mMotionPosition[1]) < mDrive.CrashMaxAltitudeIncrease))
            {
                mSliding = 0;
                return;
            }
            Float32 bow[3] = {mHeading[0], mHeading[1], mHeading[2]};
            VYRWatercraftNormalise(bow);
            cVYRModelTransform transform;
            VYRWatercraftSetFrame(transform, up, bow);
            transform.translation[0] = next[0];
            transform.translation[1] = top;
            transform.translation[2] = next[1];
            transform.kind |= cVYRModelTransform::kTranslationSet;
            _SetTransform(transform);
            std::memcpy(mPreviousPosition, mMotionPosition, sizeof(mPreviousPosition));
            mMotionPosition[0] = next[0];
            mMotionPosition[1] = top;
            mMotionPosition[2] = next[1];
            _PublishPlacement(true);
        }();
    // Read after the slide, so a slide that ended in this call already uses the faster roll: at a
    // fifth of the period it gives 0.5 of the total instead of 0.2, and the total is reached at
    // 0.4 of the period.
    const Float32 r =
        mSliding && t < period * 0.5f ? t / period * total : 2.5f * total * t / period;
    const Float32 delta = r - mCrashAngle;
    mCrashAngle = r;
    if (r >= total)
        return false;
    cVYRModelTransform transform;
    _GetTransform(transform);
    Float32 normal[3];
    CrashNormalAt(mMotionPosition, normal);
    Float32 axis[3] = {mPreviousHeading[0], mPreviousHeading[1], mPreviousHeading[2]};
    VYRWatercraftNormalise(axis);
    Float32 up[3];
    VYRWatercraftRotate(normal, axis, r, up);
    const Float32 c = std::cos(delta);
    const Float32 s = std::sin(delta);
    // Yaws the heading about the vertical by this call's change of angle only, since mHeading
    // already holds the earlier turns; the up vector uses the whole angle. Heading (0, 0, 1) with
    // delta 0.1 gives an x of about 0.1.
    Float32 bow[3] = {mHeading[0] * c + mHeading[2] * s, mHeading[1],
                      -mHeading[0] * s + mHeading[2] * c};
    VYRWatercraftNormalise(bow);
    VYRWatercraftSetFrame(transform, up, bow);
    std::memcpy(transform.translation, mMotionPosition, sizeof(transform.translation));
    transform.kind |= cVYRModelTransform::kTranslationSet;
    _SetTransform(transform);
    std::memcpy(mHeading, bow, sizeof(mHeading));
    _PublishPlacement(true);
    return true;
}
