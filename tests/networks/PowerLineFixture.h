#pragma once

// Power poles and their wires in a small city with a height-field terrain, the city's occupant
// manager and a network manager, with pole exemplars made by hand.

#include "networks/power/cVYRPowerLineOccupant.h"
#include "networks/power/cVYRPowerPoleOccupant.h"
#include "resdb/cKWExemplar.h"
#include "tests/framework/MessageTestSupport.h"
#include "tests/networks/RecordingNetworkManager.h"

#include <gtest/gtest.h>

#include <vector>

// The pole exemplars' instances: bits 8 to 11 choose the attachment table.
constexpr Uint32 kTestStraightPole = 0x00000100;
constexpr Uint32 kTestDiagonalPole = 0x00000300;
constexpr Uint32 kTestTablelessPole = 0x00000500;
constexpr Uint32 kTestPoleGroup = 0x7e5d0100;

inline cKWRefPtr<cKWExemplar> TestPoleExemplar(Uint32 instance)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    exemplar->SetResourceKey(cKWPersistResourceKey(0x6534284a, kTestPoleGroup, instance));
    return exemplar;
}

// A pole made by class id, initialised with the exemplar of the instance and standing at the
// centre of the cell at the height; not yet in the city.
inline cKWRefPtr<cVYRPowerPoleOccupant>
MakeTestPole(Sint32 x, Sint32 z, Uint32 instance = kTestStraightPole, Float32 y = 0.0f)
{
    cKWRefPtr<cIVYRPowerPoleOccupant> made;
    EXPECT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRPowerPoleOccupantCID,
                                                   kVYRPowerPoleOccupantIID, made.AsPPVoid()));
    cKWRefPtr<cVYRPowerPoleOccupant> pole(cVYRPowerPoleOccupant::FromInterface(made.get()));
    EXPECT_TRUE(pole->Init(TestPoleExemplar(instance).get(), 1));
    pole->SetPosition(16.0f * x + 8.0f, y, 16.0f * z + 8.0f);
    return pole;
}

// Connects the poles both ways, the owner of the span taking a wire over each listed cell.
inline std::vector<cKWRefPtr<cVYRPowerLineOccupant>>
JoinTestPoles(cVYRPowerPoleOccupant& a, cVYRPowerPoleOccupant& b,
              const std::vector<VYRNetworkCell>& cells = {})
{
    std::vector<VYRPowerSpanCell> span;
    std::vector<cKWRefPtr<cVYRPowerLineOccupant>> wires;
    for (const VYRNetworkCell& cell : cells)
    {
        cKWRefPtr<cVYRPowerLineOccupant> wire(new cVYRPowerLineOccupant());
        wire->SetPosition(16.0f * cell.x + 8.0f, 0.0f, 16.0f * cell.z + 8.0f);
        wire->SetPoles(&a, &b, false);
        span.push_back({static_cast<Uint32>(cell.x), static_cast<Uint32>(cell.z), wire, 0});
        wires.push_back(wire);
    }
    a.Connect(&b, &span);
    b.Connect(&a, &span);
    return wires;
}

class cPowerLineTest : public cRecordingNetworkManagerTest
{
protected:
    void SetUp() override
    {
        cRecordingNetworkManagerTest::SetUp();
        changes->onMessage = [this](cIKWMessage* m)
        { changed.push_back(static_cast<cIVYROccupant*>(m->GetDataPointer(1))); };
        messages->AddTarget(changes, kVYRMessageChangeOccupant);
    }
    void TearDown() override
    {
        messages->RemoveTarget(changes, kVYRMessageChangeOccupant);
        // Poles and wires hold each other until they are shut down.
        for (const cKWRefPtr<cVYRPowerPoleOccupant>& pole : poles)
            if (!occupants->RemoveOccupant(static_cast<cIVYROccupant*>(pole.get()), true, 0))
                static_cast<cIVYROccupant*>(pole.get())->Shutdown();
        poles.clear();
        messages->ProcessQueue(1000);
        cVYRPowerPoleOccupant::ReleasePoleClassData();
        cRecordingNetworkManagerTest::TearDown();
    }

    // A test pole, shut down when the test ends.
    cKWRefPtr<cVYRPowerPoleOccupant> MakePole(Sint32 x, Sint32 z,
                                              Uint32 instance = kTestStraightPole, Float32 y = 0.0f)
    {
        poles.push_back(MakeTestPole(x, z, instance, y));
        return poles.back();
    }
    std::vector<cKWRefPtr<cVYRPowerLineOccupant>>
    Join(cVYRPowerPoleOccupant& a, cVYRPowerPoleOccupant& b,
         const std::vector<VYRNetworkCell>& cells = {})
    {
        return JoinTestPoles(a, b, cells);
    }
    bool InCity(cIVYROccupant* occupant)
    {
        return occupants->ContainsOccupant(occupant, true, nullptr, nullptr);
    }

    std::vector<cKWRefPtr<cVYRPowerPoleOccupant>> poles;
    // The occupants of the change messages delivered so far.
    cKWRefPtr<cTestTarget> changes{new cTestTarget()};
    std::vector<cIVYROccupant*> changed;
};
