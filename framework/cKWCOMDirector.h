#pragma once

#include "framework/cIKWCOMDirector.h"
#include "framework/cIKWFrameWorkHook.h"
#include "util/cPXString.h"

#include <map>
#include <vector>

// The base of every module's class registry. Directors live in static storage: counting never
// destroys one, and the count only tells whether the module may be unloaded. Its second
// interface is a framework hook that answers every notification with true.
class cKWCOMDirector : public cIKWCOMDirector, public cIKWFrameWorkHook
{
public:
    cKWCOMDirector() = default;
    ~cKWCOMDirector() override = default;
    cKWCOMDirector(const cKWCOMDirector&) = delete;
    cKWCOMDirector& operator=(const cKWCOMDirector&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // Also hands the factory and the path down to every adopted director.
    bool InitializeCOM(cIKWCOM* com, const cIKWString& libraryPath) override;
    bool OnStart(cIKWCOM* com) override;
    bool EnumClassObjects(KWClassEnumCallback callback, void* context) override;
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override;
    bool CanUnloadNow() const override { return mRefCount == 0; }
    Uint32 GetRefCount() const override { return mRefCount; }
    Uint32 RemoveRef() override;
    cKWFrameWork* FrameWork() const override { return mpFrameWork; }
    cIKWCOM* GetCOM() const override { return mpCOM; }
    Uint32 GetDirectorID() const override { return 0; }
    void GetLibraryPath(cIKWString& path) const override { path.Copy(mLibraryPath); }

    // False for a null function or a class id already registered here.
    bool RegisterClass(Uint32 classId, KWClassCreateFunc create);
    bool RegisterClassFactory(Uint32 classId, KWClassFactoryFunc factory);
    // Adopts a child without a reference and hands it this director's factory and path. The
    // adopter calls the child's OnStart when the child needs one.
    bool AddDirector(cIKWCOMDirector* child);

protected:
    enum eClassKind : Uint32
    {
        kClassKindCreate = 1,
        kClassKindFactory = 2,
    };
    struct cClassEntry
    {
        eClassKind kind;
        KWClassCreateFunc create;
        KWClassFactoryFunc factory;
    };

    Uint32 mRefCount = 0;
    cPXString mLibraryPath;
    cIKWCOM* mpCOM = nullptr;
    cKWFrameWork* mpFrameWork = nullptr;
    std::vector<cIKWCOMDirector*> mChildren;
    std::map<Uint32, cClassEntry> mClasses;
};

// The framework's exported director: the root under which the modules' directors are adopted.
// Built on the first call, with the framework's own classes registered.
cKWCOMDirector* KWGetCOMDirector();
