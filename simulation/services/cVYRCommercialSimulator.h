#pragma once

#include "simulation/cIVYRCommercialSimulator.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "util/cKWRefPtr.h"

class cIVYRBuildingDevelopmentSimulator;
class cIVYRCity;
class cIVYRDemand;

// Rebuilds the two office distance maps in three steps, one per day or idle event, after an
// office building came or went.
class cVYRCommercialSimulator final
    : public cVYRSimulatorFrame<cIVYRCommercialSimulator, kVYRCommercialSimulatorIID>
{
public:
    static constexpr Uint16 kVersion = 1;
    static constexpr Uint32 kCo2GridID = 0x89d5b788;
    static constexpr Uint32 kCo3GridID = 0x89d5b6ef;
    static constexpr Uint32 kStageIdle = 3;

    cVYRCommercialSimulator();
    ~cVYRCommercialSimulator() override;

    static cIKWUnknown* Create();

    // False, and shut down again, when the commercial demands are missing.
    bool Init() override;
    cIVYRZurGridUint8* GetOfficeDistanceGrid(Uint32 developmentType) override;

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Version 1 only; a recomputation that was running starts over.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRCommercialSimulatorCID; }

    Uint32 GetStage() const { return mStage; }
    bool IsRecomputePending() const { return mbRecomputePending; }

private:
    void _OnInit() override;
    void _OnShutdown() override;
    void _Step();
    void _OnOccupantMessage(cIKWMessage* message);

    cKWRefPtr<cIVYRBuildingDevelopmentSimulator> mpBuildingDevelopment;
    cKWRefPtr<cIVYRCity> mpCity;
    bool mbRecomputePending = true;
    Uint32 mStage = kStageIdle;
    cKWRefPtr<cIVYRDemand> mpCommercialDemand;
    cKWRefPtr<cIVYRDemand> mpConnectionDemand;
    Uint8 mGridResolution = 1;
    cKWRefPtr<cIVYRZurGridUint8> mpCo2Grid;
    cKWRefPtr<cIVYRZurGridUint8> mpCo3Grid;
    bool mbReady = false;
};
