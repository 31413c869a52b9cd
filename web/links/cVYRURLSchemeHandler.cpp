#include "web/links/cVYRURLSchemeHandler.h"

#include "advisors/cIVYRAdvisorSystem.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWSystemServices.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "util/PXNumbers.h"
#include "util/cPXString.h"
#include "web/url/cPXURL.h"

#include <cstring>
#include <vector>

namespace
{

constexpr const char* kLinkPrefix = "vyr://";
constexpr Uint32 kLinkPrefixLength = 6;
// "vyr://action/" and "vyr://advice/": the word at 6, the slash at 12.
constexpr Uint32 kLinkKindLength = 13;

// The first six characters are not compared: only the word and the slash after it.
bool IsLinkOfKind(const cPXString& text, const char* word)
{
    // The length test makes reading index 12 valid. Both words in use have six letters, filling 6
    // to 11, so a word of another length would need other constants.
    return text.Strlen() >= kLinkKindLength && text.Find(word, 0, true) == 6 &&
           text.ToChar()[12] == '/';
}

} // namespace

bool VYRReadURLKey(const cPXString& text, cKWPersistResourceKey& key)
{
    if (std::strncmp(text.ToChar(), kLinkPrefix, kLinkPrefixLength) != 0)
        return false;
    cPXString rest = text.Mid(kLinkPrefixLength);
    cPXString label;
    if (!rest.NextToken('/', label))
        return false;
    // Parts that the address does not supply stay 0, including the group of an unknown label.
    key = cKWPersistResourceKey(kVYRLinkResourceType, 0, 0);
    if (rest.Find("/", 0, true) >= 0)
    {
        cPXString group;
        rest.NextToken('/', group);
        key.group = PXHexToUint32(group.ToChar());
    }
    else
    {
        label.MakeLower();
        if (label.IsEqual(cPXString("html"), true))
            key.group = kVYRLinkHTMLGroup;
        else if (label.IsEqual(cPXString("image"), true))
            key.group = kVYRLinkImageGroup;
    }
    // With fewer than 8 characters left the instance stays 0, and the key still counts as read.
    if (rest.Strlen() >= 8)
        key.instance = PXHexToUint32(rest.ToChar());
    return true;
}

cVYRURLSchemeHandler::cVYRURLSchemeHandler() = default;

cVYRURLSchemeHandler::~cVYRURLSchemeHandler() = default;

bool cVYRURLSchemeHandler::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWWWWProtocolHandlerIID)
        return false;
    *out = static_cast<cIKWWWWProtocolHandler*>(this);
    AddRef();
    return true;
}

Uint32 cVYRURLSchemeHandler::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRURLSchemeHandler::Release()
{
    // Deletes at a count of 1 and also at 0, so an object that was never referenced goes at its
    // first Release.
    if (mRefCount <= 1)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// Succeeds even when no resource manager is found; Load then answers false.
bool cVYRURLSchemeHandler::Init()
{
    cKWRefPtr<cIKWPersistResourceManager> resources;
    KWGetSystemService(kKWPersistResourceManagerServiceID, kKWPersistResourceManagerIID,
                       resources);
    mpResources = resources;
    return true;
}

bool cVYRURLSchemeHandler::Shutdown()
{
    mpResources.Reset();
    return true;
}

bool cVYRURLSchemeHandler::CanHandle(const cPXURL& url)
{
    cPXURL parsed(url);
    return parsed.GetScheme().IsEqual(cPXString("vyr"), false);
}

bool cVYRURLSchemeHandler::Load(const cPXURL& url, cPXString& data)
{
    cKWPersistResourceKey key;
    // Without the resource manager there is nothing to read from.
    if (!mpResources || !VYRReadURLKey(url.GetText(), key))
        return false;
    cKWRefPtr<cIKWDBSegment> segment;
    if (!mpResources->FindSegmentForKey(key, segment.AsOutParam()) || !segment)
        return false;
    Uint32 size = 0;
    // Called without a buffer, ReadRecord gives the record's length, or a negative number on
    // failure. A length of 0 is no failure: data becomes empty and Load succeeds.
    const Sint32 known = segment->ReadRecord(key, nullptr, size);
    if (known < 0)
        return false;
    std::vector<char> bytes(static_cast<size_t>(known), '\0');
    size = static_cast<Uint32>(known);
    if (known > 0)
        segment->ReadRecord(key, bytes.data(), size);
    data.FromChar(bytes.data(), static_cast<Uint32>(bytes.size()));
    return true;
}

bool HandleVYRLink(const cIKWString& link)
{
    const cPXString text(link.ToChar(), static_cast<Sint32>(link.Strlen()));
    // The windows handle their own actions before they ask here.
    if (IsLinkOfKind(text, "action"))
        return false;
    if (!IsLinkOfKind(text, "advice"))
        return false;
    // The advisor system belongs to the current city: without one no advice opens.
    cIVYRCity* city = VYRGetCity();
    cIVYRCitySubsystem* subsystem = city ? city->GetAdvisorSystem() : nullptr;
    cKWRefPtr<cIVYRAdvisorSystem> advisors;
    if (!subsystem || !subsystem->QueryInterface(kVYRAdvisorSystemIID, advisors.AsPPVoid()) ||
        !advisors)
        return false;
    return advisors->RunAdviceLinkScript(text.Mid(kLinkKindLength));
}
