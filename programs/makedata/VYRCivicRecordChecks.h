#pragma once

// The city's own buildings of the data set as their simulators and the Mayor panel's menus
// take them: a police station without its radius, a school without its capacity, a civic
// building on no budget line, a port whose lot starts no stage of its developer's tuning, a
// menu whose groups no building carries, a building whose model is not in the data set and a
// query window that shows another simulator's fields would play without a word, never seen by
// the simulator that should serve it, so each is named here.

#include "programs/makedata/VYRGrowthRecordChecks.h"
#include "resdb/cKWPersistResourceKey.h"

#include <set>
#include <string>
#include <vector>

// A query window layout of the data set: its instance and the ids of its windows.
struct sVYRQueryLayout
{
    Uint32 instance = 0;
    std::vector<Uint32> windows;
};

// A building menu of a panel: the button that opens it and the occupant groups it lists.
struct sVYRCivicMenu
{
    Uint32 button = 0;
    std::vector<Uint32> include;
    std::vector<Uint32> exclude;
};

struct sVYRCivicRefusal
{
    // The menu refused, by its index among those given, or else the record refused.
    bool menu = false;
    size_t index = 0;
    // The line of the record's text the refusal is about; 1 for the record as a whole.
    unsigned line = 1;
    std::string why;
};

// False with the first refusal: the records in the order given, then the menus. The models are
// the keys of every model the data set writes, the layouts every layout it writes. A building
// whose query window is no layout of the data set, or shows a field of a simulator that does
// not serve the building's groups, and a uniqueness tag that two buildings carry, are refused
// too.
bool VYRCheckCivicRecords(const std::vector<sVYRGrowthRecord>& records,
                          const std::set<cKWPersistResourceKey>& models,
                          const std::vector<sVYRQueryLayout>& layouts,
                          const std::vector<sVYRCivicMenu>& menus, sVYRCivicRefusal& out);
