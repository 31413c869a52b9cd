#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"
#include "web/www/cIKWWWWProtocolHandler.h"

class cIKWPersistResourceManager;
class cIKWString;
class cPXString;

constexpr Uint32 kVYRLinkResourceType = 0x856ddbac;
constexpr Uint32 kVYRLinkHTMLGroup = 0x0a133fc0;
constexpr Uint32 kVYRLinkImageGroup = 0xca133ecb;

// The resource a vyr:// address names; false for a text without the exact prefix "vyr://" or
// with nothing after it.
bool VYRReadURLKey(const cPXString& text, cKWPersistResourceKey& key);

// Serves the game's own vyr:// pages and pictures to the WWW system from the resource database.
class cVYRURLSchemeHandler final : public cIKWWWWProtocolHandler
{
public:
    cVYRURLSchemeHandler();
    cVYRURLSchemeHandler(const cVYRURLSchemeHandler&) = delete;
    cVYRURLSchemeHandler& operator=(const cVYRURLSchemeHandler&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;
    // Takes the resource manager from the framework; true also without one.
    bool Init() override;
    bool Shutdown() override;
    // The scheme "vyr" in any case.
    bool CanHandle(const cPXURL& url) override;
    // The named record's bytes; false, with data untouched, when no segment holds it.
    bool Load(const cPXURL& url, cPXString& data) override;

private:
    ~cVYRURLSchemeHandler();

    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWPersistResourceManager> mpResources;
};

// Opens an advice link through the current city's advisor system; true only when it did.
// Action links and any other text answer false.
bool HandleVYRLink(const cIKWString& link);
