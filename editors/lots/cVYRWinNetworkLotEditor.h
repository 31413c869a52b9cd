#pragma once

#include "editors/lots/cVYRWinLotConfigurationEditor.h"

class cIVYRNetworkLotManager;
class cVYRNetworkLotConfiguration;
class cVYRWinNetworkLotChooser;

// The network lot editor's layout.
constexpr Uint32 kVYRNetworkLotEditorLayoutInstance = 0xe9ab008c;
// The piece a new network lot is for: a straight road.
constexpr Uint32 kVYRNewNetworkLotPieceId = 0x4b00;

// The lot editor on a network lot: the plan, the items and the keys work on a lot configuration
// that stands for the network lot, copied to the network lot before it is stored or shown and
// from it after it is read. The lot is shown as its piece at cell (1, 1) of the city's corner,
// dressed by the city's network lot manager.
class cVYRWinNetworkLotEditor : public cVYRWinLotConfigurationEditor
{
public:
    cVYRWinNetworkLotEditor();

    // The highway tool ends with the editor's window, as the road tool does.
    bool Shutdown() override;

    bool SaveLotConfigurationAs(bool copy, bool reportSuccess, bool reportFailure) override;
    bool CloseEditor(bool askToSave, bool saveIfModified) override;
    // Has the network lot manager store the network lot into mSource's segment.
    bool WriteLotConfiguration() override;
    bool NewLot() override;
    bool LoadLotConfiguration(const cKWPersistResourceKey& key) override;
    void GetLotTemplatesFolder(cIKWString& out) override;
    void ShowMainMenu(Sint32 x, Sint32 y) override;
    void RebuildDisplayedLot() override;

    // Asks for the piece id in hexadecimal; true when confirmed.
    bool SetNetworkPieceId();
    void EditNetworkLotCompatibilities();
    void CopyLotToNetworkLot();
    void CopyNetworkLotToLot();

    void SetNetworkLotChooser(cVYRWinNetworkLotChooser* chooser);
    // Without references.
    cVYRNetworkLotConfiguration* GetNetworkLot() const { return mNetworkLot.get(); }
    cIVYRNetworkPlacementTool* GetHighwayTool() const { return mHighwayTool.get(); }

protected:
    ~cVYRWinNetworkLotEditor() override;
    bool IsCityLotConfiguration() const override { return false; }

private:
    cKWRefPtr<cVYRWinNetworkLotChooser> mNetworkLotChooser;
    cKWRefPtr<cVYRNetworkLotConfiguration> mNetworkLot;
    cKWRefPtr<cIVYRNetworkLotManager> mNetworkLotManager;
    cKWRefPtr<cIVYRNetworkPlacementTool> mHighwayTool;
};
