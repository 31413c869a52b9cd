/*
 * Aims a helicopter's searchlight and places its lit spot, its dust and its ground indicator.
 * UpdateLights and UpdateEffects switch effects by view level, flight phase and state, then hand
 * them their transforms. The aim is kept in mSpotDirection in the body's own frame, so the beam
 * swings with the helicopter until AimSearchlight or a picked point changes it. The helpers use
 * unit vectors and quaternions, and measure each turn from a beam pointing straight down.
 */
#include "automata/VYRAutomataFlight.h"
#include "automata/aircraft/cVYRHelicopter.h"
#include "automata/aircraft/cVYRHelicopterFlight.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "effects/cIVYREffectsManager.h"
#include "gameui/cIVYRView3DWin.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{

using LightsQuat = std::array<Float32, 4>; // x, y, z, w

constexpr Float32 kLightsRest[3] = {0.0f, -1.0f, 0.0f};
constexpr Float32 kLightsDustHeight = 60.0f;

// The lights show in the normal city view only; without a view window that is the mode.
bool LightsInNormalView()
{
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    return !view || view->GetViewLevelValue() == 1;
}

bool LightsNormalise(Float32 (&v)[3])
{
    const Float32 length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The negated test also catches NaN, which compares false with everything. On failure v is
    // left untouched, so a caller can put its own axis in.
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    for (Float32& value : v)
        value /= length;
    return true;
}

// The shortest turn taking the unit vector a onto the unit vector v.
LightsQuat LightsArc(const Float32 (&a)[3], const Float32 (&v)[3])
{
    // This is the cosine of the angle between a and v only while both have unit length, which the
    // half-angle roots below rely on.
    const Float32 c = a[0] * v[0] + a[1] * v[1] + a[2] * v[2];
    if (c >= 0.9999f)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    // Opposite vectors have no usable cross product, so a half turn about a perpendicular axis is
    // taken: for a = (0, -1, 0) that is (-1, 0, 0), with w = 0.
    if (c <= -0.9999f)
    {
        Float32 axis[3] = {a[1], -a[0], 0.0f};
        // This fails when a lies along z, and then the x axis is perpendicular to it.
        if (!LightsNormalise(axis))
        {
            axis[0] = 1.0f;
            axis[1] = axis[2] = 0.0f;
        }
        return {axis[0], axis[1], axis[2], 0.0f};
    }
    Float32 axis[3] = {a[1] * v[2] - a[2] * v[1], a[2] * v[0] - a[0] * v[2],
                       a[0] * v[1] - a[1] * v[0]};
    LightsNormalise(axis);
    // The half-angle formulas avoid finding the angle itself: for a quarter turn c is 0, and both
    // w and s are about 0.707.
    const Float32 w = std::sqrt((1.0f + c) * 0.5f);
    const Float32 s = std::sqrt((1.0f - c) * 0.5f);
    return {axis[0] * s, axis[1] * s, axis[2] * s, w};
}

void LightsMatrix(const LightsQuat& q, Float32 (&m)[3][3])
{
    const Float32 x = q[0], y = q[1], z = q[2], w = q[3];
    m[0][0] = 1 - 2 * (y * y + z * z);
    m[0][1] = 2 * (x * y - z * w);
    m[0][2] = 2 * (x * z + y * w);
    m[1][0] = 2 * (x * y + z * w);
    m[1][1] = 1 - 2 * (x * x + z * z);
    m[1][2] = 2 * (y * z - x * w);
    m[2][0] = 2 * (x * z - y * w);
    m[2][1] = 2 * (y * z + x * w);
    m[2][2] = 1 - 2 * (x * x + y * y);
}

void LightsApply(const Float32 (&m)[3][3], const Float32 (&v)[3], Float32 (&out)[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}

// The transpose of a rotation is its inverse, so this takes a world direction back into the body's
// frame.
void LightsApplyTransposed(const Float32 (&m)[3][3], const Float32 (&v)[3], Float32 (&out)[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = m[0][i] * v[0] + m[1][i] * v[1] + m[2][i] * v[2];
}

} // namespace

// Moves the aim part of the way toward the target. It starts from the beam held in
// mSearchlightTransform, blends the two turns and stores the result; UpdateLights draws it later,
// while the spotlight input is not held.
void cVYRHelicopter::AimSearchlight(const Float32 (&target)[3], Float32 dt)
{
    if (!mSearchlight || !mFlight)
        return;
    Float32 beam[3];
    LightsApply(mSearchlightTransform.rotation, kLightsRest, beam);
    Float32 toward[3] = {target[0] - mPosition[0], target[1] - mPosition[1],
                         target[2] - mPosition[2]};
    if (!LightsNormalise(beam) || !LightsNormalise(toward))
        return;
    const LightsQuat q0 = LightsArc(kLightsRest, beam);
    LightsQuat q1 = LightsArc(kLightsRest, toward);
    // A dt of 0.1 covers a fifth of the turn, and 0.5 or more reaches the target in one call.
    const Float32 share = std::min(1.0f, 2.0f * dt);
    // A quaternion and its negative are the same rotation; flipping the sign makes the blend take
    // the shorter way round.
    if (q0[0] * q1[0] + q0[1] * q1[1] + q0[2] * q1[2] + q0[3] * q1[3] < 0.0f)
        for (Float32& value : q1)
            value = -value;
    LightsQuat q;
    Float32 length = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        q[i] = q0[i] + (q1[i] - q0[i]) * share;
        length += q[i] * q[i];
    }
    // A straight blend shortens the quaternion, and LightsMatrix needs unit length. If the two
    // cancel out, the old aim stays.
    length = std::sqrt(length);
    if (!(length > 0.0f))
        return;
    for (Float32& value : q)
        value /= length;
    Float32 turned[3][3];
    LightsMatrix(q, turned);
    Float32 newBeam[3];
    LightsApply(turned, kLightsRest, newBeam);
    LightsApplyTransposed(mFlight->body.rotation, newBeam, mSpotDirection);
}

void cVYRHelicopter::UpdateLights()
{
    if (!mSearchlight || !mSpotlight || !mFlight)
        return;
    const bool show =
        LightsInNormalView() && mSearchlightWanted && mFlight->phase != kVYRHeliPhaseParked;
    for (cIVYREffect* light : {mSearchlight.get(), mSpotlight.get()})
    {
        if (show && !light->IsRunning())
            light->Start(0);
        else if (!show && light->IsRunning())
            light->Stop(1);
    }
    // Nothing gives the model's locator, so the searchlight stands at the helicopter.
    const Float32 origin[3] = {mPosition[0], mPosition[1], mPosition[2]};
    auto* drive = dynamic_cast<cVYRHelicopterDriveState*>(FindState(kVYRStateControlled));
    Float32 beam[3];
    // While input 8 is held the beam follows mSpotPoint. Its direction is also stored in the
    // body's frame, so that on release the beam stays where it was pointing.
    if (drive && drive->mControls[8].mOnTime >= 0.0f)
    {
        for (int i = 0; i < 3; ++i)
            beam[i] = mSpotPoint[i] - origin[i];
        if (LightsNormalise(beam))
            LightsApplyTransposed(mFlight->body.rotation, beam, mSpotDirection);
    }
    else
    {
        LightsApply(mFlight->body.rotation, mSpotDirection, beam);
        LightsNormalise(beam);
    }
    Float32 hit[3];
    // A level or rising beam casts no ray, and mSpotPoint then keeps its last place.
    if (beam[1] < 0.0f && _PickAlongRay(origin, beam, hit))
        std::copy(hit, hit + 3, mSpotPoint);
    else if (mSpotlight->IsRunning())
        mSpotlight->Stop(1);
    if (drive)
        std::copy(mSpotPoint, mSpotPoint + 3, drive->mSpotlightTarget);

    LightsMatrix(LightsArc(kLightsRest, beam), mSearchlightTransform.rotation);
    std::copy(origin, origin + 3, mSearchlightTransform.translation);
    mSearchlightTransform.kind |= cVYRModelTransform::kRotationSet;
    ++mSearchlightTransform.serial;
    mSearchlight->SetTransform(mSearchlightTransform);
    std::copy(mSpotPoint, mSpotPoint + 3, mSpotTransform.translation);
    mSpotTransform.kind |= cVYRModelTransform::kTranslationSet;
    ++mSpotTransform.serial;
    mSpotlight->SetTransform(mSpotTransform);
}

void cVYRHelicopter::UpdateEffects()
{
    if (!mFlight)
        return;
    const bool normalView = LightsInNormalView();
    const Float32 ground = GetGroundHeight(mPosition);
    if (mDust)
    {
        const cIVYRCity* city = VYRGetCity();
        const auto* terrain = city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
        // Off the terrain counts as not low, so the dust stops there. Over it, 59 units above the
        // ground raises dust and 60 does not.
        const bool low = terrain && terrain->IsInside(mPosition[0], mPosition[2]) &&
                         mPosition[1] - ground < kLightsDustHeight;
        if (normalView && mFlight->phase != kVYRHeliPhaseParked && low)
        {
            if (!mDust->IsRunning())
                mDust->Start(0);
            cVYRModelTransform at;
            std::copy(mPosition, mPosition + 3, at.translation);
            at.kind = cVYRModelTransform::kTranslationSet;
            mDust->SetTransform(at);
        }
        else if (mDust->IsRunning())
            mDust->Stop(0);
    }
    if (mIndicator)
    {
        // FindState searches the whole stack, so the indicator stays on while another state covers
        // the controlled one.
        if (normalView && FindState(kVYRStateControlled))
        {
            // Upright on the ground under the helicopter.
            cVYRModelTransform at;
            at.translation[0] = mPosition[0];
            at.translation[1] = ground;
            at.translation[2] = mPosition[2];
            at.kind = cVYRModelTransform::kTranslationSet;
            mIndicator->SetTransform(at);
            if (!mIndicator->IsRunning())
                mIndicator->Start(0);
        }
        else if (mIndicator->IsRunning())
            mIndicator->Stop(0);
    }
    mStillBlades.UpdateEffects();
    mSpinningBlades.UpdateEffects();
    UpdateEffectTransforms();
}
