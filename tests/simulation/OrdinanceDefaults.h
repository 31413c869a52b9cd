#pragma once

#include "simulation/cIVYROrdinance.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cOrdinanceDefaults : public cIVYROrdinance
{
public:
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Sint64 ComputeMonthlyAmount() override { return 0; }
    Uint32 GetID() const override { return 0; }
    const cIKWString* GetName() const override { return nullptr; }
    const cIKWString* GetDescription() const override { return nullptr; }
    Uint32 GetFirstYear() const override { return 0; }
    const Float32* GetAuxiliaryFactor() const override { return nullptr; }
    Sint64 GetEnactFee() const override { return 0; }
    Sint64 GetRepealFee() const override { return 0; }
    Sint64 GetBaseMonthlyAmount() const override { return 0; }
    Float32 GetMonthlyFactor() const override { return 0; }
    Uint32 GetAuxiliaryValue() const override { return 0; }
    bool IsAvailable() const override { return false; }
    bool IsOn() const override { return false; }
    bool IsEnabled() const override { return false; }
    Sint64 GetCurrentMonthlyAmount() const override { return 0; }
    bool CheckAvailability() override { return false; }
    bool GetGroupFlag() const override { return false; }
    bool UpdateMonthlyAmount() override { return true; }
    bool SetAvailable(bool) override { return true; }
    bool SetOn(bool) override { return true; }
    bool SetEnabled(bool) override { return true; }
    bool SetAvailableFlag(bool) override { return true; }
    bool SetOnFlag(bool) override { return true; }
    bool SetCurrentMonthlyAmount(Sint64) override { return true; }
    bool SetResourceKey(const cKWPersistResourceKey&) override { return true; }
    bool LoadFromExemplar(const cKWPersistResourceKey&) override { return false; }
};
