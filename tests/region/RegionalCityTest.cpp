#include "tests/region/RegionFixture.h"
#include "tests/region/PortsStandIn.h"

#include "app/VYRAppMessages.h"
#include "city/cVYRLot.h"
#include "framework/cKWMessage.h"
#include "region/cVYRNation.h"
#include "region/cVYRRegion.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRPortDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/simulation/DemandSimulatorStandIn.h"
#include "tests/simulation/NeighborStandIns.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace
{

using cRecordBytes = std::vector<Uint8>;

cKWRefPtr<cVYRRegionalCity> NewRegionalCity()
{
    return cKWRefPtr<cVYRRegionalCity>(static_cast<cVYRRegionalCity*>(
        static_cast<cIVYRRegionalCity*>(cVYRRegionalCity::Create())));
}

// Serves as a snapshot too: two equal results mean equal stored state. EXPECT_TRUE is used because
// ASSERT_TRUE cannot leave a function that returns a value.
cRecordBytes Written(cVYRRegionalCity& city)
{
    cKWRefPtr<cPersistBytesWriteStream> stream(new cPersistBytesWriteStream(true));
    EXPECT_TRUE(city.Write(*stream));
    return stream->bytes;
}

// Passes on the result of Read without judging it, as some tests need it to fail.
bool ReadInto(cVYRRegionalCity& city, const cRecordBytes& bytes)
{
    cKWRefPtr<cPersistBytesReadStream> stream(new cPersistBytesReadStream(bytes, true));
    return city.Read(*stream);
}

// The fields of an older record, by its version; the counts after the texts are given.
struct sOldRecord
{
    Uint16 version = 13;
    Float32 ratio = 0.5f;
    Uint8 difficulty = 1;
    Uint8 established = 1;
    Sint32 tutorial = -1;
    // Writes everything from the first map count on, in place of the empty tail. Nothing follows
    // it, so a count written last has no bytes behind it.
    std::function<void(cIKWWriteStream&)> counts;
};

sOldRecord Version(Uint16 version)
{
    sOldRecord record;
    record.version = version;
    return record;
}

// Builds a record field by field without the class's own Write, so that older layouts can be read
// even though the class writes its current one.
cRecordBytes OldRecord(const sOldRecord& r)
{
    cKWRefPtr<cPersistBytesWriteStream> s(new cPersistBytesWriteStream(true));
    s->WriteUint16(r.version);
    // The fifth value, 500, comes back as the population.
    for (Sint32 value : {3, 4, 1, 1, 500, 20, 30})
        s->WriteSint32(value);
    // A record older than version 10 goes straight on, so r.ratio is ignored for version 9.
    if (r.version >= 10)
        s->WriteFloat32(r.ratio);
    s->WriteSint8(1);
    // The difficulty byte came with version 13; earlier records leave the level to be worked out
    // from the established mark.
    if (r.version >= 13)
        s->WriteUint8(r.difficulty);
    s->WriteUint8(0);
    s->WriteUint32(42);
    for (int i = 0; i < 4; ++i)
        s->WriteSint32(i);
    s->WriteUint32(6);
    s->WriteUint8(r.established);
    for (const char* text : {"Pine", "c", "Mayor", "d", "a", "b", "e"})
        s->WriteString(cPXString(text));
    for (int i = 0; i < 3; ++i)
        s->WriteFloat32(0.25f);
    s->WriteSint32(r.tutorial);
    // An empty function, the default, selects the tail with nothing in it.
    if (r.counts)
        r.counts(*s);
    else
    {
        // Three map counts come first, then the tax rates and the neighbour connections. The
        // damaged records further down count their zeros by this order.
        for (int map = 0; map < 3; ++map)
            s->WriteUint32(0);
        s->WriteUint32(0);
        s->WriteUint32(0);
        s->WriteUint32(0);
        s->WriteFloat64(0);
        s->WriteFloat64(0);
        // Signed counts: the first belongs to the deal totals and the second to the deals, so a
        // negative number can be written here.
        s->WriteSint32(0);
        s->WriteSint32(0);
        s->WriteSint32(0);
        if (r.version >= 12)
            s->WriteUint32(0);
    }
    return s->bytes;
}

TEST(RegionalCity, StartsAsANewTileRecord)
{
    cKWRefPtr<cVYRRegionalCity> city = NewRegionalCity();
    // Started at -1, so that a call which left them alone would be noticed.
    Sint32 x = -1;
    Sint32 z = -1;
    city->GetSize(x, z);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(z, 1);
    EXPECT_EQ(city->GetTutorialID(), kVYRNoTutorialID);
    EXPECT_FALSE(city->IsTutorialCity());
    EXPECT_EQ(*city->GetResidentialRatio(), 0.5f);
    for (Uint32 type : {0x1010u, 0x3330u, 0x4400u, 0x2000u})
        EXPECT_EQ(city->GetTaxRate(type), 7.0f) << std::hex << type;
    EXPECT_EQ(city->GetDealTotals().size(), 3u);
    for (Sint32 key : {1, 2, 3})
        EXPECT_EQ(city->GetDealTotals().count(key), 1u) << key;
    // The plain pointer does not hold the reference that QueryInterface adds, hence the Release
    // after it is used.
    void* out = nullptr;
    ASSERT_TRUE(city->QueryInterface(kKWSerializableObjectIID, &out));
    EXPECT_EQ(static_cast<cIKWSerializableObject*>(out)->GetClassID(), kVYRRegionalCityCID);
    city->Release();
    EXPECT_FALSE(city->QueryInterface(kVYRNationIID, &out));
}

TEST(RegionalCity, ReadsBackWhatItWrites)
{
    cKWRefPtr<cVYRRegionalCity> city = NewRegionalCity();
    city->SetLocation(5, 6, false);
    city->SetSize(2, 2);
    city->SetCityID(0x1234);
    city->SetCityName(cPXString("Oak Hill"));
    city->SetMayorName(cPXString("Ada"));
    city->SetAuxTextA(cPXString("a"));
    city->SetAuxTextB(cPXString("b"));
    city->SetAuxValue(9);
    city->SetAuxFloatPair(1.5f, 0.5f);
    city->SetAuxFloat(2.5f);
    city->SetFunds(1e6);
    city->SetAuxDouble(-3.0);
    city->SetTutorialID(0x55);
    city->SetEstablished(1);
    // Kept as a whole number: 12.9 comes back as 12 and not 13.
    city->AddUsedValue(0x1010, 12.9f);
    city->SetDealTotal4(7, 4.0);
    const cRecordBytes bytes = Written(*city);

    cKWRefPtr<cVYRRegionalCity> copy = NewRegionalCity();
    ASSERT_TRUE(ReadInto(*copy, bytes));
    // Writing the copy again compares the whole record at once, including the fields that are not
    // asked for below.
    EXPECT_EQ(Written(*copy), bytes);
    cPXString text;
    copy->GetCityName(text);
    EXPECT_STREQ(text.c_str(), "Oak Hill");
    EXPECT_EQ(copy->GetUsedValue(0x1010), 12) << "truncated";
    EXPECT_EQ(copy->GetDealTotal4(7), 4.0);
    EXPECT_EQ(copy->GetAuxFloatPairClass(), 1);

    // The name is still set when the record is written. It is the reader that drops it, because
    // the city is marked as not established.
    city->SetEstablished(0);
    // Stored tutorial numbers 0 and 1 are replaced by the two default IDs on reading, whereas 0x55
    // above came back as it was.
    city->SetTutorialID(1);
    cKWRefPtr<cVYRRegionalCity> fresh = NewRegionalCity();
    ASSERT_TRUE(ReadInto(*fresh, Written(*city)));
    fresh->GetCityName(text);
    EXPECT_STREQ(text.c_str(), "") << "a city not established takes the default name";
    EXPECT_EQ(fresh->GetTutorialID(), kVYRSecondDefaultTutorialID);
}

TEST(RegionalCity, ReadsOlderRecordsByTheirVersion)
{
    const struct
    {
        const char* what;
        // Filled in the order version, ratio, difficulty, established, tutorial, tail. Before
        // version 13 the level is 2 for an established city and 0 for another, whatever the third
        // value says. Version 10 stores a percentage, so 35 becomes 0.35.
        sOldRecord record;
        Float32 ratio;
        Sint32 difficulty;
        Uint32 tutorial;
    } cases[] = {
        {"version 9 has no ratio", {9, 0.0f, 0, 1, 3, nullptr}, 0.5f, 2, 3},
        {"version 10 keeps a percentage",
         {10, 35.0f, 0, 1, 0, nullptr},
         0.35f,
         2,
         kVYRFirstDefaultTutorialID},
        {"version 11 keeps the ratio",
         {11, 0.25f, 0, 1, 1, nullptr},
         0.25f,
         2,
         kVYRSecondDefaultTutorialID},
        {"version 12 established", {12, 0.5f, 0, 1, -1, nullptr}, 0.5f, 2, kVYRNoTutorialID},
        {"version 12 not established", {12, 0.5f, 0, 0, -1, nullptr}, 0.5f, 0, kVYRNoTutorialID},
        {"version 13 with its level", {13, 0.5f, 1, 1, -1, nullptr}, 0.5f, 1, kVYRNoTutorialID},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRRegionalCity> city = NewRegionalCity();
        ASSERT_TRUE(ReadInto(*city, OldRecord(c.record))) << c.what;
        EXPECT_FLOAT_EQ(*city->GetResidentialRatio(), c.ratio) << c.what;
        EXPECT_EQ(city->GetDifficulty(), c.difficulty) << c.what;
        // The tutorial number lies behind the optional fields, so reading one byte too many or too
        // few would show here.
        EXPECT_EQ(city->GetTutorialID(), c.tutorial) << c.what;
        EXPECT_EQ(city->GetPopulation(), 500) << c.what;
    }
}

TEST(RegionalCity, StoresTheDealTotalsInTheirOwnFieldOrder)
{
    cKWRefPtr<cVYRRegionalCity> city = NewRegionalCity();
    city->SetDealTotal0(9, 1.0);
    city->SetDealTotal1(9, 2.0);
    city->SetDealTotal2(9, 3.0);
    city->SetDealTotal3(9, 4.0);
    city->SetDealTotal4(9, 5.0);
    const cRecordBytes bytes = Written(*city);
    // The key as four bytes, lowest first, then five doubles: 44 bytes that must stand together
    // somewhere in the record.
    cRecordBytes expected(4, 0);
    expected[0] = 9;
    // Field 3, which holds 4.0, is stored before field 2, which holds 3.0. Putting them in
    // numerical order would swap the two in existing records.
    for (Float64 value : {1.0, 2.0, 4.0, 3.0, 5.0})
    {
        Uint8 raw[8];
        std::memcpy(raw, &value, 8);
        expected.insert(expected.end(), raw, raw + 8);
    }
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), expected.begin(), expected.end()),
              bytes.end());
    // Fields 0 and 3 count for the city, fields 1 and 2 against it; field 4 takes no part. Here
    // that makes 5 - 5 = 0.
    EXPECT_EQ(city->GetDealBalance(9), (1.0 + 4.0) - (2.0 + 3.0));
    // A negative value and a NaN are both stored as 0. The NaN needs care, since a plain
    // comparison with 0 is false for it.
    for (Float64 bad : {-3.0, std::numeric_limits<Float64>::quiet_NaN()})
    {
        city->SetDealTotal2(9, bad);
        EXPECT_EQ(city->GetDealTotal2(9), 0.0);
    }
}

TEST(RegionalCity, RefusesDamagedRecordsAndStaysAsItWas)
{
    // Returns its argument, and only turns each lambda into the function type that the record
    // structure holds.
    const auto counts = [](std::function<void(cIKWWriteStream&)> write) { return write; };
    const struct
    {
        const char* what;
        cRecordBytes bytes;
    } cases[] = {
        {"a newer version", OldRecord(Version(14))},
        {"a version it does not know", OldRecord(Version(8))},
        {"a map count above its limit",
         OldRecord(
             {13, 0.5f, 1, 1, -1, counts([](cIKWWriteStream& s) { s.WriteUint32(0x20000001); })})},
        {"a map count beyond the bytes",
         OldRecord(
             {13, 0.5f, 1, 1, -1, counts([](cIKWWriteStream& s) { s.WriteUint32(0x20000000); })})},
        {"thirteen tax rates", OldRecord({13, 0.5f, 1, 1, -1,
                                          counts(
                                              [](cIKWWriteStream& s)
                                              {
                                                  // Three empty maps lead up to the tax rate count.
                                                  for (int i = 0; i < 3; ++i)
                                                      s.WriteUint32(0);
                                                  s.WriteUint32(13);
                                              })})},
        {"a neighbour connection beyond the bytes", OldRecord({13, 0.5f, 1, 1, -1,
                                              counts(
                                                  [](cIKWWriteStream& s)
                                                  {
                                                      // One step further than the case above: no tax rates
                                                      // either, then a single connection without its data.
                                                      for (int i = 0; i < 4; ++i)
                                                          s.WriteUint32(0);
                                                      s.WriteUint32(1);
                                                  })})},
        {"a negative deal-total count", OldRecord({13, 0.5f, 1, 1, -1,
                                                   counts(
                                                       [](cIKWWriteStream& s)
                                                       {
                                                           for (int i = 0; i < 6; ++i)
                                                               s.WriteUint32(0);
                                                           s.WriteFloat64(0);
                                                           s.WriteFloat64(0);
                                                           // The first signed count, that of the deal totals.
                                                           s.WriteSint32(-1);
                                                       })})},
        {"a deal beyond the bytes", OldRecord({13, 0.5f, 1, 1, -1,
                              counts(
                                  [](cIKWWriteStream& s)
                                  {
                                      for (int i = 0; i < 6; ++i)
                                          s.WriteUint32(0);
                                      s.WriteFloat64(0);
                                      s.WriteFloat64(0);
                                      s.WriteSint32(0);
                                      // No deal totals, then one deal for which no bytes are left.
                                      s.WriteSint32(1);
                                  })})},
        {"a port point count beyond the bytes", OldRecord({13, 0.5f, 1, 1, -1,
                                                           counts(
                                                               [](cIKWWriteStream& s)
                                                               {
                                                                   for (int i = 0; i < 6; ++i)
                                                                       s.WriteUint32(0);
                                                                   s.WriteFloat64(0);
                                                                   s.WriteFloat64(0);
                                                                   for (int i = 0; i < 3; ++i)
                                                                       s.WriteSint32(0);
                                                                   // One entry with key 0, whose own point count is far
                                                                   // larger than what remains of the stream.
                                                                   s.WriteUint32(1);
                                                                   s.WriteUint32(0);
                                                                   s.WriteUint32(0x7fffffff);
                                                               })})},
        {"a record cut short",
         []
         {
             cRecordBytes cut = OldRecord(Version(13));
             // The version 13 record ends in a four-byte count, of which one byte is left.
             cut.resize(cut.size() - 3);
             return cut;
         }()},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRRegionalCity> city = NewRegionalCity();
        // Gives the city something to lose: a name and a map entry that a half-finished read would
        // replace or clear.
        city->SetCityName(cPXString("Before"));
        city->AddUsedValue(5, 5.0f);
        const cRecordBytes before = Written(*city);
        EXPECT_FALSE(ReadInto(*city, c.bytes)) << c.what;
        // Many of the records fail only after location, texts and ratio were read without trouble,
        // so the reader may not hand over anything before the whole record is good.
        EXPECT_EQ(Written(*city), before) << c.what;
    }
}

TEST(RegionalCity, SummariesStayInsideTheirAreas)
{
    cKWRefPtr<cVYRRegionalCity> city = NewRegionalCity();
    city->SetFilePath(cPXString("/saves/City - Old.vyr"));
    sVYRRegionalCitySummary summary;
    // Fills the area to its last byte and leaves no room for a terminator.
    std::memset(summary.cityName, 'x', sizeof summary.cityName);
    // Four bytes, so that the terminator goes along with the three letters.
    std::memcpy(summary.mayorName, "Ada", 4);
    summary.difficulty = 2;
    city->SetSummary(summary);
    cPXString text;
    city->GetCityName(text);
    EXPECT_EQ(text.size(), 512u) << "no NUL: the whole area and no further";
    city->GetFilePath(text);
    // A new city name also renames the file: the folder and the ending stay and the old file name
    // is replaced, prefix included.
    EXPECT_EQ(text.str(), "/saves/" + std::string(512, 'x') + ".vyr");
    EXPECT_EQ(city->GetDifficulty(), 2);
    sVYRRegionalCitySummary out;
    city->GetSummary(out);
    // Going out, the last byte is kept for the terminator, so a name of 512 characters loses one.
    EXPECT_EQ(std::strlen(out.cityName), 511u);
    EXPECT_STREQ(out.mayorName, "Ada");
    EXPECT_EQ(out.difficulty, 2);
}

// A deal whose ends, type and quantity are plain fields that a test sets directly. Its count
// starts at 1 for the test itself, so a count of 1 at the end shows that the city gave back what
// it took.
class cTestDeal : public cDealStandIn
{
public:
    cTestDeal() { refs = 1; }
    void GetOwnTile(Sint32& x, Sint32& z) const override
    {
        x = ends[0];
        z = ends[1];
    }
    void SetOwnTile(Sint32 x, Sint32 z) override
    {
        ends[0] = x;
        ends[1] = z;
    }
    void GetPartnerTile(Sint32& x, Sint32& z) const override
    {
        x = ends[2];
        z = ends[3];
    }
    void SetPartnerTile(Sint32 x, Sint32 z) override
    {
        ends[2] = x;
        ends[3] = z;
    }
    cIVYRRegionalCity* GetPartnerCity() const override { return other; }
    Uint32 GetDealType() const override { return type; }
    Sint32 GetQuantity() const override { return quantity; }
    Uint32 GetFlags() const override { return flags; }
    bool SetFlags(Uint32 mask, bool on) override
    {
        // Remembered so that the result tells whether any bit really changed, and not merely that
        // the call was made.
        const Uint32 before = flags;
        flags = on ? flags | mask : flags & ~mask;
        return flags != before;
    }
    bool HasAnyFlag(Uint32 mask) const override { return (flags & mask) != 0; }

    // Own tile x and z, then partner tile x and z.
    Sint32 ends[4] = {0, 0, 0, 0};
    cIVYRRegionalCity* other = nullptr;
    Uint32 type = 0;
    Sint32 quantity = 0;
    Uint32 flags = 0;
};

// Opens the two inherited deal lists to the tests, so a deal can be placed without a simulator to
// create it.
class cDealingCity : public cVYRRegionalCity
{
public:
    // The list entry takes its own reference to the deal, which the city gives back when it drops
    // the entry.
    void Hold(cIVYRNeighborDeal* deal, bool setAside)
    {
        (setAside ? mSetAsideDeals : mDeals).emplace_back(deal);
    }
    size_t SetAsideCount() const { return mSetAsideDeals.size(); }
};

class RegionalCityMessages : public RegionFolderTest
{
protected:
    cKWRefPtr<cDealingCity> city{new cDealingCity()};
};

TEST_F(RegionalCityMessages, RegisterOnceAndGoWithTheirDeals)
{
    EXPECT_TRUE(city->Shutdown()) << "without Init";
    // AddRef returns the new count, so taking 1 away gives the count before the call; the Release
    // restores it. A registration with the message server holds a reference, which makes
    // registrations countable.
    const Uint32 before = city->AddRef() - 1;
    city->Release();
    city->Init();
    // A second Init must not register again, or one Shutdown would leave references behind.
    city->Init();
    const Uint32 registered = city->AddRef() - 1;
    city->Release();
    EXPECT_EQ(registered - before, 5u) << "five messages, once each";
    cTestDeal deal;
    city->Hold(&deal, true);
    // Sent through the server and not handed to the city, so this also shows that the registration
    // works.
    EXPECT_TRUE(SendGameMessageNow(kVYRMessagePostLoad));
    EXPECT_EQ(city->SetAsideCount(), 0u);
    ASSERT_EQ(city->GetDeals().size(), 1u) << "set-aside deals come back on the post-load";
    city->Shutdown();
    EXPECT_TRUE(city->GetDeals().empty());
    EXPECT_EQ(deal.refs, 1u);
    EXPECT_EQ(city->AddRef() - 1, before);
    city->Release();
}

TEST_F(RegionalCityMessages, MoveDealsOnlyWhenAsked)
{
    cTestDeal deal;
    city->Init();
    deal.SetFirstEndPoint(1, 1);
    deal.SetSecondEndPoint(9, 9);
    city->Hold(&deal, false);
    // Without the last argument the city moves alone: the deal keeps its tiles and the connections
    // do not count as changed.
    city->SetLocation(4, 4, false);
    EXPECT_EQ(deal.ends[0], 1);
    EXPECT_FALSE(city->AreConnectionsChanged());
    // The move is measured from the last location, (4, 4), so it is (2, -3) and both ends shift by
    // it: (1, 1) becomes (3, -2) and (9, 9) becomes (11, 6).
    city->SetLocation(6, 1, true);
    EXPECT_EQ(std::vector<Sint32>(deal.ends, deal.ends + 4), (std::vector<Sint32>{3, -2, 11, 6}));
    EXPECT_TRUE(city->AreConnectionsChanged());
    city->Shutdown();
}

TEST_F(RegionalCityMessages, TotalTheDealsByResourceAndSide)
{
    // On the stack, so it takes a reference of its own that smart pointers cannot use up.
    cDealingCity other;
    other.AddRef();
    const struct
    {
        Uint32 type;
        bool withSelf;
        Sint32 quantity;
        // For type 0x4773ffe0 a deal whose partner is this city goes to field 2 and any other to
        // field 3; 0x4773ffe1 and 0x4773ffe3 work the other way round. The first two types belong
        // to key 1 and 0x4773ffe3 to key 2. The quantities double each time, so a sum tells which
        // deals are in it. The last type is unknown and counts nowhere.
        bool excluded;
    } deals[] = {{0x4773ffe0, true, 10, false},  {0x4773ffe0, false, 20, false},
                 {0x4773ffe1, true, 40, false},  {0x4773ffe3, false, 80, false},
                 {0x4773ffe4, false, 160, true}, {0x12345678, false, 320, false}};
    // Sized once and never grown, because the city keeps pointers to the elements.
    std::vector<cTestDeal> held(std::size(deals));
    city->Init();
    for (size_t i = 0; i < held.size(); ++i)
    {
        held[i].type = deals[i].type;
        held[i].quantity = deals[i].quantity;
        held[i].other = deals[i].withSelf ? static_cast<cIVYRRegionalCity*>(city.get()) : &other;
        if (deals[i].excluded)
            held[i].SetFlag(kVYRDealCancelled, true);
        // Every second deal goes to the set-aside list, since the totals cover both lists.
        city->Hold(&held[i], i % 2 == 1);
    }
    // An old total that must be replaced and not added to.
    city->SetDealTotal2(1, 999.0);
    city->RecomputeDealTotals();
    EXPECT_EQ(city->GetDealTotal2(1), 10.0 + 0.0);
    EXPECT_EQ(city->GetDealTotal3(1), 20.0 + 40.0);
    EXPECT_EQ(city->GetDealTotal2(2), 80.0);
    EXPECT_EQ(city->GetDealTotal3(2), 0.0);
    EXPECT_EQ(city->GetDealTotal2(3) + city->GetDealTotal3(3), 0.0) << "a deal left out";
    city->Shutdown();
    for (cTestDeal& deal : held)
        EXPECT_EQ(deal.refs, 1u);
}

TEST_F(RegionalCityMessages, TradeFiguresSplitTheBalanceOfEachResource)
{
    // Fields 0 to 4 of keys 1 (power), 2 (water) and 3 (garbage).
    const Float64 fields[3][5] = {{1, 2, 4, 8, 16}, {0, 32, 0, 0, 64}, {128, 0, 0, 256, 0}};
    for (Sint32 key = 1; key <= 3; ++key)
    {
        const Float64* f = fields[key - 1];
        city->SetDealTotal0(key, f[0]);
        city->SetDealTotal1(key, f[1]);
        city->SetDealTotal2(key, f[2]);
        city->SetDealTotal3(key, f[3]);
        city->SetDealTotal4(key, f[4]);
    }
    // Purchased is field 1 plus field 2, sold is field 0 plus field 3. For key 1 that is 2 + 4 = 6
    // and 1 + 8 = 9. Field 4, here 16 and 64, is in neither.
    const Float64 purchased[] = {6, 32, 0};
    const Float64 sold[] = {9, 0, 384};
    for (Uint32 kind = 1; kind <= 3; ++kind)
    {
        EXPECT_EQ(city->GetPurchasedAmount(kind), purchased[kind - 1]) << kind;
        EXPECT_EQ(city->GetSoldAmount(kind), sold[kind - 1]) << kind;
        EXPECT_EQ(city->GetSoldAmount(kind) - city->GetPurchasedAmount(kind),
                  city->GetDealBalance(static_cast<Sint32>(kind)))
            << kind;
    }
    EXPECT_EQ(city->GetPurchasedAmount(7) + city->GetSoldAmount(7), 0.0);
    // An unknown key must be looked up without creating it, as a subscript on a map would do; a
    // new entry would end up in the saved record.
    EXPECT_EQ(city->GetDealTotals().count(7), 0u) << "asking makes no entry";

    // A power deal whose other party is a neighbour is paid to this city.
    cDealingCity other;
    other.AddRef();
    cTestDeal bought;
    bought.type = 0x4773ffe0;
    bought.quantity = 50;
    bought.other = &other;
    city->Init();
    city->Hold(&bought, false);
    city->SetDealTotal1(1, 0.0);
    // Works out fields 2 and 3 again and leaves 0 and 1 alone: the 4 becomes 0, the 8 becomes 50,
    // and the 1 in field 0 stays.
    city->RecomputeDealTotals();
    EXPECT_EQ(city->GetPurchasedAmount(1), 0.0);
    EXPECT_EQ(city->GetSoldAmount(1), 1.0 + 50.0);
    city->Shutdown();

    cPXString name("Rhea Volt");
    city->SetAdvisorName(name);
    EXPECT_STREQ(city->GetAdvisorName().ToChar(), "Rhea Volt");
}

// A road that lies one cell outside the western edge, as a neighbour's connection does.
class cEdgeConnection : public cConnectionStandIn
{
public:
    Uint32 GetKind() const override { return kVYRConnectionRoad; }
    void GetCell(Sint32& x, Sint32& z) const override
    {
        x = -1;
        z = 5;
    }
};

TEST_F(RegionalCityMessages, ReconcilingTheTerrainRebuildsOnlyWhatChanged)
{
    cKWRefPtr<cRegionTestCity> loaded(new cRegionTestCity());
    loaded->SetEstablished(true);
    loaded->SetCityName(cPXString("Pine"));
    app.city = loaded;
    // The city takes figures from the loaded one only while it is the application's current
    // regional city.
    app.regionalCity = static_cast<cIVYRRegionalCity*>(city.get());
    city->Init();
    city->DoMessage(KWCreateMessage(kVYRMessagePostCityInit).get());
    cPXString name;
    city->GetCityName(name);
    EXPECT_STREQ(name.c_str(), "Pine") << "the figures follow the city after its init";

    cEdgeConnection connection;
    city->AddConnectionPoint(&connection, true);
    ASSERT_EQ(city->GetConnectionPoints().size(), 1u);
    const auto reconcile = [&](Uint32 rebuild)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageTerrainReconcilation);
        // Slot 3 says whether to rebuild even if nothing has changed.
        message->SetData(3, rebuild);
        city->DoMessage(message.get());
    };
    // The cell is stored as given, -1 included, and not clipped to the city.
    EXPECT_EQ(city->GetConnectionPoints()[0].x, -1);
    EXPECT_TRUE(city->GetConnectionPoints()[0].fromNeighbor);
    reconcile(0);
    EXPECT_TRUE(city->GetConnectionPoints().empty()) << "worked through and emptied";
    // Moving with the deals marks the connections as changed, which makes the next message rebuild
    // them even without being asked.
    city->SetLocation(3, 3, true);
    EXPECT_TRUE(city->AreConnectionsChanged());
    reconcile(0);
    EXPECT_FALSE(city->AreConnectionsChanged());
    EXPECT_TRUE(city->GetConnectionPoints().empty()) << "collected anew: no neighbours here";
    city->AddConnectionPoint(&connection, false);
    reconcile(1);
    EXPECT_TRUE(city->GetConnectionPoints().empty()) << "asked for";
    // The application outlives both cities, so its pointers are cleared while the objects still
    // exist.
    app.regionalCity = nullptr;
    app.city = nullptr;
    city->Shutdown();
}

// The neighbours simulator of the loaded city, which only has to be there.
class cQuietNeighbors : public cNeighborsStandIn
{
};

// A nation of one region, made current.
class cOneRegionNation : public cVYRNation
{
public:
    // Fills the inherited members directly, so no folders have to be read to get a current region.
    void Use(cIVYRRegion* region)
    {
        mRegions.emplace_back(region);
        mCurrentRegion = 0;
    }
};

TEST_F(RegionalCityMessages, SetAsideOnlyTheDealsOfTheCurrentCity)
{
    cKWRefPtr<cDealingCity> other(new cDealingCity());
    cKWRefPtr<cDealingCity> far(new cDealingCity());
    // Three neighbours in one row at x = 0, 1 and 2. The first is the current city; the deals
    // below are told apart by which of these tiles they touch.
    city->SetLocation(0, 0, false);
    other->SetLocation(1, 0, false);
    far->SetLocation(2, 0, false);
    cKWRefPtr<cVYRRegion> region(new cVYRRegion());
    for (cDealingCity* placed : {city.get(), other.get(), far.get()})
        region->AddCity(placed);
    cKWRefPtr<cOneRegionNation> nation(new cOneRegionNation());
    nation->Use(region);
    VYRNationSlot() = nation;
    cKWRefPtr<cRegionTestCity> loaded(new cRegionTestCity());
    cQuietNeighbors neighbors;
    app.city = loaded;
    app.regionalCity = static_cast<cIVYRRegionalCity*>(city.get());

    // Its first end stays at (0, 0), the current city's tile, as does that of offMap.
    cTestDeal withOther;
    withOther.SetSecondEndPoint(1, 0);
    cTestDeal between;
    between.SetFirstEndPoint(1, 0);
    between.SetSecondEndPoint(2, 0);
    // Set beforehand, so that clearing it later can be seen.
    between.flags = kVYRDealDetached;
    cTestDeal offMap;
    offMap.SetSecondEndPoint(9, 9);
    city->Init();
    other->Init();
    city->Hold(&withOther, false);
    city->Hold(&between, false);
    city->Hold(&offMap, false);
    // Reports success although nothing could be done.
    EXPECT_TRUE(city->SetAsideCurrentCityDeals());
    EXPECT_EQ(city->GetDeals().size(), 3u) << "without a neighbours simulator nothing moves";

    loaded->subsystems[kVYRSubsystemNeighborsSimulator] = &neighbors;
    EXPECT_TRUE(city->SetAsideCurrentCityDeals());
    cVYRNeighborDealList aside;
    // The list is filled anew by each call, which is why the same variable can be used for all the
    // checks.
    EXPECT_TRUE(city->GetSetAsideDeals(aside));
    ASSERT_EQ(aside.size(), 2u) << "its own, also one whose partner is gone from the region";
    EXPECT_EQ(aside[0].get(), &withOther);
    EXPECT_EQ(aside[1].get(), &offMap);
    EXPECT_EQ(city->GetDeals().size(), 1u);
    EXPECT_FALSE(between.flags & kVYRDealDetached)
        << "the deals left behind are cleared of the flag";

    // Key 2. The partner is the city that will take the deal, so it counts in that city's field 2.
    withOther.type = 0x4773ffe2;
    withOther.quantity = 30;
    withOther.other = other;
    between.type = 0x4773ffe2;
    between.quantity = 50;
    between.other = far;
    // Of the three only withOther joins this city to the current one: between runs to the third
    // city, and offMap has its far end where no city lies. Their quantities stay out of the total,
    // which is 30 and not 80.
    EXPECT_TRUE(other->TakeCurrentCityDeals({&withOther, &between, &offMap}));
    EXPECT_TRUE(other->GetSetAsideDeals(aside));
    ASSERT_EQ(aside.size(), 1u) << "another city keeps only its deals with the current one";
    EXPECT_EQ(aside[0].get(), &withOther);
    EXPECT_EQ(other->GetDealTotal2(2), 30.0) << "the totals follow the deals taken";

    // A city's shutdown is posted: arriving once the next city has loaded, it leaves that
    // city's set-aside deals where they are; arriving while no city is open, it brings them
    // back.
    const cKWRefPtr<cRegionTestCity> gone(new cRegionTestCity());
    const auto shutDown = [&]
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessagePostCityShutdown);
        // Slot 1 names the city that has closed, here one that is not the loaded city.
        message->SetObject(1, static_cast<cIVYRCity*>(gone.get()));
        return messages->MessageSend(message);
    };
    EXPECT_TRUE(shutDown());
    EXPECT_TRUE(other->GetSetAsideDeals(aside));
    EXPECT_EQ(aside.size(), 1u) << "the loaded city's deals stay set aside";
    app.city = nullptr;
    EXPECT_TRUE(shutDown());
    EXPECT_TRUE(other->GetSetAsideDeals(aside));
    EXPECT_TRUE(aside.empty());
    EXPECT_EQ(other->GetDeals().size(), 1u) << "back in the deal list";
    app.city = loaded;

    EXPECT_TRUE(SendGameMessageNow(kVYRMessagePostLoad));
    // One deal was left in the list and two were set aside, so the count is 3 again.
    EXPECT_EQ(city->GetDeals().size(), 3u) << "set-aside deals come back after the load";
    app.regionalCity = nullptr;
    app.city = nullptr;
    city->Shutdown();
    other->Shutdown();
    // The region and the global slot are let go here, so the next test does not find a nation that
    // holds these cities.
    region->Close();
    region.Reset();
    VYRNationSlot() = nullptr;
}

class cSharingDemand : public cDemandSimulatorStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count never changes, because the object lives on the stack and must not be destroyed
    // through its references.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetDemandModelID() const override { return 0; }
    cIVYRDemand* GetDemand(Uint32, Uint32) override { return nullptr; }
    void UpdateBuildingContribution(Uint32, const Float32*, const Float32*) override {}
    // The shares of indices 1 to 3 add up to 1; index 0 is left as the caller had it.
    void GetWealthSplit(Float32 (&out)[4], Uint32, Uint32) override
    {
        out[1] = 0.5f;
        out[2] = 0.25f;
        out[3] = 0.25f;
    }
    Sint32 GetWorkforceFor(Uint32) override { return 0; }
    void GetDemandValues(std::map<Uint32, Sint32>& out) override { out = values; }
    bool AddDemand(cIVYRDemand*) override { return false; }
    std::map<Uint32, Sint32> values;
};

TEST_F(RegionalCityMessages, CopyTheLoadedCitysFiguresBeforeASave)
{
    cKWRefPtr<cRegionTestCity> loaded(new cRegionTestCity());
    loaded->SetCityName(cPXString("Pine"));
    loaded->SetCityID(31);
    cSharingDemand demand;
    // Two residential keys, one of them with a negative value, and one key each that feeds the
    // commercial and the industrial jobs.
    demand.values = {{0x1010, 950}, {0x1020, -5}, {0x3111, 7}, {0x4101, 3}};
    app.city = loaded;
    city->Init();
    const auto preSave = [] { return KWCreateMessage(kVYRMessagePreSave); };
    // The message arrives, but the application has no current regional city yet, so no figures may
    // be copied.
    city->DoMessage(preSave().get());
    EXPECT_TRUE(city->GetLimitValues().empty()) << "not the current regional city";

    app.regionalCity = static_cast<cIVYRRegionalCity*>(city.get());
    city->DoMessage(preSave().get());
    EXPECT_EQ(city->GetCityID(), 31u);
    EXPECT_EQ(city->GetTaxRate(0x1010), 7.0f) << "no budget simulator: the rates stay";
    EXPECT_TRUE(city->GetLimitValues().empty()) << "no demand simulator: nothing shared";

    // From here on the demand values are shared; the same message did nothing with them before.
    loaded->subsystems[kVYRSubsystemDemandSimulator] = &demand;
    city->DoMessage(preSave().get());
    EXPECT_EQ(city->GetLimitValues().at(0x1010), 1000);
    EXPECT_EQ(city->GetUsedValue(0x1010), 950);
    EXPECT_EQ(city->GetLimitValues().at(0x1020), 0);
    EXPECT_EQ(city->GetUsedValue(0x1020), -5);
    // Available is the limit minus the used value, so 0 - (-5) = 5.
    EXPECT_EQ(city->GetAvailableValue(0x1020), 5);
    // Used becomes 950 + 100 = 1050 against a limit of 1000; the -50 that results is reported as
    // 0.
    city->AddUsedValue(0x1010, 100.0f);
    EXPECT_EQ(city->GetAvailableValue(0x1010), 0) << "never below 0";
    EXPECT_EQ(city->GetCommercialJobs(), 7);
    EXPECT_EQ(city->GetIndustrialJobs(), 3);
    cPXString name;
    city->GetCityName(name);
    EXPECT_STREQ(name.c_str(), "Pine");
    app.regionalCity = nullptr;
    app.city = nullptr;
    city->Shutdown();
}

TEST_F(RegionalCityMessages, PreparesANewCityInTheCurrentRegion)
{
    cKWRefPtr<cVYRNation> nation(
        static_cast<cVYRNation*>(static_cast<cIVYRNation*>(cVYRNation::Create())));
    ASSERT_TRUE(nation->Init());
    // The new city's save path is built from the current region, which is found through this slot,
    // so it must be set before SetUpNewCity.
    VYRNationSlot() = nation;
    ASSERT_NE(nation->GetCurrentRegion(), nullptr);
    city->SetCityName(cPXString("Pine"));
    city->SetMayorName(cPXString("Ada"));
    city->SetSize(2, 2);
    cKWRefPtr<cRegionTestCity> fresh(new cRegionTestCity());
    city->SetUpNewCity(fresh);
    cPXString text;
    fresh->GetCityName(text);
    EXPECT_STREQ(text.c_str(), "Pine");
    fresh->GetMayorName(text);
    EXPECT_STREQ(text.c_str(), "Ada");
    fresh->GetSaveFilePath(text);
    cPXString folder(nation->GetCurrentRegion()->GetFolderName());
    // The folder comes from the region and the file name from the city name, with the prefix and
    // ending used for saved cities.
    EXPECT_EQ(text.str(), Regions() + folder.str() + "/City - Pine.vyr");
    // Two tiles of 1024 units each.
    EXPECT_EQ(fresh->GetCityWidth(), 2048.0f);
    nation->Shutdown();
}

} // namespace

// Airports under key 0 and seaports under key 1, the working ones only, each time afresh.
TEST_F(RegionalCityMessages, KeepThePositionsOfTheWorkingPorts)
{
    cKWRefPtr<cRegionTestCity> loaded(new cRegionTestCity());
    cPortsStandIn airports, seaports;
    airports.Add(4, 6);
    airports.Add(10, 2, kVYRLotStateEmpty);
    airports.Add(7, 7, kVYRLotStateVacant);
    airports.Add(20, 30);
    seaports.Add(1, 1, kVYRLotStateConstructing);
    loaded->subsystems[kVYRSubsystemAirportDeveloper] = &airports;
    loaded->subsystems[kVYRSubsystemSeaportDeveloper] = &seaports;
    city->UpdateFromCity(loaded.get());
    std::vector<sVYRPortPoint> points;
    city->GetPortPositions(0, points);
    ASSERT_EQ(points.size(), 2u);
    // A position is the cell times 16 plus 16: 4 x 16 + 16 = 80 and 6 x 16 + 16 = 112. The order
    // of the lots is kept.
    EXPECT_EQ(std::make_pair(points[0].x, points[0].z), std::make_pair(80.0f, 112.0f));
    EXPECT_EQ(std::make_pair(points[1].x, points[1].z), std::make_pair(336.0f, 496.0f));
    points.clear();
    city->GetPortPositions(1, points);
    EXPECT_TRUE(points.empty()) << "a port being built does not work yet";

    // With no airports left, the update has to clear key 0 as well; leaving an empty result
    // unstored would keep the two old points.
    airports.lots.clear();
    seaports.Add(3, 5);
    city->UpdateFromCity(loaded.get());
    city->GetPortPositions(0, points);
    EXPECT_TRUE(points.empty()) << "the closed airports are forgotten";
    city->GetPortPositions(1, points);
    ASSERT_EQ(points.size(), 1u);
    // The new port at cell 3 gives 3 x 16 + 16 = 64; the one under construction is still left out.
    EXPECT_EQ(points[0].x, 64.0f);
    loaded->subsystems[kVYRSubsystemAirportDeveloper] = nullptr;
    loaded->subsystems[kVYRSubsystemSeaportDeveloper] = nullptr;
}
