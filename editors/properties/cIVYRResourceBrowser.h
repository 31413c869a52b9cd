#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

class cIKWWin;

constexpr Uint32 kVYRResourceBrowserIID = 0x7a368ee3;
constexpr Uint32 kVYRResourceBrowserCID = 0x1a368ed8;

// The resource browser's settings and its chosen key. The settings take effect at Init.
class cIVYRResourceBrowser : public cIKWUnknown
{
public:
    virtual void ShowDoneAndCancel(bool show) = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    // 0 lists categories of any type or group.
    virtual void SetTypeFilter(Uint32 type) = 0;
    virtual void SetGroupFilter(Uint32 group) = 0;
    // False, with the key untouched, when no row is selected.
    virtual bool GetSelectedKey(cKWPersistResourceKey& out) = 0;
    // Fills the instance list again, keeping the selected key selected.
    virtual void RefreshInstances() = 0;
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
};

// A new browser with one reference; null when none can be made.
cKWRefPtr<cIVYRResourceBrowser> VYRCreateResourceBrowser();
