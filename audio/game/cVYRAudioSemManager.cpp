/*
 * Swaps sound modules in and out of the engine's register mappers. Init remembers the engine's own
 * 2D and 3D mappers, starts three new modules and only then exchanges them; Shutdown undoes the
 * exchange and stops the modules. Shutdown must run before the last reference goes, because the
 * destructor drops the pointers without restoring anything in the engine.
 */
#include "audio/game/cVYRAudioSemManager.h"

#include "audio/cISndEngine.h"
#include "audio/cISndRegisterMapper.h"
#include "audio/game/cVYRAudioSoundModule.h"
#include "framework/KWSystemServices.h"

cVYRAudioSemManager::cVYRAudioSemManager() = default;

cVYRAudioSemManager::~cVYRAudioSemManager()
{
    mpEngine.Reset();
    mp3DEffect.Reset();
    mpEngine3D.Reset();
    mp3D.Reset();
    mpEngine2D.Reset();
    mp2D.Reset();
}

cIKWUnknown* cVYRAudioSemManager::Create()
{
    return new cVYRAudioSemManager();
}

bool cVYRAudioSemManager::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != 1 && iid != kVYRAudioSemManagerIID))
        return false;
    *out = this;
    AddRef();
    return true;
}

Uint32 cVYRAudioSemManager::AddRef()
{
    // Counting starts at 0, so whoever gets the object from Create has to take the first
    // reference.
    return ++mRefCount;
}

Uint32 cVYRAudioSemManager::Release()
{
    // The count is kept in a local because the object may be gone by the return.
    const Uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

bool cVYRAudioSemManager::Init()
{
    if (!KWGetSystemService(kSndEngineServiceID, kSndEngineIID, mpEngine))
        return false;
    // Fetched before any exchange: afterwards a lookup by this id could no longer give the
    // engine's own mapper, which Shutdown needs.
    mpEngine2D = mpEngine->FindRegisterMapper(kVYRAudioModule2DID);
    if (!mpEngine2D)
        return false;
    mpEngine3D = mpEngine->FindRegisterMapper(kVYRAudioModule3DID);
    if (!mpEngine3D)
        return false;
    // Each module takes the sound manager as it starts, so the sound manager starts first.
    for (auto [slot, kind] : {std::pair{&mp2D, cVYRAudioSoundModule::k2D},
                              {&mp3D, cVYRAudioSoundModule::k3D},
                              {&mp3DEffect, cVYRAudioSoundModule::k3DEffect}})
    {
        *slot = cKWRefPtr<cVYRAudioSoundModule>(new cVYRAudioSoundModule(kind));
        // A failure here leaves the engine's mappers as they were, since the exchange comes after
        // all three modules have started.
        if (!(*slot)->Init())
            return false;
    }
    mpEngine->AddRegisterMapper(mp3DEffect.get());
    mpEngine->RemoveRegisterMapper(kVYRAudioModule2DID);
    mpEngine->AddRegisterMapper(mp2D.get());
    mpEngine->RemoveRegisterMapper(kVYRAudioModule3DID);
    mpEngine->AddRegisterMapper(mp3D.get());
    return true;
}

bool cVYRAudioSemManager::Shutdown()
{
    if (mpEngine)
    {
        // Null when Init ended before finding the mapper; then there is nothing to put back.
        if (mpEngine2D)
        {
            mpEngine->RemoveRegisterMapper(kVYRAudioModule2DID);
            mpEngine->AddRegisterMapper(mpEngine2D.get());
        }
        if (mpEngine3D)
        {
            mpEngine->RemoveRegisterMapper(kVYRAudioModule3DID);
            mpEngine->AddRegisterMapper(mpEngine3D.get());
        }
        mpEngine->RemoveRegisterMapper(kVYRAudio3DEffectModuleID);
    }
    // The modules stop after the engine has let go of them. Slots that Init did not reach are null
    // and skipped.
    for (cKWRefPtr<cVYRAudioSoundModule>* module : {&mp2D, &mp3D, &mp3DEffect})
        if (*module)
        {
            (*module)->Shutdown();
            module->Reset();
        }
    mpEngine2D.Reset();
    mpEngine3D.Reset();
    mpEngine.Reset();
    return true;
}
