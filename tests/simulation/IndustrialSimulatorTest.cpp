/*
 * Runs the industrial simulator alone in the simulator frame fixture: one test takes it through
 * Init, a message, Shutdown and its interface queries, the other through its saved record. Both
 * take their object from one helper, and streams held in memory show how many bytes a read
 * consumed.
 */
#include "framework/cKWMessage.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRFlammabilitySimulator.h"
#include "simulation/industrial/cVYRIndustrialSimulator.h"
#include "tests/simulation/SimulatorFrameFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using IndustrialSimulator = cSimulatorFrameTest;

cKWRefPtr<cVYRIndustrialSimulator> NewIndustrialSimulator()
{
    // Both casts are settled at compile time, so nothing checks here that Create made this class.
    return cKWRefPtr<cVYRIndustrialSimulator>(static_cast<cVYRIndustrialSimulator*>(
        static_cast<cIVYRIndustrialSimulator*>(cVYRIndustrialSimulator::Create())));
}

} // namespace

TEST_F(IndustrialSimulator, ItKeepsOnlyItsFlagAndRegistersForNothing)
{
    cKWRefPtr<cVYRIndustrialSimulator> industry = NewIndustrialSimulator();
    // The second round shows that a repeated Init succeeds and leaves the flag set.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(industry->Init());
        EXPECT_TRUE(industry->IsInitialised());
    }
    EXPECT_TRUE(driver.subscriptions.empty());
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageZurNewDay));
    EXPECT_TRUE(industry->DoMessage(message));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(industry->Shutdown());
        EXPECT_FALSE(industry->IsInitialised());
    }
    EXPECT_EQ(industry->GetClassID(), kVYRIndustrialSimulatorCID);
    void* out = nullptr;
    for (Uint32 iid : {kVYRIndustrialSimulatorIID, kKWMessageTargetIID, kKWSerializableObjectIID})
    {
        ASSERT_TRUE(industry->QueryInterface(iid, &out)) << iid;
        // A successful query adds a reference, so each one is given back here.
        industry->Release();
    }
    EXPECT_FALSE(industry->QueryInterface(kVYRFlammabilitySimulatorIID, &out));
}

TEST_F(IndustrialSimulator, ItsRecordIsItsVersionAlone)
{
    cKWRefPtr<cVYRIndustrialSimulator> industry = NewIndustrialSimulator();
    cBytesWriteStream out;
    ASSERT_TRUE(industry->Write(out));
    ASSERT_EQ(out.bytes.size(), 2u);
    // The sum holds for a 16-bit version of 1 in either byte order.
    EXPECT_EQ(out.bytes[0] + out.bytes[1], 1);
    {
        cBytesReadStream in(out.bytes);
        EXPECT_TRUE(industry->Read(in));
        EXPECT_EQ(in.position, 2u);
    }
    {
        // Two equal bytes make a wrong version in either byte order.
        cBytesReadStream in({2, 2, 1, 0});
        EXPECT_FALSE(industry->Read(in));
        EXPECT_EQ(in.position, 2u) << "the two version bytes are taken";
    }
    // One byte is less than the version needs.
    cBytesReadStream empty({1});
    EXPECT_FALSE(industry->Read(empty));
}
