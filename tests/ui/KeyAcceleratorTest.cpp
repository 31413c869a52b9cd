/*
 * Checks keyboard accelerators from their text form to the record they send. Lines of text are
 * parsed into a table from key value to message record; a resource reads such text from a database
 * record and copies its bindings into an accelerator. The accelerator then matches key messages
 * against its bindings and, once initialised, sends the bound record through the tick message
 * server. A key value is a key code with bits for the modifiers and for the release, and this one
 * number links the parser, the resource and the lookups.
 */
#include "framework/KWTickMessage.h"
#include "framework/cIKWWinMsgTarget.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWTickMessageServer.h"
#include "tests/resdb/ExemplarFixture.h"
#include "ui/services/cPXWinKeyAccelerator.h"
#include "ui/services/cPXWinKeyAcceleratorRes.h"
#include "ui/window/KWWinMsg.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Hands back the table alone, so a line that binds nothing shows as an empty table.
tPXKeyAcceleratorTable AcceleratorTable(const std::string& text)
{
    tPXKeyAcceleratorTable table;
    PXParseKeyAccelerators(text.data(), text.size(), table);
    return table;
}

TEST(KeyAcceleratorText, EachLineGivesAKeyValueAndItsWords)
{
    // Shift adds 0x10000, control 0x20000 and alt 0x40000 to the key code, so control alt delete
    // is 0x2E + 0x60000 = 0x6002E. A modifier name in last place is the key itself: "shift
    // control" gives 0x11 with the shift bit.
    const struct
    {
        // A final "up" after a key adds the release bit 0x10000000, but alone it is the arrow key
        // 0x26. A single digit names its character, so "5" is 0x35, while "53" is read as a number
        // and gives the same 0x35.
        const char* line;
        Uint32 key;
        // Type, data1, data2 and data3, in this order. Numbers without 0x and quoted text are
        // passed over, a fifth value is dropped, missing ones are 0, and a value too big for 32
        // bits becomes 0xFFFFFFFF.
        Uint32 words[4];
    } cases[] = {
        {"Control x = 0x00001234", 0x20058, {0x1234, 0, 0, 0}},
        {"Alt = 0x10", 0x12, {0x10, 0, 0, 0}},
        {"shift control = 0x10", 0x10011, {0x10, 0, 0, 0}},
        {"s up = 0x1", 0x10000053, {1, 0, 0, 0}},
        {"up = 0x1", 0x26, {1, 0, 0, 0}},
        {"s up down = 0x1", 0x53, {1, 0, 0, 0}},
        {"PageUp = 0x1", 0x21, {1, 0, 0, 0}},
        {"backspace = 0x1", 0x08, {1, 0, 0, 0}},
        {"escape = 0x1", 0x1B, {1, 0, 0, 0}},
        {"numpadenter = 0x1", 0x0D, {1, 0, 0, 0}},
        {"f10 = 0x1", 0x79, {1, 0, 0, 0}},
        {"F24 = 0x1", 0x87, {1, 0, 0, 0}},
        {"numpad7 = 0x1", 0x67, {1, 0, 0, 0}},
        {"numpad* = 0x1", 0x6A, {1, 0, 0, 0}},
        {"5 = 0x1", 0x35, {1, 0, 0, 0}},
        {"53 = 0x1", 0x35, {1, 0, 0, 0}},
        {"0x35 = 0x1", 0x35, {1, 0, 0, 0}},
        {"13 = 0x1", 0x0D, {1, 0, 0, 0}},
        {"Control = = 0x00000007", 0x200BB, {7, 0, 0, 0}},
        {"Shift [ = 0x1", 0x100DB, {1, 0, 0, 0}},
        {"semicolon = 0x1", 0xBA, {1, 0, 0, 0}},
        {"q = 0x1 0x2 \"the 0x9 description\"", 0x51, {1, 2, 0, 0}},
        {"w = 0x1 7 0x2 0x3 0x4 0x5", 0x57, {1, 2, 3, 4}},
        {"  \tcontrol alt delete = 0xFFFFFFFF0  ", 0x6002E, {0xFFFFFFFF, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const tPXKeyAcceleratorTable table = AcceleratorTable(c.line);
        // Stops the test before begin() is dereferenced on an empty table.
        ASSERT_EQ(table.size(), 1u) << c.line;
        const auto& [key, entry] = *table.begin();
        EXPECT_EQ(key, c.key) << std::hex << c.line;
        EXPECT_EQ(entry.type, c.words[0]) << c.line;
        EXPECT_EQ(entry.data1, c.words[1]) << c.line;
        EXPECT_EQ(entry.data2, c.words[2]) << c.line;
        EXPECT_EQ(entry.data3, c.words[3]) << c.line;
    }
}

TEST(KeyAcceleratorText, LinesThatBindNothingAreSkipped)
{
    // Among these, the value must start with 0x and "numpad" needs its key. A tab does not
    // separate a modifier from its key, although tabs before the line are accepted.
    for (const char* line :
         {"; Control x = 0x1", "// Control x = 0x1", "Control x 0x1", "Control x = 12",
          "numpad = 0x1", "control\tx = 0x1", "bogus = 0x1", "", "   \t "})
        EXPECT_TRUE(AcceleratorTable(line).empty()) << line;
}

TEST(KeyAcceleratorText, LinesEndAnyWayTheFirstOfAKeyStaysAndTheLastNeedsNoEnd)
{
    const tPXKeyAcceleratorTable table =
        AcceleratorTable("a = 0x1\r\n\r\n\nA = 0x2\rb = 0x3\n\nc down = 0x4");
    // Four lines bind but three entries remain: "A" has the same key value as "a", so its 0x2 is
    // dropped. "down" adds no bit, which leaves c at 0x43.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.at(0x41).type, 1u) << "the first line of a key value is kept";
    EXPECT_EQ(table.at(0x42).type, 3u);
    EXPECT_EQ(table.at(0x43).type, 4u) << "a last line without its end";
}

TEST(KeyAcceleratorResource, TheFactoryMakesItReadsItsRecordAndCopiesIntoAnAccelerator)
{
    cExemplarServices services;
    cKWRefPtr<cPXWinKeyAcceleratorResFactory> factory(new cPXWinKeyAcceleratorResFactory);
    // Starts as a non-null value, so the check below shows that a refused class id sets the
    // pointer to null.
    void* made = reinterpret_cast<void*>(1);
    EXPECT_FALSE(factory->CreateInstance(0x1234, kPXWinKeyAcceleratorResIID, &made));
    EXPECT_EQ(made, nullptr);
    ASSERT_TRUE(services.manager->RegisterFactory(kPXWinKeyAcceleratorResFactoryCID,
                                                  kPXWinKeyAcceleratorResType, factory.get()));
    // The key's type has to be the one the factory was registered for, since that is how the
    // manager finds the factory for this record.
    const cKWPersistResourceKey key{kPXWinKeyAcceleratorResType, 0x4a01, 2};
    const std::string text = "control s up = 0x100 0x1\nF1 = 0x200";
    services.segment->Put(key, cBytes(text.begin(), text.end()));
    cKWRefPtr<cIPXWinKeyAcceleratorRes> resource =
        services.Get<cIPXWinKeyAcceleratorRes>(key, kPXWinKeyAcceleratorResIID);
    ASSERT_TRUE(resource);
    cPXString name;
    EXPECT_TRUE(resource->GetClassName(name));
    EXPECT_STREQ(name.ToChar(), "cPXWinKeyAcceleratorRes");
    EXPECT_FALSE(resource->Write(nullptr));

    cKWRefPtr<cIPXWinKeyAccelerator> accelerator;
    accelerator.Attach(static_cast<cIPXWinKeyAccelerator*>(
        static_cast<cPXWinKeyAccelerator*>(cPXWinKeyAccelerator::Create())));
    // Supplies the reference that the smart pointer gives back at the end. The fixture below
    // likewise pairs AddRef after Create with one Release.
    accelerator->AddRef();
    EXPECT_TRUE(resource->CopyTo(accelerator.get()));
    Uint32 keys[4] = {};
    // Passes in the room in the array, four keys.
    Uint32 count = 4;
    EXPECT_EQ(accelerator->FindKeysForType(0x100, keys, &count), 1u);
    // The key code 0x53 with the control bit 0x20000 and the release bit 0x10000000, as the text
    // "control s up" asks for.
    EXPECT_EQ(keys[0], 0x10020053u);
    EXPECT_TRUE(accelerator->IsKeyBound(0x70, true, true));
}

// Takes down every record the tick message server hands it.
class cAcceleratorRecordTarget final : public cIKWWinMsgTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // Constant counts, because the target is a member of the fixture and must not be destroyed
    // through Release.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool DoMessage(KWTickMessage* record) override
    {
        // Keeps a copy, so the fields can be checked after the sender's record is gone.
        records.push_back(*record);
        return true;
    }
    std::vector<KWTickMessage> records;
};

class KeyAccelerator : public ::testing::Test
{
protected:
    // The framework is set and holds the tick server before the accelerator is made. The target
    // listens to type 0x300 alone, so a record of another type would not show up in it.
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(server.get());
        server->AddTarget(&target, 0x300);
        accelerator = static_cast<cPXWinKeyAccelerator*>(
            static_cast<cIPXWinKeyAccelerator*>(cPXWinKeyAccelerator::Create()));
        accelerator->AddRef();
    }
    // The accelerator goes first, while the framework and the server are still in place, and the
    // global framework pointer is cleared last.
    void TearDown() override
    {
        accelerator->Release();
        server->RemoveTarget(&target, 0x300);
        frameWork.RemoveSystemService(server.get());
        KWSetFrameWork(nullptr);
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWTickMessageServer> server{new cKWTickMessageServer()};
    cAcceleratorRecordTarget target;
    cPXWinKeyAccelerator* accelerator = nullptr;
};

TEST_F(KeyAccelerator, KeysMatchPressOrReleaseAndIgnoreTheMouseButtons)
{
    const Uint32 controlSReleased = 0x53 | kPXKeyControl | kPXKeyRelease;
    EXPECT_TRUE(accelerator->AddCommand(controlSReleased, 0x300));
    // Adding a second command for a bound key reports success yet changes nothing: the lookup
    // below still finds 0x300, not 0x999.
    EXPECT_TRUE(accelerator->AddCommand(controlSReleased, 0x999)) << "the first binding stays";
    Uint32 type = 0;
    EXPECT_FALSE(accelerator->LookupType(0x53, 2, true, &type)) << "a press";
    // The 2 is the control bit of a key message's modifier word and matches the control bit of the
    // key value. The false means a release.
    EXPECT_TRUE(accelerator->LookupType(0x53, 2, false, &type));
    EXPECT_EQ(type, 0x300u);
    EXPECT_TRUE(accelerator->LookupType(0x53, 2 | 0x10 | 0x20 | 0x40, false, &type))
        << "mouse buttons held";
    // The last argument asks for a press or a release. The middle one says whether modifiers
    // count: with false, the bare 0x53 is found although it is bound together with control.
    EXPECT_TRUE(accelerator->IsKeyBound(0x53 | kPXKeyControl, true, false));
    EXPECT_FALSE(accelerator->IsKeyBound(0x53 | kPXKeyControl, true, true));
    EXPECT_TRUE(accelerator->IsKeyBound(0x53, false, false));

    // The modifier keys themselves and an all-ones modifier word never match.
    EXPECT_TRUE(accelerator->AddCommand(0x11, 0x301));
    EXPECT_FALSE(accelerator->LookupType(0x11, 0, true, &type));
    EXPECT_FALSE(accelerator->LookupType(0x53, 0xffffffff, false, &type));
    // Succeeds once, which shows that the binding for 0x11 was there and that the lookup above
    // refused it for its key code.
    EXPECT_TRUE(accelerator->RemoveBinding(0x11));
    EXPECT_FALSE(accelerator->RemoveBinding(0x11));

    Uint32 keys[1] = {};
    Uint32 room = 0;
    // The result is the number of matching keys, even with no room to write them, so a caller can
    // ask for the count first.
    EXPECT_EQ(accelerator->FindKeysForType(0x300, keys, &room), 1u);
    EXPECT_EQ(room, 0u) << "nothing written without room";
}

TEST_F(KeyAccelerator, DispatchSendsTheBoundRecordOnceInitialised)
{
    KWTickMessage bound;
    bound.type = 0x300;
    bound.data1 = 7;
    bound.data3 = 9;
    accelerator->AddBinding(0x41 | kPXKeyShift, bound);
    // Modifier 1 is shift, matching the bound key value. The high bit 0x40000000 marks a repeat
    // and must not keep the key from matching.
    const KWWinMsg pressed{kKWWinMsgKeyDown, 0x41, 1 | 0x40000000, 0};
    EXPECT_TRUE(accelerator->Dispatch(&pressed)) << "translated before Init";
    EXPECT_TRUE(target.records.empty()) << "but nothing sent";
    // From here on a translated key is also sent; before, Dispatch only reported that it was
    // bound.
    accelerator->Init();
    EXPECT_TRUE(accelerator->Dispatch(&pressed)) << "the repeat bit falls off";
    ASSERT_EQ(target.records.size(), 1u);
    EXPECT_EQ(target.records[0].data1, 7u);
    EXPECT_EQ(target.records[0].data3, 9u);
    const KWWinMsg released{kKWWinMsgKeyUp, 0x41, 1, 0};
    const KWWinMsg click{kKWWinMsgLButtonDown, 0x41, 1, 0};
    // The binding has no release bit, so letting go of the same key with the same modifier finds
    // nothing.
    EXPECT_FALSE(accelerator->Dispatch(&released));
    EXPECT_FALSE(accelerator->Dispatch(&click)) << "not a key record";
    Uint32 type = 0;
    // A null message is refused and not read.
    EXPECT_FALSE(accelerator->TranslateType(nullptr, &type));
    // Still the one record from the press: none of the refused messages sent anything.
    EXPECT_EQ(target.records.size(), 1u);
}

} // namespace
