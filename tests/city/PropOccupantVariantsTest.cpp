/*
 * Runs the same checks over four special kinds of prop, driven by a table of their ids, pools and
 * sizes. Objects come from the class director and are handled through the prop interface, and two
 * helpers turn them into record bytes and back. The tests cover pool layout and interface answers,
 * the versioned frame around the prop's own record, and how Init takes a size from the exemplar
 * property. The fixture supplies a real occupant manager and tick manager.
 */
#include "city/cVYRPropOccupantAutomataController.h"
#include "city/cVYRPropOccupantBurntBuilding.h"
#include "city/cVYRPropOccupantTerrainDecal.h"
#include "city/cVYRPropOccupantVisualEffect.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/city/PropVariantFixture.h"

#include <limits>

namespace
{

// What the shared tests need to know about one kind. The pool is held by reference, so the checks
// see the pool that the director's objects come from.
struct sVariant
{
    const char* name;
    Uint32 classId;
    Uint32 ownIID; // 0: the kind answers only the prop's ids
    const cPXFixedSizePool& pool;
    size_t objectBytes;
    // The upper limit for a page; a large object can bring the real count below it.
    Uint32 blocksPerPage;
};

const sVariant kVariants[] = {
    {"terrain decal", kVYRPropOccupantTerrainDecalCID, kVYRPropOccupantTerrainDecalIID,
     cVYRPropOccupantTerrainDecal::GetPool(), sizeof(cVYRPropOccupantTerrainDecal), 102},
    {"visual effect", kVYRPropOccupantVisualEffectCID, kVYRPropOccupantVisualEffectIID,
     cVYRPropOccupantVisualEffect::GetPool(), sizeof(cVYRPropOccupantVisualEffect), 110},
    {"automata controller", kVYRPropOccupantAutomataControllerCID,
     kVYRPropOccupantAutomataControllerIID, cVYRPropOccupantAutomataController::GetPool(),
     sizeof(cVYRPropOccupantAutomataController), 120},
    {"burnt building", kVYRPropOccupantBurntBuildingCID, 0,
     cVYRPropOccupantBurntBuilding::GetPool(), sizeof(cVYRPropOccupantBurntBuilding), 75},
};

using PropOccupantVariants = cPropVariantTest;

cKWRefPtr<cIVYRPropOccupant> MakeVariant(Uint32 classId)
{
    cKWRefPtr<cIVYRPropOccupant> made;
    // A non-fatal check, because ASSERT macros cannot be used in a function that returns a value.
    // On failure the caller may receive a null pointer.
    EXPECT_TRUE(VYRGetCOMDirector().GetClassObject(classId, kVYRPropOccupantIID, made.AsPPVoid()));
    return made;
}

std::vector<Uint8> RecordOf(cIVYRPropOccupant* prop)
{
    cKWRefPtr<cIKWSerializableObject> stored;
    EXPECT_TRUE(prop->QueryInterface(kKWSerializableObjectIID, stored.AsPPVoid()));
    cBytesWriteStream out;
    EXPECT_TRUE(stored->Write(out));
    return out.bytes;
}

// Returns what Read reports instead of checking it, so that callers can expect a refusal as well
// as a success.
bool ReadInto(cIVYRPropOccupant* prop, std::vector<Uint8> record)
{
    cKWRefPtr<cIKWSerializableObject> stored;
    EXPECT_TRUE(prop->QueryInterface(kKWSerializableObjectIID, stored.AsPPVoid()));
    cBytesReadStream in(std::move(record));
    return stored->Read(in);
}

TEST_F(PropOccupantVariants, ComeFromTheDirectorAndTheirOwnPools)
{
    for (const sVariant& variant : kVariants)
    {
        SCOPED_TRACE(variant.name);
        cKWRefPtr<cIVYRPropOccupant> made = MakeVariant(variant.classId);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetOccupant()->GetOccupantType(), kVYROccupantTypeProp);
        // 16 KB pages hold the blocks that fit after the page header, up to the class's count.
        const Uint32 fit = static_cast<Uint32>((16384 - 32) / variant.objectBytes);
        EXPECT_EQ(variant.pool.GetBlockBytes(), variant.objectBytes);
        // If an object grew to 200 bytes, 16352 / 200 = 81 blocks would fit, and 81 rather than a
        // limit of 102 would be expected.
        EXPECT_EQ(variant.pool.GetBlocksPerPage(), std::min(fit, variant.blocksPerPage));
        // In whole numbers: 75 blocks a page give 225 / 4 = 56.
        EXPECT_EQ(variant.pool.GetReturnCount(), variant.pool.GetBlocksPerPage() * 3 / 4);
        // Finding a page for the address shows that the director allocated the object from this
        // kind's pool and not from the general heap.
        EXPECT_NE(variant.pool.GetPage(made.get()), nullptr);
        cKWRefPtr<cIKWSerializableObject> stored;
        ASSERT_TRUE(made->QueryInterface(kKWSerializableObjectIID, stored.AsPPVoid()));
        EXPECT_EQ(stored->GetClassID(), variant.classId);
        cKWRefPtr<cIKWMessageTarget> target;
        EXPECT_TRUE(made->QueryInterface(kKWMessageTargetIID, target.AsPPVoid()));
        cKWRefPtr<cIKWUnknown> own;
        // A kind without an interface of its own is asked for its class id instead and must refuse
        // it.
        EXPECT_EQ(
            made->QueryInterface(variant.ownIID ? variant.ownIID : variant.classId, own.AsPPVoid()),
            variant.ownIID != 0);
        cKWRefPtr<cIVYRPropOccupant> prop;
        // The plain prop's class id also works as an interface id and leads to the same object.
        ASSERT_TRUE(made->QueryInterface(kVYRPropOccupantCID, prop.AsPPVoid()));
        EXPECT_EQ(prop.get(), made.get());
    }
}

TEST_F(PropOccupantVariants, ShareARecordFrameOfTheirOwnVersion)
{
    for (const sVariant& variant : kVariants)
    {
        SCOPED_TRACE(variant.name);
        cKWRefPtr<cIVYRPropOccupant> made = MakeVariant(variant.classId);
        made->SetPropID(0x5eed0042);
        made->SetOrientation(3);
        const std::vector<Uint8> record = RecordOf(made);
        // Guards the byte reads below. Bytes 0 and 1 are the frame's version 3, high byte first,
        // and the prop's record starts at byte 2, so its version 6 has its low byte at 3.
        ASSERT_GE(record.size(), 4u);
        EXPECT_EQ(record[0], 0);
        EXPECT_EQ(record[1], 3);
        EXPECT_EQ(record[3], 6) << "the prop's own record follows";

        cKWRefPtr<cIVYRPropOccupant> read = MakeVariant(variant.classId);
        ASSERT_TRUE(ReadInto(read, record));
        EXPECT_EQ(RecordOf(read), record);
        EXPECT_EQ(read->GetPropID(), 0x5eed0042u);

        struct sBad
        {
            size_t at;
            Uint8 value;
        };
        // Another frame version, and a prop record of a later version inside.
        for (const sBad& bad : {sBad{1, 2}, sBad{1, 4}, sBad{3, 7}})
        {
            std::vector<Uint8> other = record;
            other[bad.at] = bad.value;
            cKWRefPtr<cIVYRPropOccupant> refused = MakeVariant(variant.classId);
            EXPECT_FALSE(ReadInto(refused, other)) << bad.at << ":" << int{bad.value};
            // A refused record must leave the new prop without the stored id.
            EXPECT_EQ(refused->GetPropID(), 0u);
        }
        // One missing byte at the end is enough for a refusal. The temporary prop lives until the
        // whole expression has been evaluated.
        EXPECT_FALSE(ReadInto(MakeVariant(variant.classId),
                              std::vector<Uint8>(record.begin(), record.end() - 1)));
    }
}

TEST_F(PropOccupantVariants, SizeComesFromTheExemplar)
{
    struct sCase
    {
        std::vector<Float32> size;
        // Expected widths in x: 4 is the first value of an accepted size, and 16 is the default
        // used when the size is absent or refused.
        Float32 effectWidth, controllerWidth;
    };
    // The effect takes exactly three values, the controller at least three; a size of 0 or
    // below is refused.
    const sCase cases[] = {{{4, 5, 6}, 4, 4},
                           {{4, 5, 6, 7}, 16, 4},
                           {{4, 5}, 16, 16},
                           {{}, 16, 16},
                           {{4, 0, 6}, 16, 16},
                           {{-4, 5, 6, 7}, 16, 16},
                           {{std::numeric_limits<Float32>::quiet_NaN(), 5, 6}, 16, 16}};
    for (const sCase& c : cases)
    {
        for (Uint32 classId :
             {kVYRPropOccupantVisualEffectCID, kVYRPropOccupantAutomataControllerCID})
        {
            cKWRefPtr<cIVYRPropOccupant> made = MakeVariant(classId);
            cIVYROccupant* occupant = made->GetOccupant();
            // The empty case leaves the property unset, which tests a missing size rather than an
            // empty array.
            if (!c.size.empty())
                SetPropertyFloat32Array(occupant->GetPropertyHolder(),
                                        cVYRPropOccupantVariant::kSizeProperty, c.size);
            // The box must be set before Init, which resizes it in place. A refused size replaces
            // this width of 4 with 16, so x runs from 2 to 18, still centred on 10.
            made->SetBoundingBox({8, 2, 8}, {12, 4, 12});
            occupant->Init();
            Float32 minimum[3], maximum[3];
            occupant->GetBoundingBox(minimum, maximum);
            const Float32 width =
                classId == kVYRPropOccupantVisualEffectCID ? c.effectWidth : c.controllerWidth;
            EXPECT_FLOAT_EQ(maximum[0] - minimum[0], width) << c.size.size() << " " << classId;
            EXPECT_FLOAT_EQ((maximum[0] + minimum[0]) / 2, 10) << "kept where it stood";
            // Resizing keeps the lower face where it was, so the prop stays at its height.
            EXPECT_FLOAT_EQ(minimum[1], 2);
            // Ends what Init began while made still holds the object; occupant is a plain pointer.
            occupant->Shutdown();
        }
    }
}

} // namespace
