/*
 * Checks how an occupant behaves through cTestOccupant: its reference count, flags, counters,
 * groups, saved record, attachment and property set. Announcements normally go into a queue.
 * Deliver() empties the queue and returns what arrived, so a test compares that list with the
 * messages it expects, or calls Deliver() just to discard earlier ones. An occupant starts with a
 * count of 0 and is held by a cKWRefPtr, or by hand where the final release is itself under test.
 * The property set and the attachment are made on first use, so in the later tests the order in
 * which an occupant is asked things is part of what is tested.
 */
#include "city/VYRSharedHelpers.h"
#include "city/cVYROccupantAttachment.h"
#include "render/VYRCurrentView.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "tests/city/OccupantFixture.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/resdb/PersistObjects.h"

#include <array>
#include <functional>
#include <set>

using Occupant = cOccupantTest;

namespace
{

// Returns the bytes an occupant writes, so that two occupants can be compared by their whole
// stored state. The check inside is an EXPECT because a gtest ASSERT returns without a value and
// cannot be used in a function that returns one. After a failed write the bytes written so far are
// still returned.
std::vector<Uint8> _Record(cTestOccupant& occupant)
{
    cPersistBytesWriteStream out(true);
    EXPECT_TRUE(occupant.Write(out));
    return out.bytes;
}

} // namespace

TEST_F(Occupant, StartsVisibleUnfiledAndOfTheDefaultType)
{
    cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
    EXPECT_EQ(occupant->GetOccupantType(), kVYROccupantTypeDefault);
    EXPECT_EQ(occupant->GetFlags(), kVYROccupantFlagVisible);
    // The rectangle is left unset because the call must return false: an occupant that has not
    // been filed has no bucket rectangle to give.
    Uint8 rect[4];
    EXPECT_FALSE(occupant->GetBucketRect(rect));
    EXPECT_FALSE(occupant->IsInitialized());
    EXPECT_EQ(occupant->GetAttachment(), nullptr);

    void* raw = nullptr;
    // QueryInterface hands out a reference the caller owns, so it is given back at once. Left
    // unreleased, it would raise the count of 2 expected below to 3.
    ASSERT_TRUE(occupant->QueryInterface(kKWSerializableObjectIID, &raw));
    static_cast<cIKWSerializableObject*>(raw)->Release();
    ASSERT_TRUE(occupant->QueryInterface(kKWPropertyHolderIID, &raw)) << "the property set";
    // The set returned by the query must be the very object GetPropertyHolder() returns, not a
    // second one. The reference just taken on it shows up in the occupant's own count: 1 from the
    // smart pointer plus 1 from the query makes 2.
    EXPECT_EQ(raw, occupant->GetPropertyHolder());
    EXPECT_EQ(occupant->Count(), 2u) << "the property set counts as the occupant";
    // Gives back the queried reference by way of the set. Since the set counts as the occupant,
    // this brings the occupant down to the smart pointer's single reference, which then deletes
    // it.
    occupant->GetPropertyHolder()->Release();
}

TEST_F(Occupant, CountsFromItsFirstReferenceToItsLast)
{
    int deaths = 0;
    // A raw pointer, because a smart pointer would add a reference of its own and shift the
    // expected counts. The object lives at a count of 0 until the first AddRef.
    auto* occupant = new cTestOccupant();
    occupant->deaths = &deaths;
    // +1 takes a reference, -1 drops one; each step's expected count.
    const std::pair<int, Uint32> steps[] = {{+1, 1}, {+1, 2}, {+1, 3}, {-1, 2},
                                            {-1, 1}, {+1, 2}, {-1, 1}, {-1, 0}};
    for (const auto& [step, count] : steps)
    {
        // An ASSERT rather than an EXPECT: if the occupant died early, the loop must stop before
        // it calls into a deleted object.
        ASSERT_EQ(deaths, 0) << "alive until its last reference goes";
        EXPECT_EQ(step > 0 ? occupant->AddRef() : occupant->Release(), count);
    }
    EXPECT_EQ(deaths, 1);
}

TEST_F(Occupant, InitAndShutdownAnnounceOnce)
{
    cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
    // Shutting down an occupant that was never initialised succeeds and announces nothing, so no
    // destroy message appears without a matching create message.
    EXPECT_TRUE(occupant->Shutdown());
    EXPECT_TRUE(Deliver().empty()) << "never initialised";
    // The type is set before Init because the create message carries it as its fourth value.
    occupant->SetType(kVYROccupantTypeProp);
    occupant->Init();
    occupant->Init();
    occupant->Shutdown();
    // Messages carry the occupant as the cIKWUnknown reached through cIVYROccupant. They are
    // compared by address, so the expected pointer has to be converted along the same path.
    cIKWUnknown* self = static_cast<cIVYROccupant*>(occupant.get());
    EXPECT_EQ(Deliver(), (std::vector<sOccupantMessage>{
                             {kVYRMessageCreateOccupant, self, 1, kVYROccupantTypeProp, 0},
                             {kVYRMessageDestroyOccupant, self, 1, kVYROccupantTypeProp, 0},
                         }));
}

// The argument is a mask: bit 1 names counter 1 and bit 2 names counter 2. Increment and decrement
// act on both when given 3, while the zero test then looks at counter 1 alone.
TEST_F(Occupant, CountersWrapAndTheMaskChoosesThem)
{
    cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
    // Raises both counters from 0 to 1. That counter 2 moved too shows in the next decrement,
    // which takes it to 0 and not yet to 255.
    EXPECT_EQ(occupant->IncrementCounter(3), 1);
    EXPECT_FALSE(occupant->IsCounterZero(1));
    EXPECT_EQ(occupant->DecrementCounter(2), 0);
    EXPECT_EQ(occupant->DecrementCounter(2), 255) << "wraps";
    EXPECT_FALSE(occupant->IsCounterZero(3)) << "mask 3 tests counter 1";
    // Counter 1 goes from 1 to 0 while counter 2 stays at 255. So mask 3 now reports zero although
    // mask 2 does not, and a mask that names no counter reports zero as well.
    occupant->DecrementCounter(1);
    EXPECT_TRUE(occupant->IsCounterZero(3));
    EXPECT_FALSE(occupant->IsCounterZero(2));
    EXPECT_TRUE(occupant->IsCounterZero(0));
    for (int i = 0; i < 256; ++i)
        occupant->IncrementCounter(1);
    EXPECT_TRUE(occupant->IsCounterZero(1)) << "256 increments wrap to 0";
}

TEST_F(Occupant, HighlightAndVisibilityAnnounceOnlyChanges)
{
    cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
    occupant->SetHighlight(5, false);
    EXPECT_EQ(occupant->GetHighlight(), 5);
    EXPECT_TRUE(Deliver().empty()) << "not initialised: stored only";
    occupant->Init();
    // Discards the create message that Init posted, so that the final comparison holds just the
    // changes made below.
    Deliver();
    occupant->SetHighlight(5, false);
    occupant->SetHighlight(7, false);
    occupant->SetHighlight(2, true);
    occupant->SetFlagAndNotify(true, true);
    occupant->SetFlagAndNotify(false, false);
    EXPECT_EQ(occupant->GetFlags(), 0);
    occupant->SetFlagAndNotify(true, true);
    cIKWUnknown* self = static_cast<cIVYROccupant*>(occupant.get());
    // The highlight calls leave one message, from 5 to 7: setting 5 again changes nothing, and the
    // call that passes true is not announced. The three visibility calls leave two messages, not
    // three.
    EXPECT_EQ(Deliver(), (std::vector<sOccupantMessage>{
                             {kVYRMessageOccupantHighlightChange, self, 5, 7, 0},
                             {kVYRMessageChangeOccupant, self, 1, kVYROccupantTypeDefault, 0},
                             {kVYRMessageChangeOccupant, self, 1, kVYROccupantTypeDefault, 0},
                         }));
}

TEST_F(Occupant, FlagOperationsReportChangesToTheFlagByte)
{
    cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
    // SetFlags adds bits and keeps those already set: the occupant starts with its visible bit,
    // 0x04, so 0x21 gives 0x25.
    occupant->SetFlags(0x21);
    EXPECT_EQ(occupant->GetFlags(), 0x25);
    EXPECT_TRUE(occupant->TestFlags(0x21));
    // TestFlags wants all the bits asked for. 0x23 includes 0x02, which is not set in 0x25, so the
    // answer is false although 0x21 matches.
    EXPECT_FALSE(occupant->TestFlags(0x23));
    occupant->ClearFlags(0x20);
    EXPECT_EQ(occupant->GetFlags(), 0x05);
}

TEST_F(Occupant, GroupsOverrideTheExemplarsAndAnnounceEachAddition)
{
    cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
    std::set<Uint32> groups;
    EXPECT_FALSE(occupant->GetGroups(groups));
    // The list is written straight into the property set, so no group message is posted for it.
    // The later AddToGroup of 0x4208 then finds the group already there.
    SetPropertyUint32Array(occupant->GetPropertyHolder(), kVYROccupantGroupsProperty, {0, 0x4208});
    EXPECT_TRUE(occupant->GetGroups(groups));
    EXPECT_EQ(groups, (std::set<Uint32>{0x4208})) << "0 is skipped";
    occupant->AddToGroup(0x4208);
    EXPECT_TRUE(Deliver().empty()) << "already in the group";
    occupant->AddToGroup(0x5001);
    EXPECT_TRUE(occupant->IsInGroup(0x5001));
    EXPECT_FALSE(occupant->IsInGroup(0x5002));
    // Adding a new group posts one message, with the group's id in word4. Tests that add groups
    // and then check a reference count must deliver first.
    const std::vector<sOccupantMessage> sent = Deliver();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, kVYRMessageOccupantGroupChanged);
    EXPECT_EQ(sent[0].word4, 0x5001u);
}

TEST_F(Occupant, GroupMembershipReadsOnlyAGroupList)
{
    struct sCase
    {
        const char* name;
        bool asList;
        std::vector<Uint32> groups;
        bool inGroup;
    };
    // The last case stores 0x5001 as a single number under the same property id. The value
    // matches, yet membership is false, because the lookup accepts just an array.
    const sCase cases[] = {
        {"no property", false, {}, false},
        {"empty list", true, {}, false},
        {"last of the list", true, {0x4208, 0x5001}, true},
        {"not in the list", true, {0x4208, 0x5002}, false},
        {"a single number is no list", false, {0x5001}, false},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
        if (c.asList)
            SetPropertyUint32Array(occupant->GetPropertyHolder(), kVYROccupantGroupsProperty,
                                   c.groups);
        else if (!c.groups.empty())
            SetPropertyUint32(occupant->GetPropertyHolder(), kVYROccupantGroupsProperty,
                              c.groups[0]);
        EXPECT_EQ(occupant->IsInGroup(0x5001), c.inGroup) << c.name;
    }
}

TEST_F(Occupant, TheCellRectangleKeepsBoxesOnCellEdgesOutOfTheNextCell)
{
    struct sCase
    {
        Float32 box[4];
        Sint32 cells[4];
    };
    // Boxes and cells are both given as minimum pair, then maximum pair, with cells 16 units wide.
    // A maximum exactly on an edge belongs to the cell before it: 16 gives cell 0 and 32 gives
    // cell 1, while 16.02 is far enough past the edge to give cell 1. Minimums are not pulled
    // back: -16 gives cell -1. Negative values round down, so -1 is in cell -1, not 0.
    const sCase cases[] = {
        {{0, 0, 16, 32}, {0, 0, 0, 1}},
        {{0, 0, 16.02f, 16}, {0, 0, 1, 0}},
        {{-16, -1, 0, 15}, {-1, -1, -1, 0}},
    };
    for (const sCase& test : cases)
    {
        cKWRefPtr<cTestOccupant> occupant(
            new cTestOccupant(test.box[0], test.box[1], test.box[2], test.box[3]));
        Sint32 rect[4];
        occupant->GetCellRect(rect);
        EXPECT_EQ(std::vector<Sint32>(rect, rect + 4),
                  std::vector<Sint32>(test.cells, test.cells + 4))
            << test.box[2];
    }
}

TEST_F(Occupant, ARecordDropsTheRunTimeFlagsAndRestoresSilently)
{
    cKWRefPtr<cTestOccupant> occupant(new cTestOccupant(0, 0, 64, 64));
    occupant->SetType(kVYROccupantTypeFire);
    // Together with the visible bit the flag byte becomes 0x27. The record drops 0x22 of it, which
    // leaves the 0x05 expected below.
    occupant->SetFlags(0x23);
    occupant->IncrementCounter(1);
    // Counter 2 goes from 0 to 255 by wrapping, which gives the two counters different bytes, 0x01
    // and 0xff, and so shows their order in the record.
    occupant->DecrementCounter(2);
    occupant->SetHighlight(3, false);
    const Uint8 rect[4] = {64, 65, 66, 67};
    occupant->SetBucketRect(rect);
    cPersistBytesWriteStream out(true);
    ASSERT_TRUE(occupant->Write(out));
    // Must stop the test when it fails, since the checks below index bytes up to 13. Numbers are
    // stored low byte first: version in bytes 0 and 1, counters in 2 and 3, then highlight in 4,
    // flags in 5, and the bucket rectangle in 10 to 13.
    ASSERT_GE(out.bytes.size(), 14u);
    EXPECT_EQ(out.bytes[1] << 8 | out.bytes[0], 4) << "version";
    EXPECT_EQ(out.bytes[3] << 8 | out.bytes[2], 0x01ff) << "counter 1 high, counter 2 low";
    EXPECT_EQ(out.bytes[4], 3);
    EXPECT_EQ(out.bytes[5], 0x05) << "0x27 is stored as 0x05";
    EXPECT_EQ(std::vector<Uint8>(out.bytes.begin() + 10, out.bytes.begin() + 14),
              std::vector<Uint8>(rect, rect + 4));

    cKWRefPtr<cTestOccupant> back(new cTestOccupant());
    cPersistBytesReadStream reader(out.bytes, true);
    ASSERT_TRUE(back->Read(reader));
    EXPECT_EQ(back->GetOccupantType(), kVYROccupantTypeFire);
    EXPECT_EQ(back->GetFlags(), 0x05);
    EXPECT_EQ(back->GetHighlight(), 3);
    // Reading restores the state but does not initialise, so the owner still has to call Init.
    EXPECT_FALSE(back->IsInitialized());
    Uint8 stored[4];
    ASSERT_TRUE(back->GetBucketRect(stored));
    EXPECT_EQ(stored[3], 67);
    EXPECT_FALSE(back->IsCounterZero(1));

    // Init on an occupant that was read back differs from Init on a new one: it posts no create
    // message, and it resets the stored highlight, announced as a change from 3 to 0.
    back->Init();
    cIKWUnknown* self = static_cast<cIVYROccupant*>(back.get());
    EXPECT_EQ(Deliver(), (std::vector<sOccupantMessage>{
                             {kVYRMessageOccupantHighlightChange, self, 3, 0, 0},
                         }))
        << "no creation, only the highlight cleared";
}

TEST_F(Occupant, AnotherVersionIsRefusedUntouched)
{
    cPersistBytesWriteStream out(true);
    out.WriteUint16(3);
    // These two bytes sit where the counters are stored and would make counter 1 equal to 1.
    // Finding it still 0 shows that the read stopped at the version before changing anything.
    out.WriteUint16(0x0102);
    cKWRefPtr<cTestOccupant> back(new cTestOccupant());
    cPersistBytesReadStream reader(out.bytes, true);
    EXPECT_FALSE(back->Read(reader));
    EXPECT_TRUE(back->IsCounterZero(1));
}

TEST_F(Occupant, AMoveOfAnOccupantWithAnAttachmentIsSentAtOnce)
{
    cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
    occupant->PostOccupantMessage(kVYRMessageMoveOccupant, 0);
    // Looks at the delivered list directly, without calling Deliver(), to tell a posted message
    // from one sent at once. Deliver() also leaves this list empty, or the check for a single move
    // message below would find two.
    EXPECT_TRUE(delivered.empty()) << "posted";
    Deliver();
    // From here on a move is sent immediately, because the occupant has an attachment. Asking
    // again returns the same attachment and does not replace it.
    cIVYROccupantAttachment* attachment = occupant->GetOrCreateAttachment();
    EXPECT_EQ(occupant->GetOrCreateAttachment(), attachment);
    occupant->PostOccupantMessage(kVYRMessageMoveOccupant, 0);
    EXPECT_EQ(Types(delivered), std::vector<Uint32>{kVYRMessageMoveOccupant}) << "sent";
    occupant->PostOccupantMessage(kVYRMessageChangeOccupant, 0);
    EXPECT_EQ(delivered.size(), 1u) << "other messages are still posted";
}

TEST_F(Occupant, AttachmentItemsKeepTheirOrderAndStates)
{
    cKWRefPtr<cVYROccupantAttachment> attachment(new cVYROccupantAttachment());
    int deaths = 0;
    cKWRefPtr<cTestTarget> items[3] = {cKWRefPtr<cTestTarget>(new cTestTarget("a", &deaths)),
                                       cKWRefPtr<cTestTarget>(new cTestTarget("b", &deaths)),
                                       cKWRefPtr<cTestTarget>(new cTestTarget("c", &deaths))};
    for (const auto& item : items)
        EXPECT_TRUE(attachment->AddItem(item));
    EXPECT_EQ(attachment->GetItemCount(), 3);
    // Removal fills the gap with the last item: a, b, c becomes c, b. The order of the items
    // therefore does not survive a removal, and removing the same item twice fails the second
    // time.
    EXPECT_TRUE(attachment->RemoveItem(items[0]));
    EXPECT_FALSE(attachment->RemoveItem(items[0]));
    cIKWUnknown* got[3] = {};
    Sint16 maximum = 3;
    EXPECT_EQ(attachment->GetItems(got, maximum), 2);
    EXPECT_EQ(got[0], items[2].get()) << "the last moved into the first slot";
    EXPECT_EQ(got[1], items[1].get());
    // The second argument limits how many pointers are written, so a maximum of 0 yields none
    // although two items are held.
    maximum = 0;
    EXPECT_EQ(attachment->GetItems(got, maximum), 0);

    EXPECT_TRUE(attachment->IsVisible());
    attachment->SetActive(true);
    // Field5 keeps five bits: 0x3f is cut to 0x1f, and the bits above do not spill into field4,
    // which still reads 9.
    attachment->SetField5(0x3f);
    attachment->SetField4(9);
    EXPECT_EQ(attachment->GetField5(), 0x1fu);
    EXPECT_EQ(attachment->GetField4(), 9u);
    // Set to false, the opposite of the initial value, so that the check after Clear can tell a
    // kept bit from one reset to its default. The active bit, set to true above, is kept likewise.
    attachment->SetVisible(false);
    attachment->AddId(7);
    EXPECT_EQ(attachment->GetIds(), std::vector<Uint32>{7});
    attachment->Clear();
    EXPECT_EQ(attachment->GetItemCount(), 0);
    EXPECT_TRUE(attachment->GetIds().empty());
    EXPECT_EQ(attachment->GetField5(), 0u);
    EXPECT_FALSE(attachment->IsVisible()) << "Clear keeps the visible bit";
    EXPECT_TRUE(attachment->IsActive());
    // Puts b back so that the attachment is its one remaining holder once the local references go.
    // Then a and c die at once, making 2 deaths, and b follows with the attachment. The pointers
    // GetItems handed out hold no reference, or c would still be alive.
    attachment->AddItem(items[1]);
    for (auto& item : items)
        item.Reset();
    EXPECT_EQ(deaths, 2);
    attachment.Reset();
    EXPECT_EQ(deaths, 3) << "the last release drops the items";
}

TEST_F(Occupant, AnActiveAttachmentKeepsItsDrawablesInTheRenderer)
{
    cTestRenderScene scene;
    // The attachment finds the renderer through this global pointer. The scene is a local object,
    // so the pointer must be set back to null before the test ends.
    VYRSetCurrent3DRender(&scene);
    cKWRefPtr<cVYROccupantAttachment> attachment(new cVYROccupantAttachment());
    const std::array<Float32, 6> box = {0, 0, 0, 1, 1, 1};
    cKWRefPtr<cTestModelInstance> first(new cTestModelInstance(1, box));
    cKWRefPtr<cTestModelInstance> second(new cTestModelInstance(2, box));
    int deaths = 0;
    // An item that is not a drawable. The attachment holds it like the others, but it never shows
    // up among what the scene holds.
    cKWRefPtr<cTestTarget> plain(new cTestTarget("plain", &deaths));
    attachment->AddItem(static_cast<cIVYRModelDrawable*>(first.get()));
    attachment->AddItem(plain);
    EXPECT_TRUE(scene.held.empty()) << "an inactive attachment registers nothing";

    // Activation registers the drawables already attached. While the attachment stays active,
    // adding and removing items updates the renderer straight away, and deactivation takes them
    // out without dropping the items.
    attachment->SetActive(true);
    EXPECT_EQ(scene.held, (std::set<cIVYRModelDrawable*>{first.get()}));
    attachment->AddItem(static_cast<cIVYRModelDrawable*>(second.get()));
    EXPECT_EQ(scene.held.size(), 2u);
    attachment->RemoveItem(static_cast<cIVYRModelDrawable*>(first.get()));
    EXPECT_EQ(scene.held, (std::set<cIVYRModelDrawable*>{second.get()}));
    attachment->SetActive(false);
    EXPECT_TRUE(scene.held.empty());
    // Just the second drawable returns: the first was removed from the attachment, and the plain
    // item has nothing to register.
    attachment->SetActive(true);
    EXPECT_EQ(scene.held.size(), 1u);
    // Gives the drawable a link that Clear has to undo, since a drawable may outlive its
    // attachment while something else holds it.
    second->SetAssociatedObject(plain);
    const cKWRefPtr<cTestModelInstance> kept = second;
    attachment->Clear();
    EXPECT_TRUE(scene.held.empty());
    EXPECT_EQ(kept->GetAssociatedObject(), nullptr)
        << "a drawable held elsewhere no longer points at what it was attached to";
    VYRSetCurrent3DRender(nullptr);
}

TEST_F(Occupant, PlacementsStartAtOneAndQueriesHoldTheirReference)
{
    sVYRPlacement placement;
    // Values other than the expected ones, to show that VYRInitPlacement overwrites what is there
    // and does not rely on a fresh structure.
    placement.flags = 3;
    placement.scale[1] = 4;
    VYRInitPlacement(placement);
    EXPECT_EQ(placement.flags, 0);
    EXPECT_EQ(placement.changeCounter, 0);
    EXPECT_EQ(placement.scale[1], 1.0f);
    EXPECT_EQ(placement.w, 1.0f);

    cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
    cIVYROccupant* self = occupant.get();
    {
        // QueryInterfaceRef returns a smart pointer that owns the queried reference, so the count
        // is 2 inside this block and back to 1 after it. An unknown interface id gives a null
        // pointer and leaves no reference behind.
        cKWRefPtr<cIKWSerializableObject> stored =
            QueryInterfaceRef<cIKWSerializableObject>(self, kKWSerializableObjectIID);
        ASSERT_TRUE(stored);
        EXPECT_EQ(occupant->Count(), 2u);
        EXPECT_FALSE(QueryInterfaceRef<cIKWUnknown>(self, 0x12345678));
    }
    EXPECT_EQ(occupant->Count(), 1u);
}

TEST_F(Occupant, APropertySetFirstUsedLateAnswersAndStoresAsOneUsedAtOnce)
{
    // What is first asked of the set; each answer is compared with that of an occupant whose
    // set was in use before.
    struct sCase
    {
        const char* name;
        std::function<Uint32(cTestOccupant&)> ask;
    };
    cPersistBytesWriteStream stored(true);
    {
        cKWRefPtr<cTestOccupant> source(new cTestOccupant(0, 0, 32, 48));
        source->SetHighlight(6, false);
        source->Write(stored);
    }
    const sCase cases[] = {
        {"nothing", [](cTestOccupant&) { return 0u; }},
        {"membership", [](cTestOccupant& o) { return Uint32{o.IsInGroup(0x5001)}; }},
        {"group list",
         [](cTestOccupant& o)
         {
             // Starts with an unrelated 7 so that the answer also shows what happens to the
             // caller's set. With no groups the result is the false return plus the final size,
             // and a late set that treated the contents differently would give another sum.
             std::set<Uint32> groups{7};
             return Uint32{o.GetGroups(groups)} + static_cast<Uint32>(groups.size());
         }},
        {"the set's interface",
         [](cTestOccupant& o)
         {
             // The reference is dropped when the lambda returns. If the set's count were not
             // passed on to the occupant correctly, the final check for a count of 1 would fail.
             cKWRefPtr<cIKWUnknown> set = QueryInterfaceRef<cIKWUnknown>(
                 static_cast<cIVYROccupant*>(&o), kKWInheritingPropertyHolderIID);
             return Uint32{set != nullptr};
         }},
        {"a property", [](cTestOccupant& o)
         { return Uint32{o.GetPropertyHolder()->HasProperty(kVYROccupantGroupsProperty)}; }},
        {"a group added",
         [](cTestOccupant& o)
         {
             o.AddToGroup(0x5001);
             return Uint32{o.IsInGroup(0x5001)};
         }},
        {"a record read",
         [&stored](cTestOccupant& o)
         {
             // A new reader for each call, so that both occupants read the record from its start.
             // A successful read of highlight 6 answers 1 + 6 = 7.
             cPersistBytesReadStream reader(stored.bytes, true);
             return Uint32{o.Read(reader)} + o.GetHighlight();
         }},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        cKWRefPtr<cTestOccupant> late(new cTestOccupant());
        cKWRefPtr<cTestOccupant> early(new cTestOccupant());
        // Brings this occupant's set into use before the question, while the other one meets the
        // question with its set still untouched. Answers, stored bytes and reference counts must
        // not reveal the difference.
        early->GetPropertyHolder();
        EXPECT_EQ(test.ask(*late), test.ask(*early));
        EXPECT_EQ(_Record(*late), _Record(*early));
        // Posted messages hold their occupant until they are delivered.
        Deliver();
        EXPECT_EQ(late->Count(), 1u);
    }
}

TEST_F(Occupant, StateChangesKeepThePropertySetInUse)
{
    cPersistBytesWriteStream record(true);
    {
        cKWRefPtr<cTestOccupant> source(new cTestOccupant());
        source->SetHighlight(4, false);
        source->Write(record);
    }
    cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
    // Puts the set into use before the changes of state. Init and Shutdown must leave the group in
    // place.
    occupant->AddToGroup(0x5001);
    occupant->Init();
    occupant->SetHighlight(9, false);
    occupant->Shutdown();
    EXPECT_TRUE(occupant->IsInGroup(0x5001));
    cPersistBytesReadStream reader(record.bytes, true);
    // The record comes from an occupant without groups, so the read has to remove 0x5001 as well
    // as replace highlight 9 with 4. The highlight is checked before the next Init, which clears
    // it after a read.
    ASSERT_TRUE(occupant->Read(reader));
    EXPECT_EQ(occupant->GetHighlight(), 4);
    EXPECT_FALSE(occupant->IsInGroup(0x5001)) << "read into the set already in use";
    occupant->Init();
    occupant->AddToGroup(0x7003);
    EXPECT_TRUE(occupant->IsInGroup(0x7003));
}

TEST_F(Occupant, FindPropertyFindsWhatThePropertySetFinds)
{
    // Own properties, the exemplar's, both, and a set never made; the ids around and between.
    struct sCase
    {
        const char* name;
        std::vector<Uint32> own;
        std::vector<Uint32> inherited;
    };
    // Own properties get the value 1 and the exemplar's get 2. In the last case 0x20 exists in
    // both, so the comparison by pointer shows which of the two was found. The ids asked include
    // neighbours such as 0x1f and 0x21, to catch a search that stops one entry off.
    const sCase cases[] = {
        {"no set", {}, {}},
        {"own", {0x20, 0x40}, {}},
        {"more own than a walk takes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x20, 0x40}, {}},
        {"the exemplar's", {}, {0x20, 0x30}},
        {"both, the own first", {0x20, 0x40}, {0x20, 0x30, 0x50}},
    };
    const Uint32 asked[] = {0, 1, 0x1f, 0x20, 0x21, 0x30, 0x40, 0x50, 0xffffffff};
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        for (Uint32 id : test.own)
            SetPropertyUint32(occupant->GetPropertyHolder(), id, 1);
        for (Uint32 id : test.inherited)
            SetPropertyUint32(exemplar->GetPropertySet(), id, 2);
        // The set is touched just when there is something to inherit. Calling GetPropertyHolder()
        // regardless would make the set and spoil the first case.
        if (!test.inherited.empty())
        {
            cKWRefPtr<cIKWInheritingPropertyHolder> holder;
            ASSERT_TRUE(occupant->GetPropertyHolder()->QueryInterface(
                kKWInheritingPropertyHolderIID, holder.AsPPVoid()));
            holder->SetParent(exemplar);
        }
        std::vector<cIKWProperty*> found;
        for (Uint32 id : asked)
            found.push_back(occupant->FindProperty(id));
        // Asked first, so that a set not made is not made by the plain look-up.
        for (size_t i = 0; i < std::size(asked); ++i)
            EXPECT_EQ(found[i], occupant->GetPropertyHolder()->GetProperty(asked[i]))
                << std::hex << asked[i];
    }
}

TEST_F(Occupant, TheLastReleaseLetsGoOfWhatTheOccupantMade)
{
    struct sCase
    {
        bool attachment;
        bool set;
        bool parent;
    };
    // A parent is tested only together with a set, because it is the set that holds the reference
    // to the parent.
    const sCase cases[] = {{false, false, false},
                           {true, false, false},
                           {false, true, false},
                           {false, true, true},
                           {true, true, true}};
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.attachment << test.set << test.parent);
        int deaths = 0;
        int itemDeaths = 0;
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        // Held by hand so that the value returned by the last Release can be checked. The first
        // AddRef takes the count from 0 to 1.
        auto* occupant = new cTestOccupant();
        occupant->deaths = &deaths;
        occupant->AddRef();
        if (test.attachment)
        {
            // The local reference ends with this block, which leaves the attachment as the item's
            // one holder. Its death then proves that the attachment went with the occupant.
            cKWRefPtr<cTestTarget> item(new cTestTarget("item", &itemDeaths));
            occupant->GetOrCreateAttachment()->AddItem(item);
        }
        if (test.set)
            occupant->GetPropertyHolder()->SetPropertyUint32(0x5001, 7, false);
        if (test.parent)
        {
            cKWRefPtr<cIKWInheritingPropertyHolder> holder;
            ASSERT_TRUE(occupant->GetPropertyHolder()->QueryInterface(
                kKWInheritingPropertyHolderIID, holder.AsPPVoid()));
            holder->SetParent(exemplar);
        }
        EXPECT_EQ(occupant->Release(), 0u);
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(itemDeaths, test.attachment ? 1 : 0);
        // Adding and dropping a reference reads the count without changing it. A result of 1 means
        // that just the local pointer is left; a set that kept its parent would make it 2.
        exemplar->AddRef();
        EXPECT_EQ(exemplar->Release(), 1u) << "the parent is released";
    }
}
