#pragma once

#include "advisors/cIVYRAdvisorSystem.h"

// Keeps the advice on the advisor system's context stack while its Lua code runs.
class cVYRAdviceContext
{
public:
    explicit cVYRAdviceContext(cIVYRAdvice* advice) : mpSystem(VYRGetAdvisorSystem())
    {
        if (mpSystem)
            mpSystem->PushContextAdvice(advice);
    }
    ~cVYRAdviceContext()
    {
        if (mpSystem)
            mpSystem->PopContextAdvice();
    }
    cVYRAdviceContext(const cVYRAdviceContext&) = delete;
    cVYRAdviceContext& operator=(const cVYRAdviceContext&) = delete;

private:
    cIVYRAdvisorSystem* mpSystem;
};

// The Lua state of the advice scripts; null without an advisor system or before its Init.
inline cIKWLuaState* VYRGetAdviceLua()
{
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    return system ? system->GetLuaState() : nullptr;
}
