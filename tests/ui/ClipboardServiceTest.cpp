/*
 * Tests the clipboard service: a set of clipboards chosen by id, of which number 0 mirrors the
 * window system's text clipboard. Changes are announced through the tick message server, where the
 * fixture's target records them, and Details() delivers the queue and returns what arrived.
 * Because each call also empties the record, its place between two actions decides which changes a
 * check sees. Outside copies are simulated through SDL, whose clipboard and event queue are shared
 * by all tests in the process, so the fixture clears both.
 */
#include "tests/ui/WinMgrSupport.h"

#include "framework/KWTickMessage.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWTickMessageServer.h"
#include "platform/PXPlatformClipboard.h"
#include "ui/services/cIKWClipboardService.h"
#include "ui/services/cKWClipboard.h"
#include "ui/services/cKWClipboardData.h"
#include "ui/services/cKWClipboardService.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <SDL.h>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Any format other than text will do; this one is never mirrored to the window system.
constexpr Uint32 kOtherFormat = 0x12345678;

// The window system's clipboard changed by another program.
void CopyOutside(const char* text)
{
    // The text alone is not enough; the event is what reports the change. The tests read clipboard
    // 0 straight afterwards without running an event loop, so the service must have taken up the
    // change by the time it is asked.
    SDL_SetClipboardText(text);
    SDL_Event event{};
    event.type = SDL_CLIPBOARDUPDATE;
    SDL_PushEvent(&event);
}

std::string SystemClipboard()
{
    std::string text;
    PXPlatformGetClipboardText(text);
    return text;
}

std::string TextOf(cIKWClipboard& clipboard)
{
    cPXString text;
    // The placeholder keeps a clipboard without text apart from one that holds an empty text.
    return clipboard.GetText(text) ? std::string(text.ToChar()) : "(none)";
}

class ClipboardService : public ::testing::Test
{
protected:
    // The order matters. The driver is chosen before anything starts SDL, and the final 0 lets a
    // value already in the environment win. The message server and its target come before the
    // service, so no notification is missed. The system clipboard is emptied before Init, so text
    // from an earlier test is not picked up.
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(server.get());
        server->AddTarget(&target, kKWClipboardMessageType);
        PXPlatformSetClipboardText("");
        service = new cKWClipboardService;
        ASSERT_TRUE(service->Init());
        system = service->GetClipboard(0);
        ASSERT_NE(system, nullptr);
    }
    // The service shuts down while the message server is still registered, since a shutdown can
    // send notifications. Flushing the SDL events keeps a leftover clipboard update from reaching
    // the next test.
    void TearDown() override
    {
        service->Shutdown();
        service.Reset();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        server->RemoveTarget(&target, kKWClipboardMessageType);
        frameWork.RemoveSystemService(server.get());
        KWSetFrameWork(nullptr);
    }
    // The details of the notifications delivered since the last call.
    std::vector<Uint32> Details()
    {
        // Messages sent at once are already in the record before the queue is processed, so they
        // come first in the result. For a data change data3 holds the format, for start and
        // shutdown it holds 1 or 0.
        server->ProcessQueue(100);
        std::vector<Uint32> details;
        for (const KWTickMessage& record : target.records)
            details.push_back(static_cast<Uint32>(record.data3));
        target.records.clear();
        return details;
    }
    // The local reference to the payload ends with this function, while tests read the text much
    // later, so the data object has to keep the payload alive by itself.
    cKWRefPtr<cIKWClipboardData> Data(Uint32 format, const char* text)
    {
        cKWRefPtr<cPXString> payload(cPXString::Create());
        payload->FromChar(text);
        return new cKWClipboardData(format, payload.get());
    }
    // The id is set before the clipboard is added, because the service finds and orders its
    // clipboards by it.
    cKWRefPtr<cIKWClipboard> Numbered(Uint32 id)
    {
        cKWRefPtr<cIKWClipboard> clipboard(new cKWClipboard);
        clipboard->SetID(id);
        return clipboard;
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWTickMessageServer> server{new cKWTickMessageServer()};
    cWinMgrTickLog target;
    cKWRefPtr<cKWClipboardService> service;
    // Borrowed from the service and valid only until TearDown shuts it down.
    cIKWClipboard* system = nullptr;
};

TEST_F(ClipboardService, StartsWithTheSystemClipboardAndNotificationsOff)
{
    EXPECT_EQ(service->GetClipboardCount(), 1u);
    EXPECT_EQ(system->GetID(), 0u);
    EXPECT_FALSE(system->AreNotificationsEnabled());
    EXPECT_EQ(service->FindClipboardWithFormat(kKWClipboardTextFormat), kKWClipboardNone);
    EXPECT_FALSE(service->RemoveClipboard(5));
    system->SetText(cPXString("quiet"), false);
    EXPECT_TRUE(Details().empty()) << "nothing before EnableNotifications(true)";
    // The change counter runs even while notifications are off.
    EXPECT_EQ(system->GetChangeCount(), 1u);
}

TEST_F(ClipboardService, TextStoredInClipboardZeroReachesTheSystemOnce)
{
    system->EnableNotifications(true);
    EXPECT_TRUE(service->SetText(cPXString("Ätna 1"), false, 0));
    EXPECT_EQ(SystemClipboard(), "Ätna 1");
    EXPECT_EQ(Details(), std::vector<Uint32>{kKWClipboardTextFormat});
    // The window system reports the program's own write: not read back.
    SDL_Event event{};
    // The event arrives, but the text is what the service itself wrote. Taking it in again would
    // announce the same change twice.
    event.type = SDL_CLIPBOARDUPDATE;
    SDL_PushEvent(&event);
    EXPECT_TRUE(Details().empty());
    EXPECT_EQ(TextOf(*system), "Ätna 1");

    const cKWRefPtr<cIKWClipboard> other = Numbered(3);
    service->AddClipboard(other.get());
    other->SetText(cPXString("private"), false);
    EXPECT_EQ(SystemClipboard(), "Ätna 1") << "only clipboard 0 mirrors";
}

TEST_F(ClipboardService, AnOutsideCopyReplacesEverythingInClipboardZero)
{
    // Two formats are stored before notifications are switched on, so Details() below shows only
    // what the outside copy causes.
    system->SetData(Data(kOtherFormat, "other").get(), false);
    system->SetText(cPXString("mine"), false);
    system->EnableNotifications(true);
    const Uint32 changes = system->GetChangeCount();
    CopyOutside("copied elsewhere");
    EXPECT_EQ(TextOf(*system), "copied elsewhere");
    EXPECT_FALSE(system->HasFormat(kOtherFormat)) << "cleared first";
    // The copy clears both formats and stores the new text, yet only the text is announced; there
    // is no separate message for the clearing.
    EXPECT_EQ(Details(), std::vector<Uint32>{kKWClipboardTextFormat});
    EXPECT_GT(system->GetChangeCount(), changes);
    EXPECT_EQ(SystemClipboard(), "copied elsewhere");
    // The same text copied again later is taken again.
    system->ClearFormat(kKWClipboardAll);
    Details();
    CopyOutside("copied elsewhere");
    EXPECT_EQ(TextOf(*system), "copied elsewhere");
}

TEST_F(ClipboardService, ChangesNotifyOncePerChangeAndNotForNothing)
{
    system->EnableNotifications(true);
    // The steps share one clipboard, and each starts from what the one before it left. After the
    // step named "one format" it is empty, so "all" first stores something and discards that
    // message to have only the clearing in its result.
    struct Step
    {
        const char* name;
        std::function<void()> run;
        std::vector<Uint32> details;
    } steps[] = {
        {"clear an empty clipboard", [&] { system->ClearFormat(kKWClipboardAll); }, {}},
        {"clear a missing format", [&] { system->ClearFormat(kOtherFormat); }, {}},
        {"first data",
         [&] { system->SetData(Data(kOtherFormat, "a").get(), false); },
         {kOtherFormat}},
        {"replaced",
         [&] { system->SetData(Data(kOtherFormat, "b").get(), false); },
         {kOtherFormat}},
        {"cleared first", [&] { system->SetText(cPXString("t"), true); }, {kKWClipboardTextFormat}},
        {"one format",
         [&] { system->ClearFormat(kKWClipboardTextFormat); },
         {kKWClipboardTextFormat}},
        {"all",
         [&]
         {
             system->SetData(Data(kOtherFormat, "c").get(), false);
             Details();
             system->ClearFormat(kKWClipboardAll);
         },
         {kKWClipboardAll}},
        {"clear first on empty, no data", [&] { system->SetData(nullptr, true); }, {}},
    };
    for (const Step& step : steps)
    {
        const Uint32 changes = system->GetChangeCount();
        step.run();
        EXPECT_EQ(Details(), step.details) << step.name;
        // Where nothing is announced, the change counter must stand still as well.
        if (step.details.empty())
            EXPECT_EQ(system->GetChangeCount(), changes) << step.name;
    }
    cPXString text;
    EXPECT_FALSE(system->GetText(text));
    system->SetData(Data(kOtherFormat, "x").get(), false);
    // This pointer owns nothing; the clipboard keeps the object alive. Storing the object over
    // itself must not release it before it is taken again, and reading the payload afterwards
    // shows that it survived.
    cIKWClipboardData* held = system->GetData(kOtherFormat);
    EXPECT_TRUE(system->SetData(held, false)) << "the object it replaces";
    EXPECT_EQ(system->GetData(kOtherFormat), held);
    cKWRefPtr<cIKWString> payload;
    ASSERT_TRUE(held->QueryPayload(kKWStringIID, payload.AsPPVoid()));
    EXPECT_STREQ(payload->ToChar(), "x");
}

TEST_F(ClipboardService, StartAndShutdownAreSentAtOnce)
{
    const cKWRefPtr<cIKWClipboard> own = Numbered(7);
    // Notifications must be on before the clipboard is added, or its start would go unseen.
    own->EnableNotifications(true);
    service->AddClipboard(own.get());
    // The record is filled although ProcessQueue has not run yet. It carries the object's address,
    // its id and a 1 for start.
    ASSERT_EQ(target.records.size(), 1u) << "sent, not queued";
    EXPECT_EQ(target.records[0].data1, reinterpret_cast<std::uintptr_t>(own.get()));
    EXPECT_EQ(target.records[0].data2, 7u);
    EXPECT_EQ(target.records[0].data3, 1u);
    target.records.clear();
    own->SetText(cPXString("going"), false);
    Details();
    EXPECT_TRUE(service->RemoveClipboard(7));
    // The shutdown's 0 is sent directly, while the clearing of the stored text goes through the
    // queue, so it appears second.
    EXPECT_EQ(Details(), (std::vector<Uint32>{0, kKWClipboardAll}));
    EXPECT_EQ(service->GetClipboard(7), nullptr);
}

TEST_F(ClipboardService, IdsPassOnToOneAnyOrAllClipboards)
{
    const cKWRefPtr<cIKWClipboard> five = Numbered(5);
    const cKWRefPtr<cIKWClipboard> nine = Numbered(9);
    // Nine is added before five on purpose: the results below follow the ids, not the order of
    // adding.
    service->AddClipboard(nine.get());
    service->AddClipboard(five.get());
    five->SetData(Data(kOtherFormat, "five").get(), false);
    nine->SetData(Data(kOtherFormat, "nine").get(), false);
    nine->SetText(cPXString("nine"), false);

    EXPECT_TRUE(service->HasFormat(kOtherFormat, kKWClipboardAny));
    EXPECT_FALSE(service->HasFormat(kOtherFormat, 0));
    EXPECT_FALSE(service->HasFormat(kOtherFormat, kKWClipboardAll)) << "all answers false";
    EXPECT_FALSE(service->HasFormat(kOtherFormat, 6));
    // Five and nine both have this format, and the lowest id is returned. Only nine has text, so a
    // search for text passes over the others.
    EXPECT_EQ(service->FindClipboardWithFormat(kOtherFormat), 5u);
    EXPECT_EQ(service->FindClipboardWithFormat(kKWClipboardTextFormat), 9u);
    cPXString text;
    EXPECT_TRUE(service->GetText(text, kKWClipboardAny));
    EXPECT_STREQ(text.ToChar(), "nine");

    Uint32 formats[4] = {};
    Uint32 count = 4;
    // Formats are listed per clipboard without merging: one from five and two from nine make 3.
    // The count goes in as the room in the array and comes out as the number written.
    EXPECT_EQ(service->EnumFormats(formats, count, kKWClipboardAll), 3u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(formats[0], kOtherFormat);
    count = 2;
    EXPECT_EQ(service->EnumFormats(formats, count, kKWClipboardAll), 2u) << "as room allows";
    count = 4;
    EXPECT_EQ(service->EnumFormats(formats, count, kKWClipboardAny), 1u) << "five's alone";

    cKWRefPtr<cIKWClipboardData> data;
    EXPECT_TRUE(service->GetDataAs(kOtherFormat, kKWClipboardDataIID, data.AsPPVoid(), 9));
    cKWRefPtr<cIKWString> payload;
    ASSERT_TRUE(data->QueryPayload(kKWStringIID, payload.AsPPVoid()));
    EXPECT_STREQ(payload->ToChar(), "nine");

    // The call for all clipboards answers false even though every one of them stored the text. Its
    // result says nothing about success, so the contents are checked instead.
    EXPECT_FALSE(service->SetText(cPXString("everyone"), true, kKWClipboardAll));
    for (cIKWClipboard* clipboard : {system, five.get(), nine.get()})
        EXPECT_EQ(TextOf(*clipboard), "everyone");
    EXPECT_FALSE(nine->HasFormat(kOtherFormat));
    EXPECT_FALSE(service->Reserved16(1, 2, 3, kKWClipboardAny));
    EXPECT_FALSE(service->Reserved18(1, 2, 3, kKWClipboardAll));

    cIKWClipboard* listed[2] = {};
    Uint32 room = 2;
    // Unlike EnumFormats, this returns the full number of clipboards, 3, while room comes back as
    // the 2 that were written. Each listed clipboard carries a reference that the caller has to
    // release.
    EXPECT_EQ(service->EnumClipboards(listed, room), 3u);
    ASSERT_EQ(room, 2u);
    EXPECT_EQ(listed[0], system);
    EXPECT_EQ(listed[1], five.get());
    for (cIKWClipboard* clipboard : listed)
        clipboard->Release();

    EXPECT_TRUE(service->RemoveClipboardObject(five.get()));
    EXPECT_FALSE(service->RemoveClipboardObject(five.get()));
    // Nine still holds the text from above, so there is something to clear. Five has been removed,
    // and an unknown id answers false.
    EXPECT_TRUE(service->ClearFormat(kKWClipboardAll, 9));
    EXPECT_FALSE(service->ClearFormat(kKWClipboardAll, 5));
    EXPECT_EQ(service->GetClipboardCount(), 2u);
}

TEST_F(ClipboardService, AddingAnIdAgainReplacesTheClipboard)
{
    const cKWRefPtr<cIKWClipboard> first = Numbered(4);
    const cKWRefPtr<cIKWClipboard> second = Numbered(4);
    service->AddClipboard(first.get());
    first->SetText(cPXString("first"), false);
    service->AddClipboard(second.get());
    EXPECT_EQ(service->GetClipboard(4), second.get());
    // The service has let go of the first clipboard, but the test's own reference keeps it alive,
    // so it can still be asked for its text.
    EXPECT_EQ(TextOf(*first), "(none)") << "shut down, so cleared";
    EXPECT_EQ(service->GetClipboardCount(), 2u);
}

} // namespace
