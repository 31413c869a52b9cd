#pragma once

// Looking up system services: into a reference pointer, as a reference pointer of its own, or
// through a cache that keeps the first answer without a reference. A cached answer, found or
// missing, is dropped whenever a service joins or leaves the framework or the framework itself
// changes, so it never outlives the service nor hides one that came later.

#include "framework/cIKWMemoryService.h"
#include "framework/cKWFrameWork.h"
#include "util/cKWRefPtr.h"

#include <atomic>

class cIKWCommandServer;
class cIKWFileSystemService;
class cIKWMessageServer;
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

// One cached answer, which may be that the service is missing, valid for the generation it was
// looked up in.
class cKWServiceCacheSlot
{
public:
    bool Find(void*& service) const
    {
        if (mGeneration.load(std::memory_order_acquire) != KWServiceCacheGeneration())
            return false;
        service = mpService.load(std::memory_order_acquire);
        return true;
    }
    // The generation is the one read before the look-up, so an answer that a change overtook
    // is stale at once.
    void Store(void* service, Uint32 generation)
    {
        mpService.store(service, std::memory_order_release);
        mGeneration.store(generation, std::memory_order_release);
    }

private:
    std::atomic<void*> mpService{nullptr};
    std::atomic<Uint32> mGeneration{0};
};

// The service fetched once and kept without a reference; null while it does not exist, which
// is remembered too until the framework's services change, as many callers ask for a service
// that a program without it never has.
template <typename T, Uint32 kServiceID, Uint32 kIID>
T* KWGetCachedService()
{
    static cKWServiceCacheSlot slot;
    void* cached = nullptr;
    if (slot.Find(cached))
        return static_cast<T*>(cached);
    const Uint32 generation = KWServiceCacheGeneration();
    cKWRefPtr<T> service;
    KWGetSystemService(kServiceID, kIID, service);
    slot.Store(service.get(), generation);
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
