#pragma once

#include "gameui/panels/dialogs/cVYRModalDialog.h"
#include "region/cIVYRRegionalCity.h"
#include "util/cPXString.h"

#include <vector>

class cIKWString;
class cIKWWinTreeView;

constexpr Uint32 kVYRImportCityDialogLayout = 0x8a5ab1cd;
constexpr Uint32 kVYRImportCityDialogID = 0x0a5ba192;
constexpr Uint32 kVYRImportCityTreeID = 0x1000;
// The size notes of a small, a medium and a large tile; one is shown.
constexpr Uint32 kVYRImportCitySizeNoteIDs[3] = {0x2000, 0x2001, 0x2002};
// The tree's pictures: a folder closed and open, and a city.
constexpr Uint32 kVYRImportCityImageGroup = 0x46a006b0;
constexpr Uint32 kVYRImportFolderImages[2] = {0x1441624a, 0x1441624b};
constexpr Uint32 kVYRImportCityImage = 0x1441624c;

// A city the player can import: a region's, at its place there, or with regionIndex -1 the
// saved file at the path.
struct sVYRImportCityEntry
{
    Sint32 regionIndex = -1;
    Sint32 tileX = 0;
    Sint32 tileY = 0;
    cPXString path;
};

// Lists, under a folder per region and one for the downloads folder, every saved city of the
// tile's size; OK on a city answers it.
class cVYRImportCityDialog final : public cVYRModalDialog
{
public:
    cVYRImportCityDialog(Uint32 tileWidth, Uint32 tileHeight);
    void OnInit() override;
    void OnOK() override;
    // Meaningful after an OK only.
    const sVYRImportCityEntry& GetChosen() const { return mChosen; }

private:
    ~cVYRImportCityDialog() override = default;
    void _LoadImages(cIKWWinTreeView* tree);
    void _AddFolder(cIKWWinTreeView* tree, const cIKWString& title,
                    const cVYRRegionalCityList& cities, Sint32 regionIndex, bool withPath);

    Uint32 mTileWidth;
    Uint32 mTileHeight;
    // A city leaf's data is its entry's place here plus one; folders carry 0.
    std::vector<sVYRImportCityEntry> mEntries;
    sVYRImportCityEntry mChosen;
    Sint32 mFolderImages[4] = {-1, -1, -1, -1};
    Sint32 mCityImages[4] = {-1, -1, -1, -1};
};

// Answers true with the picked city's region index, place and path.
bool RunImportCityDialog(cIKWWin* parent, Uint32 tileWidth, Uint32 tileHeight, Sint32& regionIndex,
                         Sint32& tileX, Sint32& tileY, cIKWString& path);
