/*
 * Packs route steps into the record that cVYRPathIterator replays. Add compares a step with the
 * previous one and either queues a two-bit move or closes the run and writes code, x and z: (5,5),
 * (6,5), (6,6) with code 2 become 02 05 05 42 02 0E.
 */
#include "simulation/traffic/cVYRPathRecordWriter.h"

cVYRPathRecordWriter::cVYRPathRecordWriter(std::vector<Uint8>& record) : mRecord(record) {}

void cVYRPathRecordWriter::Add(Sint32 x, Sint32 z, Uint8 code, bool flag)
{
    code &= 0x3F;
    const Sint32 dx = x - mX;
    const Sint32 dz = z - mZ;
    const bool unit = (dz == 0 && (dx == 1 || dx == -1)) || (dx == 0 && (dz == 1 || dz == -1));
    if (mbAny && unit && code == mCode)
    {
        if (mRun.size() == 255)
            Close();
        mRun.push_back(dx < 0 ? 0 : dz < 0 ? 1 : dx > 0 ? 2 : 3);
    }
    else
    {
        // Close marks the run with mCode, so it must come before mCode takes the new code.
        Close();
        mRecord.push_back(static_cast<Uint8>(code | (flag && mbAny ? 0x80 : 0)));
        mRecord.push_back(static_cast<Uint8>(x));
        mRecord.push_back(static_cast<Uint8>(z));
    }
    mbAny = true;
    mX = x;
    mZ = z;
    mCode = code;
}

void cVYRPathRecordWriter::Close()
{
    if (mRun.empty())
        return;
    mRecord.push_back(static_cast<Uint8>(mCode | 0x40));
    mRecord.push_back(static_cast<Uint8>(mRun.size()));
    for (size_t i = 0; i < mRun.size(); i += 4)
    {
        Uint8 packed = 0;
        for (size_t j = 0; j < 4 && i + j < mRun.size(); ++j)
            packed = static_cast<Uint8>(packed | mRun[i + j] << (2 * j));
        mRecord.push_back(packed);
    }
    mRun.clear();
}
