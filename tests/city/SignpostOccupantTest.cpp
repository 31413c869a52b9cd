#include "city/VYRViewMessages.h"
#include "city/cIVYROccupantFilter.h"
#include "city/cVYRSignpostOccupant.h"
#include "tests/city/OccupantFilterStandIn.h"
#include "tests/city/PropVariantFixture.h"

namespace
{

class SignpostOccupant : public cPropVariantTest
{
protected:
    void SetUp() override
    {
        cPropVariantTest::SetUp();
        sign = new cVYRSignpostOccupant();
    }
    void TearDown() override
    {
        sign->Shutdown();
        sign.Reset();
        cPropVariantTest::TearDown();
    }
    void ViewFilterChanges(cIVYROccupantFilter* filter)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessagePostViewFilterChange);
        message->SetDataPointer(2, filter);
        messages->Send(message);
    }
    static std::vector<Uint8> RecordOf(cVYRSignpostOccupant& from)
    {
        cBytesWriteStream out;
        EXPECT_TRUE(from.Write(out));
        return out.bytes;
    }

    cKWRefPtr<cVYRSignpostOccupant> sign;
};

TEST_F(SignpostOccupant, AnswersItsInterfacesAndStartsAsASign)
{
    cKWRefPtr<cIVYRSignpostOccupant> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRSignpostOccupantCID, kVYRSignpostOccupantIID,
                                                   made.AsPPVoid()));
    const std::pair<Uint32, bool> ids[] = {
        {kVYRSignpostOccupantIID, true},
        {kVYRPropOccupantIID, true},
        {kVYRPropOccupantCID, true},
        {kKWMessageTargetIID, true},
        {kVYROccupantIID, true},
        {kKWSerializableObjectIID, true},
        {0x26a68449, false} /* drawn, but not asked for as a render object */,
    };
    for (const auto& [iid, answers] : ids)
    {
        cKWRefPtr<cIKWUnknown> out;
        EXPECT_EQ(made->QueryInterface(iid, out.AsPPVoid()), answers) << std::hex << iid;
    }
    EXPECT_EQ(cVYRSignpostOccupant::GetPool().GetReturnCount(),
              cVYRSignpostOccupant::GetPool().GetBlocksPerPage() * 3 / 4);

    sign->Init();
    EXPECT_EQ(sign->GetPropID(), kVYRSignpostOccupantCID);
    EXPECT_TRUE(sign->TestFlags(cVYRSignpostOccupant::kNewSignFlag));
    Float32 minimum[3], maximum[3];
    sign->GetBoundingBox(minimum, maximum);
    EXPECT_EQ(maximum[1], 1);
}

TEST_F(SignpostOccupant, ViewFilterShowsAndHidesIt)
{
    sign->Init();
    cTestOccupantFilter filter;
    sign->ClearFlags(kVYROccupantFlagShown);
    ViewFilterChanges(&filter);
    EXPECT_TRUE(sign->TestFlags(kVYROccupantFlagShown));
    filter.accepts = false;
    ViewFilterChanges(&filter);
    EXPECT_FALSE(sign->TestFlags(kVYROccupantFlagShown));

    // A shut-down sign no longer hears the view.
    sign->Shutdown();
    filter.accepts = true;
    ViewFilterChanges(&filter);
    EXPECT_FALSE(sign->TestFlags(kVYROccupantFlagShown));
}

TEST_F(SignpostOccupant, EditingHighlightsAndHighlightOffEndsEditing)
{
    sign->Init();
    sign->SetEditing(true);
    EXPECT_TRUE(sign->IsHighlighted());
    EXPECT_TRUE(sign->IsCursorOn());
    EXPECT_TRUE(IsTicked(sign, cVYRSignpostOccupant::kTickPriority));

    sign->SetHighlight(false);
    EXPECT_FALSE(sign->IsEditing());
    EXPECT_FALSE(IsTicked(sign, cVYRSignpostOccupant::kTickPriority));

    sign->SetEditing(true);
    sign->SetEditing(false);
    EXPECT_FALSE(sign->IsHighlighted());
    // A highlight alone leaves editing off.
    sign->SetHighlight(true);
    EXPECT_FALSE(sign->IsEditing());
}

TEST_F(SignpostOccupant, CursorBlinksPast499Milliseconds)
{
    sign->Init();
    sign->SetEditing(true);
    const std::pair<Float32, bool> ticks[] = {{200, true},  {299, true}, {1, false},
                                              {499, false}, {100, true}, {600, false}};
    for (const auto& [milliseconds, on] : ticks)
    {
        EXPECT_TRUE(sign->DoMessage(Tick(milliseconds)));
        EXPECT_EQ(sign->IsCursorOn(), on) << milliseconds;
    }
}

TEST_F(SignpostOccupant, RecordKeepsTextAndPlaceAndReadsTheOlderForm)
{
    sign->Init();
    sign->SetText(cPXString("Harbour 3"));
    sign->SetPosition(40, 2, 60);
    const std::vector<Uint8> record = RecordOf(*sign);
    cKWRefPtr<cVYRSignpostOccupant> read = Restored<cVYRSignpostOccupant>(record);
    cPXString text;
    read->GetText(text);
    EXPECT_EQ(text.str(), "Harbour 3");
    EXPECT_EQ(read->GetTransform().translation[2], 60);
    EXPECT_TRUE(read->GetTransform().flags & cVYROccupantTransform::kTranslated);
    EXPECT_EQ(RecordOf(*read), record);

    // Version 1 carries a value after the text.
    std::vector<Uint8> older = record;
    older[1] = 1;
    older.insert(older.end() - 12, {0xde, 0xad, 0xbe, 0xef});
    cKWRefPtr<cVYRSignpostOccupant> fromOlder = Restored<cVYRSignpostOccupant>(older);
    EXPECT_EQ(fromOlder->GetTransform().translation[0], 40);

    std::vector<Uint8> later = record;
    later[1] = 3;
    cKWRefPtr<cVYRSignpostOccupant> refused(new cVYRSignpostOccupant());
    cBytesReadStream in(later);
    EXPECT_FALSE(refused->Read(in));
    refused->GetText(text);
    EXPECT_TRUE(text.IsEmpty());
}

} // namespace
