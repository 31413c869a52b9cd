/*
 * Pins down the landfill occupant: the interfaces it answers, the box it fills, how a new exemplar
 * instance reaches its parent exemplar, and what its stored record holds. The record test works on
 * raw bytes: it stores one occupant, restores others from edited copies, and compares what comes
 * back with the original or with a fresh default object.
 */
#include "city/cVYRLandfillOccupant.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cKWExemplar.h"
#include "tests/city/PropVariantFixture.h"

namespace
{

using LandfillOccupant = cPropVariantTest;

TEST_F(LandfillOccupant, AnswersOnlyItsListedInterfaces)
{
    cKWRefPtr<cIVYRLandfillOccupant> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRLandfillOccupantCID, kVYRLandfillOccupantIID,
                                                   made.AsPPVoid()));
    EXPECT_EQ(made->GetOccupant()->GetOccupantType(), kVYROccupantTypeLandfill);
    EXPECT_EQ(made->GetOrientation(), 0);
    EXPECT_FALSE(made->IsBaseStage());
    // The class object call hands out the interface, so the cast is needed to reach
    // GetExemplarInstance, which is asked of the concrete class.
    EXPECT_EQ(static_cast<cVYRLandfillOccupant*>(made.get())->GetExemplarInstance(),
              cVYRLandfillOccupant::kDefaultInstance);
    for (Uint32 iid : {1u, kVYROccupantIID, kVYRLandfillOccupantIID, kKWSerializableObjectIID})
    {
        cKWRefPtr<cIKWUnknown> out;
        EXPECT_TRUE(made->QueryInterface(iid, out.AsPPVoid())) << std::hex << iid;
    }
    // Both property holder ids are refused although GetPropertyHolder gives out such an object, so
    // callers must go through that method.
    for (Uint32 iid : {kKWPropertyHolderIID, kKWInheritingPropertyHolderIID, 0x12345678u})
    {
        cKWRefPtr<cIKWUnknown> out;
        EXPECT_FALSE(made->QueryInterface(iid, out.AsPPVoid())) << std::hex << iid;
    }

    cKWRefPtr<cVYRLandfillOccupant> given(new cVYRLandfillOccupant(0x1234, 3));
    EXPECT_EQ(given->GetExemplarInstance(), 0x1234u);
    EXPECT_EQ(given->GetOrientation(), 3);
    // A negative orientation is kept as given, neither wrapped into 0 to 3 nor refused.
    EXPECT_TRUE(given->SetOrientation(-2));
    EXPECT_EQ(given->GetOrientation(), -2);
}

TEST_F(LandfillOccupant, FillsOneCellSixteenHighAboveItsPosition)
{
    cKWRefPtr<cVYRLandfillOccupant> fill(new cVYRLandfillOccupant());
    fill->SetPosition(32, 5, 48);
    Float32 minimum[3];
    Float32 maximum[3];
    fill->GetBoundingBox(minimum, maximum);
    // The position is the centre of the base: x 32 and z 48 reach 8 to either side, giving 24 to
    // 40 and 40 to 56, while y runs from 5 up to 5 + 16 = 21.
    const Float32 expectedMin[3] = {24, 5, 40};
    const Float32 expectedMax[3] = {40, 21, 56};
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_EQ(minimum[axis], expectedMin[axis]);
        EXPECT_EQ(maximum[axis], expectedMax[axis]);
    }
    Float32 position[3];
    fill->GetPosition(position);
    EXPECT_EQ(position[2], 48);
}

TEST_F(LandfillOccupant, ANewInstanceRekeysTheParentExemplar)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    const cKWPersistResourceKey key(0x6534284a, 0x07bddf1c, 0x100);
    exemplar->SetResourceKey(key);
    cKWRefPtr<cVYRLandfillOccupant> fill(new cVYRLandfillOccupant(0x100, 0));
    cKWRefPtr<cIKWInheritingPropertyHolder> holder;
    ASSERT_TRUE(fill->GetPropertyHolder()->QueryInterface(kKWInheritingPropertyHolderIID,
                                                          holder.AsPPVoid()));
    holder->SetParent(exemplar);

    // The result is the previous instance, here equal to the new one, and the parent's key stays
    // as it was.
    EXPECT_EQ(fill->SetExemplarInstance(0x100), 0x100u);
    cKWPersistResourceKey now;
    exemplar->GetResourceKey(now);
    EXPECT_EQ(now, key);

    // The parent exemplar itself gets the new instance while its type and group stay, so anyone
    // else holding that exemplar sees the changed key too.
    EXPECT_EQ(fill->SetExemplarInstance(0x200), 0x100u);
    exemplar->GetResourceKey(now);
    EXPECT_EQ(now, cKWPersistResourceKey(0x6534284a, 0x07bddf1c, 0x200));
    EXPECT_EQ(fill->GetExemplarInstance(), 0x200u);

    // Without a parent only the instance changes.
    cKWRefPtr<cVYRLandfillOccupant> orphan(new cVYRLandfillOccupant());
    EXPECT_EQ(orphan->SetExemplarInstance(7), cVYRLandfillOccupant::kDefaultInstance);
    EXPECT_EQ(orphan->GetExemplarInstance(), 7u);
}

TEST_F(LandfillOccupant, RecordRestoresTheCellAndReadsOnlyAFlagOfOne)
{
    cKWRefPtr<cVYRLandfillOccupant> fill(new cVYRLandfillOccupant(0x4321, -1));
    fill->SetBaseStage(true);
    fill->SetPosition(32, 5, 48);
    const std::vector<Uint8> record = StoredRecord(*fill);
    // The second byte carries the version, 3, and the last byte the base stage flag; the edits
    // further down rely on both places.
    EXPECT_EQ(record[1], 3);
    EXPECT_EQ(record.back(), 1);

    cKWRefPtr<cVYRLandfillOccupant> read = Restored<cVYRLandfillOccupant>(record);
    EXPECT_EQ(read->GetExemplarInstance(), 0x4321u);
    EXPECT_EQ(read->GetOrientation(), -1);
    EXPECT_TRUE(read->IsBaseStage());
    Float32 minimum[3];
    Float32 maximum[3];
    read->GetBoundingBox(minimum, maximum);
    EXPECT_EQ(minimum[0], 24);
    EXPECT_EQ(maximum[1], 21);
    // Storing the restored occupant must give the same bytes, which also covers fields that have
    // no check of their own here.
    EXPECT_EQ(StoredRecord(*read), record);

    // The flag is compared with 1, so a 2 reads as false and not as any non-zero value would.
    std::vector<Uint8> two = record;
    two.back() = 2;
    EXPECT_FALSE(Restored<cVYRLandfillOccupant>(two)->IsBaseStage());

    // One version below and one above the current one are both refused after two bytes, before any
    // field of the occupant changes.
    for (Uint8 version : {2, 4})
    {
        std::vector<Uint8> other = record;
        other[1] = version;
        cKWRefPtr<cVYRLandfillOccupant> refused(new cVYRLandfillOccupant());
        cBytesReadStream in(other);
        EXPECT_FALSE(refused->Read(in));
        EXPECT_EQ(in.position, 2u);
        EXPECT_EQ(refused->GetExemplarInstance(), cVYRLandfillOccupant::kDefaultInstance);
    }
}

} // namespace
