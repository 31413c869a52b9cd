#include "resdb/VYRLocalizedText.h"

#include "framework/KWServiceLookups.h"
#include "framework/cIKWLanguageManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWTextResource.h"
#include "util/cIKWString.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <string>

namespace
{

bool _LoadText(cIKWPersistResourceManager* manager, const cKWPersistResourceKey& key,
               cIKWString& out)
{
    void* raw = nullptr;
    if (!manager->LoadResource(key, kKWStringIID, &raw, 0, 0) || !raw)
        return false;
    cKWRefPtr<cIKWString> text;
    text.Attach(static_cast<cIKWString*>(raw));
    out.FromChar(text->ToChar(), text->Strlen());
    return true;
}

} // namespace

void VYRReplaceBullets(cIKWString& text)
{
    static constexpr char kBullet[] = "\xE2\x80\xA2";
    if (text.Find(kBullet, 0, true) < 0)
        return;
    std::string bytes(text.ToChar(), text.Strlen());
    for (size_t at = bytes.find(kBullet); at != std::string::npos; at = bytes.find(kBullet, at + 3))
        bytes[at + 2] = static_cast<char>(0x8B);
    text.FromChar(bytes.data(), static_cast<Uint32>(bytes.size()));
}

bool VYRFindLocalizedText(const cKWPersistResourceKey& key, cIKWString& out)
{
    // Held for the look-up, so that a manager leaving the framework meanwhile stays whole.
    const cKWRefPtr<cIKWPersistResourceManager> manager(KWGetCachedResourceManager());
    if (!manager)
        return false;
    const cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    const Uint32 language = languages ? languages->GetCurrentLanguage() : 0;
    const cKWPersistResourceKey shifted(key.type, key.group + language, key.instance);
    if (!_LoadText(manager, shifted, out) && (language == 0 || !_LoadText(manager, key, out)))
        return false;
    VYRReplaceBullets(out);
    return true;
}

bool VYRLoadLocalizedText(cIKWString& out, Uint32 group, Uint32 instance, cIVYRTokenExpander*)
{
    if (!VYRFindLocalizedText(cKWPersistResourceKey(kKWTextResourceType, group, instance), out))
    {
        out.Resize(0);
        return false;
    }
    // Waits for gameui/: expand the tokens through the given expander, else the application's,
    // and empty out when the expansion fails.
    return true;
}

bool VYRLoadLocalizedTextFromProperty(cIKWString& out, const cIKWPropertyHolder* set,
                                      Uint32 propertyId, cIVYRTokenExpander* expander)
{
    cKWPersistResourceKey key;
    if (!set || !GetPropertyResourceKey(set, propertyId, key))
        return false;
    return VYRLoadLocalizedText(out, key.group, key.instance, expander);
}

bool VYRLoadLocalizedTextFromExemplar(cIKWString& out, Uint32 exemplarGroup,
                                      Uint32 exemplarInstance, Uint32 propertyId,
                                      cIVYRTokenExpander* expander)
{
    cKWPersistResourceManagerPtr manager;
    void* raw = nullptr;
    if (!manager ||
        !manager->LoadResource(
            cKWPersistResourceKey(kKWExemplarType, exemplarGroup, exemplarInstance), kKWExemplarIID,
            &raw, 0, 0) ||
        !raw)
        return false;
    cKWRefPtr<cIKWExemplar> exemplar;
    exemplar.Attach(static_cast<cIKWExemplar*>(raw));
    return VYRLoadLocalizedTextFromProperty(out, exemplar->GetPropertySet(), propertyId, expander);
}

bool VYRReadTextRecord(cIKWDBSegment* segment, Uint32 group, Uint32 instance, cIKWString& out)
{
    cIKWDBRecord* record = nullptr;
    if (!segment ||
        !segment->OpenRecord(cKWPersistResourceKey(kKWTextResourceType, group, instance), &record,
                             kKWDBRecordModeRead) ||
        !record)
        return false;
    cKWRefPtr<cIKWDBTypedRecord> typed;
    cPXString text;
    const bool read =
        KWQuery(record, kKWDBTypedRecordIID, typed.AsOutParam()) && typed->ReadString(text);
    typed.Reset();
    // A record the segment will not take back is released all the same.
    if (!segment->CloseRecord(record))
        record->Release();
    if (read)
        out.FromChar(text.ToChar(), text.Strlen());
    return read;
}
