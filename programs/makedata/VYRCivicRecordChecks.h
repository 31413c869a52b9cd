#pragma once

// The city's own buildings of the data set as their simulators and the Mayor panel's menus
// take them: a police station without its radius, a school without its capacity, a civic
// building on no budget line, a port whose lot starts no stage of its developer's tuning, a
// menu whose groups no building carries and a building whose model is not in the data set
// would play without a word, never seen by the simulator that should serve it, so each is
// named here.

#include "programs/makedata/VYRGrowthRecordChecks.h"
#include "resdb/cKWPersistResourceKey.h"

#include <set>
#include <string>
#include <vector>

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
// the keys of every model the data set writes.
bool VYRCheckCivicRecords(const std::vector<sVYRGrowthRecord>& records,
                          const std::set<cKWPersistResourceKey>& models,
                          const std::vector<sVYRCivicMenu>& menus, sVYRCivicRefusal& out);
