#pragma once

// The simulators' tunings of the data set as the simulators read them: a property that a
// simulator has no value of its own for, a number that would carry a NaN or an infinity into the
// month's figures, and the job demands whose caps the crime cycle sums by wealth. Each is named
// with the record and the line that lacks it.

#include "programs/makedata/VYRGrowthRecordChecks.h"

#include <vector>

// False with the first refusal, taking the records in the order given.
bool VYRCheckTuningRecords(const std::vector<sVYRGrowthRecord>& records, sVYRGrowthRefusal& out);
