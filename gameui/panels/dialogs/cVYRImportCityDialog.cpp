/*
 * Fills a tree with the saved cities that fit a tile and reports the one the player picks. OnInit
 * walks the nation's regions and then the downloads folder, and _AddFolder turns each list into a
 * folder with leaves and matching records in mEntries. A leaf carries only a number, which OnOK
 * turns back into a record and copies to mChosen. RunImportCityDialog runs the whole exchange and
 * copies that record out to its caller.
 */
#include "gameui/panels/dialogs/cVYRImportCityDialog.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "gfx/2d/cIKWBitmap.h"
#include "region/VYRCitySaveFiles.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "resdb/cVYRLocalizedString.h"
#include "ui/controls/cIKWWinTreeView.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"

namespace
{
constexpr Uint32 kImportTextGroup = 0x6a231eaa;
constexpr Uint32 kImportDownloadsTitle = 0x2a8f9a7d;

// The application's nation comes first; the shared slot serves when there is no application or it
// has no nation.
cIVYRNation* ImportDialogNation()
{
    cIVYRApp* app = VYRGetCachedApp();
    cIVYRNation* nation = app ? app->GetNation() : nullptr;
    return nation ? nation : VYRNationSlot();
}

// Attach takes over the loader's reference, so it is released when this function ends. A picture
// that can't be loaded answers -1, the same value that marks an unloaded slot.
Sint32 AddImportImage(cIKWWinTreeView* tree, Uint32 instance)
{
    cKWRefPtr<cIKWBitmap> image;
    image.Attach(LoadLayoutImage(kVYRImportCityImageGroup, instance));
    return image ? tree->AddImage(image.get(), nullptr) : -1;
}
} // namespace

// The tree's id is also passed as the focus child, so the tree gets the keyboard focus when the
// window receives it.
cVYRImportCityDialog::cVYRImportCityDialog(Uint32 tileWidth, Uint32 tileHeight)
    : cVYRModalDialog(kVYRImportCityDialogLayout, kVYRImportCityDialogID, kVYRImportCityTreeID),
      mTileWidth(tileWidth), mTileHeight(tileHeight)
{
}

void cVYRImportCityDialog::_LoadImages(cIKWWinTreeView* tree)
{
    // A slot still at -1 has no picture yet, so calling this again retries failed pictures without
    // adding the loaded ones twice.
    if (mFolderImages[0] == -1)
        mFolderImages[0] = AddImportImage(tree, kVYRImportFolderImages[0]);
    if (mFolderImages[1] == -1)
        mFolderImages[1] = AddImportImage(tree, kVYRImportFolderImages[1]);
    if (mCityImages[0] == -1)
        mCityImages[0] = AddImportImage(tree, kVYRImportCityImage);
    mFolderImages[2] = mFolderImages[0];
    mFolderImages[3] = mFolderImages[1];
    for (Sint32 state = 1; state < 4; ++state)
        mCityImages[state] = mCityImages[0];
}

void cVYRImportCityDialog::_AddFolder(cIKWWinTreeView* tree, const cIKWString& title,
                                      const cVYRRegionalCityList& cities, Sint32 regionIndex,
                                      bool withPath)
{
    // The folder goes in before any city is checked, so a region with no fitting city still shows
    // as an empty folder.
    const Uint32 folder =
        tree->InsertNodeWithImages(0, kKWWinTreeViewInsertLast, title, mFolderImages[0],
                                   mFolderImages[1], mFolderImages[2], mFolderImages[3]);
    if (folder == kKWWinTreeViewNoNode)
        return;
    for (const cKWRefPtr<cIVYRRegionalCity>& city : cities)
    {
        if (!city)
            continue;
        Sint32 width = 0;
        Sint32 height = 0;
        city->GetSize(width, height);
        // Both sides must match exactly; a smaller city is not offered for a larger tile.
        if (width != static_cast<Sint32>(mTileWidth) || height != static_cast<Sint32>(mTileHeight))
            continue;
        cPXString name;
        city->GetCityName(name);
        sVYRImportCityEntry entry;
        entry.regionIndex = regionIndex;
        city->GetLocation(entry.tileX, entry.tileY);
        if (withPath)
            city->GetFilePath(entry.path);
        mEntries.push_back(entry);
        const Uint32 leaf =
            tree->InsertNodeWithImages(folder, kKWWinTreeViewInsertLast, name, mCityImages[0],
                                       mCityImages[1], mCityImages[2], mCityImages[3]);
        // The record was just added, so the size is its index plus one. Numbering runs on across
        // folders: after three cities from regions, the first download gets 4 and sits at index 3.
        tree->SetNodeData(leaf, static_cast<Uint32>(mEntries.size()));
    }
}

void cVYRImportCityDialog::OnInit()
{
    cKWRefPtr<cIKWWinTreeView> tree;
    // Without the tree nothing is listed, and OnOK, which looks it up the same way, then ends with
    // 0.
    if (!FindChildAs(kVYRImportCityTreeID, kKWWinTreeViewIID, tree.AsPPVoid()))
        return;
    // The shifts give widths 1, 2 and 4, so a tile of width 4 shows the third note. Any other
    // width shows none.
    for (Uint32 i = 0; i < 3; ++i)
        if (mTileWidth == (1u << i))
            if (cIKWWin* note = GetWindow()->FindWindowByID(kVYRImportCitySizeNoteIDs[i]))
                note->SetFlag(kKWWinFlagVisible, true);
    _LoadImages(tree.get());

    cVYRRegionalCityList cities;
    if (cIVYRNation* nation = ImportDialogNation())
    {
        const Sint32 current = nation->GetCurrentRegionIndex();
        for (Uint32 i = 0; i < nation->GetRegionCount(); ++i)
        {
            const Sint32 index = static_cast<Sint32>(i);
            cIVYRRegion* region = nation->GetRegion(index);
            if (!region)
                continue;
            // The current region is open already and stays so.
            if (index != current)
                region->Open();
            region->GetCities(cities);
            _AddFolder(tree.get(), region->GetName(), cities, index, false);
            // The list lets go of its cities before their region is closed.
            cities.clear();
            if (index != current)
                region->Close();
        }
        const cVYRLocalizedString title(kImportTextGroup, kImportDownloadsTitle, "Downloads");
        cPXString downloads;
        nation->GetDownloadsFolder(downloads);
        VYRReadCityFilesInFolder(downloads, cities);
        // Index -1 marks these as files, and the path is kept because no region can lead back to
        // them. The records hold copies, so the cities can be shut down right after.
        _AddFolder(tree.get(), title, cities, -1, true);
        // The records read from the files belong to no region.
        for (const cKWRefPtr<cIVYRRegionalCity>& city : cities)
            if (city)
                city->Shutdown();
        cities.clear();
    }
}

void cVYRImportCityDialog::OnOK()
{
    cKWRefPtr<cIKWWinTreeView> tree;
    if (FindChildAs(kVYRImportCityTreeID, kKWWinTreeViewIID, tree.AsPPVoid()) &&
        tree->GetSelectionCount() > 0)
    {
        // Only the first selected node counts. A folder's 0 fails the range test, so OK on a
        // folder closes the dialog with 0, just as Cancel does.
        const Uint32 data = tree->GetNodeData(tree->GetFirstSelectedId());
        if (data > 0 && data <= mEntries.size())
        {
            mChosen = mEntries[data - 1];
            EndModal(1);
            return;
        }
    }
    EndModal(0);
}

bool RunImportCityDialog(cIKWWin* parent, Uint32 tileWidth, Uint32 tileHeight, Sint32& regionIndex,
                         Sint32& tileX, Sint32& tileY, cIKWString& path)
{
    // This reference keeps the dialog alive after DoModal returns, since the chosen record lives
    // inside it. On a false answer the caller's variables are left untouched.
    const cKWRefPtr<cVYRImportCityDialog> dialog(new cVYRImportCityDialog(tileWidth, tileHeight));
    // Only OK on a city answers; a run that failed or that the game's end broke off does not.
    if (dialog->DoModal(parent) != 1)
        return false;
    const sVYRImportCityEntry& chosen = dialog->GetChosen();
    regionIndex = chosen.regionIndex;
    tileX = chosen.tileX;
    tileY = chosen.tileY;
    path.Copy(chosen.path);
    return true;
}
