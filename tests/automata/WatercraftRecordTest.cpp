/*
 * Checks the watercraft manager's saved record by writing it, changing chosen bytes and reading it
 * into a new manager. The layout the tests rely on is a two-byte version, the base's own two-byte
 * version and body, then the manager's tables, each led by a four-byte count. Numbers may be
 * stored in either byte order, so the tests look for both instead of assuming one. Terminal fills
 * the fixture's manager, SaveRecord turns it into bytes, and Load returns an empty pointer if the
 * read fails.
 */
#include "tests/automata/WatercraftFixture.h"
#include "tests/city/ScratchSaveFile.h"

#include <algorithm>

namespace
{

// Four trip counts that the record's bytes show in either order.
constexpr Sint16 kRecordTestMark = 0x7a7b;

// Where the four trip counts of the first route begin, or npos.
size_t RecordTestMarkAt(const std::vector<Uint8>& bytes)
{
    // Compares the first of the four counts with the last, six bytes later, so a single chance
    // pair of mark bytes is not enough. The bound of 8 keeps both reads inside the record.
    for (size_t i = 0; i + 8 <= bytes.size(); ++i)
        if ((bytes[i] == 0x7a && bytes[i + 1] == 0x7b) ||
            (bytes[i] == 0x7b && bytes[i + 1] == 0x7a))
            if (std::equal(bytes.begin() + i, bytes.begin() + i + 2, bytes.begin() + i + 6))
                return i;
    return std::string::npos;
}

} // namespace

class WatercraftRecord : public cWaterTest
{
protected:
    // A terminal with one route of the kind, to the city edge at the cell or to nowhere.
    void Terminal(Uint32 kind, bool edge, Sint16 x = 63, Sint16 z = 5,
                  cVYRTrafficPathRecord path = Path({{11, 11}, {12, 12}}))
    {
        lot = lots.Add(10, 10);
        building = Building(10, 10, {kVYRFerryTerminalProperty});
        // The manager has to know the terminal before _FindTerminal is used below to add the route
        // to it.
        Manager().OnOccupantInserted(building.get());
        sVYRFerryService route;
        route.originLot = lot;
        route.targetLot = edge ? nullptr : lots.Add(30, 30);
        route.kind = kind;
        route.outboundCount = route.reverseOutboundCount = kRecordTestMark;
        route.returnCount = route.reverseReturnCount = kRecordTestMark;
        route.isLanding = edge ? 1 : 0;
        // A route to another lot has no edge cell; -2 stands in for both coordinates and must come
        // back unchanged.
        route.connX = edge ? x : -2;
        route.connZ = edge ? z : -2;
        route.route = path;
        route.reverseRoute = Path({{12, 12}, {11, 11}});
        Manager()._FindTerminal(lot)->routes.emplace_back().SetRoute(route);
    }
    // A new manager that read the bytes, or none when it refused them.
    cKWRefPtr<cVYRWatercraftManager> Load(const std::vector<Uint8>& bytes)
    {
        cKWRefPtr<cVYRWatercraftManager> back(new cVYRWatercraftManager());
        if (!file.LoadRecord(*back, &bytes, true))
            back.Reset();
        return back;
    }
    static void SetCount(std::vector<Uint8>& bytes, size_t at, Uint8 fill)
    {
        // Four equal bytes read the same in either byte order: 0xff gives -1, and 0x01 gives
        // 16843009, far more than the record can hold.
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4, fill);
    }

    cScratchSaveFile file;
    cIVYRLot* lot = nullptr;
    cKWRefPtr<cVYRBuildingOccupant> building;
};

TEST_F(WatercraftRecord, AnEmptyCityWritesThreeZeroCountsAfterTheBase)
{
    const std::vector<Uint8> saved = file.SaveRecord(Manager());
    // Sixteen bytes are two for the version, at least two for the base and three counts of four.
    ASSERT_GE(saved.size(), 16u);
    EXPECT_TRUE((saved[0] == 6 && saved[1] == 0) || (saved[0] == 0 && saved[1] == 6));
    EXPECT_TRUE(std::all_of(saved.end() - 12, saved.end(), [](Uint8 b) { return b == 0; }));
    cKWRefPtr<cVYRWatercraftManager> back = Load(saved);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->GetFerryTerminals().empty());
}

TEST_F(WatercraftRecord, RoutesComeBackWithTheirKindsAndEdgeCells)
{
    // Kinds 0 and 1 come back as they were, while 7 is not kept and reads as 0xFFFFFFFF.
    const struct
    {
        Uint32 kind;
        Uint32 readKind;
        bool edge;
    } cases[] = {{0, 0, false}, {1, 1, true}, {7, 0xFFFFFFFFu, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Terminal(c.kind, c.edge);
        cKWRefPtr<cVYRWatercraftManager> back = Load(file.SaveRecord(Manager()));
        ASSERT_TRUE(back);
        ASSERT_EQ(back->GetFerryTerminals().size(), 1u);
        const sVYRWatercraftTerminal& terminal = back->GetFerryTerminals().begin()->second;
        ASSERT_EQ(terminal.routes.size(), 1u);
        const sVYRFerryRouteSlot& slot = terminal.routes[0];
        EXPECT_EQ(slot.route.kind, c.readKind);
        EXPECT_EQ(slot.startAtOrigin, 1);
        EXPECT_FALSE(slot.ferry);
        EXPECT_EQ(slot.route.isLanding, c.edge ? 1 : 0);
        EXPECT_EQ(slot.route.targetLot == nullptr, c.edge);
        EXPECT_EQ(slot.route.connX, c.edge ? 63 : -2);
        EXPECT_EQ(slot.route.outboundCount, kRecordTestMark);
        EXPECT_EQ(slot.route.route, Path({{11, 11}, {12, 12}}));
        // Takes the terminal out again, so that the next case's record holds one terminal and not
        // two.
        Manager().OnOccupantRemoved(building.get());
    }
}

TEST_F(WatercraftRecord, OlderRecordsLeaveTheTablesAndNewerOnesAreRefused)
{
    const std::vector<Uint8> saved = file.SaveRecord(Manager());
    std::vector<Uint8> later = saved;
    // Raises the low byte of the version from 6 to 7, wherever the byte order puts it.
    later[saved[0] == 6 ? 0 : 1] = 7;
    EXPECT_FALSE(Load(later));
    // The base's own record of a later version fails the whole read.
    std::vector<Uint8> laterBase = saved;
    laterBase[2] = laterBase[3] = 0xff;
    EXPECT_FALSE(Load(laterBase));
    // A version-5 record is the base's body alone.
    std::vector<Uint8> older(saved.begin() + 4, saved.end() - 12);
    const bool leastFirst = saved[0] == 6;
    // The four bytes of both versions and the twelve of the counts were cut off, so a new version
    // 5 goes in front of the base's body.
    older.insert(older.begin(), {Uint8(leastFirst ? 5 : 0), Uint8(leastFirst ? 0 : 5)});
    cKWRefPtr<cVYRWatercraftManager> back(new cVYRWatercraftManager());
    cKWRefPtr<cVYRBuildingOccupant> berth = Building(20, 20, {0x6c183ffb});
    back->OnOccupantInserted(berth.get());
    ASSERT_EQ(back->GetBerths().size(), 1u);
    EXPECT_TRUE(file.LoadRecord(*back, &older, true));
    // The berth registered before the read is still there, so an older record must not clear the
    // tables.
    EXPECT_EQ(back->GetBerths().size(), 1u);
}

TEST_F(WatercraftRecord, CountsBelowZeroOrBeyondTheRecordFailTheRead)
{
    const std::vector<Uint8> saved = file.SaveRecord(Manager());
    // Counted from the end of an empty record, these offsets are the starts of the three counts.
    for (const size_t from : {12u, 8u, 4u})
        for (const Uint8 fill : {Uint8(0xff), Uint8(0x01)})
        {
            SCOPED_TRACE(testing::Message() << from << " " << int(fill));
            std::vector<Uint8> bad = saved;
            SetCount(bad, bad.size() - from, fill);
            EXPECT_FALSE(Load(bad));
        }
    Terminal(0, true);
    std::vector<Uint8> route = file.SaveRecord(Manager());
    const size_t mark = RecordTestMarkAt(route);
    ASSERT_NE(mark, std::string::npos);
    // The outward path's byte count follows the flag and the edge cell.
    for (const Uint8 fill : {Uint8(0xff), Uint8(0x01)})
    {
        std::vector<Uint8> bad = route;
        // Four counts of two bytes, one flag byte and two cell coordinates of two bytes put the
        // path's count at mark + 13.
        SetCount(bad, mark + 8 + 1 + 4, fill);
        EXPECT_FALSE(Load(bad));
    }
}

TEST_F(WatercraftRecord, RoutesWithCellsOutsideTheCityAreDroppedAndAnyFlagByteIsTrue)
{
    // The city has 64 cells a side, so 63 is the last valid index. An edge cell at 64 or a path
    // point at 70 costs the route, but the terminal and the rest of the record are still read.
    const struct
    {
        Sint16 x;
        cVYRTrafficPathRecord path;
        size_t kept;
    } cases[] = {{63, Path({{11, 11}}), 1}, {64, Path({{11, 11}}), 0}, {63, Path({{70, 5}}), 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        Terminal(0, true, c.x, 5, c.path);
        cKWRefPtr<cVYRWatercraftManager> back = Load(file.SaveRecord(Manager()));
        ASSERT_TRUE(back);
        ASSERT_EQ(back->GetFerryTerminals().size(), 1u);
        EXPECT_EQ(back->GetFerryTerminals().begin()->second.routes.size(), c.kept);
        Manager().OnOccupantRemoved(building.get());
    }
    Terminal(0, true);
    std::vector<Uint8> bytes = file.SaveRecord(Manager());
    const size_t mark = RecordTestMarkAt(bytes);
    ASSERT_NE(mark, std::string::npos);
    ASSERT_EQ(bytes[mark + 8], 1);
    // The landing flag follows the four counts. The value 2 must come back as exactly 1, since
    // other code may compare it with 1.
    bytes[mark + 8] = 2;
    cKWRefPtr<cVYRWatercraftManager> back = Load(bytes);
    ASSERT_TRUE(back);
    const sVYRWatercraftTerminal& terminal = back->GetFerryTerminals().begin()->second;
    ASSERT_EQ(terminal.routes.size(), 1u);
    EXPECT_EQ(terminal.routes[0].route.isLanding, 1);
}
