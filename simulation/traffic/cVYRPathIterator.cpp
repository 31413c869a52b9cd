/*
 * Turns a packed path record back into single route steps, the reverse of cVYRPathRecordWriter.
 * Begin reads the first step whole; Next hands out the step held in mCurrent and decodes one move
 * further, since a step also tells the code and direction of the one after it. A step byte with
 * 0x40 set opens a run of two-bit moves, while the others bring absolute coordinates. The record
 * is kept by pointer and must outlive the iteration unchanged.
 */
#include "simulation/traffic/cVYRPathIterator.h"

void cVYRPathIterator::Begin(const std::vector<Uint8>& record)
{
    mpRecord = &record;
    mPosition = 0;
    mStepsLeft = 0;
    mBitPosition = 0;
    mBits = 0;
    mCurrent = {};
    mbFinished = 1;
    if (!_Has(3))
        return;
    mCurrent.code = record[0] & 0x3F;
    mCurrent.x = record[1];
    mCurrent.z = record[2];
    mPosition = 3;
    mbFinished = 0;
}

void cVYRPathIterator::_Finish(cVYRPathStep& out)
{
    mbFinished = 1;
    out.nextCode = out.code;
    out.exitDirection = 0xff;
}

bool cVYRPathIterator::Next(cVYRPathStep& out)
{
    if (mbFinished)
        return false;
    out = mCurrent;
    if (mStepsLeft == 0)
    {
        if (!_Has(1))
        {
            _Finish(out);
            return true;
        }
        const Uint8 stepByte = (*mpRecord)[mPosition];
        const Uint8 code = stepByte & 0x3F;
        if (stepByte & 0x40)
        {
            // A header without its count, or a count of 0, ends the route.
            if (!_Has(2) || (*mpRecord)[mPosition + 1] == 0)
            {
                _Finish(out);
                return true;
            }
            mStepsLeft = (*mpRecord)[mPosition + 1];
            mPosition += 2;
            // Set to 3 so that the increment below wraps to 0 and loads the first packed byte of
            // the run.
            mBitPosition = 3;
            mCurrent.code = code;
            mCurrent.flag = 0;
        }
        else
        {
            if (!_Has(3))
            {
                _Finish(out);
                return true;
            }
            const Sint32 x = (*mpRecord)[mPosition + 1];
            const Sint32 z = (*mpRecord)[mPosition + 2];
            mPosition += 3;
            Sint32 dx = x - mCurrent.x;
            Sint32 dz = z - mCurrent.z;
            if (dx != 0 && dz != 0)
            {
                // A diagonal jump takes the heading of its longer axis, and a tie goes to z: dx =
                // 2 and dz = -5 give heading 1.
                if ((dx < 0 ? -dx : dx) <= (dz < 0 ? -dz : dz))
                    dx = 0;
                else
                    dz = 0;
            }
            const Uint8 heading = dx < 0 ? 0 : dx > 0 ? 2 : dz < 0 ? 1 : 3;
            out.nextCode = code;
            out.exitDirection = heading;
            mCurrent.code = code;
            mCurrent.x = static_cast<Sint16>(x);
            mCurrent.z = static_cast<Sint16>(z);
            mCurrent.flag = stepByte >> 7;
            mCurrent.relative = 0;
            mCurrent.entrySide = (heading - 2) & 3;
            return true;
        }
    }
    mBitPosition = (mBitPosition + 1) & 3;
    if (mBitPosition == 0)
    {
        if (!_Has(1))
        {
            mStepsLeft = 0;
            _Finish(out);
            return true;
        }
        // Moves sit low bits first, four to a byte, so a run of five uses two bits of its second
        // byte and the next step byte follows that byte.
        mBits = (*mpRecord)[mPosition++];
    }
    const Uint8 direction = mBits & 3;
    mBits >>= 2;
    --mStepsLeft;
    out.nextCode = mCurrent.code;
    out.exitDirection = direction;
    static constexpr Sint16 kStepX[4] = {-1, 0, 1, 0};
    static constexpr Sint16 kStepZ[4] = {0, -1, 0, 1};
    mCurrent.x = static_cast<Sint16>(mCurrent.x + kStepX[direction]);
    mCurrent.z = static_cast<Sint16>(mCurrent.z + kStepZ[direction]);
    mCurrent.entrySide = (direction - 2) & 3;
    mCurrent.relative = 1;
    return true;
}
