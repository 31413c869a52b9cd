#pragma once

#include "city/VYRPooledClass.h"
#include "networks/underground/cVYRUndergroundOccupant.h"

constexpr Uint32 kVYRPipeOccupantCID = 0x49c05b9f;

// A piece of water pipe: a buried piece that knows whether it carries water, which shows as its
// colour in the underground view. Pipes come from a pool of their own.
class cVYRPipeOccupant : public cVYRUndergroundOccupant,
                         public cVYRPooled<cVYRPipeOccupant, 16, 102>
{
public:
    static constexpr Uint16 kVersion = 3;
    // The colour of a dry pipe, then of a watered one.
    static constexpr Float32 kColours[2][3] = {{0.8f, 0.23f, 0.23f}, {1.0f, 1.0f, 1.0f}};
    static constexpr Uint32 kModelInstanceBase = 0x06000000;

    // The shared end-blend constants of every pipe: four ratios, kept as a current and a default
    // copy, and two further constants.
    struct sPipeGeometry
    {
        bool ready = false;
        Float32 ratios[4] = {};
        Float32 defaultRatios[4] = {};
        Float32 scale[2] = {};
    };

    using cVYRPooled<cVYRPipeOccupant, 16, 102>::operator new;
    using cVYRPooled<cVYRPipeOccupant, 16, 102>::operator delete;

    cVYRPipeOccupant() = default;
    // A pipe of count 0.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    bool InitWithCorners(const Float32 (&corners)[4][3]) override;
    bool Init() override;

    const cVYRTubeDescriptor* GetTubeDescriptor() const override;
    Uint32 GetNetworkType() const override { return kVYRNetworkPipe; }
    void GetTint(Float32 (&tint)[3]) const override;
    Uint32 GetModelInstanceBase() const override { return kModelInstanceBase; }
    void UpdateSurfaceQuad() override {}
    Uint32 GetDrawKey() const override;

    // A change of state refreshes the pipe's drawing; the same state again does not.
    void SetWatered(bool watered);
    bool IsWatered() const { return mWatered != 0; }

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRPipeOccupantCID; }

    static const sPipeGeometry& GetPipeGeometry();

protected:
    ~cVYRPipeOccupant() override = default;

private:
    static void _InitPipeGeometry();

    Uint32 mWatered = 0;
};
