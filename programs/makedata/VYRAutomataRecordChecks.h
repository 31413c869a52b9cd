#pragma once

// The automata of the data set as their managers and the dispatch take them: a station whose
// units go out as an automata group no automaton of the data set serves sends nothing when the
// player dispatches it, an automaton kind without its model in the data set moves unseen, and
// a road vehicle or a walker without lanes or walkways of the networks' paths to follow never
// sets out, so each is named with the record and the line that lacks it.

#include "programs/makedata/VYRGrowthRecordChecks.h"
#include "resdb/cKWPersistResourceKey.h"

#include <set>
#include <vector>

// False with the first refusal, taking the records in the order given. The models are the keys
// of every model the data set writes, the path types the transport types of every path its
// networks' path sets hold.
bool VYRCheckAutomataRecords(const std::vector<sVYRGrowthRecord>& records,
                             const std::set<cKWPersistResourceKey>& models,
                             const std::set<Uint32>& pathTypes, sVYRGrowthRefusal& out);
