#pragma once

// The flora test city: the land and fire city with flora exemplars packed per test, a simulator
// made over them and the cheat and message senders the tests speak to it with.

#include "city/cVYRFloraOccupant.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/flora/cVYRFloraSimulator.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/LandFireFixture.h"
#include "tests/simulation/WeatherSimulatorDefaults.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>
#include <vector>

constexpr Uint32 kFloraTestKind = 0x10;
constexpr Uint32 kFloraTestId = 0x21;
constexpr Uint32 kFloraTestNext = 0x2a0348ba;
constexpr Uint32 kFloraTestValues = 0x083dc35b;
constexpr Uint32 kFloraTestSuitability = 0x083dc487;
constexpr Uint32 kFloraTestFamilies = 0xa8f149c5;
constexpr Uint32 kFloraTestKeep = 0x6a37ebb6;
constexpr Uint32 kFloraTestNoChoice = 0xe9d117c3;
constexpr cKWPersistResourceKey kFloraTestTuningKey{0x6534284a, 0x7a4a8458, 0x1a2fdb6a};
constexpr Uint32 kFloraTestPassPeriod = 0x8761abd0;
constexpr Uint32 kFloraTestPlantings = 0x085489c7;

class FloraSimulator : public cLandFireTest
{
protected:
    void SetUp() override
    {
        cLandFireTest::SetUp();
        messages->AddTarget(&posts, kVYRMessageFloraTypesUpdated);
    }
    void TearDown() override
    {
        if (flora)
            flora->Shutdown();
        flora.Reset();
        messages->ProcessQueue(1000000);
        messages->RemoveTarget(&posts, kVYRMessageFloraTypesUpdated);
        // The tables are the program's: each test starts without types.
        cVYRFloraSimulator::UnloadFloraTypes(nullptr);
        cLandFireTest::TearDown();
    }
    // A flora exemplar of the id, packed at the next start; nullopt writes no id.
    cIKWPropertyHolder* Type(std::optional<Uint32> id, Uint32 instance)
    {
        cIKWPropertyHolder* set = Exemplar({0x6534284a, 0x1ab4e56a, instance}, 0);
        SetPropertyUint32(set, kFloraTestKind, cVYRFloraSimulator::kFloraExemplarKind);
        if (id)
            SetPropertyUint32(set, kFloraTestId, *id);
        return set;
    }
    cVYRFloraSimulator& Start()
    {
        Pack();
        flora = new cVYRFloraSimulator();
        city->subsystems[kVYRSubsystemFloraSimulator] = flora.get();
        CacheCitySubsystems();
        flora->Init();
        return *flora;
    }
    cIKWMessageTarget& Target() { return *static_cast<cIKWMessageTarget*>(flora.get()); }
    void Cheat(const char* text, Uint32 code = cVYRFloraSimulator::kCheatCode)
    {
        cPXString words(text);
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageCheatCode));
        message->SetData(1, code);
        message->SetDataPointer(2, static_cast<cIKWString*>(&words));
        Target().DoMessage(message);
    }
    static void SendWords(cIKWMessageTarget& target, Uint32 type, Uint32 word1, Uint32 word2)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        message->SetData(1, word1);
        message->SetData(2, word2);
        target.DoMessage(message);
    }

    cBudgetRecorder posts;
    cKWRefPtr<cVYRFloraSimulator> flora;
};

// A ready terrain of 32 m blocks with a normal that tests can tilt.
class cFloraTerrain : public cLandTerrain
{
public:
    bool IsInitialized() const override { return ready; }
    void GetSurfaceNormal(Float32, Float32, Float32 (&out)[3]) const override
    {
        std::copy_n(normal, 3, out);
    }
    bool ready = true;
    Float32 normal[3] = {0.0f, 1.0f, 0.0f};
};

class cFloraWeather : public cStandIn<cWeatherSimulatorDefaults>
{
public:
    Sint32 GetSeason() const override { return 0; }
    Sint32 GetMoistureLevelAt(Float32, Float32) const override { return band; }
    Sint32 band = 0;
};

// Flora types that grow at every band unless a test says otherwise, planted on the ready
// terrain with a fixed generator; the monthly pass visits every block each month.
class FloraLand : public FloraSimulator
{
protected:
    // Mature age, seeding age, interval, seeds, radius, old age, final age, slope, minimum
    // suitability, planting chance, half-width, reserve, clearance half-width, height.
    using tValues = std::array<Float32, 14>;
    static constexpr tValues kDefaults = {730,  730,  365,  2, 128, 1460, 1560,
                                          0.5f, 0.3f, 0.5f, 1, 4,   3,    3};

    void SetUp() override
    {
        FloraSimulator::SetUp();
        city->subsystems[kVYRSubsystemTerrain] = &ground;
        city->subsystems[kVYRSubsystemWeatherSimulator] = &sky;
        lifeTuning = Exemplar(kFloraTestTuningKey, 0);
        SetPropertySint32(lifeTuning, kFloraTestPassPeriod, 1);
        SetPropertySint32(lifeTuning, kFloraTestPlantings, 0);
    }
    void TearDown() override
    {
        if (flora)
            flora->Shutdown();
        city->subsystems[kVYRSubsystemTerrain] = &terrain;
        city->subsystems[kVYRSubsystemWeatherSimulator] = &weather;
        FloraSimulator::TearDown();
    }
    // A type suiting every band at the suitability, with the values given.
    cIKWPropertyHolder* Plant(Uint32 id, const tValues& values = kDefaults,
                              Float32 suitability = 1.0f)
    {
        cIKWPropertyHolder* set = Type(id, id);
        SetPropertyFloat32Array(set, kFloraTestValues, {values.begin(), values.end()});
        SetPropertyFloat32Array(set, kFloraTestSuitability, std::vector<Float32>(256, suitability));
        return set;
    }
    static tValues With(std::initializer_list<std::pair<size_t, Float32>> changes)
    {
        tValues values = kDefaults;
        for (const auto& [index, value] : changes)
            values[index] = value;
        return values;
    }
    cVYRFloraSimulator& Begin(Uint32 seed = 7)
    {
        cVYRFloraSimulator& simulator = Start();
        simulator.GetRandom().Seed(seed);
        messages->ProcessQueue(1000000);
        return simulator;
    }
    // Every flora of the city.
    std::vector<cKWRefPtr<cIVYRFloraOccupant>> AllFlora()
    {
        messages->ProcessQueue(1000000);
        cVYROccupantRefList list;
        occupants->GetOccupantsInCellRectOfType(list, nullptr, nullptr, kVYROccupantTypeFlora,
                                                0xffffffff);
        std::vector<cKWRefPtr<cIVYRFloraOccupant>> out;
        for (const auto& occupant : list)
        {
            cKWRefPtr<cIVYRFloraOccupant> plant;
            if (occupant->QueryInterface(kVYRFloraOccupantIID, plant.AsPPVoid()) && plant)
                out.push_back(plant);
        }
        return out;
    }
    cIVYRFloraOccupant* Planted(Uint32 type, Float32 x, Float32 z, bool force = true, Float32 y = 0)
    {
        Float32 position[3] = {x, y, z};
        cIVYROccupant* occupant = flora->PlaceFlora(type, position, force);
        messages->ProcessQueue(1000000);
        cKWRefPtr<cIVYRFloraOccupant> plant;
        if (!occupant || !occupant->QueryInterface(kVYRFloraOccupantIID, plant.AsPPVoid()))
            return nullptr;
        return plant.get();
    }
    // The placement command with its parameters, as a script sends it.
    void Command(const std::vector<cKWVariant>& parameters)
    {
        cKWRefPtr<cKWCommandParameters> input(new cKWCommandParameters());
        for (const cKWVariant& value : parameters)
            input->AppendValue(value);
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRCommandPlaceFlora));
        message->SetDataPointer(1, input.get());
        Target().DoMessage(message);
        messages->ProcessQueue(1000000);
    }
    // The simulation driver, whose day the new flora is born on.
    cFakeSimulator& Driver() { return dated; }
    void Month(Uint32 day)
    {
        SendWords(Target(), kVYRMessageZurNewMonth, day, 0);
        messages->ProcessQueue(1000000);
    }

    cFloraTerrain ground;
    cFloraWeather sky;
    cIKWPropertyHolder* lifeTuning = nullptr;
};
