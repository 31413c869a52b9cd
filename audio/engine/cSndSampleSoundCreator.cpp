/*
 * Turns a sound id into a sample by joining two services: the data-source manager supplies the
 * data, and the class registry makes the object that plays it. The manager is fetched once, in the
 * constructor, so a creator built before that service exists fails each CreateSound call.
 */
#include "audio/engine/cSndSampleSoundCreator.h"

#include "audio/cISndDataSource.h"
#include "audio/cISndDataSourceManager.h"
#include "audio/cISndRegisters.h"
#include "audio/cISndSound.h"
#include "audio/engine/cSndEngineService.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"

namespace
{
// Samples stream their data only when it is large.
constexpr Uint32 kSampleCreatorStreamMode = kSndStreamWhenLarge;
} // namespace

cSndSampleSoundCreator::cSndSampleSoundCreator()
{
    GetResourceManagerService(mpResources);
    KWGetSystemService(kSndDataSourceManagerServiceID, kSndDataSourceManagerIID, mpManager);
}

cSndSampleSoundCreator::~cSndSampleSoundCreator() = default;

cIKWUnknown* cSndSampleSoundCreator::Create()
{
    return static_cast<cISndCreator*>(new cSndSampleSoundCreator());
}

bool cSndSampleSoundCreator::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kSndCreatorIID)
        *out = static_cast<cISndCreator*>(this);
    else if (iid == kSndCreatorConfigIID)
        *out = static_cast<cISndCreatorConfig*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cSndSampleSoundCreator::AddRef()
{
    return ++mRefCount;
}

Uint32 cSndSampleSoundCreator::Release()
{
    // Testing before subtracting keeps the unsigned count from wrapping: 2 becomes 1 and is
    // returned, while 1 or 0 deletes the object.
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

bool cSndSampleSoundCreator::CreateSound(Uint32 soundId, Uint32 a, Uint32 b, Uint32 iid, void** out)
{
    cKWRefPtr<cISndDataSource> source;
    if (!mpManager ||
        !mpManager->CreateDataSource(soundId, a, b, kSndDataSourceIID, source.AsPPVoid()) ||
        !source)
        return false;
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cISndSourceAttach> sample;
    if (!com || !com->GetClassObject(kSndSampleClassID, kSndSourceAttachIID, sample.AsPPVoid()) ||
        !sample)
        return false;
    sample->SetDataSource(source.get(), kSampleCreatorStreamMode);
    cKWRefPtr<cISndRegisters> registers;
    // A sample without the register interface is still handed out, just without the parent
    // defaults.
    if (sample->QueryInterface(kSndRegistersIID, registers.AsPPVoid()))
        registers->SetRegister(kSndParentRegister, kSndSampleDefaultsInstance, false);
    // The caller's reference comes from this query. The local one is dropped on return, so a
    // refused iid gives false and leaves no reference held here.
    return sample->QueryInterface(iid, out);
}

bool cSndSampleSoundCreator::AddSetting(Uint32 key, const cIKWString&, Uint32, Uint32)
{
    mGroups.push_back(key);
    return true;
}
