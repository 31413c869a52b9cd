/*
 * Checks one wire occupant by itself: the cell it derives from its position, the references it
 * holds on its two poles, and what a save or a damaged record does to it. Wires are made through
 * the class director, poles come from the fixture, which shuts them down when a test ends. Wire
 * and poles hold references to each other, so the tests read reference counts and shut wires down
 * explicitly.
 */
#include "tests/city/ScratchSaveFile.h"
#include "tests/networks/PowerLineFixture.h"

namespace
{

class PowerLineOccupant : public cPowerLineTest
{
protected:
    static cKWRefPtr<cVYRPowerLineOccupant> MakeWire()
    {
        cKWRefPtr<cIVYRPowerLineOccupant> made;
        EXPECT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRPowerLineOccupantCID,
                                                       kVYRPowerLineOccupantIID, made.AsPPVoid()));
        return cKWRefPtr<cVYRPowerLineOccupant>(static_cast<cVYRPowerLineOccupant*>(made.get()));
    }
};

TEST_F(PowerLineOccupant, TheCellIsThePositionTruncated)
{
    struct sCase
    {
        // Cells are 16 units wide and the division truncates towards zero instead of rounding
        // down: -0.5 gives cell 0, and -17 / 16 = -1.06 gives -1, where rounding down would give
        // -2.
        Float32 x, z;
        Sint32 cellX, cellZ;
    } cases[] = {{31.9f, 16.0f, 1, 1}, {-0.5f, 40.0f, 0, 2}, {15.99f, -17.0f, 0, -1}};
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRPowerLineOccupant> wire = MakeWire();
        wire->SetPosition(c.x, 3.0f, c.z);
        Sint32 x = 99, z = 99;
        wire->GetCell(x, z);
        EXPECT_EQ(x, c.cellX) << c.x;
        EXPECT_EQ(z, c.cellZ) << c.z;
        Float32 minimum[3], maximum[3];
        wire->GetBoundingBox(minimum, maximum);
        // A wire has no extent of its own, so its box collapses to the point of its position.
        for (Uint32 k = 0; k < 3; ++k)
            EXPECT_EQ(minimum[k], maximum[k]);
        EXPECT_EQ(minimum[0], c.x);
        EXPECT_EQ(minimum[1], 3.0f);
        EXPECT_EQ(wire->GetOccupantType(), kVYROccupantTypePowerLine);
    }
}

TEST_F(PowerLineOccupant, ItHoldsItsPolesUntilShutDown)
{
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(1, 1);
    cKWRefPtr<cVYRPowerPoleOccupant> b = MakePole(4, 1);
    cKWRefPtr<cVYRPowerLineOccupant> wire = MakeWire();
    wire->SetPoles(a.get(), b.get(), true);
    // AddRef returns the count after adding, so one less is the count before this probe; the
    // Release below undoes it.
    const Uint32 held = a->AddRef() - 1;
    a->Release();
    // The same pole again stays alive through the change.
    wire->SetPoles(a.get(), b.get(), false);
    EXPECT_EQ(a->AddRef() - 1, held);
    a->Release();
    cIVYRPowerPoleOccupant* first = nullptr;
    cIVYRPowerPoleOccupant* second = nullptr;
    bool flag = true;
    wire->GetPoles(&first, &second, &flag);
    EXPECT_EQ(first, a.get());
    EXPECT_EQ(second, b.get());
    EXPECT_FALSE(flag);
    // GetPoles hands out counted references that the caller has to release.
    first->Release();
    second->Release();
    EXPECT_TRUE(wire->Init());
    EXPECT_TRUE(wire->Shutdown());
    wire->GetPoles(&first, &second, &flag);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(a->AddRef() - 1, held - 1);
    a->Release();
}

TEST_F(PowerLineOccupant, ItIsStoredWithItsPoles)
{
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(1, 1);
    cKWRefPtr<cVYRPowerPoleOccupant> b = MakePole(4, 1);
    cKWRefPtr<cVYRPowerLineOccupant> wire = MakeWire();
    wire->SetPosition(40.0f, 2.0f, 24.0f);
    wire->SetPoles(a.get(), b.get(), true);
    wire->SetMarked(1);
    const cKWPersistResourceKey root(0x7e5d0300, 0, 1);
    cScratchSaveFile file;
    file.SaveRoot(root, {static_cast<cIVYRPowerLineOccupant*>(wire.get())});
    // With the original wire's poles dropped, the poles found below must come from the saved
    // record.
    wire->Shutdown();
    cKWRefPtr<cIVYRPowerLineOccupant> loaded;
    loaded.Attach(
        static_cast<cIVYRPowerLineOccupant*>(file.LoadRoot(root, kVYRPowerLineOccupantIID, 1)[0]));
    ASSERT_NE(loaded, nullptr);
    Sint32 x = 0, z = 0;
    loaded->GetCell(x, z);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(z, 1);
    // The mark was 1 when the wire was saved and comes back as 0, so it is not part of the record.
    EXPECT_EQ(loaded->IsMarked(), 0);
    cKWRefPtr<cIVYRPowerPoleOccupant> first, second;
    bool flag = false;
    loaded->GetPoles(first.AsOutParam(), second.AsOutParam(), &flag);
    EXPECT_TRUE(flag);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Sint32 poleX = 0, poleZ = 0;
    second->GetCell(poleX, poleZ);
    EXPECT_EQ(poleX, 4);
    // The loaded copies hold each other's references only through the wire.
    static_cast<cVYRPowerLineOccupant*>(loaded.get())->Shutdown();
}

TEST_F(PowerLineOccupant, OnlyVersionTwoIsRead)
{
    cKWRefPtr<cVYRPowerLineOccupant> wire = MakeWire();
    cBytesWriteStream out;
    ASSERT_TRUE(wire->Write(out));
    for (Uint8 version : {1, 3})
    {
        // The record begins with a two-byte version, low byte first. The rest of the bytes stay as
        // written, so the refusal can only come from the version.
        std::vector<Uint8> bytes = out.bytes;
        bytes[0] = version;
        bytes[1] = 0;
        cBytesReadStream in(bytes);
        cKWRefPtr<cVYRPowerLineOccupant> back = MakeWire();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(back->Read(in));
        EXPECT_NE(testing::internal::GetCapturedStderr().find(
                      "Error: cVYRPowerLineOccupant::Read : Unknown record version"),
                  std::string::npos);
    }
    cBytesReadStream in(out.bytes);
    cKWRefPtr<cVYRPowerLineOccupant> back = MakeWire();
    EXPECT_TRUE(back->Read(in));
}

} // namespace
