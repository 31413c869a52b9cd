#pragma once

#include "simulation/cIVYRPropDeveloper.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cPropDeveloperDefaults : public cIVYRPropDeveloper
{
public:
    void RemoveWealthRequester(cIVYRWealthRequester*) override {}
    void DevelopAllBlocks() override {}
    void SetSignsVisible(bool) override {}
    void ToggleSignsVisible() override { SetSignsVisible(!GetSignsVisible()); }
    bool GetSignsVisible() const override { return true; }
};
