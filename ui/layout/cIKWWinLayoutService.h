#pragma once

#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

class cIKWLayoutResolver;
class cIKWMarkupReader;
class cIKWString;
class cIKWWin;
class cIKWWinLayoutDocument;
class cKWPersistResourceKey;

constexpr Uint32 kKWWinLayoutServiceCID = 0xfa3562fb;
constexpr Uint32 kKWWinLayoutServiceID = 0x5a356e15;
constexpr Uint32 kKWWinLayoutServiceIID = 0xfa3562fa;
constexpr Sint32 kKWWinLayoutServicePriority = -3000000;
// The resource type of layout scripts.
constexpr Uint32 kKWWinLayoutResourceType = 0x96a006b0;

// The service through which screens build their window trees from layout scripts.
class cIKWWinLayoutService : public cIKWUnknown
{
public:
    // The window of CreateWindowFromLayout in the asked interface; false without a window or
    // when the window refuses the interface.
    virtual bool LoadWindowFromLayout(const cKWPersistResourceKey& key, cIKWWin* parent,
                                      Uint32 windowId, Uint32 iid, void** out) = 0;
    // Builds the script's windows under the parent (the main window for a null parent) and
    // answers the one with the id with a reference for the caller, or null. The other windows
    // stay with their parents.
    virtual cIKWWin* CreateWindowFromLayout(const cKWPersistResourceKey& key, cIKWWin* parent,
                                            Uint32 windowId) = 0;
    // A parse's document with the caller's only reference; null when the text cannot be read or
    // has a syntax error. Releasing a document whose elements still own their windows takes
    // those windows down.
    virtual cIKWWinLayoutDocument* ParseLayoutText(const cIKWString& text) = 0;
    virtual cIKWWinLayoutDocument* ParseLayoutFile(const cIKWString& path) = 0;
    virtual cIKWWinLayoutDocument* ParseLayoutResource(const cKWPersistResourceKey& key) = 0;
    // Made on first use; without a reference.
    virtual cIKWMarkupReader* GetMarkupReader() = 0;
    // Where scripts' texts and images come from when set; without a reference.
    virtual cIKWLayoutResolver* GetResourceSource() = 0;
    virtual void SetResourceSource(cIKWLayoutResolver* source) = 0;
};

// The service's operations for callers that hold no service: null and false without it.
cIKWWin* CreateWindowFromLayout(const cKWPersistResourceKey& key, cIKWWin* parent, Uint32 windowId);
bool LoadWindowFromLayout(const cKWPersistResourceKey& key, cIKWWin* parent, Uint32 windowId,
                          Uint32 iid, void** out);
// Fills out with the service; empty and false without it.
bool GetWindowLayoutService(cKWRefPtr<cIKWWinLayoutService>& out);
