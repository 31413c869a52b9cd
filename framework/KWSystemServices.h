#pragma once

// Looking up system services: into a reference pointer, as a reference pointer of its own, or
// through a cache that keeps the first answer without a reference. A cached answer is dropped
// whenever a service leaves the framework, so it never outlives the service.

#include "framework/cIKWMemoryService.h"
#include "framework/cKWFrameWork.h"
#include "util/cKWRefPtr.h"

#include <atomic>

class cIKWCommandServer;
class cIKWFileSystemService;
class cIKWMessageServer;
class cISndEventService;
class cIKWTickMessageServer;
class cPXString;

// Fills out with the service in the asked interface; empties it and answers false when the
// framework or the service is missing or the interface is refused.
template <typename T>
bool KWGetSystemService(Uint32 serviceId, Uint32 iid, cKWRefPtr<T>& out)
{
    out.Reset();
    cKWFrameWork* frameWork = KWFrameWork();
    void* raw = nullptr;
    if (!frameWork || !frameWork->GetSystemService(serviceId, iid, &raw))
        return false;
    out.Attach(static_cast<T*>(raw));
    return true;
}

// A reference pointer that looks its service up when it is made; empty when the service is
// missing.
template <typename T>
class cKWSysServicePtr : public cKWRefPtr<T>
{
public:
    cKWSysServicePtr(Uint32 serviceId, Uint32 iid) { KWGetSystemService(serviceId, iid, *this); }
};

// Changes whenever cached services may have gone.
Uint32 KWServiceCacheGeneration();
void KWInvalidateServiceCaches();

// One cached service pointer, valid for the generation it was stored in.
class cKWServiceCacheSlot
{
public:
    void* Find() const
    {
        if (mGeneration.load(std::memory_order_acquire) != KWServiceCacheGeneration())
            return nullptr;
        return mpService.load(std::memory_order_acquire);
    }
    void Store(void* service)
    {
        mpService.store(service, std::memory_order_release);
        mGeneration.store(KWServiceCacheGeneration(), std::memory_order_release);
    }

private:
    std::atomic<void*> mpService{nullptr};
    std::atomic<Uint32> mGeneration{0};
};

// The service fetched once and kept without a reference; null while it does not exist, and
// asked again on the next call then.
template <typename T, Uint32 kServiceID, Uint32 kIID>
T* KWGetCachedService()
{
    static cKWServiceCacheSlot slot;
    if (void* service = slot.Find())
        return static_cast<T*>(service);
    cKWRefPtr<T> service;
    if (!KWGetSystemService(kServiceID, kIID, service))
        return nullptr;
    slot.Store(service.get());
    // The framework's own reference keeps the service alive.
    return service.get();
}

bool GetMemoryService(cKWRefPtr<cIKWMemoryService>& out);
cIKWMemoryService* KWGetCachedMemoryService();

// The default message server and the tick message server. The cached forms are the process-wide
// pointers that callers test for null before they send, post or register.
bool GetMessageServer(cKWRefPtr<cIKWMessageServer>& out);
cIKWMessageServer* KWGetCachedMessageServer();
bool GetNotificationService(cKWRefPtr<cIKWTickMessageServer>& out);
cIKWTickMessageServer* KWGetCachedTickMessageServer();

// The command server.
bool GetCommandServerService(cKWRefPtr<cIKWCommandServer>& out);
cIKWCommandServer* KWGetCachedCommandServer();

// The file-system service, and copies of its program folder (4) and data folder (7); out is left
// as it was and the answer is false without the service.
bool GetFileSystemService(cKWRefPtr<cIKWFileSystemService>& out);
cIKWFileSystemService* KWGetCachedFileSystemService();
bool KWCopyFileSystemPath4(cPXString& out);
bool KWCopyFileSystemPath7(cPXString& out);

// The sound system (the sound event server).
bool GetSoundSystemService(cKWRefPtr<cISndEventService>& out);
cISndEventService* KWGetCachedService23CECBA0();
// Plays the sound once, with no owner and no position; false without the sound system.
bool KWPlayUISound(Uint32 soundId);
