/*
 * Checks how an advice subject clamps locations, writes and reads its record, and shares its
 * attached object with clones. The fixture registers a city around each test, since locations are
 * held to its size, and clears it before the base fixture is torn down. The records helper turns a
 * subject into bytes and back, so tests can compare or damage those bytes.
 */
#include "advisors/advice/cVYRAdviceSubject.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "tests/advisors/AdvisorTestSupport.h"

#include <cmath>

namespace
{

// Counts its references so a test can see the subject share it.
class cCountedObject final : public cIKWUnknown
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // Counts without deleting, so a test can keep the object on the stack and read refs
    // afterwards.
    Uint32 Release() override { return --refs; }
    Uint32 refs = 0;
};

class AdviceSubject : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        city = new cVYRCity();
        // 64 cells of 16 units a side, which makes 64 the upper limit for locations.
        city->SetCitySize(64 * 16, 64 * 16);
        SetVYRCity(city.get());
    }
    void TearDown() override
    {
        ClearVYRCity(city.get());
        cAdvisorFixture::TearDown();
    }
    cKWRefPtr<cVYRCity> city;
    cKWRefPtr<cVYRAdviceSubject> subject{new cVYRAdviceSubject()};
};

TEST_F(AdviceSubject, LocationsAreClampedToTheCityAndReadZeroWithoutOne)
{
    EXPECT_FALSE(subject->HasLocation());
    EXPECT_EQ(subject->GetLocationX(), 0.0f);
    struct sCase
    {
        Float32 x, z, wantX, wantZ;
    };
    // Values inside the city pass unchanged, 70 is cut to 64 and -3.5 to 0; NaN lands on 0 and
    // infinity on the upper limit.
    const sCase cases[] = {
        {-3.5f, 70.0f, 0.0f, 64.0f},
        {12.25f, 63.5f, 12.25f, 63.5f},
        {NAN, INFINITY, 0.0f, 64.0f},
    };
    for (const sCase& c : cases)
    {
        subject->SetLocation(c.x, c.z);
        EXPECT_TRUE(subject->HasLocation());
        EXPECT_EQ(subject->GetLocationX(), c.wantX) << c.x;
        EXPECT_EQ(subject->GetLocationZ(), c.wantZ) << c.z;
    }
}

TEST_F(AdviceSubject, RecordsKeepTheCoordinatesOnlyWithALocation)
{
    subject->SetValue1(7);
    subject->SetValue2(0x80000001u);
    const std::vector<Uint8> bare = records.Of(*subject);
    subject->SetLocation(3.0f, 4.0f);
    const std::vector<Uint8> placed = records.Of(*subject);
    EXPECT_EQ(placed.size(), bare.size() + 8) << "two floats more";

    cKWRefPtr<cVYRAdviceSubject> back(new cVYRAdviceSubject());
    ASSERT_TRUE(records.Read(*back, placed));
    EXPECT_EQ(back->GetLocationZ(), 4.0f);
    EXPECT_EQ(back->GetValue2(), 0x80000001u);
    // The bare record is read into an object that already has a location, so leftovers from the
    // first read would show.
    ASSERT_TRUE(records.Read(*back, bare));
    EXPECT_FALSE(back->HasLocation());
    EXPECT_EQ(back->GetLocationX(), 0.0f) << "coordinates read earlier do not show";
}

TEST_F(AdviceSubject, ARecordOfAnotherVersionOrCutShortChangesNothing)
{
    subject->SetLocation(3.0f, 4.0f);
    subject->SetValue1(9);
    std::vector<Uint8> record = records.Of(*subject);
    cKWRefPtr<cVYRAdviceSubject> back(new cVYRAdviceSubject());
    back->SetValue1(5);
    std::vector<Uint8> other = record;
    cAdvisorRecords::SetVersion(other, 3);
    EXPECT_FALSE(records.Read(*back, other));
    record.resize(record.size() - 6);
    EXPECT_FALSE(records.Read(*back, record));
    EXPECT_EQ(back->GetValue1(), 5u);
    EXPECT_FALSE(back->HasLocation());
}

TEST_F(AdviceSubject, ClonesShareTheObjectAndKeepHavingNoLocation)
{
    cCountedObject object;
    subject->SetObject(&object);
    subject->SetObject(&object);
    EXPECT_EQ(object.refs, 1u) << "setting the held object again changes nothing";
    subject->SetValue2(3);
    cKWRefPtr<cIVYRAdviceSubject> copy;
    ASSERT_TRUE(subject->Clone(copy.AsOutParam()));
    EXPECT_EQ(object.refs, 2u);
    EXPECT_FALSE(copy->HasLocation());
    EXPECT_EQ(copy->GetValue2(), 3u);
    EXPECT_FALSE(subject->Clone(nullptr));
    EXPECT_EQ(object.refs, 2u) << "a clone with nowhere to go is let go";
    copy.Reset();
    // The subject belongs to the fixture and outlives the local object, so it has to let go before
    // the test ends.
    subject->SetObject(nullptr);
    EXPECT_EQ(object.refs, 0u);
}

} // namespace
