#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIKWFont;
class cIKWPersistResourceManager;
class cIKWWinText;
class cIKWWinTextEdit;

constexpr Uint32 kVYRResourceKeyFormID = 0x7a11dbee;
constexpr Uint32 kVYRKeyFormInstanceEditID = 0xe83b22ee;
constexpr Uint32 kVYRKeyFormInstanceSpinnerID = 0x04c93038;
constexpr Uint32 kVYRKeyFormNameEditID = 0x283b52ce;
constexpr Uint32 kVYRKeyFormDoneID = 0x24c93018;
constexpr Uint32 kVYRKeyFormCancelID = 0x24c93019;

// The highest instance the form offers; the search wraps from it to 1.
constexpr Sint32 kVYRHighestFormInstance = 0x7fff;

// The file name of a new resource: the name with everything but the letters A-Z and a-z made
// "_", an underscore and the instance as eight lower-case hex digits; "%08x" without a name. No
// separator or dot of the name survives, so the name never leaves its folder.
void VYRResourceFileName(const cIKWString& name, Uint32 instance, cIKWString& out);

// The first instance from the requested one, stepping towards it from the current one, that
// no segment holds for the key's type and group; within 1 to 0x7fff, wrapping at either end.
// When every instance is taken the search ends after one round with the requested number.
Uint32 VYRFindFreeInstance(cIKWPersistResourceManager* manager, const cKWPersistResourceKey& key,
                           Sint32 requested);

// The small dialog in which a new resource's key is chosen: its type and group are fixed, the
// instance is typed or spun to the next free one, and the name typed gives the file name.
// Result 0 after the first button, 1 after the second.
class cVYRWinResourceKeyForm : public KWWin
{
public:
    explicit cVYRWinResourceKeyForm(const cKWPersistResourceKey& key);

    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    bool OnNotification(Uint32 code, Uint32 data) override;

    const cKWPersistResourceKey& GetKey() const { return mKey; }
    const cPXString& GetFileName() const { return mFileName; }

protected:
    ~cVYRWinResourceKeyForm() override;

private:
    // The label's bottom edge.
    Sint32 _AddLabel(const char* text, Sint32 y, cIKWFont* font);
    void _SetSpinner(Sint32 value);
    void _OnSpinner(Uint32 id, Sint32 value);
    void _UpdateFileName();

    bool mUpdating = false;
    cKWPersistResourceKey mKey;
    cPXString mFileName;
    cKWRefPtr<cIKWWinTextEdit> mInstanceEdit;
    cKWRefPtr<cIKWWinTextEdit> mNameEdit;
    cKWRefPtr<cIKWWinText> mFileText;
};
