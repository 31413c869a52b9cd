#pragma once

// The vehicle's header names the generator without declaring it.
class cPXMersenneTwister;

#include "automata/ground/cVYRVehicle.h"

constexpr Uint32 kVYRGetawayVanCID = 0xea863423;
// The two animated models of the van: A where police cover the cell better than crime, B else.
constexpr Uint32 kVYRGetawayVanModelA = 0x117b0000;
constexpr Uint32 kVYRGetawayVanModelB = 0x117c0000;

// The crime situations' escaping van: once it has its occupant group it drives recklessly and
// shows one of its two animated models.
class cVYRGetawayVan : public cVYRVehicle
{
public:
    static cIKWUnknown* Create();

    Uint32 GetClassID() const override { return kVYRGetawayVanCID; }
    bool ResolveTemplate() override;
    // B for the running mission's target; by police coverage against crime at its cell; even
    // odds without either.
    Uint32 ChooseModel() const;

    // The record ends in a bool and a Sint32 that are read and dropped.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
};
