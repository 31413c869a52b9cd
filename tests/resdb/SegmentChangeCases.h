#pragma once

// Checks that operations on a segment move the segments' change count exactly when they can
// change what the segment answers.

#include "resdb/cIKWDBRecord.h"
#include "resdb/cKWDBSegment.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

struct sSegmentChangeCase
{
    const char* operation;
    std::function<void()> run;
    bool changes;
};

// Opens a record through open and hands it back to the segment at once.
inline bool OpenedAndClosed(cIKWDBSegment& segment, const std::function<bool(cIKWDBRecord**)>& open)
{
    cIKWDBRecord* record = nullptr;
    return open(&record) && record && segment.CloseRecord(record);
}

// Runs the cases in order.
inline void ExpectSegmentChanges(std::initializer_list<sSegmentChangeCase> cases)
{
    for (const sSegmentChangeCase& test : cases)
    {
        const Uint64 before = cKWDBSegment::GetChangeCount();
        test.run();
        EXPECT_EQ(cKWDBSegment::GetChangeCount() != before, test.changes) << test.operation;
    }
}
