// Reads arbitrary bytes as the budget simulator's, a department's and a line item's record.
#include "fuzz/RecordFuzzing.h"
#include "simulation/budget/cVYRBudgetSimulator.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRLineItem>(data, size);
    VYRFuzzRecordRoundTrip<cVYRDepartmentBudget>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRBudgetSimulator>(data, size);
}
