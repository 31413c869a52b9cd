#pragma once

#include "automata/ground/cVYRTrain.h"

constexpr Uint32 kVYRMassTransitTrainCID = 0x4c22ae53;
// Played once as the train stops at the end of a lot.
constexpr Uint32 kVYRMassTransitStopSound = 0x0c16dc50;

// A train that stops for five seconds, with a sound, whenever its front reaches the last cell
// of a lot in its direction of travel: where the track leaves a station. It answers the ids of
// the train and the car, not its own, which names only its record.
class cVYRMassTransitTrain : public cVYRTrain
{
public:
    explicit cVYRMassTransitTrain(Uint32 unused = 0, const cKWPersistResourceKey& model = {});
    static cIKWUnknown* Create();

    // The train's route, then the stop where the front leaves a lot.
    bool FillPlannedPaths() override;
    Uint32 GetClassID() const override { return kVYRMassTransitTrainCID; }

    // Version 1, then the train's record.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

protected:
    ~cVYRMassTransitTrain() override;
};
