#pragma once

#include "simulation/cIVYRIndustrialSimulator.h"
#include "simulation/frame/cVYRSimulatorFrame.h"

// The city subsystem for industrial growth. It registers for nothing, acts on no message and
// keeps only its initialised flag; its record is its version alone.
class cVYRIndustrialSimulator final
    : public cVYRSimulatorFrame<cIVYRIndustrialSimulator, kVYRIndustrialSimulatorIID>
{
public:
    static constexpr Uint16 kVersion = 1;

    static cIKWUnknown* Create();

    bool DoMessage(cIKWMessage*) override { return true; }
    bool Write(cIKWWriteStream& stream) override;
    // Another version is refused once its two bytes are read.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRIndustrialSimulatorCID; }

private:
    void _OnInit() override {}
    void _OnShutdown() override {}
};
