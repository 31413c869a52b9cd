#pragma once

#include "ui/window/KWWinGen.h"
#include "util/cKWRefPtr.h"

#include <set>

class cIKWWinGrid;
class cIVYRNetworkLotManager;
class cVYRWinNetworkLotEditor;

// The network lot exemplars.
constexpr Uint32 kVYRNetworkLotExemplarGroup = 0x89ac5643;

// The developer window that lists the city's network lots by id and by piece and name, and opens
// a network lot editor on one of them or on a new one. It keeps the editors it opened, so that no
// network lot is open twice and its own end closes them.
class cVYRWinNetworkLotChooser : public KWWinGen
{
public:
    cVYRWinNetworkLotChooser();

    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;

    void FillList();
    void RefreshList();
    // 0 when no row is selected.
    Uint32 GetSelectedId();
    bool IsSelectedLotOpen();
    void OpenEditor(bool asNew);
    // Stops at the first editor that stays open.
    void CloseAllEditors();
    void RemoveEditor(cVYRWinNetworkLotEditor* editor);
    void SortByColumn(Uint32 column, bool descending);

    // Without references.
    cIKWWinGrid* GetGrid() const { return mGrid.get(); }
    const std::set<cVYRWinNetworkLotEditor*>& GetOpenEditors() const { return mOpenEditors; }

protected:
    ~cVYRWinNetworkLotChooser() override;

private:
    Sint32 _MessageBox(const char* text, const char* caption, Uint32 style);

    cKWRefPtr<cIVYRNetworkLotManager> mNetworkLotManager;
    cKWRefPtr<cIKWWinGrid> mGrid;
    Uint32 mSortColumn = 0;
    Uint32 mSortDescending = 0;
    // Each holds a reference.
    std::set<cVYRWinNetworkLotEditor*> mOpenEditors;
};
