/*
 * Draws a number of animation plays at Init and counts them down in Update when the first model is
 * on its last frame, dismissing the pedestrian when none are left. Init and QueryInterface go
 * straight to cVYRGroundAutomaton and Update calls no base at all, so changes to those methods in
 * cVYRPedestrian do not reach this class.
 */
#include "automata/pedestrians/cVYRPedestrianOneShot.h"
#include "automata/VYRAutomataGlobals.h"
#include "automata/pedestrians/VYRPedestrianTuning.h"
#include "city/cIVYROccupant.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "resdb/KWPropertyFunctions.h"
#include "util/cPXMersenneTwister.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr Uint32 kOneShotPlaysProperty = 0xea958845;

} // namespace

Uint8 VYRDrawOneShotPlays(const Uint8 (&range)[2], cPXMersenneTwister& random)
{
    // Widened to Uint32 so that a range of 0 to 255 gives a span of 256 without wrapping. A range
    // of {7, 3} becomes 3 + Uniform(5), which is 3 to 7.
    const Uint32 low = std::min(range[0], range[1]);
    const Uint32 high = std::max(range[0], range[1]);
    return static_cast<Uint8>(low + random.Uniform(high - low + 1));
}

cVYRPedestrianOneShot::cVYRPedestrianOneShot(Uint32 unused, const cKWPersistResourceKey& model)
    : cVYRPedestrian(unused, model)
{
}

cVYRPedestrianOneShot::~cVYRPedestrianOneShot() = default;

cIKWUnknown* cVYRPedestrianOneShot::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRPedestrianOneShot());
}

bool cVYRPedestrianOneShot::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kVYRPedestrianOneShotCID || iid == kVYRPedestrianCID)
    {
        *out = static_cast<cIVYRAutomaton*>(this);
        AddRef();
        return true;
    }
    return cVYRGroundAutomaton::QueryInterface(iid, out);
}

bool cVYRPedestrianOneShot::Init()
{
    if (!IsInitialized())
        UpdateLateralOffset();
    if (!cVYRGroundAutomaton::Init())
        return false;
    for (cIVYRAnimatedModel* part : mModels)
        part->SetFrameRate(0.01f);
    Uint8 range[2];
    GetPlayRange(range);
    // Overwrites any count given by SetPlayCount before Init.
    mPlaysLeft = VYRDrawOneShotPlays(range, VYRGetAutomataRandom());
    return true;
}

void cVYRPedestrianOneShot::GetPlayRange(Uint8 (&range)[2])
{
    range[0] = VYRGetPedestrianTuning().oneShotPlays[0];
    range[1] = VYRGetPedestrianTuning().oneShotPlays[1];
    std::vector<Uint8> own;
    if (GetPropertyUint8Array(GetPropertyHolder(), kOneShotPlaysProperty, own) && own.size() > 1)
    {
        range[0] = own[0];
        range[1] = own[1];
    }
}

bool cVYRPedestrianOneShot::Update(Uint32, Float32 dt)
{
    UpdateFade(dt);
    bool result = true;
    for (cIVYRAnimatedModel* part : mModels)
        part->Tick(dt);
    // Frames count from 0, so a model of 10 frames ends at frame 9; the first model decides for
    // all parts.
    if (!mModels.empty() && mModels[0]->GetFrame() + 1 >= mModels[0]->GetFrameCount())
    {
        // A count already at 0 must not wrap to 255.
        if (mPlaysLeft > 0)
            --mPlaysLeft;
        if (mPlaysLeft == 0)
        {
            Dismiss(false);
            result = false;
        }
    }
    return result;
}
