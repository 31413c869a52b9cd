/*
 * Computes how strongly an attractor draws at a given hour and distance, and which occupants it
 * may draw. Init copies the strength curve from the template, and Write and Read carry that copy
 * after the base record. Group ids, ignored states, calendar and time of day are read from the
 * template at each call, so without a template the strength is 0 and no occupant is eligible.
 */
#include "automata/controllers/cVYRAutomataAttractor.h"

#include "automata/cIVYRAutomaton.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/controllers/cVYRDayTime.h"
#include "city/cIVYROccupant.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"

#include <algorithm>
#include <vector>

cIKWUnknown* cVYRAutomataAttractor::Create()
{
    return static_cast<cIVYRAutomataController*>(new cVYRAutomataAttractor());
}

Uint32 cVYRAutomataAttractor::GetClassID() const
{
    return kVYRAutomataAttractorCID;
}

bool cVYRAutomataAttractor::Init()
{
    // The type check is what makes the downcast valid. The base Init activates the controller and
    // tells the manager, so the curve has to be in place before it runs.
    if (mTemplate && mTemplate->mType == kVYRAutomataAttractorCID)
        mStrengthCurve = static_cast<const cVYRAutomataAttractorTemplate*>(mTemplate)->mStrength;
    return cVYRAutomataController::Init();
}

void cVYRAutomataAttractor::GetAutomataGroups(std::vector<Uint32>& ids) const
{
    if (mTemplate && mTemplate->mType == kVYRAutomataAttractorCID)
        ids = static_cast<const cVYRAutomataAttractorTemplate*>(mTemplate)->mGroupIds;
}

bool cVYRAutomataAttractor::OnStateEntered(cIVYRAutomaton* automaton, Uint32 stateId)
{
    // AddAutomaton takes duplicates, so the list is searched first; otherwise an automaton
    // entering a second state would count twice towards the limit in IsFull.
    if (mTemplate && mTemplate->mMaxCount != 0 && automaton &&
        std::none_of(mAutomata.begin(), mAutomata.end(),
                     [automaton](const auto& held) { return held.get() == automaton; }))
        AddAutomaton(automaton);
    return cVYRAutomataController::OnStateEntered(automaton, stateId);
}

bool cVYRAutomataAttractor::OnStateLeft(cIVYRAutomaton* automaton, Uint32 stateId)
{
    // Harmless for an automaton that was not adopted: RemoveAutomaton then finds nothing and
    // returns false.
    RemoveAutomaton(automaton);
    return cVYRAutomataController::OnStateLeft(automaton, stateId);
}

Float32 cVYRAutomataAttractor::GetStrength(const cVYRDayTime& time, Float32 distance) const
{
    // Day 3 tests bit value 8 of the calendar. Days from 32 up are refused first because shifting
    // a 32-bit value that far is undefined.
    if (!mTemplate || time.mDay >= 32 || (mTemplate->mCalendar & (1u << time.mDay)) == 0)
        return 0.0f;
    const Float32 radius = GetRadius();
    // With radius 100, a distance of 25 leaves a factor of 0.75. A radius of 0 gives 0 instead of
    // a division by zero.
    const Float32 falloff = radius != 0.0f ? 1.0f - distance / radius : 0.0f;
    return mTemplate->mTimeOfDay.Evaluate(time.mHour) * mStrengthCurve.Evaluate(distance) * falloff;
}

bool cVYRAutomataAttractor::IsEligible(cIVYROccupant* occupant) const
{
    if (!occupant || occupant == mOccupant.get() || !mTemplate ||
        mTemplate->mType != kVYRAutomataAttractorCID)
        return false;
    const auto* own = static_cast<const cVYRAutomataAttractorTemplate*>(mTemplate);
    // One shared group is enough, while an empty group list accepts nobody.
    if (own->mGroupIds.empty() ||
        std::none_of(own->mGroupIds.begin(), own->mGroupIds.end(),
                     [occupant](Uint32 group) { return occupant->IsInGroup(group); }))
        return false;
    if (own->mIgnoredStates.empty())
        return true;
    cKWRefPtr<cIVYRAutomaton> automaton;
    // An occupant that is no automaton has no state to ignore, so it stays eligible.
    if (!occupant->QueryInterface(kVYRAutomatonIID, automaton.AsPPVoid()) || !automaton)
        return true;
    const Uint32 state = automaton->GetCurrentStateId();
    return std::find(own->mIgnoredStates.begin(), own->mIgnoredStates.end(), state) ==
           own->mIgnoredStates.end();
}

bool cVYRAutomataAttractor::Write(cIKWWriteStream& stream)
{
    cVYRAutomataController::Write(stream);
    stream.WriteUint16(kOwnVersion);
    std::vector<cVYRPiecewiseLinearCurve::cPoint> points;
    mStrengthCurve.GetPoints(points);
    VYRWriteCurve(stream, points);
    return !stream.IsFailed();
}

bool cVYRAutomataAttractor::Read(cIKWReadStream& stream)
{
    if (!cVYRAutomataController::Read(stream))
        return false;
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version > kOwnVersion)
        return false;
    Uint32 count = 0;
    if (!stream.ReadUint32(&count))
        return false;
    // Two reals a point.
    Uint64 left = 0;
    // Checked before the vector is sized, so a damaged count can't ask for huge memory. With 40
    // bytes left 5 points pass and 6 fail; dividing avoids the overflow that count * 8 could have.
    if (count != 0 && (!VYRGetBytesLeft(stream, left) || count > left / 8))
    {
        KWLogError("Error: cVYRAutomataAttractor::Read : More curve points than the record "
                   "holds (%08x)\n",
                   count);
        return false;
    }
    std::vector<cVYRPiecewiseLinearCurve::cPoint> points(count);
    for (auto& [x, y] : points)
    {
        stream.ReadFloat32(&x);
        stream.ReadFloat32(&y);
    }
    if (stream.IsFailed())
        return false;
    mStrengthCurve.SetPoints(points);
    return true;
}
