/*
 * Checks the advice that carries a neighbor deal: how its deal type is loaded from the Lua advices
 * table, cloned and saved, and how text tokens read the deal. The fixture fills the table and the
 * tests load advices from it by position. A token goes through the handler to the system's context
 * advice, from there to that advice's subject, and on to the deal object the subject holds. The
 * token test breaks that chain at one link after another and expects a refusal each time.
 */
#include "advisors/advice/cVYRAdviceNeghborDeal.h"
#include "advisors/advice/cVYRAdviceSubject.h"
#include "app/VYRGameHelpers.h"
#include "framework/cPXLanguageManager.h"
#include "region/cVYRRegionalCity.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/simulation/NeighborStandIns.h"

namespace
{

// A deal that answers for itself, with its partner, amount and money.
class cAdviceDeal final : public cDealStandIn
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // For other ids the out pointer stays as it was; on success a reference is taken for the
        // caller, who has to release it.
        if (iid != kVYRNeighborDealIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIVYRNeighborDeal*>(this);
        AddRef();
        return true;
    }
    cIVYRRegionalCity* GetPartnerCity() const override { return partner; }
    Uint32 GetDealType() const override { return type; }
    Sint32 GetQuantity() const override { return quantity; }
    Sint64 GetMonthlyAmount() const override { return cost; }
    cIVYRRegionalCity* partner = nullptr;
    Uint32 type = kNeighborDealSellPower;
    // The amount token is compared with the formatted text of -5, so the sign has to come through
    // the formatter.
    Sint32 quantity = -5;
    Sint64 cost = 1234;
};

class NeighborDealAdvice : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        ASSERT_TRUE(frameWork.AddSystemService(languages));
        MakeSystem();
        // Entry 1 has the type the tests read back as kNeighborDealSellPower; entry 2 has no
        // nd_type and serves as the advice of another class.
        ASSERT_TRUE(Run("advices = { {guid = 0x61, class_id = 0x6a3848db, title = 'Deal',"
                        " nd_type = 0x4773ffe1}, {guid = 0x62, title = 't'} }"));
    }
    void TearDown() override
    {
        // An ASSERT that fails between a push and its pop leaves the test early, so whatever is
        // still on the context stack is taken off here.
        while (system->GetContextAdvice())
            system->PopContextAdvice();
        frameWork.RemoveSystemService(languages);
        cAdvisorFixture::TearDown();
    }
    // The token as the context advice's text expands it: what it gives, or "-" when refused.
    std::string Expand(const char* token)
    {
        cPXString out;
        if (!NeighborDealTokenHandler(cPXString(token), out, system.get()))
            return "-";
        return out.c_str();
    }
    cKWRefPtr<cPXLanguageManager> languages{new cPXLanguageManager()};
};

TEST_F(NeighborDealAdvice, TheDealTypeComesFromTheScriptAndClonesKeepIt)
{
    cAdviceDeal deal;
    cKWRefPtr<cVYRAdviceNeghborDeal> advice(new cVYRAdviceNeghborDeal());
    ASSERT_TRUE(advice->Load(1));
    EXPECT_EQ(advice->GetDealType(), kNeighborDealSellPower);
    cKWRefPtr<cVYRAdviceSubject> subject(new cVYRAdviceSubject());
    subject->SetObject(static_cast<cIVYRNeighborDeal*>(&deal));
    advice->SetSubject(subject.get());
    advice->SetAdvisorID(0x24);
    // With nd_type gone from the script and another type set by hand, the clone can show the water
    // type only if it copies the advice; reading entry 1 again would give 0.
    ASSERT_TRUE(Run("advices[1].nd_type = nil"));
    advice->SetDealType(kNeighborDealBuyWater);

    cKWRefPtr<cIVYRAdvice> clone;
    ASSERT_TRUE(advice->Clone(clone.AsOutParam()));
    cKWRefPtr<cIVYRAdviceNeghborDeal> cloned;
    ASSERT_TRUE(clone->QueryInterface(kVYRAdviceNeghborDealIID, cloned.AsPPVoid()));
    EXPECT_EQ(cloned->GetDealType(), kNeighborDealBuyWater)
        << "the original's type, not the script's";
    EXPECT_EQ(clone->GetAdvisorID(), 0x24u);
    EXPECT_EQ(clone->GetGUID(), 0x61u);
    ASSERT_NE(clone->GetSubject(), nullptr);
    EXPECT_EQ(clone->GetSubject()->GetObject(), subject->GetObject());

    ASSERT_TRUE(advice->Load(1));
    EXPECT_EQ(advice->GetDealType(), 0u) << "no nd_type reads 0";
    // The new type is written to an entry that the same chunk then drops with the whole table, so
    // Load finds no entry 1, fails and leaves the earlier 0.
    ASSERT_TRUE(Run("advices[1].nd_type = 0x4773ffe4 advices = {}"));
    EXPECT_FALSE(advice->Load(1));
    EXPECT_EQ(advice->GetDealType(), 0u) << "an entry that is gone keeps the type";
    advice->Shutdown();
    clone->Shutdown();
}

TEST_F(NeighborDealAdvice, RecordsRoundTripAndRefuseOtherVersions)
{
    cKWRefPtr<cVYRAdviceNeghborDeal> advice(new cVYRAdviceNeghborDeal());
    ASSERT_TRUE(advice->Load(1));
    // This type differs from the script's, so the 0x8000000d found in the second object can have
    // come from the record alone.
    advice->SetDealType(0x8000000du);
    std::vector<Uint8> bytes = records.Of(*advice);

    cKWRefPtr<cVYRAdviceNeghborDeal> back(new cVYRAdviceNeghborDeal());
    ASSERT_TRUE(records.Read(*back, bytes));
    EXPECT_EQ(back->GetDealType(), 0x8000000du);
    EXPECT_EQ(back->GetGUID(), 0x61u);
    EXPECT_EQ(records.Of(*back), bytes);

    for (Uint16 version : {1, 3})
    {
        // Each round patches its own copy of the good record, so the version is the sole
        // difference; the refused object must still hold type 0.
        std::vector<Uint8> other = bytes;
        cAdvisorRecords::SetVersion(other, version);
        cKWRefPtr<cVYRAdviceNeghborDeal> refused(new cVYRAdviceNeghborDeal());
        EXPECT_FALSE(records.Read(*refused, other)) << version;
        EXPECT_EQ(refused->GetDealType(), 0u) << version;
    }
    advice->Shutdown();
}

TEST_F(NeighborDealAdvice, TokensAnswerForTheContextAdvicesDealOnly)
{
    cAdviceDeal deal;
    cKWRefPtr<cVYRRegionalCity> partner(new cVYRRegionalCity());
    cKWRefPtr<cVYRAdviceNeghborDeal> advice(new cVYRAdviceNeghborDeal());
    ASSERT_TRUE(advice->Load(1));
    cKWRefPtr<cVYRAdvice> plain(new cVYRAdvice());
    ASSERT_TRUE(plain->Load(2));
    partner->SetCityName(cPXString("Ostwald"));
    cKWRefPtr<cVYRAdviceSubject> subject(new cVYRAdviceSubject());

    EXPECT_EQ(Expand("nd_cost"), "-") << "no context advice";
    system->PushContextAdvice(plain.get());
    // This subject does hold a deal, so the refusal comes from the advice's class and not from a
    // missing deal.
    plain->SetSubject(subject.get());
    subject->SetObject(static_cast<cIVYRNeighborDeal*>(&deal));
    EXPECT_EQ(Expand("nd_cost"), "-") << "a context advice of another class";
    system->PopContextAdvice();

    system->PushContextAdvice(advice.get());
    EXPECT_EQ(Expand("nd_cost"), "-") << "no subject";
    cKWRefPtr<cVYRAdviceSubject> empty(new cVYRAdviceSubject());
    advice->SetSubject(empty.get());
    EXPECT_EQ(Expand("nd_amount"), "-") << "a subject without a deal";
    empty->SetObject(static_cast<cIVYRAdvice*>(plain.get()));
    EXPECT_EQ(Expand("nd_amount"), "-") << "an object that is no deal";

    advice->SetSubject(subject.get());
    EXPECT_EQ(Expand("nd_city"), "-") << "a deal without a partner";
    deal.partner = partner.get();
    cPXString amount;
    // The expected texts come from the formatters themselves, so the test does not depend on how
    // numbers and money are written.
    ASSERT_TRUE(languages->GetLanguageSettings(0)->FormatInteger(-5, amount));
    cPXString money;
    VYRFormatMoney(1234, money);
    EXPECT_EQ(Expand("nd_city"), "Ostwald");
    EXPECT_EQ(Expand("ND_Amount"), amount.c_str());
    EXPECT_EQ(Expand("ND_COST"), money.c_str());
    EXPECT_EQ(Expand("nd_other"), "-");
    deal.cost = 99;
    VYRFormatMoney(99, money);
    EXPECT_EQ(Expand("nd_cost"), money.c_str()) << "read afresh each time";
    system->PopContextAdvice();
    advice->Shutdown();
}

} // namespace
