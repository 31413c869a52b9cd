#pragma once

#include "util/PXTypes.h"

#include <vector>

// Writes a route into a path record: unit moves of one code gather into runs of up to 255
// steps, every other step is written whole.
class cVYRPathRecordWriter
{
public:
    explicit cVYRPathRecordWriter(std::vector<Uint8>& record);
    ~cVYRPathRecordWriter() { Close(); }

    // The flag is kept only on a step written whole.
    void Add(Sint32 x, Sint32 z, Uint8 code, bool flag = false);
    // Writes the open run; later steps continue the record.
    void Close();

private:
    std::vector<Uint8>& mRecord;
    bool mbAny = false;
    Sint32 mX = 0;
    Sint32 mZ = 0;
    Uint8 mCode = 0;
    std::vector<Uint8> mRun;
};
