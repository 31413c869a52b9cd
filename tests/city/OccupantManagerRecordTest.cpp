/*
 * Tests how an occupant manager's grid is written to a save file and read back, both from real
 * managers and from records composed by hand. Hand-made records carry the manager's class id, so
 * loading them runs the real reader on contents a manager would not write itself. Loading only
 * reads the grid; Init is a separate, later step, and the tests look at both states. Reference
 * counts and the factory's death counter show that the grid holds one reference per occupant,
 * however many sectors it covers.
 */
#include "resdb/KWPackedFileFormat.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "tests/city/HandMadeRecord.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/ScratchSaveFile.h"

#include <array>
#include <fstream>
#include <functional>
#include <iterator>

namespace
{

const cKWPersistResourceKey kRootKey(0x7e5d0101, 0x7e5d0102, 1);

using cWriter = cHandMadeRecord::cWriter;

// The header of a manager record over a city of 16 x 16 sectors.
void _Header(cIKWWriteStream& r, Uint32 columns)
{
    r.WriteUint16(1);
    r.WriteFloat32(1024);
    r.WriteFloat32(1024);
    for (Sint32 value : {16, 16, 64, 64})
        r.WriteSint32(value);
    r.WriteUint32(columns);
}

// A whole grid whose sector (64, 64) holds the given occupants, the others nothing.
void _Grid(cIKWWriteStream& r, const std::vector<cIVYROccupant*>& home, Uint32 firstColumn = 192)
{
    _Header(r, 192);
    for (Uint32 x = 0; x < 192; ++x)
    {
        r.WriteUint32(x == 0 ? firstColumn : 192);
        for (Uint32 z = 0; z < 192; ++z)
        {
            const bool isHome = x == 64 && z == 64;
            r.WriteUint32(isHome ? static_cast<Uint32>(home.size()) : 0);
            if (isHome)
                for (cIVYROccupant* occupant : home)
                    VYRWriteObjectRef(r, occupant);
        }
    }
}

} // namespace

class OccupantManagerRecord : public cOccupantTest
{
protected:
    void Save(cIKWUnknown* manager) { file.SaveRoot(kRootKey, {manager}); }
    void SaveHandMade(cWriter write)
    {
        cKWRefPtr<cHandMadeRecord> manager(
            new cHandMadeRecord(kVYROccupantManagerCID, std::move(write)));
        Save(manager);
    }
    // The manager of the save file, read but not initialised; null when it cannot be read.
    cKWRefPtr<cVYROccupantManager> Load()
    {
        cKWRefPtr<cVYROccupantManager> loaded;
        // LoadRoot hands back an untyped pointer to the requested interface, so it is cast to that
        // interface first and only then to the class; going straight to the class could miss a
        // base offset. Attach takes over the reference that came with it instead of adding
        // another, which the counts below depend on.
        if (void* raw = file.LoadRoot(kRootKey, kVYROccupantManagerIID, 1)[0])
            loaded.Attach(
                static_cast<cVYROccupantManager*>(static_cast<cIVYROccupantManager*>(raw)));
        return loaded;
    }
    // Every occupant of the grid, margin included.
    static cVYROccupantRefList All(cVYROccupantManager& manager)
    {
        cVYROccupantRefList list;
        const Sint32 from[2] = {0, 0};
        const Sint32 to[2] = {191, 191};
        manager.GetOccupantsInBuckets(list, from, to, nullptr, 0xFFFFFFFF);
        return list;
    }

    cScratchSaveFile file;
};

TEST_F(OccupantManagerRecord, ASavedGridComesBackWithOneReferencePerOccupant)
{
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    // At 64 units a sector, 10 to 120 covers sectors 64 and 65 on both axes, four in all. The
    // margin occupant at -500 lies in sector 56, below the city's first sector, 64.
    cKWRefPtr<cTestOccupant> wide(new cTestOccupant(10, 10, 120, 120));
    cKWRefPtr<cTestOccupant> small(new cTestOccupant(200, 200, 210, 210));
    cKWRefPtr<cTestOccupant> margin(new cTestOccupant(-500, -500, -490, -490));
    for (cTestOccupant* occupant : {wide.get(), small.get(), margin.get()})
        manager->InsertOccupant(occupant, 0);
    Save(static_cast<cIVYROccupantManager*>(manager.get()));
    manager->Shutdown();
    // Empties the record of messages from the first manager, so that what Deliver answers after
    // the second one's Init belongs to the restored grid alone.
    Deliver();

    cKWRefPtr<cVYROccupantManager> back = Load();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsLoaded());
    back->Init();
    const std::vector<sOccupantMessage> sent = Deliver();
    EXPECT_TRUE(sent.empty()) << "restored occupants announce no creation";
    cVYROccupantRefList list = All(*back);
    ASSERT_EQ(list.size(), 3u);
    for (const cKWRefPtr<cIVYROccupant>& occupant : list)
    {
        const bool inCity = occupant->IsInitialized();
        Float32 low[3];
        Float32 high[3];
        occupant->GetBoundingBox(low, high);
        EXPECT_EQ(inCity, low[0] >= 0) << "only occupants of the city's sectors are initialised";
        EXPECT_TRUE(occupant->TestFlags(kVYROccupantFlagFiled));
        // Two is expected for the wide occupant as well, although four sectors list it: the grid
        // counts it once.
        occupant->AddRef();
        EXPECT_EQ(occupant->Release(), 2u) << "the grid's and the list's";
    }
    list.clear();
    back->Shutdown();
}

TEST_F(OccupantManagerRecord, EmptySectorsAreStoredAsOneCountEach)
{
    // Occupants at the first and last sector of columns, in neighbouring sectors and across
    // four sectors, so that runs of empty sectors start and end everywhere they can.
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    std::vector<cKWRefPtr<cTestOccupant>> occupants;
    // The grid runs from -4096 to 8192, so these boxes fall in sectors (0, 0), (64, 64), (65, 64),
    // the four of 65 to 66 on both axes, (191, 191) and (0, 191). The ends at 8200 reach past the
    // last sector.
    for (const auto& [x0, z0, x1, z1] :
         std::vector<std::array<Float32, 4>>{{-4096, -4096, -4090, -4090},
                                             {0, 0, 16, 16},
                                             {64, 0, 80, 16},
                                             {100, 100, 150, 150},
                                             {8190, 8190, 8200, 8200},
                                             {-4096, 8190, -4090, 8200}})
    {
        occupants.emplace_back(new cTestOccupant(x0, z0, x1, z1));
        manager->InsertOccupant(occupants.back(), 0);
    }
    Save(static_cast<cIVYROccupantManager*>(manager.get()));

    // The same grid written a count and its references at a time.
    cScratchSaveFile plain;
    cKWRefPtr<cHandMadeRecord> handMade(new cHandMadeRecord(
        kVYROccupantManagerCID,
        [&](cIKWWriteStream& r)
        {
            _Header(r, 192);
            for (Sint32 x = 0; x < 192; ++x)
            {
                r.WriteUint32(192);
                for (Sint32 z = 0; z < 192; ++z)
                {
                    cVYROccupantRefList list;
                    const Sint32 at[2] = {x, z};
                    // Asking for a single sector, from and to being equal, gives that sector's own
                    // entries, so an occupant across four sectors is written four times. Their
                    // order counts too, as the files are compared by bytes.
                    manager->GetOccupantsInBuckets(list, at, at, nullptr, 0xFFFFFFFF);
                    r.WriteUint32(static_cast<Uint32>(list.size()));
                    for (const cKWRefPtr<cIVYROccupant>& occupant : list)
                        VYRWriteObjectRef(r, occupant);
                }
            }
        }));
    plain.SaveRoot(kRootKey, {handMade});
    // The hand-made writer reads this manager's grid, so the manager may be shut down only after
    // the second save.
    manager->Shutdown();
    Deliver();

    // The header's creation and modification times come from the clock, which may tick
    // between the two saves.
    const auto bytes = [](const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> all(std::istreambuf_iterator<char>(in), {});
        sKWDBPFHeader header;
        if (all.size() >= kKWDBPFHeaderSize)
        {
            // Decodes the header, clears both times and encodes it back in place, leaving all
            // other bytes as they were read. Data too short for a header is compared as it is.
            KWDBPFDecodeHeader(reinterpret_cast<const Uint8*>(all.data()), header);
            header.creationTime = header.modificationTime = 0;
            KWDBPFEncodeHeader(header, reinterpret_cast<Uint8*>(all.data()));
        }
        return all;
    };
    EXPECT_EQ(bytes(file.Path()), bytes(plain.Path()));
}

TEST_F(OccupantManagerRecord, DamagedGridsAreRefused)
{
    struct sCase
    {
        const char* what;
        cWriter write;
        const char* logged;
    };
    // Each record breaks one count: 5 columns instead of 192, 191 sectors in the first column, and
    // five million occupants in a record that ends right after that number.
    const std::vector<sCase> cases = {
        {"column count", [](cIKWWriteStream& r) { _Header(r, 5); }, "column count refused"},
        {"sector count", [](cIKWWriteStream& r) { _Grid(r, {}, 191); }, "sector count refused"},
        {"occupant count beyond the record",
         [](cIKWWriteStream& r)
         {
             _Header(r, 192);
             r.WriteUint32(192);
             r.WriteUint32(5000000);
         },
         "occupant count refused"},
    };
    for (const sCase& test : cases)
    {
        SaveHandMade(test.write);
        testing::internal::CaptureStderr();
        cKWRefPtr<cVYROccupantManager> back = Load();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(test.logged), std::string::npos) << test.what << ": " << log;
        // Loading may answer null or a manager; if there is one, it must still survive Init and
        // hold no occupants.
        if (back)
        {
            back->Init();
            EXPECT_TRUE(All(*back).empty()) << test.what;
        }
    }
}

TEST_F(OccupantManagerRecord, EntriesOutsideTheOccupantsRectangleAreDropped)
{
    cKWRefPtr<cTestOccupant> home(new cTestOccupant());
    cKWRefPtr<cTestOccupant> elsewhere(new cTestOccupant());
    cKWRefPtr<cTestOccupant> unfiled(new cTestOccupant());
    // The rectangle gives the low corner, then the high one, in sector indices. Home covers just
    // (64, 64), where the grid lists it, while 70 to 71 does not include that sector.
    const Uint8 homeRect[4] = {64, 64, 64, 64};
    const Uint8 otherRect[4] = {70, 70, 71, 71};
    home->SetBucketRect(homeRect);
    elsewhere->SetBucketRect(otherRect);
    // These occupants never went through InsertOccupant, so the flag is set by hand. The third has
    // the flag but was given no rectangle, and is expected to be dropped.
    for (cTestOccupant* occupant : {home.get(), elsewhere.get(), unfiled.get()})
        occupant->SetFlags(kVYROccupantFlagFiled);
    SaveHandMade(
        [&](cIKWWriteStream& r) {
            _Grid(r, {home.get(), home.get(), elsewhere.get(), unfiled.get()});
        });

    cKWRefPtr<cVYROccupantManager> back = Load();
    ASSERT_TRUE(back);
    back->Init();
    cVYROccupantRefList list = All(*back);
    ASSERT_EQ(list.size(), 1u) << "twice in one sector counts once; the others are dropped";
    cKWRefPtr<cIVYROccupant> kept = list.front();
    // Kept already has its own reference; clearing the list leaves just that one and the grid's.
    list.clear();
    kept->AddRef();
    EXPECT_EQ(kept->Release(), 2u) << "the grid's and the test's";
    EXPECT_TRUE(back->RemoveOccupant(kept, false, 0));
    // Runs the messages of the removal before counting, so that a reference a waiting message
    // might hold does not blur the result.
    Deliver();
    kept->AddRef();
    EXPECT_EQ(kept->Release(), 1u) << "removal gave the grid's reference back once";
    back->Shutdown();
}

TEST_F(OccupantManagerRecord, AnOccupantListedAgainInItsSectorIsKeptOnce)
{
    // Short sectors are searched and long ones looked up, so the repeats sit on both sides of
    // the length where the reading changes over.
    struct sCase
    {
        const char* what;
        Uint32 distinct;
        // Indices of occupants to list again after all the distinct ones. With 31 distinct and
        // {30, 0}, the sector is written with 33 entries and 31 must remain.
        std::vector<Uint32> repeats;
    };
    const std::vector<sCase> cases = {
        {"a short sector", 5, {3, 0, 3}},
        {"one entry short of long", 31, {30, 0}},
        {"just long", 32, {31, 0}},
        {"long, early and late ones again", 48, {0, 31, 32, 47, 47}},
        {"long, the wide one again", 40, {0, 39}},
    };
    for (const sCase& test : cases)
    {
        // The first occupant spans four sectors; the others lie in sector (64, 64) alone.
        std::vector<cKWRefPtr<cTestOccupant>> occupants;
        std::vector<cIVYROccupant*> entries;
        for (Uint32 i = 0; i < test.distinct; ++i)
        {
            occupants.emplace_back(new cTestOccupant());
            // This rectangle takes in sectors 63 and 64 on both axes, yet _Grid lists the occupant
            // in (64, 64) alone. Removal therefore also has to cope with covered sectors that do
            // not hold it.
            const Uint8 wide[4] = {63, 63, 64, 64};
            const Uint8 home[4] = {64, 64, 64, 64};
            occupants.back()->SetBucketRect(i == 0 ? wide : home);
            occupants.back()->SetFlags(kVYROccupantFlagFiled);
            entries.push_back(occupants.back());
        }
        for (Uint32 repeat : test.repeats)
            entries.push_back(occupants[repeat]);
        SaveHandMade([&](cIKWWriteStream& r) { _Grid(r, entries); });

        // Starts again for each case. The occupants made above have no counter set, so only the
        // loaded copies add to it.
        com.deaths = 0;
        cKWRefPtr<cVYROccupantManager> back = Load();
        ASSERT_TRUE(back) << test.what;
        back->Init();
        cVYROccupantRefList list = All(*back);
        EXPECT_EQ(list.size(), test.distinct) << test.what;
        // The list keeps each occupant alive through its removal, so ContainsOccupant can still be
        // asked about it afterwards.
        for (const cKWRefPtr<cIVYROccupant>& occupant : list)
        {
            EXPECT_TRUE(back->RemoveOccupant(occupant, false, 0)) << test.what;
            EXPECT_FALSE(back->ContainsOccupant(occupant, true, nullptr, nullptr))
                << test.what << ": removal leaves no second entry behind";
        }
        list.clear();
        Deliver();
        // By now the grid, the list and the queue have let go. A count below distinct would mean
        // that a repeated entry left an extra reference behind.
        EXPECT_EQ(com.deaths, static_cast<int>(test.distinct))
            << test.what << ": the grid held one reference of each";
        back->Shutdown();
    }
}

TEST_F(OccupantManagerRecord, AManagerDroppedBeforeInitReleasesItsOccupants)
{
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    // From 0 to 200 covers sectors 64 to 67 on both axes, so 16 sectors list this one occupant and
    // a release per sector would be 15 too many.
    cKWRefPtr<cTestOccupant> wide(new cTestOccupant(0, 0, 200, 200));
    manager->InsertOccupant(wide, 0);
    Save(static_cast<cIVYROccupantManager*>(manager.get()));
    manager->Shutdown();
    Deliver();

    com.deaths = 0;
    cKWRefPtr<cVYROccupantManager> back = Load();
    ASSERT_TRUE(back);
    // Loading must leave the occupant alive in the grid, even though no list or test pointer holds
    // it.
    EXPECT_EQ(com.deaths, 0);
    // Drops the last reference with neither Init nor Shutdown called, so the release has to come
    // from the manager's destruction.
    back.Reset();
    EXPECT_EQ(com.deaths, 1) << "the grid's one reference went with the manager";
}
