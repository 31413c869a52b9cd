/*
 * Offers typed access to the framework's services in two forms. The Get functions fill a counted
 * pointer that the caller may keep, while the KWGetCached functions return a plain pointer without
 * a reference. Cached look-ups depend on a generation number, and KWInvalidateServiceCaches
 * outdates them all by changing it. The path and sound helpers at the end build on the cached
 * form.
 */
#include "framework/KWSystemServices.h"

#include "audio/cISndEventService.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cIKWFileSystemService.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWTickMessageServer.h"
#include "util/cPXString.h"

namespace
{

// Starts above the slots' initial 0, so an empty slot never matches.
std::atomic<Uint32> gServiceCacheGeneration{1};

} // namespace

// The acquire pairs with the release in KWInvalidateServiceCaches, so a thread that sees the new
// number also sees what was written before it.
Uint32 KWServiceCacheGeneration()
{
    return gServiceCacheGeneration.load(std::memory_order_acquire);
}

// Moves the generation on: after a change from 5 to 6, a slot filled under 5 no longer matches.
void KWInvalidateServiceCaches()
{
    Uint32 next = gServiceCacheGeneration.load() + 1;
    // After 0xffffffff the sum wraps to 0, the mark of an empty slot, so 1 is used instead.
    if (next == 0)
        next = 1;
    gServiceCacheGeneration.store(next, std::memory_order_release);
}

bool GetMemoryService(cKWRefPtr<cIKWMemoryService>& out)
{
    return KWGetSystemService(kKWMemorySysServiceID, kKWMemoryServiceIID, out);
}

cIKWMemoryService* KWGetCachedMemoryService()
{
    return KWGetCachedService<cIKWMemoryService, kKWMemorySysServiceID, kKWMemoryServiceIID>();
}

bool GetMessageServer(cKWRefPtr<cIKWMessageServer>& out)
{
    return KWGetSystemService(kKWMessageServerSysServiceID, kKWMessageServerIID, out);
}

// The default server that KWMessages.cpp falls back on; null while the service is missing.
cIKWMessageServer* KWGetCachedMessageServer()
{
    return KWGetCachedService<cIKWMessageServer, kKWMessageServerSysServiceID,
                              kKWMessageServerIID>();
}

bool GetNotificationService(cKWRefPtr<cIKWTickMessageServer>& out)
{
    return KWGetSystemService(kKWTickMessageServerSysServiceID, kKWTickMessageServerIID, out);
}

cIKWTickMessageServer* KWGetCachedTickMessageServer()
{
    return KWGetCachedService<cIKWTickMessageServer, kKWTickMessageServerSysServiceID,
                              kKWTickMessageServerIID>();
}

bool GetCommandServerService(cKWRefPtr<cIKWCommandServer>& out)
{
    return KWGetSystemService(kKWCommandServerSysServiceID, kKWCommandServerIID, out);
}

cIKWCommandServer* KWGetCachedCommandServer()
{
    return KWGetCachedService<cIKWCommandServer, kKWCommandServerSysServiceID,
                              kKWCommandServerIID>();
}

bool GetFileSystemService(cKWRefPtr<cIKWFileSystemService>& out)
{
    return KWGetSystemService(kKWFileSystemServiceID, kKWFileSystemServiceIID, out);
}

cIKWFileSystemService* KWGetCachedFileSystemService()
{
    return KWGetCachedService<cIKWFileSystemService, kKWFileSystemServiceID,
                              kKWFileSystemServiceIID>();
}

// Gives the program directory. Without a file-system service the result is false and out is left
// untouched.
bool KWCopyFileSystemPath4(cPXString& out)
{
    cIKWFileSystemService* service = KWGetCachedFileSystemService();
    return service && service->GetProgramDirectory(out);
}

// Gives the data directory, under the same rule.
bool KWCopyFileSystemPath7(cPXString& out)
{
    cIKWFileSystemService* service = KWGetCachedFileSystemService();
    return service && service->GetDataDirectory(out);
}

bool GetSoundSystemService(cKWRefPtr<cISndEventService>& out)
{
    return KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, out);
}

// Looks up the same sound event service as GetSoundSystemService, but without a reference.
cISndEventService* KWGetCachedService23CECBA0()
{
    return KWGetCachedService<cISndEventService, kSndEventServiceID, kSndEventServiceIID>();
}

bool KWPlayUISound(Uint32 soundId)
{
    // Command 1 is the sound system's one-shot play.
    cISndEventService* sounds = KWGetCachedService23CECBA0();
    // False without a sound service; otherwise the answer is that of PostEventData.
    return sounds && sounds->PostEventData(1, soundId, 0, 0, 0);
}
