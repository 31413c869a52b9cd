#pragma once

#include "ui/window/KWWinGen.h"
#include "util/cKWRefPtr.h"

#include <set>

class cIKWWinGrid;
class cIVYRLotConfigurationManager;
class cVYRWinLotConfigurationEditor;
class cKWPersistResourceKey;

// Child ids of the chooser's layout.
constexpr Uint32 kVYRLotChooserGridID = 0x91c91ba;
constexpr Uint32 kVYRLotChooserSortIdID = 0x942d1cb;
constexpr Uint32 kVYRLotChooserSortNameID = 0x942d1cc;
constexpr Uint32 kVYRLotChooserNewID = 0x91c91bb;
constexpr Uint32 kVYRLotChooserEditID = 0x91c91bc;
constexpr Uint32 kVYRLotChooserDeleteID = 0x91c91bd;

// The developer window that lists the city's lot configurations by id and name and opens an
// editor on one of them, starts a new lot, or deletes one with its exemplar. It keeps the
// editors it opened, so that no lot is open twice and its own end closes them.
class cVYRWinLotConfigurationChooser : public KWWinGen
{
public:
    cVYRWinLotConfigurationChooser();

    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;

    void RemoveEditor(cVYRWinLotConfigurationEditor* editor);
    bool IsSelectedLotOpen();
    void RefreshList();
    bool GetSelectedExemplarKey(cKWPersistResourceKey& out);
    // 0 when no row is selected.
    Uint32 GetSelectedID();
    void OpenEditor(bool newLot);
    void DeleteSelected();
    void CloseAllEditors();

    // Without references.
    cIKWWinGrid* GetGrid() const { return mGrid.get(); }
    const std::set<cVYRWinLotConfigurationEditor*>& GetOpenEditors() const { return mOpenEditors; }

protected:
    ~cVYRWinLotConfigurationChooser() override;

private:
    void _RunFirstShowSetup();
    void _Sort(Uint32 column);
    Sint32 _MessageBox(const char* text, const char* caption, Uint32 style);

    cKWRefPtr<cIKWWinGrid> mGrid;
    cKWRefPtr<cIVYRLotConfigurationManager> mLotConfigurationManager;
    // Each holds a reference.
    std::set<cVYRWinLotConfigurationEditor*> mOpenEditors;
    Uint32 mSortColumn = 0;
    Uint32 mSortDescending = 0;
};
