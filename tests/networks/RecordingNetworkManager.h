/*
 * Puts recording tools into a real network manager by overriding _MakeTool, so that a test can
 * read back what the manager asked of them and in which order. The tools and the manager share one
 * list of strings by reference; the fixture owns it, and it has to outlive them both. The fixture
 * files the occupant manager and the network manager in the test city, refreshes the cached
 * subsystems and then starts the network manager. Teardown takes the two managers down in the
 * opposite order.
 */
#pragma once

// A network manager whose tools write what they are asked into a log the test holds, over a
// small city with the city's occupant manager.

#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "networks/cVYRNetworkManager.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "networks/rules/NetworkTypeRules.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/city/ZoneFixture.h"

#include <string>
#include <vector>

// A tool that writes what it is asked into the log.
class cRecordingTool : public cVYRNetworkPlacementTool
{
public:
    cRecordingTool(Uint32 toolType, std::vector<std::string>& log)
        : cVYRNetworkPlacementTool(toolType), type(toolType), mLog(log)
    {
    }
    // Answers no interface at all and leaves the out pointer untouched.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // The count starts at 0, so a tool is deleted by a release at 0 as well as at 1. The last
    // return gives a literal, because no member may be read after the delete.
    Uint32 Release() override
    {
        if (refs > 1)
            return --refs;
        delete this;
        return 0;
    }
    bool Init() override
    {
        mLog.push_back(Name() + " init");
        return true;
    }
    bool Shutdown() override
    {
        mLog.push_back(Name() + " shutdown");
        return true;
    }
    bool DemolishPieces(const std::vector<cIVYRNetworkOccupant*>& pieces) override
    {
        std::string line = Name() + " demolish";
        // The cells are appended in the order given, as in "demolish 3,5 4,5". The pieces stay in
        // the city, and a null entry is not allowed, since each one is asked for its cell.
        for (cIVYRNetworkOccupant* piece : pieces)
        {
            Sint32 x = 0;
            Sint32 z = 0;
            piece->GetCell(x, z);
            line += " " + std::to_string(x) + "," + std::to_string(z);
        }
        mLog.push_back(line);
        return true;
    }
    bool PlaceBetween(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Uint32 flagsMask,
                      cIVYRNetworkPlacementTool* secondTool, bool fresh, Sint32 asType) override
    {
        // With logsBuilding off the real tool lays the path and nothing is logged. With it on
        // nothing is laid, success is reported, and a line reads like "place 1,2 to 3,4 0 alone
        // fresh -1" after the tool's name.
        if (!logsBuilding)
            return cVYRNetworkPlacementTool::PlaceBetween(x1, z1, x2, z2, flagsMask, secondTool,
                                                          fresh, asType);
        mLog.push_back(Name() + " place " + Cell(x1, z1) + " to " + Cell(x2, z2) + " " +
                       std::to_string(flagsMask) + " " + (secondTool ? "second" : "alone") +
                       (fresh ? " fresh " : " kept ") + std::to_string(asType));
        return true;
    }
    bool CreateCellOccupants(VYRNetworkCellRecord& record,
                             std::vector<cIVYROccupant*>* occupants) override
    {
        if (!logsBuilding)
            return cVYRNetworkPlacementTool::CreateCellOccupants(record, occupants);
        // The line tells a commit from a preview by the tool's own mode, and ends in "listed" when
        // the caller passed a list for the new occupants. That list is not filled.
        mLog.push_back(Name() + " rebuild " + Cell(Sint32(record.x), Sint32(record.z)) +
                       (mbCommitMode ? " commit" : " preview") + (occupants ? " listed" : ""));
        return true;
    }
    std::string Name() const { return VYRNetworkTypeName(type); }
    static std::string Cell(Sint32 x, Sint32 z)
    {
        return std::to_string(x) + "," + std::to_string(z);
    }

    Uint32 type;
    Uint32 refs = 0;
    // Paths and rebuilt cells are written into the log instead of being built.
    bool logsBuilding = false;

private:
    std::vector<std::string>& mLog;
};

class cRecordingNetworkManager : public cVYRNetworkManager
{
public:
    explicit cRecordingNetworkManager(std::vector<std::string>& log) : mLog(log) {}
    std::vector<std::string>& mLog;

protected:
    cIVYRNetworkPlacementTool* _MakeTool(Uint32 type) override
    {
        // Handed out with a count of 0; the caller has to take the first reference.
        return new cRecordingTool(type, mLog);
    }
};

class cRecordingNetworkManagerTest : public cZoneTest
{
protected:
    void SetUp() override
    {
        cZoneTest::SetUp();
        // Read before the manager starts, so that teardown can tell whether the rules were loaded
        // during this test.
        rulesWereLoaded = gNetworkRulesLoaded;
        occupants = NewOccupantManager(64);
        testCity->subsystems[kVYRSubsystemOccupantManager] = occupants;
        networks = new cRecordingNetworkManager(toolLog);
        testCity->subsystems[kVYRSubsystemNetworkManager] =
            static_cast<cIVYRNetworkManager*>(networks.get());
        // Both managers must be in their slots by now, since this call picks up the city's
        // subsystems. Init comes after it.
        CacheCitySubsystems();
        networks->Init();
    }
    void TearDown() override
    {
        // The network manager goes first, while the occupant manager it works with is still
        // running.
        networks->Shutdown();
        networks.Reset();
        occupants->Shutdown();
        occupants.Reset();
        // No application runs its shutdown callback here, so the rules a tool start loaded would
        // stand for every later test of the process, whatever resources that test has.
        if (gNetworkRulesLoaded != rulesWereLoaded)
        {
            // The records are emptied together with the flag, so that a flag saying "not loaded"
            // does not stand over filled records. Rules loaded before this test are left alone.
            for (NetworkTypeRules& record : gNetworkTypeRules)
                record = NetworkTypeRules();
            gNetworkRulesLoaded = rulesWereLoaded;
        }
        cZoneTest::TearDown();
    }
    std::vector<std::string> ToolLog(const std::string& word) const
    {
        std::vector<std::string> out;
        // Matches the word anywhere in the line, the tool's name included, and keeps the order of
        // the log.
        for (const std::string& line : toolLog)
            if (line.find(word) != std::string::npos)
                out.push_back(line);
        return out;
    }
    // The manager saved to a save file under the root and loaded back; null when it did not load.
    cKWRefPtr<cVYRNetworkManager> SaveAndLoad(const cKWPersistResourceKey& root)
    {
        cScratchSaveFile file;
        file.SaveRoot(root, {static_cast<cIVYRNetworkManager*>(networks.get())});
        cKWRefPtr<cIVYRNetworkManager> loaded;
        // Attach takes over the reference that LoadRoot handed out, and the returned pointer adds
        // one of its own before this one lets go. A null result passes through both casts as null.
        // The second cast is unchecked and relies on the class saved under the root.
        loaded.Attach(
            static_cast<cIVYRNetworkManager*>(file.LoadRoot(root, kVYRNetworkManagerIID, 1)[0]));
        return cKWRefPtr<cVYRNetworkManager>(static_cast<cVYRNetworkManager*>(loaded.get()));
    }

    std::vector<std::string> toolLog;
    bool rulesWereLoaded = false;
    cKWRefPtr<cVYROccupantManager> occupants;
    cKWRefPtr<cRecordingNetworkManager> networks;
};
