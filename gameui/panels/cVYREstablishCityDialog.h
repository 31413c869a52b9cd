#pragma once

#include "ui/window/cIKWWinMsgFilter.h"
#include "ui/window/cKWWinGenHandlerBase.h"
#include "util/cKWRefPtr.h"

class cIKWString;
class cIKWWin;

constexpr Uint32 kVYREstablishCityNameFieldID = 0xaa4149bf;
constexpr Uint32 kVYREstablishMayorNameFieldID = 0xaa4149d2;
constexpr Uint32 kVYREstablishChoiceButtonIDs[3] = {0x2ab6c373, 0x2ab6c374, 0x2ab6c375};
constexpr Uint32 kVYREstablishOkButtonID = 0x2a4144be;
constexpr Uint32 kVYREstablishOkButtonAltID = 0x42b7c356;
constexpr Uint32 kVYREstablishCancelButtonIDs[2] = {0x42b7c353, 0x8a414491};

// Drives the dialog in which the player names a new city and its mayor before founding it: OK
// is only offered while both names hold a visible character, Tab moves between the two
// fields, Enter confirms, and one of three choices is kept for the city view to read after the
// dialog's modal run.
class cVYREstablishCityDialog final : public cKWWinGenHandlerBase
{
public:
    // The dialog is kept; every control of it reports to it from now on.
    cVYREstablishCityDialog(cIKWWinGen* dialog, Uint32 choice);
    cVYREstablishCityDialog(const cVYREstablishCityDialog&) = delete;
    cVYREstablishCityDialog& operator=(const cVYREstablishCityDialog&) = delete;

    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;

    // Enables OK when both names are valid and answers whether they are; true without the
    // fields or the button, whose rule then cannot be checked.
    bool UpdateOkButton();
    // Ends a modal run with 0 (accepted) or 1, else has the dialog destroyed; lets go of it.
    void Close(bool accepted);
    Uint32 GetChoice() const { return mChoice; }

    // Whether a typed name holds a byte above a blank (bytes from 0x80 up count).
    static bool IsValidName(const cIKWString& name);

private:
    ~cVYREstablishCityDialog() override = default;
    cIKWWin* _Window() const;
    void _SelectChoice(Uint32 choice);
    bool _OnButton(Uint32 id);
    bool _OnChar(Uint8 ch);

    Uint32 mChoice = 0;
    cKWRefPtr<cIKWWinGen> mpDialog;
};

// Put on each name field so that Tab and Enter reach the dialog instead of the field.
class cVYRDialogKeyForwarder final : public cIKWWinMsgFilter
{
public:
    explicit cVYRDialogKeyForwarder(cIKWWin* target);
    cVYRDialogKeyForwarder(const cVYRDialogKeyForwarder&) = delete;
    cVYRDialogKeyForwarder& operator=(const cVYRDialogKeyForwarder&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    bool FilterWinMsg(cIKWWin* window, const KWWinMsg& msg) override;

private:
    ~cVYRDialogKeyForwarder() override = default;

    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWWin> mpTarget;
};

// Cleans a typed city or mayor name in place: control characters go, blanks at both ends go,
// and the text is cut to at most maxLength bytes on a character boundary.
void VYRCheckNameText(cIKWString& name, Uint32 maxLength);
