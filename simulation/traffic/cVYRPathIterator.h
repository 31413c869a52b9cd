#pragma once

#include "util/PXTypes.h"

#include <vector>

// One step of a route as the iterator yields it.
struct cVYRPathStep
{
    Sint16 x = 0;
    Sint16 z = 0;
    Uint8 code = 0;
    // The following step's code; equal to code at the last step.
    Uint8 nextCode = 0;
    // 1 when the step was reached by a run move.
    Uint8 relative = 0;
    // The side the step was entered through; 0xff for the first step.
    Uint8 entrySide = 0xff;
    // The move to the following step; 0xff at the last step.
    Uint8 exitDirection = 0xff;
    // Bit 7 of the step's absolute step byte; 0 for run steps.
    Uint8 flag = 0;
};

// Replays a path record step by step. A record cut short, or a run of no steps, ends the route
// at the last whole step.
class cVYRPathIterator
{
public:
    void Begin(const std::vector<Uint8>& record);
    bool Next(cVYRPathStep& out);

private:
    bool _Has(size_t bytes) const { return mPosition + bytes <= mpRecord->size(); }
    void _Finish(cVYRPathStep& out);

    const std::vector<Uint8>* mpRecord = nullptr;
    size_t mPosition = 0;
    Uint8 mStepsLeft = 0;
    Uint8 mBitPosition = 0;
    Uint8 mBits = 0;
    Uint8 mbFinished = 1;
    cVYRPathStep mCurrent;
};
