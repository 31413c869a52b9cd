/*
 * Checks a plant occupant from its creation through its plain fields and its link to a shared type
 * record to its stored form. The type record is reference counted and supplies both the box size
 * and the exemplar that becomes the parent of the plant's properties, so the counts are followed
 * as it is set, set again and removed. The stored form leaves that link out and is checked by its
 * bytes and by reading it into a fresh plant.
 */
#include "city/cVYRFloraOccupant.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cKWExemplar.h"
#include "tests/city/PropVariantFixture.h"

namespace
{

using FloraOccupant = cPropVariantTest;

// The parent is reached through the inheriting interface of the plant's property holder. A failed
// query also returns null, but is reported as a test failure, so it can't pass for a cleared
// parent.
cIKWExemplar* ParentOf(cVYRFloraOccupant& plant)
{
    cKWRefPtr<cIKWInheritingPropertyHolder> holder;
    EXPECT_TRUE(plant.GetPropertyHolder()->QueryInterface(kKWInheritingPropertyHolderIID,
                                                          holder.AsPPVoid()));
    return holder ? holder->GetParent() : nullptr;
}

// Exact comparison works because the sizes and positions used, such as 97.5, have exact binary
// forms.
void ExpectBox(cVYRFloraOccupant& plant, const Float32 (&minimum)[3], const Float32 (&maximum)[3])
{
    Float32 low[3];
    Float32 high[3];
    plant.GetBoundingBox(low, high);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_EQ(low[axis], minimum[axis]) << axis;
        EXPECT_EQ(high[axis], maximum[axis]) << axis;
    }
}

TEST_F(FloraOccupant, ANewPlantIsEmptyAndTwoByTwoByOneWithoutARecord)
{
    cKWRefPtr<cIVYRFloraOccupant> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRFloraOccupantCID, kVYRFloraOccupantIID,
                                                   made.AsPPVoid()));
    cIVYROccupant* occupant = made->GetOccupant();
    EXPECT_EQ(occupant->GetOccupantType(), kVYROccupantTypeFlora);
    EXPECT_EQ(occupant->GetFlags(), kVYROccupantFlagVisible | cVYRFloraOccupant::kPlantFlag);
    EXPECT_EQ(made->GetOrientation(), 0);
    EXPECT_EQ(made->GetGrowthStage(), 0);
    EXPECT_EQ(made->GetTypeID(), 0u);
    // The preset 5 shows that a plant without an auxiliary ID leaves the caller's variable
    // untouched.
    Uint32 auxiliary = 5;
    EXPECT_FALSE(occupant->GetAuxiliaryID(auxiliary));
    EXPECT_EQ(auxiliary, 5u);
    for (Uint32 iid : {kVYRFloraOccupantIID, kVYRFloraOccupantCID, 1u, kVYROccupantIID,
                       kKWSerializableObjectIID, kKWPropertyHolderIID})
    {
        cKWRefPtr<cIKWUnknown> out;
        EXPECT_TRUE(occupant->QueryInterface(iid, out.AsPPVoid())) << std::hex << iid;
    }

    auto* plant = static_cast<cVYRFloraOccupant*>(made.get());
    EXPECT_EQ(plant->GetTypeRecord(), nullptr);
    // The position is the centre of the base: without a record the box reaches 1 to each side in x
    // and z and 1 upwards, so y runs from 4 to 5.
    plant->SetPosition(10, 4, -6);
    ExpectBox(*plant, {9, 4, -7}, {11, 5, -5});
}

TEST_F(FloraOccupant, StoresItsFieldsAsGiven)
{
    cKWRefPtr<cVYRFloraOccupant> plant(new cVYRFloraOccupant());
    plant->SetTypeID(0x29cff3cb);
    plant->SetPlantedDay(400);
    plant->SetLastSeedDay(500);
    plant->SetGrowthStage(-3);
    plant->SetOrientation(7);
    // Zero counts as a set ID: the getter must now return true, so being set can't be judged from
    // the value.
    plant->SetAuxiliaryID(0);
    EXPECT_EQ(plant->GetTypeID(), 0x29cff3cbu);
    EXPECT_EQ(plant->GetPlantedDay(), 400u);
    EXPECT_EQ(plant->GetLastSeedDay(), 500u);
    EXPECT_EQ(plant->GetGrowthStage(), -3);
    EXPECT_EQ(plant->GetOrientation(), 7);
    Uint32 auxiliary = 9;
    EXPECT_TRUE(plant->GetAuxiliaryID(auxiliary));
    EXPECT_EQ(auxiliary, 0u);
}

TEST_F(FloraOccupant, TypeRecordGivesSizeAndParentAndIsCountedOnce)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    auto* record = new cVYRFloraType();
    record->halfWidth = 2.5f;
    record->height = 6;
    record->exemplar = exemplar.get();
    cKWRefPtr<cVYRFloraOccupant> plant(new cVYRFloraOccupant());
    plant->SetPosition(100, 20, 200);
    plant->SetTypeRecord(record);
    // One reference belongs to the test and one to the plant; setting the same record again must
    // not add a third.
    EXPECT_EQ(record->refCount, 2);
    plant->SetTypeRecord(record);
    EXPECT_EQ(record->refCount, 2);
    EXPECT_EQ(ParentOf(*plant), exemplar.get());
    // The half width goes to both sides and the height only upwards: 100 - 2.5 = 97.5 and 20 + 6 =
    // 26.
    ExpectBox(*plant, {97.5f, 20, 197.5f}, {102.5f, 26, 202.5f});

    plant->SetTypeRecord(nullptr);
    EXPECT_EQ(record->refCount, 1);
    EXPECT_EQ(ParentOf(*plant), nullptr);
    ExpectBox(*plant, {99, 20, 199}, {101, 21, 201});

    // A record held by this plant alone is freed, with its exemplar, when replaced.
    plant->SetTypeRecord(record);
    // Gives up the test's reference. The plant still holds the record, so reading refCount is
    // valid until the record is replaced; after that the pointer must not be used.
    record->Release();
    EXPECT_EQ(record->refCount, 1);
    const Uint32 exemplarHolders = CountOf(exemplar);
    plant->SetTypeRecord(nullptr);
    // The freed record and the cleared parent both let go of it.
    EXPECT_EQ(CountOf(exemplar), exemplarHolders - 2);
}

TEST_F(FloraOccupant, RecordKeepsEveryFieldButTheTypeRecordAndRefusesOtherVersions)
{
    cKWRefPtr<cVYRFloraOccupant> plant(new cVYRFloraOccupant());
    plant->SetTypeID(0x1234);
    plant->SetPosition(1.5f, 2.5f, 3.5f);
    plant->SetPlantedDay(11);
    plant->SetLastSeedDay(22);
    plant->SetGrowthStage(-1);
    plant->SetOrientation(3);
    plant->SetAuxiliaryID(0xabc);
    auto* record = new cVYRFloraType();
    plant->SetTypeRecord(record);
    record->Release();
    const std::vector<Uint8> written = StoredRecord(*plant);
    EXPECT_EQ(written[1], 3);
    // The tail holds growth stage -1 as ff, orientation 3, then the auxiliary ID 0xabc in four
    // bytes, high byte first.
    EXPECT_EQ(std::vector<Uint8>(written.end() - 6, written.end()),
              (std::vector<Uint8>{0xff, 3, 0, 0, 0x0a, 0xbc}));

    cKWRefPtr<cVYRFloraOccupant> read = Restored<cVYRFloraOccupant>(written);
    EXPECT_EQ(read->GetTypeID(), 0x1234u);
    Float32 position[3];
    read->GetPosition(position);
    EXPECT_EQ(position[0], 1.5f);
    EXPECT_EQ(position[2], 3.5f);
    EXPECT_EQ(read->GetPlantedDay(), 11u);
    EXPECT_EQ(read->GetLastSeedDay(), 22u);
    EXPECT_EQ(read->GetGrowthStage(), -1);
    EXPECT_EQ(read->GetOrientation(), 3);
    Uint32 auxiliary = 0;
    EXPECT_TRUE(read->GetAuxiliaryID(auxiliary));
    EXPECT_EQ(auxiliary, 0xabcu);
    EXPECT_EQ(read->GetTypeRecord(), nullptr);
    // Writing the copy again also covers what isn't compared singly, such as the y position.
    EXPECT_EQ(StoredRecord(*read), written);

    for (Uint8 version : {2, 4})
    {
        std::vector<Uint8> other = written;
        other[1] = version;
        cKWRefPtr<cVYRFloraOccupant> refused(new cVYRFloraOccupant());
        cBytesReadStream in(other);
        EXPECT_FALSE(refused->Read(in));
        // Only the two version bytes have been consumed, and the plant keeps its initial type ID.
        EXPECT_EQ(in.position, 2u);
        EXPECT_EQ(refused->GetTypeID(), 0u);
    }
    // Leaves one of the auxiliary ID's four bytes, so the read fails in the very last field.
    std::vector<Uint8> cut(written.begin(), written.end() - 3);
    cKWRefPtr<cVYRFloraOccupant> shortRead(new cVYRFloraOccupant());
    cBytesReadStream cutIn(cut);
    EXPECT_FALSE(shortRead->Read(cutIn));
}

} // namespace
