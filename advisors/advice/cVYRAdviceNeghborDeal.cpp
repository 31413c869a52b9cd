/*
 * Extends the advice record with a neighbour deal type and supplies the text tokens that describe
 * one deal. The type comes from the script entry, is carried to clones and is saved behind the
 * base record. The deal itself is the object held by the advice's subject, so the subject must be
 * set before the text is updated. During that update the token handler finds the advice on the
 * context stack and follows it to its subject and deal.
 */
#include "advisors/advice/cVYRAdviceNeghborDeal.h"

#include "advisors/advice/cVYRAdviceContext.h"
#include "advisors/cIVYRAdviceSubject.h"
#include "app/VYRGameHelpers.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWLanguageManager.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "region/cIVYRRegionalCity.h"
#include "script/cKWLuaListReader.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "util/cPXString.h"

cIKWUnknown* cVYRAdviceNeghborDeal::Create()
{
    return static_cast<cIVYRAdvice*>(new cVYRAdviceNeghborDeal());
}

bool cVYRAdviceNeghborDeal::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRAdviceNeghborDealIID)
        return cVYRAdvice::QueryInterface(iid, out);
    *out = static_cast<cIVYRAdviceNeghborDeal*>(this);
    AddRef();
    return true;
}

bool cVYRAdviceNeghborDeal::Load(Uint32 luaIndex)
{
    // The base call comes first because it stores the index that GetLuaIndex returns below.
    const bool result = cVYRAdvice::Load(luaIndex);
    cKWLuaListReader entry(VYRGetAdviceLua());
    if (!entry.Open("advices", GetLuaIndex()))
        return false;
    mDealType = entry.GetUint("nd_type");
    return result;
}

bool cVYRAdviceNeghborDeal::Clone(cIVYRAdvice** out)
{
    if (!cVYRAdvice::Clone(out))
        return false;
    cKWRefPtr<cIVYRAdviceNeghborDeal> deal;
    // The base has already built an object of this class by way of GetClassID. The type it loaded
    // from the script is replaced by the present one, which SetDealType may have changed.
    if ((*out)->QueryInterface(kVYRAdviceNeghborDealIID, deal.AsPPVoid()) && deal)
        deal->SetDealType(mDealType);
    return true;
}

bool cVYRAdviceNeghborDeal::Write(cIKWWriteStream& stream)
{
    // This version is separate from the one the base writes next, so each part can change its
    // layout alone.
    stream.WriteUint16(kVersion);
    cVYRAdvice::Write(stream);
    stream.WriteSint32(static_cast<Sint32>(mDealType));
    return stream.IsOK();
}

bool cVYRAdviceNeghborDeal::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion || !cVYRAdvice::Read(stream))
        return false;
    Sint32 type = 0;
    if (!stream.ReadSint32(&type) || !stream.IsOK())
        return false;
    mDealType = static_cast<Uint32>(type);
    return true;
}

bool NeighborDealTokenHandler(const cIKWString& token, cPXString& out, void* context)
{
    cPXString name(token);
    // Lowering the name lets "ND_City" match "nd_city".
    name.MakeLower();
    auto* system = static_cast<cIVYRAdvisorSystem*>(context);
    cIVYRAdvice* advice = system ? system->GetContextAdvice() : nullptr;
    cKWRefPtr<cIVYRAdviceNeghborDeal> dealAdvice;
    // Advices of other classes don't answer this interface, so their tokens are left to other
    // handlers.
    if (!advice || !advice->QueryInterface(kVYRAdviceNeghborDealIID, dealAdvice.AsPPVoid()) ||
        !dealAdvice)
        return false;
    const cIVYRAdviceSubject* subject = advice->GetSubject();
    cIKWUnknown* object = subject ? subject->GetObject() : nullptr;
    cKWRefPtr<cIVYRNeighborDeal> deal;
    if (!object || !object->QueryInterface(kVYRNeighborDealIID, deal.AsPPVoid()) || !deal)
        return false;
    if (name.IsEqual("nd_city", true))
    {
        // A deal without a neighbour city leaves the token unanswered instead of giving an empty
        // name.
        const cIVYRRegionalCity* city = deal->GetNeighborCity();
        if (!city)
            return false;
        city->GetCityName(out);
        return true;
    }
    if (name.IsEqual("nd_amount", true))
    {
        cIKWLanguageManager* languages = KWGetCachedLanguageManager();
        cIKWLanguage* language = languages ? languages->GetLanguageSettings(0) : nullptr;
        return language && language->FormatInteger(deal->GetAmount(), out);
    }
    if (name.IsEqual("nd_cost", true))
    {
        VYRFormatMoney(deal->GetCost(), out);
        return true;
    }
    return false;
}
