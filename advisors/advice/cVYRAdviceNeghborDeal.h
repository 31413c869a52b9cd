#pragma once

#include "advisors/advice/cVYRAdvice.h"
#include "advisors/cIVYRAdviceNeghborDeal.h"

class cIKWString;
class cPXString;

constexpr Uint32 kVYRAdviceNeghborDealCID = 0x6a3848db;

// The advice about the city's deals of one type with its neighbours. Its subject holds the deal
// it speaks about now; when several deals of the type need advice at once, the utility advisor
// clones it, and the clone keeps the type.
class cVYRAdviceNeghborDeal : public cVYRAdvice, public cIVYRAdviceNeghborDeal
{
public:
    static constexpr Uint16 kVersion = 2;

    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYRAdvice::AddRef(); }
    Uint32 Release() override { return cVYRAdvice::Release(); }

    bool Load(Uint32 luaIndex) override;
    bool Clone(cIVYRAdvice** out) override;
    Uint32 GetClassID() const override { return kVYRAdviceNeghborDealCID; }
    bool Write(cIKWWriteStream& stream) override;
    // Refuses versions other than 2 and a record cut short.
    bool Read(cIKWReadStream& stream) override;

    Uint32 GetDealType() override { return mDealType; }
    Uint32 SetDealType(Uint32 type) override { return mDealType = type; }

private:
    Uint32 mDealType = 0;
};

// The tokens nd_city, nd_amount and nd_cost (in any case) of the context advice's deal; false
// for every missing piece, so that other handlers may answer. The context is the advisor system.
bool NeighborDealTokenHandler(const cIKWString& token, cPXString& out, void* context);
