#pragma once

#include "automata/ground/cVYRVehicle.h"

constexpr Uint32 kVYRMayorLimoCID = 0x4c0dd224;
// Of the limousine's occupant: the action's cost, aura radius and aura strength.
constexpr Uint32 kVYRMayorLimoConfigProperty = 0xec15654a;

// The mayor's limousine: a road vehicle whose driver, holding the action control for more than
// a second, spends city money and raises the mayor's aura around it, once a further second.
class cVYRMayorLimo : public cVYRVehicle
{
public:
    static constexpr Uint16 kVersion = 1;
    static constexpr Sint32 kDefaultActionCost = 50;
    static constexpr Float32 kDefaultAuraRadius = 48.0f;
    static constexpr Float32 kDefaultAuraStrength = 10.0f;

    static cIKWUnknown* Create();

    // The vehicle's, whose answer is not used, then the configuration; always true.
    bool Init() override;
    // The vehicle's pedals and steering, then the action while code 7 is held.
    bool UpdateControls(cVYRAutomatonStateRecord* state, Float32 elapsedMs) override;
    Uint32 GetClassID() const override { return kVYRMayorLimoCID; }
    // A missing element keeps its field; so does one that is not a number or out of range.
    void ReadConfiguration();

    Sint32 GetActionCost() const { return mActionCost; }
    Float32 GetAuraRadius() const { return mAuraRadius; }
    Float32 GetAuraStrength() const { return mAuraStrength; }

    bool Write(cIKWWriteStream& stream) override;
    // Another version fails before the vehicle's record is read.
    bool Read(cIKWReadStream& stream) override;

private:
    void _RunAction(cVYRAutomatonControlledState& record);

    Sint32 mActionCost = kDefaultActionCost;
    Float32 mAuraRadius = kDefaultAuraRadius;
    Float32 mAuraStrength = kDefaultAuraStrength;
};
