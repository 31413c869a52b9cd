/*
 * Lets the player's limousine pay for a local aura boost by holding one control. Init runs the
 * vehicle's setup and then loads cost, radius and strength from the occupant's property, with
 * defaults for whatever is missing. During a drive, UpdateControls lets the vehicle handle the
 * input first and then checks how long the action control has been held. Past the threshold it
 * calls _RunAction, which handles the money, the label and the aura, and restarts the hold time.
 */
#include "automata/ground/cVYRMayorLimo.h"

#include "automata/base/cVYRAutomatonStateRecord.h"
#include "city/VYRCityGlobals.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gameui/cIVYRView3DWin.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRBudgetSimulator.h"

#include <cmath>
#include <vector>

namespace
{

constexpr Uint32 kLimoActionControl = 7;
constexpr Float32 kLimoActionHoldMs = 1000.0f;

} // namespace

cIKWUnknown* cVYRMayorLimo::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRMayorLimo());
}

bool cVYRMayorLimo::Init()
{
    cVYRVehicle::Init();
    ReadConfiguration();
    return true;
}

// The array is positional: cost, radius, strength. Each is checked by itself, so a bad cost does
// not stop the other two from being read. A fractional cost loses its fraction, 74.9 becoming 74.
void cVYRMayorLimo::ReadConfiguration()
{
    std::vector<Float32> values;
    if (!GetPropertyFloat32Array(GetPropertyHolder(), kVYRMayorLimoConfigProperty, values))
        return;
    // Exemplar data: a cost that does not fit the field keeps the default rather than wrap.
    if (!values.empty() && std::isfinite(values[0]) && values[0] >= -2147483648.0f &&
        values[0] < 2147483648.0f)
        mActionCost = static_cast<Sint32>(values[0]);
    if (values.size() > 1 && std::isfinite(values[1]))
        mAuraRadius = values[1];
    if (values.size() > 2 && std::isfinite(values[2]))
        mAuraStrength = values[2];
}

bool cVYRMayorLimo::UpdateControls(cVYRAutomatonStateRecord* state, Float32 elapsedMs)
{
    const bool result = cVYRVehicle::UpdateControls(state, elapsedMs);
    // The state id must be tested before the cast below, since only the controlled state has the
    // control array.
    if (!state || state->mStateId != kVYRStateControlled)
        return result;
    auto& record = static_cast<cVYRAutomatonControlledState&>(*state);
    // Strictly more than the threshold: 1000 ms does nothing yet, 1016 ms runs the action.
    if (record.mControls[kLimoActionControl].mOnTime > kLimoActionHoldMs)
        _RunAction(record);
    return true;
}

void cVYRMayorLimo::_RunAction(cVYRAutomatonControlledState& record)
{
    auto* budget = VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    // Funds must exceed the cost, not just equal it: at a cost of 50, a city with 50 is refused
    // and one with 51 pays. A missing budget simulator is treated like missing money.
    if (budget && budget->GetTotalFunds() > mActionCost)
    {
        budget->SpendFunds(mActionCost);
        if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
        {
            // The amount shows at the limousine for a moment.
            view->ShowAmountLabel(VYRCostLabelAmount(mActionCost));
            view->MoveToolTipToWorldPoint(mPosition);
            view->FreezeCostLabel(true);
        }
    }
    else
    {
        StopDisabledTemplateEffects();
        record.mEffectEnabled[kLimoActionControl] = 0;
    }
    if (auto* aura = VYRGetCachedCitySubsystemAs<cIVYRAuraSimulator>(kVYRSubsystemAuraSimulator))
        aura->AddTransientEffect(mPosition[0], mPosition[2], mAuraRadius, mAuraStrength);
    // The time held beyond the second is dropped: the next action needs another full second.
    record.mControls[kLimoActionControl].mOnTime = 0.0f;
}

bool cVYRMayorLimo::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    return cVYRVehicle::Write(stream);
}

// The version must match exactly, as the vehicle's record follows it directly.
bool cVYRMayorLimo::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    return cVYRVehicle::Read(stream);
}
