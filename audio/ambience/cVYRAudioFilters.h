#pragma once

#include "framework/cIKWCOMDirector.h"

#include <cstddef>

// The class of the ambience manager's own filter.
constexpr Uint32 kVYRAudioFilterOccupantIndustryClassID = 0x4a401ba7;

// One ambience filter class: its id, its name and its creation function.
struct sVYRAudioFilterClass
{
    Uint32 classId;
    const char* name;
    KWClassCreateFunc create;
};

// Every ambience filter class in the order the audio module registers them: the conditions,
// then the occupant filters, then the cell filters.
const sVYRAudioFilterClass* VYRAudioFilterClasses(std::size_t& count);

// Which of the three stage filters a parcel's stage value satisfies.
enum eVYRAudioLotStage
{
    kVYRAudioLotStageLow,
    kVYRAudioLotStageMid,
    kVYRAudioLotStageHigh,
};
bool VYRAudioLotStageMatches(eVYRAudioLotStage which, Sint32 stage, bool industrial);
