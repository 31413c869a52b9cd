#pragma once

#include "framework/cIKWCOM.h"
#include "platform/PXModule.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"

#include <random>
#include <vector>

class cIKWCOMDirector;

// The object factory. It asks the framework's exported director first and then the director of
// every plug-in library, in load order. Class kKWFrameWorkCID is the framework itself.
class cKWCOM : public cIKWCOM
{
public:
    cKWCOM();
    ~cKWCOM() override;
    cKWCOM(const cKWCOM&) = delete;
    cKWCOM& operator=(const cKWCOM&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override;
    cKWFrameWork* FrameWork() const override;
    bool AddLibrary(const cIKWString& path) override;
    Uint32 AddLibraryFolder(const cIKWString& folder) override;
    bool GenerateGUID(Uint32& id) override;

    // Forgets the plug-in directors and unloads every library whose director allows it.
    void ReleaseLibraries();

protected:
    // The clock, the pause and the random source of GenerateGUID.
    virtual Sint64 _SecondsNow();
    virtual void _Sleep(Uint32 milliseconds);
    // Three random bits in the low bits.
    virtual Uint32 _RandomBits();

private:
    struct cLibrary
    {
        cPXString path;
        PXModuleHandle module;
        cIKWCOMDirector* director;
        // False when the director failed to start: its code stays loaded, its classes unused.
        bool active;
    };

    bool _IsKnownDirector(const cIKWCOMDirector* director) const;
    // Asks the loaded library for its director and starts it; closes the module when it has no
    // usable director.
    bool _StartLibrary(const cIKWString& path, PXModuleHandle module);

    cPXCriticalSection mLock;
    // Apart from mLock: GenerateGUID may wait for a second.
    cPXCriticalSection mGUIDLock;
    Uint32 mRefCount = 0;
    std::vector<cLibrary> mLibraries;
    Sint64 mLastGUIDSeconds = -1;
    std::minstd_rand mRandom;
};

// Makes com the process's object factory (null clears it); the framework calls this.
void KWSetCOM(cIKWCOM* com);
