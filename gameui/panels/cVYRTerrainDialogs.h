#pragma once

#include "gameui/panels/cVYRLayoutDialog.h"

#include <initializer_list>

// The small modal dialogs the terrain shows around matching its edges to the neighbours': each
// ends the run when one of its buttons is pressed, answers whether the player confirmed and
// gives the focus back to the window that had it.
class cVYRTerrainDialog : public cVYRLayoutDialog
{
public:
    // True when ended by the confirming button; false without the main window or the layout.
    bool Run();

    static constexpr Uint32 kDialogWindowID = 0x6a4d0a59;
    static constexpr Uint32 kConfirmButtonID = 0x6a4d0a6b;
    static constexpr Uint32 kCancelButtonID = 0x6a4d0a71;

protected:
    cVYRTerrainDialog(Uint32 layout, std::initializer_list<Uint32> endingButtons);
    ~cVYRTerrainDialog() override = default;
    // What a dialog that could not be shown answers.
    virtual bool _ResultWithoutDialog() const { return false; }
    virtual bool _ResultOf(Sint32 ended) const { return ended == Sint32(kConfirmButtonID); }
    virtual void _AfterRun(cIKWWin*) {}

private:
    Uint32 mLayout;
};

// That the edges already match; true whenever the main window exists.
class cVYRTerrainNoticeDialog final : public cVYRTerrainDialog
{
public:
    cVYRTerrainNoticeDialog() : cVYRTerrainDialog(0x0a4d0c43, {kConfirmButtonID}) {}

private:
    bool _ResultWithoutDialog() const override { return true; }
    bool _ResultOf(Sint32) const override { return true; }
};

// Shown while the cells to be changed are highlighted.
class cVYRTerrainConfirmDialog final : public cVYRTerrainDialog
{
public:
    cVYRTerrainConfirmDialog() : cVYRTerrainDialog(0xca4d0b22, {kConfirmButtonID, kCancelButtonID})
    {
    }
};

// Whether to blend the edges at all; its check box asks not to be asked again.
class cVYRTerrainWarningDialog final : public cVYRTerrainDialog
{
public:
    cVYRTerrainWarningDialog() : cVYRTerrainDialog(0x8a4d0a17, {kConfirmButtonID, kCancelButtonID})
    {
    }
    static constexpr Uint32 kCheckBoxID = 0x6a4d345b;

private:
    void _AfterRun(cIKWWin* dialog) override;
};

// The terrain's dialog hooks answered by these dialogs.
void VYRInstallTerrainDialogs(bool on);
