/*
 * Exercises the zone developer as a whole object: its interfaces, Init and Shutdown, its list of
 * lots and the iterators over it, its save record and the messages it answers. The tests share the
 * fixture's developer on a grid of 64 by 64 cells; where the start or the load itself is under
 * test, they build a second developer and drive that one. CreateLot hands its caller a reference,
 * so a test releases it and goes on with a borrowed pointer, which stays good while the developer
 * holds the lot. Save tests look at the raw bytes and may alter them before loading. Services set
 * globally from a test's local objects are unset before those objects go.
 */
#include "app/VYRAppMessages.h"
#include "app/VYRServiceCache.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYRZurGrid.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWLog.h"
#include "framework/cKWFrameWork.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/KeptLog.h"
#include "tests/simulation/ZoneDeveloperFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using ZoneDeveloper = cZoneDeveloperTest;

TEST_F(ZoneDeveloper, AnswersItsFourInterfacesAndNothingElse)
{
    const struct
    {
        Uint32 iid;
        // Held as void* so that raw addresses are compared. An object with several bases can have
        // a different address for each, and an answer cast to the wrong base would fail here.
        // Interface 1 must give the same pointer as the control interface.
        void* expected;
    } cases[] = {
        {1, static_cast<cIVYRZoneDeveloperControl*>(developer.get())},
        {kVYRZoneDeveloperControlIID, static_cast<cIVYRZoneDeveloperControl*>(developer.get())},
        {kVYRZoneDeveloperIID, static_cast<cIVYRZoneDeveloper*>(developer.get())},
        {kKWMessageTargetIID, static_cast<cIKWMessageTarget*>(developer.get())},
        {kKWSerializableObjectIID, static_cast<cIKWSerializableObject*>(developer.get())},
    };
    for (const auto& c : cases)
    {
        void* out = nullptr;
        ASSERT_TRUE(developer->QueryInterface(c.iid, &out)) << std::hex << c.iid;
        EXPECT_EQ(out, c.expected);
        developer->Release();
    }
    // The pointer starts out holding its own address, a value no answer could have, so the test
    // sees that a refused query writes nothing to it, not even null.
    void* untouched = &untouched;
    EXPECT_FALSE(developer->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &untouched);
    EXPECT_EQ(developer->GetClassID(), 0x498f9b01u);
}

TEST_F(ZoneDeveloper, InitSizesTheGridMakesTheStatusGridAndPostCityInitMakesThreeTools)
{
    // (63, 63) is the last cell of the grid, counted from 0: it can be asked for, and is empty.
    EXPECT_EQ(developer->GetLot(63, 63, false), nullptr);
    cIVYRZurGridUint16* status = developer->GetZoneStatusGrid();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetGridID(), 0x69d5c456u);
    EXPECT_EQ(status->GetCellSize(), 4);
    // A status cell spans 4 city cells, so 64 cells across make 64 / 4 = 16 status cells.
    EXPECT_EQ(status->GetWidth(), 16);
    // Street, dirt road and road, once each.
    EXPECT_EQ(toolLog, (std::vector<std::string>{"init 3", "init 11", "init 0"}));
    // The log already holds its three entries, so this call must not add a second set of tools.
    PostCityInit();
    EXPECT_EQ(toolLog.size(), 3u);
    EXPECT_EQ(developer->GetPreviewPieceCount(), 47u);
}

TEST_F(ZoneDeveloper, InitFailsWhileASubsystemIsMissingAndCanBeCalledAgain)
{
    cKWRefPtr<cVYRZoneDeveloper> fresh(new cVYRZoneDeveloper());
    testCity->subsystems[kVYRSubsystemTerrain] = nullptr;
    // The cache is filled again after each change to the city's table, so that Init meets the
    // change.
    CacheCitySubsystems();
    EXPECT_FALSE(fresh->Init());
    EXPECT_EQ(fresh->GetZoneStatusGrid(), nullptr);
    testCity->subsystems[kVYRSubsystemTerrain] = &terrain;
    CacheCitySubsystems();
    EXPECT_TRUE(fresh->Init());
    EXPECT_NE(fresh->GetZoneStatusGrid(), nullptr);
    fresh->Shutdown();
}

TEST_F(ZoneDeveloper, AShutdownAfterAFailedInitGivesBackTheCity)
{
    // Release returns the references that remain, so an AddRef and Release pair reads the count
    // without changing it. The same pair at the end must give the same number.
    testCity->AddRef();
    const Uint32 held = testCity->Release();
    cKWRefPtr<cVYRZoneDeveloper> fresh(new cVYRZoneDeveloper());
    testCity->subsystems[kVYRSubsystemTerrain] = nullptr;
    CacheCitySubsystems();
    EXPECT_FALSE(fresh->Init());
    testCity->subsystems[kVYRSubsystemTerrain] = &terrain;
    CacheCitySubsystems();
    EXPECT_TRUE(fresh->Shutdown());
    testCity->AddRef();
    EXPECT_EQ(testCity->Release(), held) << "the city holds the developer: a kept city is a cycle";
}

TEST_F(ZoneDeveloper, CheatCodesNeedTheApplicationsDeveloperFlag)
{
    cZoneDevCheats cheats;
    cZoneDevApp app;
    VYRSetCachedCheatCodeManager(&cheats);
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    CacheAppServices();
    // Both rounds use the same cheat manager. The checks after Shutdown show that it is empty
    // again, so the second round does not start with codes left by the first.
    for (const bool flag : {false, true})
    {
        app.developer = flag;
        cKWRefPtr<cVYRZoneDeveloper> fresh(new cVYRZoneDeveloper());
        ASSERT_TRUE(fresh->Init());
        if (flag)
        {
            EXPECT_EQ(cheats.codes,
                      (std::map<Uint32, std::string>{{0x8929e68e, "TidePitFern"},
                                                     {0x4ab569c9, "HulkBaySandpiper"}}));
            EXPECT_EQ(cheats.targets, (std::set<Uint32>{0x8929e68e, 0x4ab569c9}));
        }
        else
            EXPECT_TRUE(cheats.codes.empty());
        fresh->Shutdown();
        EXPECT_TRUE(cheats.codes.empty());
        EXPECT_TRUE(cheats.targets.empty());
    }
    // The application and the cheat manager live on this test's stack. The globals and the cache
    // must let go of them here, or later tests would follow dead pointers.
    KWSetApplication(nullptr);
    VYRClearServiceCache();
    VYRSetCachedCheatCodeManager(nullptr);
}

TEST_F(ZoneDeveloper, ShutdownRemovesEveryLotOnce)
{
    cIVYRLot* lot = nullptr;
    ASSERT_TRUE(developer->CreateLot(2, 2, 2, 3, 0, &lot));
    // This reference outlives Shutdown, so the lot can still be examined afterwards. Releasing the
    // one from CreateLot leaves the developer's and this one.
    cKWRefPtr<cIVYRLot> kept(lot);
    lot->Release();
    ASSERT_TRUE(developer->CreateLot(6, 6, 1, 1, 1, &lot));
    lot->Release();
    EXPECT_EQ(developer->GetLotCount(), 2u);
    developer->Shutdown();
    EXPECT_EQ(developer->GetLotCount(), 0u);
    // Only the test's own reference is left.
    EXPECT_EQ(kept->AddRef(), 2u);
    // The AddRef above returned 2, made of `kept` and that call itself, so nothing of the
    // developer's remained. This Release undoes the call and leaves `kept` to free the lot.
    kept->Release();
    EXPECT_FALSE(kept->IsInitialized());
}

TEST_F(ZoneDeveloper, IteratorsStepOverRemovedLotsAndMeetLotsLinkedByTheTrafficPass)
{
    // Borrowed pointers: the developer's reference keeps a lot alive after the Release below. Once
    // lots[1] has been removed, its entry must not be followed.
    std::vector<cIVYRLot*> lots;
    for (Sint32 x : {0, 2, 4})
    {
        cIVYRLot* lot = nullptr;
        ASSERT_TRUE(developer->CreateLot(x, 0, 1, 1, 0, &lot));
        lots.push_back(lot);
        lot->Release();
    }
    cIVYRLotListIterator* walk = developer->NewLotIterator();
    cIVYRLotListIterator* other = developer->NewLotIterator();
    cIVYRLot* got = nullptr;
    // Next hands out the lot the iterator stands on and then steps on, so `walk` now stands on
    // lots[1], while `other` has not moved from lots[0].
    ASSERT_TRUE(walk->Next(got));
    EXPECT_EQ(got, lots[0]);
    // The current lot of `walk` goes: it moves on to the next one; `other` stays on the first.
    developer->RemoveLot(lots[1]);
    ASSERT_TRUE(walk->Next(got));
    EXPECT_EQ(got, lots[2]);
    EXPECT_FALSE(walk->Next(got));
    ASSERT_TRUE(other->Next(got));
    EXPECT_EQ(got, lots[0]);
    // While the traffic pass walks `other`, a new lot is linked in at its position.
    traffic.scanning = other;
    cIVYRLot* linked = nullptr;
    ASSERT_TRUE(developer->CreateLot(8, 0, 1, 1, 0, &linked));
    linked->Release();
    traffic.scanning = nullptr;
    // `other` had handed out lots[0] and stood on lots[2]. The new lot took the place before
    // lots[2], so the walk meets it first, although it was made last.
    std::vector<cIVYRLot*> rest;
    while (other->Next(got))
        rest.push_back(got);
    EXPECT_EQ(rest, (std::vector<cIVYRLot*>{linked, lots[2]}));
    // Each traffic pass starts the walk again from the first lot.
    walk->Rewind();
    ASSERT_TRUE(walk->Next(got));
    EXPECT_EQ(got, lots[0]);
    walk->Destroy();
    other->Destroy();
    EXPECT_EQ(developer->GetLotCount(), 3u);
}

TEST_F(ZoneDeveloper, ALotOfSixCellsComesBackOnceWithOneGridReference)
{
    cIVYRLot* lot = nullptr;
    ASSERT_TRUE(developer->CreateLot(1, 1, 2, 3, 2, &lot));
    lot->Release();
    cScratchSaveFile file;
    std::vector<Uint8> bytes;
    cKWRefPtr<cVYRZoneDeveloper> back = file.RoundTrip(*developer, &bytes);
    ASSERT_TRUE(back);
    ASSERT_GE(bytes.size(), 10u);
    // The record opens with a two-byte version, 2, and two four-byte sizes, 64 and 64, low byte
    // first: ten bytes before the first cell.
    EXPECT_EQ(std::vector<Uint8>(bytes.begin(), bytes.begin() + 10),
              (std::vector<Uint8>{2, 0, 64, 0, 0, 0, 64, 0, 0, 0}));
    EXPECT_EQ(back->GetLotCount(), 1u);
    cIVYRLot* loaded = back->GetLot(1, 1, false);
    ASSERT_NE(loaded, nullptr);
    // Six cells name the lot, yet it has to load as one object: the cells must share a pointer,
    // and the count stays 1.
    for (Sint32 x = 1; x <= 2; ++x)
        for (Sint32 z = 1; z <= 3; ++z)
            EXPECT_EQ(back->GetLot(x, z, false), loaded);
    EXPECT_EQ(back->GetLot(3, 1, false), nullptr);
    // The grid's one reference and the file's: shutting down leaves the file's alone.
    cKWRefPtr<cIVYRLot> held(loaded);
    ASSERT_TRUE(back->Init());
    back->Shutdown();
    EXPECT_EQ(back->GetLotCount(), 0u);
}

// The lots come back in the order the city made them, as its reviews and trips go lot by lot;
// a saved order that does not list the grid's lots each once leaves them in the grid's order.
TEST_F(ZoneDeveloper, TheLotsComeBackInTheOrderTheyWereMade)
{
    std::vector<cIVYRLot*> made;
    // Made in an order that differs from the grid's 0, 2, 5, so the checks below can tell the
    // saved order from a plain scan of the cells.
    for (Sint32 at : {5, 0, 2})
    {
        cIVYRLot* lot = nullptr;
        ASSERT_TRUE(developer->CreateLot(at, at, 1, 1, 0, &lot));
        made.push_back(lot);
        lot->Release();
    }
    const auto order = [](cVYRZoneDeveloper& lots)
    {
        std::vector<Sint32> anchors;
        cIVYRLotListIterator* walk = lots.NewLotIterator();
        for (cIVYRLot* lot = nullptr; walk->Next(lot);)
        {
            Sint32 x = 0, z = 0;
            lot->GetAnchor(x, z);
            // The lots lie on the diagonal, so x alone tells them apart.
            anchors.push_back(x);
        }
        walk->Destroy();
        return anchors;
    };
    cScratchSaveFile file;
    std::vector<Uint8> bytes;
    cKWRefPtr<cVYRZoneDeveloper> back = file.RoundTrip(*developer, &bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(order(*back), (std::vector<Sint32>{5, 0, 2}));

    // The last of the list's three references (two words each) names the first lot again.
    ASSERT_GE(bytes.size(), 24u);
    // The saved list 5, 0, 2 becomes 5, 0, 5: still three entries, but one lot is named twice and
    // the lot at 2 is not named.
    std::copy(bytes.end() - 24, bytes.end() - 16, bytes.end() - 8);
    cKWRefPtr<cVYRZoneDeveloper> damaged(new cVYRZoneDeveloper());
    cKeptLog kept;
    KWSetLogService(&kept);
    // A bad order is no reason to refuse the save. The load succeeds with all three lots in grid
    // order and one message in the log.
    EXPECT_TRUE(file.LoadRecord(*damaged, &bytes));
    KWClearLogService(&kept);
    EXPECT_EQ(order(*damaged), (std::vector<Sint32>{0, 2, 5}));
    ASSERT_EQ(kept.texts.size(), 1u);
    EXPECT_NE(kept.texts[0].find("lot order"), std::string::npos);
    EXPECT_EQ(damaged->GetLotCount(), 3u);
}

TEST_F(ZoneDeveloper, ACellNamingALotThatDoesNotCoverItStaysEmpty)
{
    for (Sint32 at : {0, 5})
    {
        cIVYRLot* lot = nullptr;
        ASSERT_TRUE(developer->CreateLot(at, at, 1, 1, 0, &lot));
        lot->Release();
    }
    cScratchSaveFile file;
    std::vector<Uint8> bytes = file.SaveRecord(*developer);
    // A lot's reference takes two words, an empty cell's one; the list of lots follows.
    const size_t cells = 64 * 64;
    // Ten bytes of header, one word for each of the 4096 cells, one more word for the two cells
    // with a lot, then the list: a count of one word and two references of 8 bytes. That makes 10
    // + 16384 + 8 + 4 + 16 = 16422.
    ASSERT_EQ(bytes.size(), 10 + cells * 4 + 2 * 4 + 4 + 2 * 8);
    // The lot at (0, 0) fills the 8 bytes after the header. The cell (5, 5) has index 5 * 64 + 5 =
    // 325, with 324 empty cells of 4 bytes before it, so its reference starts at 10 + 8 + 1296 =
    // 1314. Equal coordinates give this index whether the grid is stored by rows or by columns.
    const size_t first = 10, second = 10 + 8 + (5 * 64 + 5 - 1) * 4;
    // The two lots change cells: each cell now names a lot lying elsewhere.
    std::swap_ranges(bytes.begin() + first, bytes.begin() + first + 8, bytes.begin() + second);
    cKWRefPtr<cVYRZoneDeveloper> back(new cVYRZoneDeveloper());
    EXPECT_TRUE(file.LoadRecord(*back, &bytes));
    ASSERT_TRUE(back->Init());
    EXPECT_EQ(back->GetLot(0, 0, false), nullptr);
    EXPECT_EQ(back->GetLot(5, 5, false), nullptr);
    EXPECT_EQ(back->GetLotCount(), 0u);
    back->Shutdown();
}

TEST_F(ZoneDeveloper, ASaveWithoutColumnsWritesOneZeroZero)
{
    cKWRefPtr<cVYRZoneDeveloper> fresh(new cVYRZoneDeveloper());
    cBytesWriteStream out;
    ASSERT_TRUE(fresh->Write(out));
    // Version 2, no columns, no rows and a lot list of length 0, 14 bytes in all. This stream puts
    // the high byte first, unlike the file above.
    EXPECT_EQ(out.bytes, (std::vector<Uint8>{0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    cBytesReadStream in(out.bytes);
    EXPECT_TRUE(fresh->Read(in));
    ASSERT_TRUE(fresh->Init());
    EXPECT_EQ(fresh->GetLot(0, 0, false), nullptr);
    EXPECT_EQ(fresh->GetLotCount(), 0u);
    fresh->Shutdown();
}

TEST_F(ZoneDeveloper, ReadRefusesAnotherVersionOrAGridOfAnotherSize)
{
    // {2, 0, 0} matches the record read back in the test above except for the last four bytes, so
    // it is refused for ending too early. With 0xffffffff on both sides, a product taken in 32
    // bits would wrap round to 1, so the sizes cannot be judged by their product. {1, 0, 5} has
    // rows but no columns.
    const struct
    {
        Uint16 version;
        Uint32 columns;
        Uint32 rows;
    } cases[] = {{0, 0, 0}, {2, 0, 0}, {1, 63, 64}, {1, 64, 63}, {1, 0xffffffff, 0xffffffff},
                 {1, 0, 5}};
    for (const auto& c : cases)
    {
        cBytesWriteStream out;
        out.WriteUint16(c.version);
        out.WriteUint32(c.columns);
        out.WriteUint32(c.rows);
        cKWRefPtr<cVYRZoneDeveloper> fresh(new cVYRZoneDeveloper());
        cBytesReadStream in(out.bytes);
        EXPECT_FALSE(fresh->Read(in)) << c.version << " " << c.columns << " " << c.rows;
        EXPECT_EQ(fresh->GetLotCount(), 0u);
    }
}

TEST_F(ZoneDeveloper, TheViewsZoomChangeSetsTheZoomLevel)
{
    // The zoom is the first number of the record in data slot 2. The 99 beside it must not be
    // taken.
    const Sint32 record[2] = {3, 99};
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageViewZRChange3));
    message->SetDataPointer(2, record);
    EXPECT_TRUE(developer->DoMessage(message));
    EXPECT_EQ(developer->GetZoomLevel(), 3);
}

TEST_F(ZoneDeveloper, InitTakesTheZoomOfTheCityView)
{
    cVYRViewTransform view;
    view.zoomIndex = 4;
    const struct
    {
        cVYRViewTransform* current;
        Sint32 zoom;
    } rows[] = {{&view, 4}, {nullptr, 0}};
    // Without a current view the zoom must come out as 0. The developer is made anew for each row
    // because Init is what reads the view.
    for (const auto& row : rows)
    {
        VYRSetCurrentViewTransform(row.current);
        cKWRefPtr<cVYRZoneDeveloper> fresh(new cVYRZoneDeveloper());
        ASSERT_TRUE(fresh->Init());
        EXPECT_EQ(fresh->GetZoomLevel(), row.zoom);
        fresh->Shutdown();
    }
    VYRSetCurrentViewTransform(nullptr);
}

TEST_F(ZoneDeveloper, AnOccupantsLotIsTheLotUnderItsPosition)
{
    cIVYRLot* lot = nullptr;
    ASSERT_TRUE(developer->CreateLot(4, 6, 2, 2, 0, &lot));
    lot->Release();
    // The lot covers x 4 to 5 and z 6 to 7. The first two cells are its far and near corners; (6,
    // 6) lies just past it and (3, 7) just before it.
    const struct
    {
        Sint32 x, z;
        cIVYRLot* expected;
    } cases[] = {{5, 7, lot}, {4, 6, lot}, {6, 6, nullptr}, {3, 7, nullptr}};
    for (const auto& c : cases)
    {
        cVYRNetworkOccupant& piece = Piece(c.x, c.z, 1, 0);
        EXPECT_EQ(developer->GetLotAtOccupant(piece.AsOccupant()), c.expected) << c.x << "," << c.z;
        // Cells are 16 units wide, so the centre of cell (5, 7) is at x = 5 * 16 + 8 = 88 and z =
        // 7 * 16 + 8 = 120.
        const Float32 centre[3] = {c.x * 16.0f + 8, 0, c.z * 16.0f + 8};
        EXPECT_EQ(developer->GetLotAtPosition(centre), c.expected);
    }
}

TEST_F(ZoneDeveloper, TheLotConfigurationCheatPlacesEachConfigurationOnceOnZonedLand)
{
    PaintZone({10, 10, 19, 12}, 1);
    cZoneDevConfiguration square(7, 2, 2, {});
    cZoneDevConfiguration single(8, 1, 1, {});
    offers.offered = {&square, &single};
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageCheatCode));
    // The cheat arrives as a message with its code in data word 1, one of the two codes that Init
    // registers in the cheat test above.
    message->SetData(1, 0x8929e68e);
    EXPECT_TRUE(developer->DoMessage(message));
    ASSERT_EQ(buildings.built.size(), 2u);
    EXPECT_EQ(developer->GetLotCount(), 2u);
    std::set<Uint32> ids;
    for (const auto& [lot, id] : buildings.built)
    {
        ids.insert(id);
        Sint32 x1, z1, x2, z2;
        lot->GetCellRect(x1, z1, x2, z2);
        EXPECT_GE(x1, 10);
        EXPECT_GE(z1, 10);
        // The cell rectangle includes both of its ends, hence the + 1: a lot from x 10 to 11 is
        // two cells wide, as configuration 7 asks.
        EXPECT_EQ(x2 - x1 + 1, id == 7 ? 2 : 1);
    }
    EXPECT_EQ(ids, (std::set<Uint32>{7, 8}));
}
