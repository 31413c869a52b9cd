#pragma once

#include "automata/controllers/cVYRAutomataController.h"
#include "city/cVYRLinearCurve.h"

// Draws automata of its groups towards itself and offers them the states of its template.
class cVYRAutomataAttractor : public cVYRAutomataController
{
public:
    static constexpr Uint16 kOwnVersion = 1;

    cVYRAutomataAttractor() = default;
    static cIKWUnknown* Create();

    // Takes the template's strength curve first.
    bool Init() override;
    Uint32 GetClassID() const override;
    void GetAutomataGroups(std::vector<Uint32>& ids) const override;
    // Adopts the automaton first when the template limits their count.
    bool OnStateEntered(cIVYRAutomaton* automaton, Uint32 stateId) override;
    bool OnStateLeft(cIVYRAutomaton* automaton, Uint32 stateId) override;
    const cVYRPiecewiseLinearCurve& GetStrengthCurve() const { return mStrengthCurve; }
    // Falls off to 0 at the radius and follows the template's time of day and calendar; a
    // negative strength pushes automata away.
    Float32 GetStrength(const cVYRDayTime& time, Float32 distance) const;
    // An occupant of its groups, not its own and not in one of the states it ignores.
    bool IsEligible(cIVYROccupant* occupant) const;

    // The base record, then its own version and the strength curve.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

private:
    ~cVYRAutomataAttractor() override = default;

    cVYRPiecewiseLinearCurve mStrengthCurve;
};
