/*
 * Finds the resource behind a sound id and wraps it in the first data source that accepts it.
 * CreateDataSource first walks the groups for a key that a database segment holds, then offers
 * that key to the XA, speech, MP3 and WAVE sources in turn. AddGroup and RemoveGroup edit the list
 * that decides the search order, and with an empty list no sound is found.
 */
#include "audio/engine/cSndResourceDataSourceCreator.h"

#include "audio/cISndDataSource.h"
#include "audio/engine/cSndSpeechResourceDataSource.h"
#include "audio/engine/cSndWaveResourceDataSource.h"
#include "audio/engine/cSndXAResourceDataSource.h"
#include "framework/cIKWCOM.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/PXNumbers.h"
#include "util/cIKWString.h"

#include <algorithm>

cSndResourceDataSourceCreator::cSndResourceDataSourceCreator()
    : mpResources(KWGetCachedResourceManager())
{
}

cSndResourceDataSourceCreator::~cSndResourceDataSourceCreator() = default;

cIKWUnknown* cSndResourceDataSourceCreator::Create()
{
    return static_cast<cISndDataSourceCreator*>(new cSndResourceDataSourceCreator());
}

bool cSndResourceDataSourceCreator::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kSndDataSourceCreatorIID))
        return false;
    *out = static_cast<cISndDataSourceCreator*>(this);
    AddRef();
    return true;
}

Uint32 cSndResourceDataSourceCreator::AddRef()
{
    return mRefCount.fetch_add(1) + 1;
}

Uint32 cSndResourceDataSourceCreator::Release()
{
    const Uint32 previous = mRefCount.fetch_sub(1);
    if (previous > 1)
        return previous - 1;
    delete this;
    return 0;
}

bool cSndResourceDataSourceCreator::CreateDataSource(Uint32 soundId, Uint32, Uint32, Uint32 iid,
                                                     void** out)
{
    if (!mpResources)
        return false;
    cKWPersistResourceKey key;
    bool held = false;
    for (const Uint32 group : mGroups)
    {
        key = cKWPersistResourceKey(kSndResourceType, group, soundId);
        cIKWDBSegment* segment = nullptr;
        // The search needs just the yes or no, so any segment handed back is released at once,
        // also when the answer was no.
        held = mpResources->FindSegmentForKey(key, &segment);
        if (segment)
            segment->Release();
        if (held)
            break;
    }
    if (!held)
        return false;

    // The compressed forms are recognised by their tags, before MP3 and WAVE.
    {
        // The local pointer holds one reference and QueryInterface adds the caller's; when the
        // block ends the source lives on only if the caller got one. The key goes in before
        // IsValid, which probes with it and keeps the answer.
        cKWRefPtr<cSndXAResourceDataSource> xa(new cSndXAResourceDataSource());
        xa->SetResourceKey(key);
        // Accepting the resource settles the choice: if the source lacks the requested interface
        // the call fails, and no later decoder is tried. The other kinds follow the same rule.
        if (xa->IsValid())
            return xa->QueryInterface(iid, out);
    }
    {
        cKWRefPtr<cSndSpeechResourceDataSource> speech(new cSndSpeechResourceDataSource());
        speech->SetResourceKey(key);
        if (speech->IsValid())
            return speech->QueryInterface(iid, out);
    }

    // The MP3 source is made by class; a refusing one is released.
    if (cIKWCOM* com = KWGetCOM())
    {
        cISndDataSource* mp3 = nullptr;
        if (com->GetClassObject(kSndMP3DataSourceClassID, kSndDataSourceIID,
                                reinterpret_cast<void**>(&mp3)) &&
            mp3)
        {
            const bool valid = mp3->SetResourceKey(key) && mp3->IsValid();
            const bool answered = valid && mp3->QueryInterface(iid, out);
            mp3->Release();
            // A source that refused the resource falls through to WAVE, while a valid one ends the
            // search even when it did not answer iid.
            if (valid)
                return answered;
        }
    }

    // The WAVE source comes last and is held by nobody until it answers.
    cKWRefPtr<cSndWaveResourceDataSource> wave(new cSndWaveResourceDataSource());
    wave->SetResourceKey(key);
    return wave->IsValid() && wave->QueryInterface(iid, out);
}

bool cSndResourceDataSourceCreator::AddGroup(Uint32 previous, const cIKWString& text)
{
    // The new group goes to the back, so replacing the first of three groups makes it the last one
    // searched.
    RemoveGroup(previous);
    mGroups.push_back(PXStrToUint32(text.ToChar()));
    return true;
}

void cSndResourceDataSourceCreator::RemoveGroup(Uint32 group)
{
    // One entry goes per call. The list may hold a group twice, since AddGroup does not look for
    // duplicates, and the second entry then stays.
    const auto found = std::find(mGroups.begin(), mGroups.end(), group);
    if (found != mGroups.end())
        mGroups.erase(found);
}
