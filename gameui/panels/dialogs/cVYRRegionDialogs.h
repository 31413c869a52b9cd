#pragma once

#include "gameui/panels/dialogs/cVYRModalDialog.h"

class cIKWString;
class cIKWWin;

// The region dialogs' layouts and windows.
constexpr Uint32 kVYRNewRegionDialogLayout = 0x8a5ab1cb;
constexpr Uint32 kVYRNewRegionDialogID = 0xea5ba0d1;
constexpr Uint32 kVYRChooseRegionDialogLayout = 0x8a5ab1cc;
constexpr Uint32 kVYRChooseRegionDialogID = 0x4a5ba0e7;
constexpr Uint32 kVYRDeleteRegionDialogLayout = 0x8a5ab1ce;
constexpr Uint32 kVYRDeleteRegionDialogID = 0x6a5ba20c;
constexpr Uint32 kVYRConfirmDialogLayout = 0x8a5ab1d0;
constexpr Uint32 kVYRConfirmDialogID = 0x8a5ab1d0;
// Their controls.
constexpr Uint32 kVYRNewRegionNameID = 0x2000;
constexpr Uint32 kVYRNewRegionOptionIDs[2] = {0x1000, 0x1001};
constexpr Uint32 kVYRChooseRegionListID = 0x1000;
constexpr Uint32 kVYRDeleteRegionTextID = 0x1000;
// The longest region name the name field takes.
constexpr Uint32 kVYRRegionNameLimit = 128;

// Asks for the name of a new region and makes it: the answer is the new region's index, or -1.
class cVYRNewRegionDialog final : public cVYRModalDialog
{
public:
    cVYRNewRegionDialog();
    bool OnWinMessage(cIKWWin* source, const KWWinMsg& msg) override;
    void OnInit() override;
    bool OnCommand(Uint32 controlId) override;
    Sint32 GetCancelResult() const override { return -1; }
    void OnOK() override;
    // OK is offered exactly while the typed name can name a folder.
    void Validate();

private:
    ~cVYRNewRegionDialog() override = default;
    bool _GetName(cIKWString& out) const;
    void _SetOption(Uint32 chosen);
};

// Lists the nation's regions: the answer is the chosen region's index, or -1.
class cVYRChooseRegionDialog final : public cVYRModalDialog
{
public:
    cVYRChooseRegionDialog();
    void OnInit() override;
    Sint32 GetCancelResult() const override { return -1; }
    void OnOK() override;

private:
    ~cVYRChooseRegionDialog() override = default;
};

// Asks whether the current region shall go.
class cVYRDeleteRegionDialog final : public cVYRModalDialog
{
public:
    cVYRDeleteRegionDialog();
    void OnInit() override;

private:
    ~cVYRDeleteRegionDialog() override = default;
};

// A plain question before the region screen changes a city tile.
class cVYRConfirmDialog final : public cVYRModalDialog
{
public:
    cVYRConfirmDialog();

private:
    ~cVYRConfirmDialog() override = default;
};

// Whether a region of the nation has the name, letter case aside.
bool RegionNameExists(const cIKWString& name);

// Each asks its question over the parent and answers once the player has.
Sint32 RunNewRegionDialog(cIKWWin* parent);
Sint32 RunChooseRegionDialog(cIKWWin* parent);
bool RunDeleteRegionDialog(cIKWWin* parent);
bool RunConfirmDialog(cIKWWin* parent);
