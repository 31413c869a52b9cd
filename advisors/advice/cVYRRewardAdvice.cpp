/*
 * Runs a reward's script condition and keeps the outcome in the civic building simulator.
 * EvaluateTrigger fetches the stored record, calls the script, changes the record by the type and
 * value of the answer, and writes it back. The granted bit in that record is what keeps a reward
 * from firing twice.
 */
#include "advisors/advice/cVYRRewardAdvice.h"

#include "advisors/advice/cVYRAdviceContext.h"
#include "advisors/advice/cVYRAdviceSubject.h"
#include "city/VYRCityGlobals.h"
#include "resdb/cVYRLocalizedString.h"
#include "script/cIKWLuaState.h"
#include "script/cKWLuaListReader.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRCivicBuildingSimulator.h"

namespace
{
// The codes Lua's type query gives for numbers and strings.
constexpr int kRewardLuaNumber = 3;
constexpr int kRewardLuaString = 4;
constexpr Uint8 kRewardLocked = 0x1;
constexpr Uint8 kRewardUnlocked = 0x2;
// Stays set when the reward is locked again, so a second unlocking is not announced.
constexpr Uint8 kRewardGranted = 0x4;
} // namespace

cIKWUnknown* cVYRRewardAdvice::Create()
{
    return static_cast<cIVYRAdvice*>(new cVYRRewardAdvice());
}

bool cVYRRewardAdvice::Load(Uint32 luaIndex)
{
    const bool result = cVYRAdvice::Load(luaIndex);
    SetFlags(kAdviceFlagReward, true);
    return result;
}

bool cVYRRewardAdvice::EvaluateTrigger()
{
    const cVYRAdviceContext context(this);
    bool fired = false;
    auto* civic = VYRGetCachedCitySubsystemAs<cIVYRCivicBuildingSimulator>(
        kVYRSubsystemCivicBuildingSimulator);
    cVYRCivicBuildingRecord record;
    // A reward with no stored record starts out locked.
    record.status = kRewardLocked;
    if (const cVYRCivicBuildingRecord* found = civic ? civic->FindRewardState(GetGUID()) : nullptr)
        record = *found;

    cIKWLuaState* lua = VYRGetAdviceLua();
    cKWLuaListReader entry(lua);
    if (!entry.Open("advices", GetLuaIndex()))
        return false;
    lua->PushString("condition");
    lua->GetTable(entry.GetTableIndex());
    // Calls the function without arguments for one result. If the script fails, the record goes
    // back unchanged.
    if (lua->PCall(0, 1) == 0)
    {
        // The exact type is compared because Lua's own number test also accepts text such as "75",
        // which here is a progress text.
        const int type = lua->Type(-1);
        if (type == kRewardLuaString)
        {
            const cPXString script(lua->ToString(-1));
            cVYRLocalizedString text;
            text.SetKeyFromText(script.c_str());
            if (text.Load(false, false))
            {
                text.ExpandTokens(nullptr, false);
                record.text = text.c_str();
            }
            else
                record.text = script;
            // A text means neither locked nor unlocked; the granted bit is kept, so 6 becomes 4.
            record.status &= static_cast<Uint8>(~(kRewardLocked | kRewardUnlocked));
        }
        else if (type == kRewardLuaNumber)
        {
            const Sint32 answer = cKWLuaListReader::ClampToInt(lua->ToNumber(-1));
            // Status 6, unlocked and granted, becomes 5 on an answer of 0. A later 1 makes it 6
            // again without firing. Numbers other than 0 and 1 change nothing.
            if (answer == 0)
                record.status =
                    static_cast<Uint8>((record.status & ~kRewardUnlocked) | kRewardLocked);
            else if (answer == 1)
            {
                if (!(record.status & kRewardGranted))
                {
                    fired = true;
                    // The subject starts at count 0, so the pointer holds it while it is filled.
                    // It is set even when no building record is found, with both values at 0.
                    cKWRefPtr<cVYRAdviceSubject> subject(new cVYRAdviceSubject());
                    // The reward building's price and monthly cost, for the advice's texts.
                    const auto* development =
                        VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
                            kVYRSubsystemBuildingDevelopmentSimulator);
                    Uint32 building[3] = {};
                    if (development && development->FindRewardRecord(GetGUID(), building))
                    {
                        subject->SetValue1(building[0]);
                        subject->SetValue2(building[1]);
                    }
                    SetSubject(subject.get());
                }
                record.status = kRewardUnlocked | kRewardGranted;
            }
        }
    }
    // Stored before the flag test below, so an advice without text still marks its reward as
    // granted although it returns false.
    if (civic)
        civic->SetRewardState(GetGUID(), record);
    return fired && !HasFlags(kAdviceFlagNoText);
}
