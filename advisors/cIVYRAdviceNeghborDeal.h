#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kVYRAdviceNeghborDealIID = 0xea3848ba;

// The deal type a neighbour-deal advice speaks about (the neighbours simulator's deal types);
// answered by the advice itself beside its advice interface.
class cIVYRAdviceNeghborDeal : public cIKWUnknown
{
public:
    virtual Uint32 GetDealType() = 0;
    virtual Uint32 SetDealType(Uint32 type) = 0;
};
