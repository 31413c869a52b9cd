/*
 * Checks the cursor manager's registry and its stack of current cursors, the reading of cursor
 * pictures from files and records, and the counted showing of the system pointer. The
 * CursorManagerTest fixture installs a framework, writes the bytes of CursorFileBytes to a
 * temporary file and creates a manager without initialising it, so that a test can look at it
 * before Init. Tests that need pictures call UseGraphics, which registers a graphics system that
 * notes what it is asked to show. Tests that read records also install a COM object for the time
 * of the test and put the same bytes into a resource segment.
 */
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/ui/WinMgrSupport.h"

#include "framework/cKWCOM.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWFrameWork.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "gfx/2d/cKWBitmap.h"
#include "platform/PXPlatformInputState.h"
#include "resdb/KWCursorRecords.h"
#include "resdb/cIKWCursorResource.h"
#include "resdb/cKWCursorFactory.h"
#include "resdb/cKWCursorResourceKey.h"
#include "resdb/cKWResDBImageCOMDirector.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/ui/CursorFileBytes.h"
#include "ui/services/cKWCursor.h"
#include "ui/services/cKWCursorManager.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "ui/winmgr/cKWScopedCursor.h"
#include "util/PXFileSystem.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// A graphics system that notes the pictures it is given to draw as the cursor.
class cCursorGraphics final : public cGraphicSystemStandIn
{
public:
    // The image is a plain pointer without a reference, kept for comparison with a cursor that is
    // still alive.
    struct Given
    {
        cIKWBitmap* image;
        Uint16 hotX, hotY;
    };

    // The bitmap is handed out with one reference already counted, which the caller takes over and
    // must release.
    bool CreateBitmap(cIKWBitmap** out) override
    {
        *out = new cKWBitmap;
        (*out)->AddRef();
        return true;
    }
    // A null image is noted as well: a cursor without a picture shows up as an entry whose image
    // is null.
    void SetCursorBitmap(cIKWBitmap* image, Uint16 hotX, Uint16 hotY) override
    {
        given.push_back({image, hotX, hotY});
    }
    bool IsSystemCursorShown() override { return systemCursor; }

    bool systemCursor = false;
    std::vector<Given> given;
};

class CursorManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last argument, 0, keeps a driver that is already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        KWSetFrameWork(&frameWork);
        folder = std::filesystem::path(::testing::TempDir()) / "cursor-manager-test";
        std::filesystem::create_directories(folder);
        const std::vector<Uint8> bytes = CursorFileBytes();
        // The stream is a temporary, so the file is written and closed before the manager can be
        // asked to read it.
        std::ofstream(folder / "pointer.cur", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Init is left to the tests, because some of them check what the manager answers before
        // it.
        manager = new cKWCursorManager;
    }
    void TearDown() override
    {
        // The manager is shut down and released while the framework and the graphics service are
        // still in place. Only then is the global pointer cleared, before the frameWork member
        // itself goes.
        manager->Shutdown();
        manager.Reset();
        // Null when the test did not call UseGraphics or has already removed the service itself.
        if (graphics)
            frameWork.RemoveSystemService(graphics.get());
        KWSetFrameWork(nullptr);
        std::filesystem::remove_all(folder);
    }
    // Called before Init in the tests that use it, so the graphics system is there when the
    // manager shows its first cursor.
    void UseGraphics(bool systemCursor)
    {
        graphics = new cCursorGraphics;
        graphics->systemCursor = systemCursor;
        ASSERT_TRUE(frameWork.AddSystemService(graphics.get()));
    }
    cPXString Path(const char* name) const { return cPXString((folder / name).string()); }

    // Declared first and so destroyed last, after the manager and the graphics system.
    cKWFrameWork frameWork;
    cKWRefPtr<cCursorGraphics> graphics;
    cKWRefPtr<cKWCursorManager> manager;
    std::filesystem::path folder;
};

TEST_F(CursorManagerTest, InitRegistersTheStandardCursorsAndShowsTheArrow)
{
    EXPECT_FALSE(manager->PushCursor(kKWCursorWait)) << "nothing current before Init";
    EXPECT_TRUE(manager->Init());
    // The ids that must be present are followed by some of their neighbours that must not, so a
    // registry that accepted a whole range would fail.
    for (const Uint32 id : {1u, 3u, 15u, 16u, 17u})
        EXPECT_NE(manager->FindCursor(id), nullptr) << id;
    for (const Uint32 id : {0u, 2u, 4u, 18u})
        EXPECT_EQ(manager->FindCursor(id), nullptr) << id;
    EXPECT_EQ(manager->GetCurrentCursor(), manager->FindCursor(kKWCursorArrow));
}

// The stack is followed step by step: arrow, then wait, then beam. The failed push in between must
// leave no entry, or the first pop would bring back the beam and not the wait cursor.
TEST_F(CursorManagerTest, PushesNestAndPopInReverseOrder)
{
    manager->Init();
    cIKWCursor* arrow = manager->FindCursor(1);
    cIKWCursor* wait = manager->FindCursor(15);
    cIKWCursor* beam = manager->FindCursor(3);
    EXPECT_TRUE(manager->PushCursor(15));
    EXPECT_TRUE(manager->PushCursor(3));
    EXPECT_EQ(manager->GetCurrentCursor(), beam);
    EXPECT_FALSE(manager->PushCursor(2)) << "unknown ids push nothing";
    EXPECT_FALSE(manager->SetCursorByID(99));
    EXPECT_EQ(manager->GetCurrentCursor(), beam);
    EXPECT_TRUE(manager->PopCursor());
    EXPECT_EQ(manager->GetCurrentCursor(), wait);
    EXPECT_TRUE(manager->PopCursor());
    EXPECT_EQ(manager->GetCurrentCursor(), arrow);
    // Nothing is left to go back to, so the pop fails and the arrow stays current.
    EXPECT_FALSE(manager->PopCursor());
    EXPECT_EQ(manager->GetCurrentCursor(), arrow);
}

TEST_F(CursorManagerTest, AddCursorReplacesOrRemoves)
{
    manager->Init();
    // Adding null removes the entry and counts as success, so the removal that follows finds
    // nothing and fails.
    EXPECT_TRUE(manager->AddCursor(nullptr, 3));
    EXPECT_EQ(manager->FindCursor(3), nullptr);
    EXPECT_FALSE(manager->RemoveCursor(3));
    cKWRefPtr<cIKWCursor> own(new cKWSystemCursor(2));
    EXPECT_TRUE(manager->AddCursor(own.get(), 16));
    EXPECT_EQ(manager->FindCursor(16), own.get());
    EXPECT_TRUE(manager->SetCursorByID(16));
    EXPECT_EQ(manager->GetCurrentCursor(), own.get());
    // Removing an id touches the registry only. The manager holds a separate reference to the
    // current cursor, so it stays valid.
    EXPECT_TRUE(manager->RemoveCursor(16));
    EXPECT_EQ(manager->GetCurrentCursor(), own.get()) << "the current slot keeps its own";
    // The test lets go of its own reference too, which leaves the cursor to the manager.
    own.Reset();
    cIKWCursor* wait = manager->FindCursor(15);
    // The same object is put in its own place. The test holds only a plain pointer here, so the
    // manager must not drop its last reference before taking the new one; the two checks below use
    // the cursor again.
    EXPECT_TRUE(manager->AddCursor(wait, 15)) << "the entry it replaces";
    EXPECT_EQ(manager->FindCursor(15), wait);
    EXPECT_TRUE(manager->SetCursorByID(15));
}

TEST_F(CursorManagerTest, ShutdownEmptiesTheRegistryButKeepsTheStack)
{
    manager->Init();
    // The push puts the arrow on the stack and makes the wait cursor current. Shutdown clears the
    // current cursor and the registry but not the stack, so the pop still finds the arrow.
    ASSERT_TRUE(manager->PushCursor(15));
    EXPECT_TRUE(manager->Shutdown());
    EXPECT_EQ(manager->GetCurrentCursor(), nullptr);
    EXPECT_EQ(manager->FindCursor(1), nullptr);
    EXPECT_TRUE(manager->PopCursor()) << "the arrow lives on in the stack";
    ASSERT_NE(manager->GetCurrentCursor(), nullptr);
    EXPECT_TRUE(manager->Init()) << "a second start";
    EXPECT_NE(manager->FindCursor(15), nullptr);
}

TEST_F(CursorManagerTest, FileCursorBecomesAPictureWithItsHotSpot)
{
    UseGraphics(false);
    manager->Init();
    EXPECT_TRUE(manager->AddCursorFromFile(Path("pointer.cur"), 40));
    cIKWCursor* cursor = manager->FindCursor(40);
    ASSERT_NE(cursor, nullptr);
    cIKWBitmap* image = cursor->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 32u) << "the stacked mask bitmap is halved";
    EXPECT_EQ(image->GetHeight(), 32u);
    // The top row's colour byte 0xc0 is 11000000 in bits, its mask byte 0x40 is 01000000. Pixel 0
    // is thus entry 1 and opaque, pixel 1 is masked out, and pixel 2 is entry 0, opaque black. The
    // palette stores blue first, so 99 66 33 reads as 0x336699, with 0xff as alpha.
    EXPECT_EQ(image->GetPixel(0, 0), 0xff336699u);
    EXPECT_EQ(image->GetPixel(1, 0), 0u) << "under the transparency mask";
    EXPECT_EQ(image->GetPixel(2, 0), 0xff000000u);
    EXPECT_EQ(image->GetPixel(0, 1), 0u);
    Sint16 x = 0, y = 0;
    cursor->GetHotspot(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);
    // Whatever was shown during Init is forgotten, so the single entry expected below comes from
    // SetCursorByID.
    graphics->given.clear();
    EXPECT_TRUE(manager->SetCursorByID(40));
    ASSERT_EQ(graphics->given.size(), 1u);
    EXPECT_EQ(graphics->given[0].image, image);
    EXPECT_EQ(graphics->given[0].hotX, 5);
    EXPECT_EQ(graphics->given[0].hotY, 7);
}

// The resource manager loads a cursor record by key through the cursor factory, which the
// object factory makes, into the window toolkit's cursor object, drawn with the picture's
// transparent colour where the transparency mask is set.
TEST_F(CursorManagerTest, ACursorRecordLoadsByKeyIntoTheToolkitsCursor)
{
    cKWCOM com;
    // The global pointer is cleared at the end, before com is destroyed. The inner block makes
    // sure that the services and all references to resources are gone by then.
    KWSetCOM(&com);
    KWGetCOMDirector()->AddDirector(GetWinModuleDirector());
    KWGetCOMDirector()->AddDirector(KWGetResDBImageCOMDirector());
    KWGetCOMDirector()->AddDirector(KWGet2DCOMDirector());
    UseGraphics(false);
    {
        const std::vector<Uint8> bytes = CursorFileBytes();
        const cKWPersistResourceKey key{kKWCursorResourceType, 0x4a01, 2};
        cExemplarServices services(frameWork);
        // Ties the cursor type to its factory; the loads below go by key, and the key's type picks
        // the factory.
        ASSERT_TRUE(
            services.manager->RegisterFactory(kKWCursorFactoryCID, kKWCursorResourceType, nullptr));
        services.segment->Put(key, cBytes(bytes.begin(), bytes.end()));
        cKWRefPtr<cIKWCursor> cursor = services.Get<cIKWCursor>(key, kKWCursorIID);
        ASSERT_TRUE(cursor);
        // The resource answers the cursor's interfaces as its own, and its own face holds it.
        cKWRefPtr<cIKWCursorResource> resource =
            services.Get<cIKWCursorResource>(key, kKWCursorResourceIID);
        ASSERT_TRUE(resource);
        cKWRefPtr<cIKWCursor> held;
        resource->GetCursorObject(held.AsOutParam());
        EXPECT_EQ(held.get(), cursor.get());
        cIKWBitmap* image = cursor->GetImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), 32u);
        EXPECT_EQ(image->GetHeight(), 32u);
        Uint32 transparent = 0;
        // Transparency is a colour key here and not an alpha value as in the picture read from a
        // file, so masked pixels are compared with the key and not with 0.
        ASSERT_TRUE(image->GetColorKey(transparent));
        const Uint32 opaque = image->GetPixel(0, 0);
        EXPECT_NE(opaque, transparent);
        EXPECT_EQ(image->GetPixel(1, 0), transparent) << "under the transparency mask";
        EXPECT_EQ(image->GetPixel(0, 1), transparent);
        EXPECT_NE(image->GetPixel(2, 0), transparent);
        EXPECT_NE(image->GetPixel(2, 0), opaque) << "the other palette entry";
        Sint16 x = 0, y = 0;
        cursor->GetHotspot(x, y);
        EXPECT_EQ(x, 5);
        EXPECT_EQ(y, 7);
        // Cursors are not written back.
        cKWRefPtr<cIKWPersistResource> asResource =
            services.Get<cIKWPersistResource>(key, kKWPersistResourceIID);
        ASSERT_TRUE(asResource);
        cKWRefPtr<cKWCursorFactory> factory(static_cast<cKWCursorFactory*>(
            static_cast<cIKWPersistResourceFactory*>(cKWCursorFactory::Create())));
        EXPECT_FALSE(factory->WriteResourceData(asResource.get(), nullptr));
    }
    KWSetCOM(nullptr);
}

// A cursor named by (group, instance) of the default cursor type, or by a key of type 0, is read
// from its record through a copy in the temporary folder, which goes again; one named by file is
// read from the file.
TEST_F(CursorManagerTest, ACursorKeyLoadsTheRecordOrTheFileItNames)
{
    cKWCOM com;
    KWSetCOM(&com);
    KWGetCOMDirector()->AddDirector(GetWinModuleDirector());
    KWGetCOMDirector()->AddDirector(KWGet2DCOMDirector());
    UseGraphics(false);
    // Counts the .cur files directly in the temporary folder. The iterator does not go into
    // subfolders, so the fixture's own pointer.cur is not counted.
    const auto copies = []
    {
        cPXString temp;
        PXGetTempFolder(temp);
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temp.str()))
            count += entry.path().extension() == ".cur";
        return count;
    };
    const size_t before = copies();
    {
        const std::vector<Uint8> bytes = CursorFileBytes();
        cExemplarServices services(frameWork);
        services.segment->Put({0xaa5c3144, 0x46a006b0, 0x4a5cdc3f},
                              cBytes(bytes.begin(), bytes.end()));
        // A record that exists but holds two bytes that are no cursor, for the unreadable case
        // below.
        services.segment->Put({0xaa5c3144, 0x46a006b0, 0x4a5cdc3a}, cBytes{'n', 'o'});
        const cKWCursorResourceKey byGroup(0x46a006b0, 0x4a5cdc3f);
        const cKWCursorResourceKey byZeroType(cKWPersistResourceKey{0, 0x46a006b0, 0x4a5cdc3f});
        const cKWCursorResourceKey byFile(Path("pointer.cur"));
        // Three ways to name the same picture. Nothing calls Load here, so the key has to come up
        // with its cursor by itself.
        for (const cKWCursorResourceKey* key : {&byGroup, &byZeroType, &byFile})
        {
            cIKWCursor* cursor = key->GetCursor();
            ASSERT_NE(cursor, nullptr);
            ASSERT_NE(cursor->GetImage(), nullptr);
            EXPECT_EQ(cursor->GetImage()->GetWidth(), 32u);
            EXPECT_EQ(cursor->GetImage()->GetPixel(0, 0), 0xff336699u);
            Sint16 x = 0, y = 0;
            cursor->GetHotspot(x, y);
            EXPECT_EQ(x, 5);
            EXPECT_EQ(y, 7);
        }
        cKWPersistResourceKey key;
        // The constructor was given a group and an instance only; the type in the key is the
        // default one it filled in.
        byGroup.GetKey(key);
        EXPECT_EQ(key.type, 0xaa5c3144u);
        // The copy shares the cursor of the key it was made from, and Load on it keeps that cursor
        // instead of reading a new one.
        cKWCursorResourceKey again(byGroup);
        EXPECT_TRUE(again.Load()) << "a held cursor is kept";
        EXPECT_EQ(again.GetCursor(), byGroup.GetCursor());

        cKWCursorResourceKey missing(0x46a006b0, 0x4a5cdc40);
        cKWCursorResourceKey unreadable(0x46a006b0, 0x4a5cdc3a);
        cKWCursorResourceKey noFile(Path("missing.cur"));
        // No record, a record that cannot be read and a file that does not exist all end alike: a
        // null cursor, and a Load that fails when asked again.
        for (cKWCursorResourceKey* none : {&missing, &unreadable, &noFile})
        {
            EXPECT_EQ(none->GetCursor(), nullptr);
            EXPECT_FALSE(none->Load());
        }
    }
    // Compared after the block has closed, so copies made for failed loads count as well.
    EXPECT_EQ(copies(), before) << "every copy was deleted";
    KWSetCOM(nullptr);
}

// The game's cursors are asked for by id alone: an id the registry lacks is the data set's cursor
// record of that id, read once and registered from then on, and only while the manager runs.
TEST_F(CursorManagerTest, AnUnregisteredIdIsTheDataSetsCursorOfThatId)
{
    cKWCOM com;
    KWSetCOM(&com);
    KWGetCOMDirector()->AddDirector(GetWinModuleDirector());
    KWGetCOMDirector()->AddDirector(KWGet2DCOMDirector());
    UseGraphics(false);
    {
        const std::vector<Uint8> bytes = CursorFileBytes();
        cExemplarServices services(frameWork);
        const cKWPersistResourceKey up{0xaa5c3144, cKWCursorManager::kShippedCursorGroup,
                                       0x62a67606};
        services.segment->Put(up, cBytes(bytes.begin(), bytes.end()));
        // A good picture under a different group: it must not be found, which shows that the group
        // is part of the search and not the instance alone.
        services.segment->Put({0xaa5c3144, 0x12345678, 0x62a67694},
                              cBytes(bytes.begin(), bytes.end()));
        services.segment->Put({0xaa5c3144, cKWCursorManager::kShippedCursorGroup, 0x62a6769b},
                              cBytes{'n', 'o'});
        EXPECT_EQ(manager->FindCursor(0x62a67606), nullptr) << "not looked for before Init";

        manager->Init();
        cIKWCursor* cursor = manager->FindCursor(0x62a67606);
        ASSERT_NE(cursor, nullptr);
        ASSERT_NE(cursor->GetImage(), nullptr);
        EXPECT_EQ(cursor->GetImage()->GetPixel(0, 0), 0xff336699u);
        Sint16 x = 0, y = 0;
        cursor->GetHotspot(x, y);
        EXPECT_EQ(x, 5);
        EXPECT_EQ(y, 7);
        // With the record gone, the second lookup can succeed only from the registry.
        services.segment->records.erase(up);
        EXPECT_EQ(manager->FindCursor(0x62a67606), cursor) << "kept once read";
        ASSERT_TRUE(manager->SetCursorByID(0x62a67606));
        EXPECT_EQ(manager->GetCurrentCursor(), cursor);
        EXPECT_EQ(graphics->given.back().image, cursor->GetImage()) << "and shown by id";

        struct sCase
        {
            const char* what;
            Uint32 id;
        };
        // Each case must give no cursor and leave the current one as it was.
        const sCase none[] = {{"a record in another group", 0x62a67694},
                              {"a record that is no cursor", 0x62a6769b},
                              {"no record", 0xc2a676a4},
                              {"id 0", 0}};
        for (const sCase& c : none)
        {
            EXPECT_EQ(manager->FindCursor(c.id), nullptr) << c.what;
            EXPECT_FALSE(manager->SetCursorByID(c.id)) << c.what;
        }
        EXPECT_EQ(manager->GetCurrentCursor(), cursor) << "a failed choice changes nothing";

        manager->Shutdown();
        // The record is put back first, so the null below is due to the shutdown and not to a
        // missing record.
        services.segment->Put(up, cBytes(bytes.begin(), bytes.end()));
        EXPECT_EQ(manager->FindCursor(0x62a67606), nullptr) << "nothing read once shut down";
    }
    KWSetCOM(nullptr);
}

TEST_F(CursorManagerTest, UnreadableFilesStillRegisterACursorWithoutAPicture)
{
    UseGraphics(false);
    std::ofstream(folder / "broken.cur") << "not a cursor";
    manager->Init();
    // Both files go under id 41, so the second pass also replaces the cursor of the first.
    // Registration succeeds each time, even though no picture can be read.
    for (const char* name : {"missing.cur", "broken.cur"})
    {
        EXPECT_TRUE(manager->AddCursorFromFile(Path(name), 41));
        cIKWCursor* cursor = manager->FindCursor(41);
        ASSERT_NE(cursor, nullptr) << name;
        EXPECT_EQ(cursor->GetImage(), nullptr) << name;
        graphics->given.clear();
        // Applying the cursor still reaches the graphics system once, with a null image; applying
        // it with false adds no further call.
        cursor->Apply(true);
        ASSERT_EQ(graphics->given.size(), 1u) << name;
        EXPECT_EQ(graphics->given[0].image, nullptr) << name;
        cursor->Apply(false);
        EXPECT_EQ(graphics->given.size(), 1u) << "hiding does nothing";
    }
}

TEST_F(CursorManagerTest, SystemCursorModeLoadsNoPicture)
{
    UseGraphics(true);
    // The file is readable, so a null image here comes from the system-cursor mode and not from a
    // failed load.
    cKWRefPtr<cIKWCursor> cursor(new cKWFileCursor(Path("pointer.cur")));
    EXPECT_TRUE(cursor->IsSystemCursorMode());
    EXPECT_EQ(cursor->GetImage(), nullptr);
    // Without a graphics system the cursor is not in system-cursor mode and has nobody to draw
    // its picture.
    frameWork.RemoveSystemService(graphics.get());
    graphics.Reset();
    cKWRefPtr<cIKWCursor> alone(new cKWFileCursor(Path("pointer.cur")));
    EXPECT_FALSE(alone->IsSystemCursorMode());
    EXPECT_EQ(alone->GetImage(), nullptr);
}

TEST_F(CursorManagerTest, ThePointerCountEndsJustHiddenOrJustShown)
{
    // Raises the count to 3 above its start, so that hiding must take several steps and not one.
    for (int extra = 0; extra < 3; ++extra)
        PXPlatformShowCursorCounted(true);
    manager->HideSystemCursor();
    // The call lowers the count by one and returns the result, so -2 proves that HideSystemCursor
    // had stopped at -1.
    EXPECT_EQ(PXPlatformShowCursorCounted(false), -2) << "hidden at -1";
    manager->ShowSystemCursor();
    // By the same reading, 1 proves that ShowSystemCursor had stopped at 0.
    EXPECT_EQ(PXPlatformShowCursorCounted(true), 1) << "shown at 0";
    manager->ShowSystemCursor();
    // The count was 1 before the second ShowSystemCursor. A pointer that already shows gets one
    // more step, to 2, and this call takes it back to 1.
    EXPECT_EQ(PXPlatformShowCursorCounted(false), 1) << "already shown: one step, 1 to 2";
    // Brings the count back to 0, so later tests in the process find the pointer just shown.
    PXPlatformShowCursorCounted(false);
}

TEST(CursorImageTest, PicturesWithoutMasksMakeNoImage)
{
    cKWCursorPicture picture;
    picture.width = picture.height = 48;
    cKWRefPtr<cIKWBitmap> image(new cKWBitmap);
    // The picture has a size but no mask data. It must be refused before the bitmap is created, so
    // the target stays untouched.
    EXPECT_FALSE(KWMakeCursorImage(picture, *image));
    EXPECT_FALSE(image->IsCreated());
}

TEST(WinMgrCursorManager, ScopedCursorsUseTheBuiltInManager)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    {
        cKWRefPtr<cTestBaseWinMgr> windows(new cTestBaseWinMgr());
        // The manager is registered because cKWScopedCursor is given nothing but an id and has to
        // find the cursor manager by itself.
        ASSERT_TRUE(frameWork.AddSystemService(windows.get()));
        windows->Init();
        cIKWCursorManager* cursors = windows->GetCursorManager();
        ASSERT_NE(cursors, nullptr) << "made without a class registry";
        cIKWCursor* arrow = cursors->FindCursor(kKWCursorArrow);
        EXPECT_EQ(cursors->GetCurrentCursor(), arrow);
        {
            // The constructor pushes the cursor and the destructor pops it, so the wait cursor
            // lasts exactly as long as this block.
            const cKWScopedCursor busy(kKWCursorWait);
            EXPECT_EQ(cursors->GetCurrentCursor(), cursors->FindCursor(kKWCursorWait));
            {
                // Id 99 is not registered, so nothing is pushed. The destructor must then not pop
                // either, or it would undo the push made by busy, which is still in scope.
                const cKWScopedCursor unknown(99);
                EXPECT_EQ(cursors->GetCurrentCursor(), cursors->FindCursor(kKWCursorWait));
            }
            EXPECT_EQ(cursors->GetCurrentCursor(), cursors->FindCursor(kKWCursorWait))
                << "an unknown id pops nothing";
        }
        EXPECT_EQ(cursors->GetCurrentCursor(), arrow);
        // The manager is shut down, removed and released inside the block, before the global
        // framework pointer is cleared.
        windows->Shutdown();
        frameWork.RemoveSystemService(windows.get());
    }
    KWSetFrameWork(nullptr);
}

} // namespace
