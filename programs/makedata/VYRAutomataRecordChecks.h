#pragma once

// The automata of the data set as their managers and the dispatch take them: a station whose
// units go out as an automata group no automaton of the data set serves sends nothing when the
// player dispatches it, and an automaton kind without its model in the data set moves unseen,
// so each is named with the record and the line that lacks it.

#include "programs/makedata/VYRGrowthRecordChecks.h"
#include "resdb/cKWPersistResourceKey.h"

#include <set>
#include <vector>

// False with the first refusal, taking the records in the order given. The models are the keys
// of every model the data set writes.
bool VYRCheckAutomataRecords(const std::vector<sVYRGrowthRecord>& records,
                             const std::set<cKWPersistResourceKey>& models, sVYRGrowthRefusal& out);
