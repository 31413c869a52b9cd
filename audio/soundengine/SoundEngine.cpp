#include "audio/soundengine/SoundEngine.h"

void SoundEngineLock()
{
    gSoundEngine.lock.Lock();
}

void SoundEngineUnlock()
{
    gSoundEngine.lock.Unlock();
}

// The caller normally holds the lock already; taking it again costs nothing and keeps the list
// whole for one that does not.
Sint32 SoundEngineAddTickCallback(tSoundEngineTickCallback callback)
{
    cPXCriticalSectionLock hold(gSoundEngine.lock);
    if (!gSoundEngine.initialised)
        return kSoundEngineNotInitialised;
    if (gSoundEngine.tickCallbackCount >= kSoundEngineTickCallbackCapacity)
        return kSoundEngineNoFreeEntry;
    gSoundEngine.tickCallbacks[gSoundEngine.tickCallbackCount++] = callback;
    return kSoundEngineOK;
}

Sint32 SoundEngineRemoveTickCallback(tSoundEngineTickCallback callback)
{
    cPXCriticalSectionLock hold(gSoundEngine.lock);
    if (!gSoundEngine.initialised)
        return kSoundEngineNotInitialised;
    tSoundEngineTickCallback* const list = gSoundEngine.tickCallbacks;
    const Uint8 count = gSoundEngine.tickCallbackCount;
    for (Uint8 i = 0; i < count; ++i)
    {
        if (list[i] != callback)
            continue;
        for (Uint8 later = i + 1; later < count; ++later)
            list[later - 1] = list[later];
        list[count - 1] = nullptr;
        gSoundEngine.tickCallbackCount = count - 1;
        break;
    }
    return kSoundEngineOK;
}
