#pragma once

#include "audio/cISndGridPlayer.h"

#include <string_view>

class cIKWDBRecord;
class cIKWString;

// The passive data of a sound grid: header values and up to 64 x 64 cells, read once from the
// grid text when a player loads it. The table owns its cells outright.
class cSndGridTable final : public cIKWUnknown
{
public:
    static constexpr Sint32 kMaxSize = 64;

    cSndGridTable() = default;
    ~cSndGridTable() override;
    cSndGridTable(const cSndGridTable&) = delete;
    cSndGridTable& operator=(const cSndGridTable&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Null for an empty entry or one outside the 64 x 64 array; no reference.
    cSndGridCell* GetCell(Sint32 row, Sint32 column) const;

    // False only for an empty source or one that cannot be read.
    bool LoadFromStream(cIKWDBRecord& record);
    bool LoadFromFile(const cIKWString& path);
    // Always true: what cannot be read keeps its defaults.
    bool Parse(std::string_view text);

    Sint32 volume = 1024;
    Sint32 zoned = 0;
    Sint32 densityBase = 0;
    Sint32 voiceLimit = 4;
    Sint32 densityPerColumn = 0;
    Sint32 densityPerRow = 0;
    Sint32 rowRadius = 2;
    Sint32 columnRadius = 2;
    Sint32 rows = 4;
    Sint32 columns = 4;
    Sint32 tempo = 120;
    Sint32 beatsPerCycle = 8;
    Sint32 reserved1 = 1;
    Sint32 reserved2 = 1;
    Sint32 startColumnPermille = 0;
    Sint32 startRowPermille = 0;
    Sint32 version = 0;

private:
    void SetCell(Sint32 row, Sint32 column, cSndGridCell* cell);

    Uint32 mRefCount = 0;
    cSndGridCell* mCells[kMaxSize][kMaxSize] = {};
};
