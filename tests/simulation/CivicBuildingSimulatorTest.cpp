/*
 * Drives the civic building simulator through the messages it receives in a city and checks what
 * it keeps: building records, unique tags, landmarks, zoos and budget line items. Each test starts
 * with an initialised simulator on the fixture's budget. Properties and groups go on a building
 * first, then an insert or lot state message makes the simulator read them, and a remove message
 * undoes the effect. Month messages drive ape escapes and landmark conditions. The last tests save
 * the simulator, load it back and feed it damaged records.
 */
#include "resdb/KWPropertyFunctions.h"
#include "simulation/services/cVYRCivicBuildingSimulator.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/script/LuaTestSupport.h"
#include "tests/simulation/CivicFixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace
{

// Ids of properties the tests put on a building's own holder: a bool that lets its type be
// counted, and below it the tag number.
constexpr Uint32 kCounted = 0xea3209f8;
constexpr Uint32 kUniqueTag = 0xea2e078b;
constexpr Uint32 kCivicLandmark = cVYRCivicBuildingSimulator::kLandmarkPurpose;
constexpr Uint32 kIncome = cVYRCivicBuildingSimulator::kIncomePurpose;
constexpr Uint32 kCivicDepartment = cVYRCivicBuildingSimulator::kCivicDepartmentID;

class CivicBuildingSimulator : public cCivicTest
{
protected:
    void SetUp() override
    {
        // The base fixture registers the fake lots, buildings and controllers with the city, so it
        // must run before Init.
        cCivicTest::SetUp();
        Budget();
        civic = new cVYRCivicBuildingSimulator();
        ASSERT_TRUE(civic->Init());
    }
    void TearDown() override
    {
        // The simulator lets go of its city before the base fixture clears the lots and buildings.
        civic->Shutdown();
        civic.Reset();
        cCivicTest::TearDown();
    }
    cIKWMessageTarget& Target() { return *static_cast<cIKWMessageTarget*>(civic.get()); }
    cVYRDepartmentBudget& Department(Uint32 id)
    {
        cVYRDepartmentBudget* department = budget->GetDepartmentBudget(id);
        EXPECT_NE(department, nullptr) << std::hex << id;
        return *department;
    }
    // A building on its lot with one budget item of the purpose, its lot then occupied.
    cVYRBuildingOccupant& Booked(Sint32 x, Uint32 type, Uint32 purpose, Uint32 lineItem,
                                 Sint64 cost, Uint32 department = kCivicDepartment)
    {
        cVYRBuildingOccupant& building = CivicBuilding(x, type);
        // The item must be in the properties before the messages go out, since the simulator takes
        // department, line item and cost from there. The occupied state does the booking; the
        // income test books a second building without any insert message.
        Items(building.GetPropertyHolder(), {department}, {lineItem}, {purpose}, {cost}, {100.0f});
        SendOccupant(Target(), kVYRMessageInsertOccupant, building);
        SendState(Target(), LotOf(building), kVYRLotStateOccupied);
        return building;
    }
    void SetFunding(Uint32 id, Float32 fraction)
    {
        Department(id).SetFundingFraction(&fraction, 0);
    }

    cKWRefPtr<cVYRCivicBuildingSimulator> civic;
};

TEST_F(CivicBuildingSimulator, InitOpensTheThreeDepartmentsAndRegisters)
{
    struct sCase
    {
        Uint32 id;
        Uint32 group;
        Uint32 nameInstance;
    } cases[] = {{0x8a416368, 0x6a357b96, 0xca491dd2},
                 {0xea59717a, 0xea597195, 0x4a59726d},
                 {0x2a5a723f, 0x0a5a72d1, 0x8a5a7330}};
    for (const sCase& c : cases)
    {
        cVYRDepartmentBudget& department = Department(c.id);
        EXPECT_EQ(department.GetGroupID(), c.group);
        EXPECT_EQ(*department.GetMaximumFundingFraction(), 1.0f);
    }
    EXPECT_EQ(civic->GetCivicDepartment(), budget->GetDepartmentBudget(kCivicDepartment));
    // Keeps only the subscriptions whose target is this simulator, as others may subscribe to the
    // same service. The cast matters because the stored target is the address of the message
    // interface.
    const auto ofCivic = [&]
    {
        std::vector<cSubscribingSimulator::sSubscription> found;
        for (const auto& s : dated.subscriptions)
            if (s.target == static_cast<cIKWMessageTarget*>(civic.get()))
                found.push_back(s);
        return found;
    };
    ASSERT_EQ(ofCivic().size(), 1u);
    EXPECT_EQ(ofCivic()[0].kind, kVYRZurNewMonth);
    EXPECT_EQ(ofCivic()[0].name, "cVYRCivicBuildingSimulator");
    EXPECT_EQ(ofCivic()[0].mode, 2u);
    civic->Shutdown();
    // Shutdown drops both the cached department and the monthly subscription.
    EXPECT_EQ(civic->GetCivicDepartment(), nullptr);
    EXPECT_TRUE(ofCivic().empty());
    // TearDown shuts the simulator down once more, so it is left initialised.
    EXPECT_TRUE(civic->Init());
}

TEST_F(CivicBuildingSimulator, TypesAreCountedOnlyWithARecordAndTheCountedFlag)
{
    struct sCase
    {
        int counted; // -1: no property
        bool record;
        // Each record starts at 7. Only a true flag lifts it to 8; a false or absent flag leaves
        // 7, and a type without a record does not gain one.
        Uint16 afterInsert;
    } cases[] = {{1, true, 8}, {0, true, 7}, {-1, true, 7}, {1, false, 0}};
    Uint32 type = 0x700;
    for (const sCase& c : cases)
    {
        // A type of its own for each case keeps one case's record from answering for the next.
        ++type;
        buildings.buildings[type] = {16.0f, 16.0f};
        cKWPersistResourceKey key;
        ASSERT_TRUE(buildings.GetBuildingKey(type, key));
        if (c.record)
            civic->SetBuildingRecord(key.instance, {3, 7, cPXString("text")});
        // Records are keyed by the instance of the building's resource key, not by the type number
        // that the building carries.
        cVYRBuildingOccupant& building = CivicBuilding(static_cast<Sint32>(type - 0x700), type);
        if (c.counted >= 0)
            SetPropertyBool(building.GetPropertyHolder(), kCounted, c.counted == 1);
        SendOccupant(Target(), kVYRMessageInsertOccupant, building);
        const cVYRCivicBuildingRecord* record = civic->GetBuildingRecord(key.instance);
        ASSERT_EQ(record != nullptr, c.record) << type;
        if (!record)
            continue;
        EXPECT_EQ(record->count, c.afterInsert) << type;
        EXPECT_EQ(record->status, 3u);
        SendOccupant(Target(), kVYRMessageRemoveOccupant, building);
        // Removal takes back only what insertion added: 8 returns to 7, while an uncounted type
        // stays at 7 instead of dropping to 6.
        EXPECT_EQ(record->count, 7u) << type;
    }
    // The pointer is the store itself.
    cKWPersistResourceKey key;
    buildings.GetBuildingKey(0x701, key);
    civic->GetBuildingRecord(key.instance)->status = 9;
    EXPECT_EQ(civic->GetBuildingRecord(key.instance)->status, 9u);
}

TEST_F(CivicBuildingSimulator, UniqueTagsFollowTheBuildings)
{
    cVYRBuildingOccupant& first = CivicBuilding(1, 0x801);
    SetPropertyUint32(first.GetPropertyHolder(), kUniqueTag, 0x1234);
    // The property alone registers nothing; the tag is known from the insert message until the
    // remove message.
    EXPECT_FALSE(civic->HasUniqueTag(0x1234));
    SendOccupant(Target(), kVYRMessageInsertOccupant, first);
    EXPECT_TRUE(civic->HasUniqueTag(0x1234));
    SendOccupant(Target(), kVYRMessageRemoveOccupant, first);
    EXPECT_FALSE(civic->HasUniqueTag(0x1234));
    // Other occupant types are no buildings.
    cKWRefPtr<cTestOccupant> road(new cTestOccupant());
    road->SetType(kVYROccupantTypeNetwork);
    SetPropertyUint32(road->GetPropertyHolder(), kUniqueTag, 0x1234);
    // SendOccupant accepts only building occupants, so the road's message is put together by hand.
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageInsertOccupant));
    message->SetObject(2, static_cast<cIVYROccupant*>(road.get()));
    Target().DoMessage(message);
    EXPECT_FALSE(civic->HasUniqueTag(0x1234));
}

TEST_F(CivicBuildingSimulator, ALandmarkIsBookedOnTheLineItemOfItsType)
{
    cVYRBuildingOccupant& landmark = Booked(3, 0x901, kCivicLandmark, 0, 250);
    cVYRDepartmentBudget& department = Department(kCivicDepartment);
    cVYRLineItem* line = department.GetLineItem(0x901);
    ASSERT_NE(line, nullptr) << "line item 0 becomes the building type";
    EXPECT_EQ(line->GetIdealCost(), 250);
    sVYRBudgetItem item;
    // The id is written back to the building as well, so a later lookup through its properties
    // finds line item 0x901 rather than 0.
    ASSERT_TRUE(budget->FindOccupantBudgetItem(landmark.GetPropertyHolder(), kCivicLandmark, item));
    EXPECT_EQ(item.lineItemId, 0x901u) << "and in the occupant's properties";
    EXPECT_EQ(civic->GetLandmarkCount(), 1u);
    // Occupied again: listed and booked once.
    SendState(Target(), LotOf(landmark), kVYRLotStateOccupied);
    // A second booking would show as a count of 2 and a cost of 500.
    EXPECT_EQ(civic->GetLandmarkCount(), 1u);
    EXPECT_EQ(line->GetIdealCost(), 250);
    // Other states add nothing.
    Booked(4, 0x902, kCivicLandmark, 7, 100);
    // A vacant lot does not unlist its landmark; only the remove message does, which brings the
    // count from 2 to 1 below.
    SendState(Target(), LotOf(landmark), kVYRLotStateVacant);
    EXPECT_EQ(civic->GetLandmarkCount(), 2u);
    ASSERT_NE(department.GetLineItem(7), nullptr);
    SendOccupant(Target(), kVYRMessageRemoveOccupant, landmark);
    EXPECT_EQ(civic->GetLandmarkCount(), 1u);
    // The one left must be the building at cell (4, 0), which proves that the right entry was
    // removed.
    EXPECT_EQ(civic->GetLandmarks().front().get(),
              static_cast<cIVYROccupant*>(civicBuildings.at.at({4, 0}).get()));
}

TEST_F(CivicBuildingSimulator, IncomeLineItemsGoWhenTheirIncomeFallsBelowOne)
{
    cVYRBuildingOccupant& first = Booked(1, 0xa01, kIncome, 0, 300);
    cVYRDepartmentBudget& department = Department(kCivicDepartment);
    cVYRLineItem* line = department.GetLineItem(0xa01);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetFundingMode(), 1u);
    EXPECT_EQ(line->GetIncome(), 300);
    // A second building of the type on a lot of its own.
    cVYRBuildingOccupant& second = CivicBuilding(2, 0xa01);
    Items(second.GetPropertyHolder(), {kCivicDepartment}, {0}, {kIncome}, {200}, {100.0f});
    SendState(Target(), LotOf(second), kVYRLotStateOccupied);
    EXPECT_EQ(line->GetIncome(), 500);
    SendOccupant(Target(), kVYRMessageRemoveOccupant, first);
    // Taking 300 away leaves 200, so the same line object survives. The next removal brings it to
    // 0, below one, and the line is deleted; the pointer must not be used after that.
    ASSERT_EQ(department.GetLineItem(0xa01), line);
    EXPECT_EQ(line->GetIncome(), 200);
    SendOccupant(Target(), kVYRMessageRemoveOccupant, second);
    EXPECT_EQ(department.GetLineItem(0xa01), nullptr);
}

TEST_F(CivicBuildingSimulator, ZoosAreListedOnceAndMayLoseTheirApes)
{
    cVYRBuildingOccupant& zoo = CivicBuilding(5, 0xb01);
    // Without a zoo no month starts an escape, whatever the draw.
    SendState(Target(), LotOf(zoo), kVYRLotStateOccupied);
    EXPECT_TRUE(civic->GetZoos().empty()) << "not in the zoo group";
    for (Uint32 seed = 0; seed < 200; ++seed)
    {
        civic->SetEscapeSeed(seed);
        civic->DoMessage(KWCreateMessage(kVYRMessageZurNewMonth));
    }
    EXPECT_TRUE(controllers.log.empty());
    // The group is looked at when the lot becomes occupied, so joining it takes effect with the
    // next state message. The repeat of that message must not list the zoo twice.
    zoo.AddToGroup(cVYRCivicBuildingSimulator::kZooGroup);
    SendState(Target(), LotOf(zoo), kVYRLotStateOccupied);
    SendState(Target(), LotOf(zoo), kVYRLotStateOccupied);
    EXPECT_EQ(civic->GetZoos().size(), 1u);
    // The chance is the float 0.01 as a double, drawn once a month. The seeds start at 1: seed 0
    // leaves the float state to the tick count, which may move between this draw and the
    // simulator's.
    size_t expected = 0;
    for (Uint32 seed = 1; seed < 2000; ++seed)
    {
        // Repeats the simulator's own draw: same seed, first double, same comparison. The seed is
        // set again before each month, so every month depends on its seed alone.
        cPXRandom draw(seed);
        expected += draw.NextDouble() <= static_cast<Float64>(0.01f);
        civic->SetEscapeSeed(seed);
        civic->DoMessage(KWCreateMessage(kVYRMessageZurNewMonth));
        // Compared after each seed, so an escape in the wrong month fails at once, even if a later
        // miss would even out the total.
        ASSERT_EQ(controllers.log.size(), expected) << seed;
    }
    // Guards against a loop in which no draw ever hit, which would prove nothing about escapes. At
    // one in a hundred, 1999 seeds should give about twenty.
    ASSERT_GT(expected, 0u);
    EXPECT_EQ(controllers.log.front(), "add ape_escape");
    EXPECT_EQ(controllers.at.count(static_cast<cIVYROccupant*>(&zoo)), 1u);
    SendOccupant(Target(), kVYRMessageRemoveOccupant, zoo);
    EXPECT_TRUE(civic->GetZoos().empty());
}

TEST_F(CivicBuildingSimulator, UnderfundedLandmarksLookDistressed)
{
    struct sCase
    {
        // Below half funding condition 0 turns to 2, and from exactly 0.5 upwards 2 turns back to
        // 0. Conditions 3 and 4 are left alone at either level of funding.
        Float32 funding;
        Uint8 condition;
        Uint8 after;
    } cases[] = {{0.49f, 0, 2}, {0.5f, 2, 0}, {0.3f, 2, 2},
                 {0.8f, 0, 0},  {0.2f, 4, 4}, {1.0f, 3, 3}};
    for (const sCase& c : cases)
    {
        // A new simulator for each case starts with no landmarks, so the month acts only on the
        // building booked here.
        civic->Shutdown();
        civic = new cVYRCivicBuildingSimulator();
        civic->Init();
        cVYRBuildingOccupant& landmark = Booked(6, 0xc01, kCivicLandmark, 1, 10);
        SetFunding(kCivicDepartment, c.funding);
        LotOf(landmark).SetCondition(c.condition);
        // Funding and condition are both set by now; the condition changes when the month message
        // arrives.
        civic->DoMessage(KWCreateMessage(kVYRMessageZurNewMonth));
        EXPECT_EQ(LotOf(landmark).GetCondition(), c.after) << c.funding << " " << +c.condition;
    }
}

TEST_F(CivicBuildingSimulator, TheLuaTableCountsTheLandmarks)
{
    cLuaUniverse lua;
    EXPECT_EQ(lua.Eval("vyrgame.civic.get_landmark_count()"), "0");
    // Both landmarks share line item 1, so the result of 2 shows that buildings are counted, not
    // line items. Eval hands back text, hence the quoted numbers.
    Booked(1, 0xd01, kCivicLandmark, 1, 10);
    Booked(2, 0xd02, kCivicLandmark, 1, 10);
    EXPECT_EQ(lua.Eval("vyrgame.civic.get_landmark_count()"), "2");
}

TEST_F(CivicBuildingSimulator, RecordKeepsTheBookAndItsBuildings)
{
    // Gives each list of the record something to save: a tag, a zoo, a landmark and two building
    // records, one of them with an empty text.
    cVYRBuildingOccupant& tagged = CivicBuilding(1, 0xe01);
    SetPropertyUint32(tagged.GetPropertyHolder(), kUniqueTag, 0x77);
    SendOccupant(Target(), kVYRMessageInsertOccupant, tagged);
    cVYRBuildingOccupant& zoo = CivicBuilding(30, 0x802);
    zoo.AddToGroup(cVYRCivicBuildingSimulator::kZooGroup);
    SendState(Target(), LotOf(zoo), kVYRLotStateOccupied);
    Booked(3, 0x901, kCivicLandmark, 0, 250);
    ASSERT_EQ(civic->GetZoos().size(), 1u);
    ASSERT_NE(civic->GetCivicDepartment(), nullptr);
    civic->SetBuildingRecord(0x4444, {2, 5, cPXString("statue")});
    civic->SetBuildingRecord(0x3333, {1, 0, cPXString()});
    cScratchSaveFile file;
    std::vector<Uint8> out;
    cKWRefPtr<cVYRCivicBuildingSimulator> loaded = file.RoundTrip(*civic, &out);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->HasUniqueTag(0x77));
    const cVYRCivicBuildingRecord* record = loaded->GetBuildingRecord(0x4444);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->status, 2u);
    EXPECT_EQ(record->count, 5u);
    EXPECT_STREQ(record->text.ToChar(), "statue");
    EXPECT_NE(loaded->GetBuildingRecord(0x3333), nullptr);
    ASSERT_EQ(loaded->GetZoos().size(), 1u);
    // The lists are saved as references to occupants, so the entry must lead to an object and not
    // just be counted.
    ASSERT_NE(loaded->GetZoos().front(), nullptr);
    EXPECT_EQ(loaded->GetZoos().front()->GetOccupantType(), zoo.GetOccupantType());
    ASSERT_EQ(loaded->GetLandmarkCount(), 1u);
    EXPECT_NE(loaded->GetLandmarks().front(), nullptr);
    // The department came back with its line items, which refer to it in turn.
    cVYRDepartmentBudget* department = loaded->GetCivicDepartment();
    ASSERT_NE(department, nullptr);
    EXPECT_EQ(department->GetID(), kCivicDepartment);
    // Saving the loaded simulator again must give the same bytes, which catches fields that are
    // lost or reordered without a check of their own above.
    EXPECT_EQ(file.SaveRecord(*loaded), out);
    // Takes its bytes by value and loads them into a new simulator, so no attempt sees what an
    // earlier one left behind.
    const auto refused = [&](std::vector<Uint8> bytes)
    {
        cKWRefPtr<cVYRCivicBuildingSimulator> fresh(new cVYRCivicBuildingSimulator());
        return !file.LoadRecord(*fresh, &bytes);
    };
    // The version leads the record, and the numbers on both sides of 6 are refused.
    for (Uint8 version : {5, 7})
    {
        std::vector<Uint8> bytes = out;
        bytes[0] = version;
        EXPECT_TRUE(refused(bytes)) << int(version);
    }
    // A tag count, then a record count, beyond the bytes left.
    for (size_t at : {size_t{2}, size_t{10}})
    {
        std::vector<Uint8> bytes = out;
        bytes[at] = bytes[at + 1] = 0x7f;
        EXPECT_TRUE(refused(bytes)) << at;
    }
}

// A record of 52 bytes a fuzzer found, read as its target read it: a plain byte stream, least
// significant byte first, which carries no references. Each reference of its lists then failed
// without consuming a byte or failing the stream, and the read ran on for ten million entries.
TEST_F(CivicBuildingSimulator, AListReferenceThatDoesNotReadRefusesTheRecord)
{
    const std::string hex = "01060000000000000000000000000000004900000000000000000000000000000000"
                            "000000000000fc019e9e9eff0407ffff0600";
    std::vector<Uint8> input;
    // Two hex digits make one byte.
    for (size_t at = 0; at + 1 < hex.size(); at += 2)
        input.push_back(static_cast<Uint8>(std::stoul(hex.substr(at, 2), nullptr, 16)));
    ASSERT_EQ(input.size(), 52u);
    // The first byte of the input is not part of the record, so the stream gets the other 51.
    cKWRefPtr<cPersistBytesReadStream> in(
        new cPersistBytesReadStream(std::vector<Uint8>(input.begin() + 1, input.end()), true));
    cKWRefPtr<cVYRCivicBuildingSimulator> read(new cVYRCivicBuildingSimulator());
    EXPECT_FALSE(read->Read(*in));
    // A refused read must also leave no half-read entries in the lists.
    EXPECT_TRUE(read->GetZoos().empty());
    EXPECT_TRUE(read->GetLandmarks().empty());

    // In a save file: a zoo whose reference names a class the file does not hold.
    cScratchSaveFile file;
    cKWRefPtr<cVYRCivicBuildingSimulator> empty(new cVYRCivicBuildingSimulator());
    std::vector<Uint8> bytes = file.SaveRecord(*empty);
    // Makes sure that both counts are there before the code indexes back from the end.
    ASSERT_GE(bytes.size(), 8u);
    // The zoo count, then the landmark count, end the record.
    bytes[bytes.size() - 8] = 1;
    const Uint8 unknown[] = {5, 0, 0, 0, 0x78, 0x56, 0x34, 0x12};
    // Goes in ahead of the last four bytes, so the record now ends with a zoo count of 1, this
    // reference and a landmark count still at 0.
    bytes.insert(bytes.end() - 4, std::begin(unknown), std::end(unknown));
    cKWRefPtr<cVYRCivicBuildingSimulator> damaged(new cVYRCivicBuildingSimulator());
    EXPECT_FALSE(file.LoadRecord(*damaged, &bytes));
    // The reference that failed must not stay behind as a null zoo.
    EXPECT_TRUE(damaged->GetZoos().empty());
}

} // namespace
