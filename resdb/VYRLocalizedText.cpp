#include "resdb/VYRLocalizedText.h"

#include "framework/KWServiceLookups.h"
#include "framework/cIKWLanguageManager.h"
#include "gameui/cIVYRTokenExpander.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWDBSegment.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWTextResource.h"
#include "util/cIKWString.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"

#include <string>
#include <unordered_map>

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

// The texts found, bullets replaced, and the keys found missing, by the key shifted by the
// language. Everything is dropped when any segment, the manager's segment list or its factories
// change, so a lookup never answers what the records no longer hold. The texts lie one after
// the other in one block, which a look-up touches once.
class cVYRLocalizedTextCache
{
public:
    // True when the key has an entry as read at the given change count; found tells whether
    // the text exists, and out then holds it.
    bool Find(const cIKWPersistResourceManager* manager, const cKWPersistResourceKey& shifted,
              Uint32 language, Uint64 changes, bool& found, cIKWString& out)
    {
        cPXCriticalSectionLock lock(mLock);
        _Follow(manager, changes);
        const auto entry = mTexts.find(shifted);
        if (mManager != manager || mChanges != changes || entry == mTexts.end() ||
            entry->second.language != language)
            return false;
        found = entry->second.found;
        if (found)
            out.FromChar(mBlock.data() + entry->second.offset, entry->second.length);
        return true;
    }

    // Keeps what was read at the given change count, unless anything changed meanwhile.
    void Keep(const cIKWPersistResourceManager* manager, const cKWPersistResourceKey& shifted,
              Uint32 language, bool found, const cIKWString& text, Uint64 changes)
    {
        const Uint32 length = found ? text.Strlen() : 0;
        cPXCriticalSectionLock lock(mLock);
        _Follow(manager, changes);
        if (mManager != manager || mChanges != changes ||
            cKWDBSegment::GetChangeCount() != changes || length > kMaxBytes)
            return;
        // A bound on the memory held: texts asked for again are simply read again.
        if (mTexts.size() >= kMaxTexts || mBlock.size() + length > kMaxBytes)
            _Drop();
        mTexts.insert_or_assign(shifted,
                                sText{language, found, static_cast<Uint32>(mBlock.size()), length});
        mBlock.append(text.ToChar(), length);
    }

private:
    struct sText
    {
        Uint32 language;
        bool found;
        Uint32 offset;
        Uint32 length;
    };

    static constexpr size_t kMaxTexts = 1u << 16;
    static constexpr size_t kMaxBytes = 8u << 20;

    // Starts afresh for a newer change count or another manager; an older count, from a reader
    // that started before a change, leaves the newer entries alone.
    void _Follow(const cIKWPersistResourceManager* manager, Uint64 changes)
    {
        if (mManager == manager && changes <= mChanges)
            return;
        _Drop();
        mManager = manager;
        mChanges = changes;
    }
    void _Drop()
    {
        mTexts.clear();
        mBlock.clear();
    }

    cPXCriticalSection mLock;
    const cIKWPersistResourceManager* mManager = nullptr;
    Uint64 mChanges = 0;
    std::unordered_map<cKWPersistResourceKey, sText, cKWPersistResourceKeyHash> mTexts;
    std::string mBlock;
};

cVYRLocalizedTextCache& _LocalizedTexts()
{
    static cVYRLocalizedTextCache texts;
    return texts;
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
    cIKWPersistResourceManager* current = KWGetCachedResourceManager();
    if (!current)
        return false;
    const cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    const Uint32 language = languages ? languages->GetCurrentLanguage() : 0;
    const cKWPersistResourceKey shifted(key.type, key.group + language, key.instance);
    // Read before the records are, so a change made while they are read is never kept.
    const Uint64 changes = cKWDBSegment::GetChangeCount();
    bool found = false;
    // A kept text needs nothing of the manager but its identity.
    if (_LocalizedTexts().Find(current, shifted, language, changes, found, out))
        return found;
    // Held for the reading, so that a manager leaving the framework meanwhile stays whole.
    const cKWRefPtr<cIKWPersistResourceManager> manager(current);
    cPXString text;
    found = _LoadText(manager, shifted, text) || (language != 0 && _LoadText(manager, key, text));
    if (found)
    {
        VYRReplaceBullets(text);
        out.FromChar(text.ToChar(), text.Strlen());
    }
    _LocalizedTexts().Keep(current, shifted, language, found, text, changes);
    return found;
}

bool VYRLoadLocalizedText(cIKWString& out, Uint32 group, Uint32 instance,
                          cIVYRTokenExpander* expander)
{
    if (!VYRFindLocalizedText(cKWPersistResourceKey(kKWTextResourceType, group, instance), out))
    {
        out.Resize(0);
        return false;
    }
    if (!expander)
        expander = VYRGetTokenExpander();
    // A text whose tokens cannot all be named is not shown half-filled.
    if (expander && !expander->Expand(out, out))
    {
        out.Resize(0);
        return false;
    }
    // The values put in may bring bullets of their own.
    VYRReplaceBullets(out);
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
