#include "framework/cKWCOM.h"

#include "framework/KWLog.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWFrameWork.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

namespace
{

std::atomic<cIKWCOM*> gCOM{nullptr};

// The unix time of 2 February 1997, 00:00 UTC.
constexpr Sint64 kGUIDEpochSeconds = 854841600;
constexpr Uint32 kGUIDSecondsMask = 0x1fffffff;
constexpr Uint32 kGUIDWaitMilliseconds = 250;

} // namespace

cIKWCOM* KWGetCOM()
{
    return gCOM.load();
}

void KWSetCOM(cIKWCOM* com)
{
    gCOM.store(com);
}

cKWCOM::cKWCOM() : mRandom(std::random_device{}())
{
    KWGetCOMDirector()->InitializeCOM(this, cPXString());
}

cKWCOM::~cKWCOM()
{
    ReleaseLibraries();
    cKWCOMDirector* root = KWGetCOMDirector();
    if (root->GetCOM() == this)
        root->InitializeCOM(nullptr, cPXString());
    cIKWCOM* self = this;
    gCOM.compare_exchange_strong(self, nullptr);
}

bool cKWCOM::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    AddRef();
    return true;
}

Uint32 cKWCOM::AddRef()
{
    cPXCriticalSectionLock lock(mLock);
    return ++mRefCount;
}

Uint32 cKWCOM::Release()
{
    {
        cPXCriticalSectionLock lock(mLock);
        if (mRefCount > 1)
            return --mRefCount;
    }
    delete this;
    return 0;
}

bool cKWCOM::GetClassObject(Uint32 classId, Uint32 iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (classId == kKWFrameWorkCID)
    {
        cKWFrameWork* frameWork = KWFrameWork();
        return frameWork && frameWork->QueryInterface(iid, out);
    }
    cPXCriticalSectionLock lock(mLock);
    if (KWGetCOMDirector()->GetClassObject(classId, iid, out))
        return true;
    for (const cLibrary& library : mLibraries)
    {
        if (library.active && library.director->GetClassObject(classId, iid, out))
            return true;
    }
    *out = nullptr;
    return false;
}

cKWFrameWork* cKWCOM::FrameWork() const
{
    return KWFrameWork();
}

bool cKWCOM::_IsKnownDirector(const cIKWCOMDirector* director) const
{
    if (director == KWGetCOMDirector())
        return true;
    for (const cLibrary& library : mLibraries)
    {
        if (library.director == director)
            return true;
    }
    return false;
}

bool cKWCOM::AddLibrary(const cIKWString& path)
{
    cPXCriticalSectionLock lock(mLock);
    for (const cLibrary& library : mLibraries)
    {
        if (library.path.IsEqual(path, true))
            return library.active;
    }
    std::string error;
    PXModuleHandle module = PXModuleOpen(path.ToChar(), error);
    if (!module)
    {
        KWLogError("Error: cKWCOM::AddLibrary : Failed to load \"%s\" (%s)\n", path.ToChar(),
                   error.c_str());
        return false;
    }
    // A plug-in that throws from its director is skipped; its code stays loaded, since it may
    // have handed out hooks before it threw.
    try
    {
        return _StartLibrary(path, module);
    }
    catch (const std::exception& failure)
    {
        KWLogError("Error: cKWCOM::AddLibrary : The director of \"%s\" threw (%s)\n", path.ToChar(),
                   failure.what());
    }
    catch (...)
    {
        KWLogError("Error: cKWCOM::AddLibrary : The director of \"%s\" threw (unknown)\n",
                   path.ToChar());
    }
    return false;
}

bool cKWCOM::_StartLibrary(const cIKWString& path, PXModuleHandle module)
{
    auto getDirector = reinterpret_cast<KWDllGetKWCOMDirectorFunc>(
        PXModuleSymbol(module, kKWDllGetKWCOMDirectorName));
    if (!getDirector)
    {
        KWLogError("Error: cKWCOM::AddLibrary : \"%s\" does not export %s\n", path.ToChar(),
                   kKWDllGetKWCOMDirectorName);
        PXModuleClose(module);
        return false;
    }
    cIKWCOMDirector* director = getDirector();
    if (!director)
    {
        KWLogError("Error: cKWCOM::AddLibrary : \"%s\" has no director\n", path.ToChar());
        PXModuleClose(module);
        return false;
    }
    // The same library under a second path: the loader shares it, so drop the extra handle.
    if (_IsKnownDirector(director))
    {
        PXModuleClose(module);
        return true;
    }
    if (!director->InitializeCOM(this, path))
    {
        KWLogError("Error: cKWCOM::AddLibrary : The director of \"%s\" (%08x) failed to "
                   "initialise\n",
                   path.ToChar(), director->GetDirectorID());
        PXModuleClose(module);
        return false;
    }
    const bool started = director->OnStart(this);
    if (!started)
        KWLogError("Error: cKWCOM::AddLibrary : The director of \"%s\" (%08x) failed to start\n",
                   path.ToChar(), director->GetDirectorID());
    // Once started, the library may have handed out objects and hooks: it stays loaded.
    mLibraries.push_back(cLibrary{cPXString(path), module, director, started});
    return started;
}

Uint32 cKWCOM::AddLibraryFolder(const cIKWString& folder)
{
    Uint32 loaded = 0;
    for (const std::string& file : PXModuleListFolder(folder.ToChar()))
    {
        if (AddLibrary(cPXString(file)))
            ++loaded;
    }
    return loaded;
}

void cKWCOM::ReleaseLibraries()
{
    std::vector<cLibrary> libraries;
    {
        cPXCriticalSectionLock lock(mLock);
        libraries.swap(mLibraries);
    }
    for (auto library = libraries.rbegin(); library != libraries.rend(); ++library)
    {
        library->director->InitializeCOM(nullptr, library->path);
        if (library->director->CanUnloadNow())
            PXModuleClose(library->module);
    }
}

bool cKWCOM::GenerateGUID(Uint32& id)
{
    cPXCriticalSectionLock lock(mGUIDLock);
    Sint64 now = _SecondsNow();
    while (now <= mLastGUIDSeconds)
    {
        _Sleep(kGUIDWaitMilliseconds);
        now = _SecondsNow();
    }
    mLastGUIDSeconds = now;
    const Uint32 seconds = static_cast<Uint32>(now - kGUIDEpochSeconds) & kGUIDSecondsMask;
    id = ((_RandomBits() & 7u) << 29) | seconds;
    return true;
}

Sint64 cKWCOM::_SecondsNow()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void cKWCOM::_Sleep(Uint32 milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

Uint32 cKWCOM::_RandomBits()
{
    // The generator's high bits are its best ones.
    return static_cast<Uint32>(mRandom() >> 28);
}
