#pragma once

#include "advisors/avatars/cIVYRMyStreetPell.h"
#include "advisors/avatars/cVYRMyPell.h"

// A resident avatar that rides along in the street: while it has a carrier it marks it, keeps
// its balloon queue open and fills its script table with the trip and neighbourhood values of
// where the carrier is, so that the advisors' balloons can talk about the street on screen.
class cVYRMyStreetPell : public cVYRMyPell, public cIVYRMyStreetPell
{
public:
    // The stored word of every street-level avatar: its marker's value.
    static constexpr Uint32 kMarkerValue = 0x0bfa331e;
    static constexpr Uint32 kMarkerKind = 3;
    // Travel modes of the trip time ratio.
    static constexpr Uint32 kModeOnFoot = 0;
    static constexpr Uint32 kModeUnknown = 9;

    cVYRMyStreetPell();
    ~cVYRMyStreetPell() override;

    // Its street interface, count 0; null when memory runs out.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYRMyPell::AddRef(); }
    Uint32 Release() override { return cVYRMyPell::Release(); }
    Uint32 GetClassID() const override { return kVYRMyStreetPellCID; }
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

    // ---- What the ride changes of the resident
    bool OnNewDay() override;
    bool ProcessAdviceEvents() override;
    bool OnNewMonth() override;
    Sint32 GetMarkerId() const override;
    bool Init(Uint32 tableIndex) override;
    bool Shutdown() override;
    bool DoMessage(cIKWMessage* message) override;
    bool BeginDispatch() override;
    // Ends the trip but keeps the carrier, so that BeginDispatch rides on with it.
    void ClearMarkerAndBalloons() override;

    // ---- Street
    bool BeginStreetTrip(cIVYRAutomaton* automaton) override;
    bool EndStreetTrip() override;
    bool StartRideTool() override;
    // The neighbourhood values of where the carrier is; nothing without a Lua state or carrier.
    void UpdateStreetTripScores();

    bool IsRiding() const { return mpCarrier.get() != nullptr; }
    cIVYRAutomaton* GetCarrier() const { return mpCarrier.get(); }
    Uint32 GetStreetTripMode() const { return mStreetTripMode; }

private:
    void _UpdateNeighbourhood(Float32 x, Float32 z, Sint32 cellX, Sint32 cellZ);

    cKWRefPtr<cIVYRAutomaton> mpCarrier;
    Uint32 mStreetTripMode = kModeUnknown;
};
