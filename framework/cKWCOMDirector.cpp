#include "framework/cKWCOMDirector.h"

#include "framework/KWFrameWorkClasses.h"
#include "framework/cIKWCOM.h"

#include <algorithm>

bool cKWCOMDirector::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID)
        *out = static_cast<cIKWCOMDirector*>(this);
    else if (iid == kKWFrameWorkHookIID)
        *out = static_cast<cIKWFrameWorkHook*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cKWCOMDirector::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWCOMDirector::Release()
{
    return RemoveRef();
}

Uint32 cKWCOMDirector::RemoveRef()
{
    if (mRefCount > 0)
        --mRefCount;
    return mRefCount;
}

bool cKWCOMDirector::InitializeCOM(cIKWCOM* com, const cIKWString& libraryPath)
{
    mpCOM = com;
    mpFrameWork = com ? com->FrameWork() : nullptr;
    mLibraryPath.Copy(libraryPath);
    for (cIKWCOMDirector* child : mChildren)
        child->InitializeCOM(com, libraryPath);
    return true;
}

bool cKWCOMDirector::OnStart(cIKWCOM*)
{
    return true;
}

bool cKWCOMDirector::EnumClassObjects(KWClassEnumCallback callback, void* context)
{
    if (!callback)
        return false;
    for (const auto& [classId, entry] : mClasses)
    {
        if (!callback(classId, context))
            return false;
    }
    for (cIKWCOMDirector* child : mChildren)
    {
        if (!child->EnumClassObjects(callback, context))
            return false;
    }
    return true;
}

bool cKWCOMDirector::GetClassObject(Uint32 classId, Uint32 iid, void** out)
{
    if (!out)
        return false;
    for (cIKWCOMDirector* child : mChildren)
    {
        if (child->GetClassObject(classId, iid, out))
            return true;
    }
    *out = nullptr;
    const auto found = mClasses.find(classId);
    if (found == mClasses.end())
        return false;
    const cClassEntry& entry = found->second;
    if (entry.kind == kClassKindFactory)
    {
        if (entry.factory(iid, out))
            return true;
        *out = nullptr;
        return false;
    }
    cIKWUnknown* object = entry.create();
    if (!object)
        return false;
    // Held across the query so that a refused interface destroys the new object.
    object->AddRef();
    const bool answered = object->QueryInterface(iid, out);
    object->Release();
    if (!answered)
        *out = nullptr;
    return answered;
}

bool cKWCOMDirector::RegisterClass(Uint32 classId, KWClassCreateFunc create)
{
    if (!create)
        return false;
    return mClasses.emplace(classId, cClassEntry{kClassKindCreate, create, nullptr}).second;
}

bool cKWCOMDirector::RegisterClassFactory(Uint32 classId, KWClassFactoryFunc factory)
{
    if (!factory)
        return false;
    return mClasses.emplace(classId, cClassEntry{kClassKindFactory, nullptr, factory}).second;
}

bool cKWCOMDirector::AddDirector(cIKWCOMDirector* child)
{
    if (!child || child == static_cast<cIKWCOMDirector*>(this))
        return false;
    if (std::find(mChildren.begin(), mChildren.end(), child) != mChildren.end())
        return false;
    child->InitializeCOM(mpCOM, mLibraryPath);
    mChildren.push_back(child);
    return true;
}

cKWCOMDirector* KWGetCOMDirector()
{
    static cKWCOMDirector director;
    static const bool registered = (KWRegisterFrameWorkClasses(director), true);
    static_cast<void>(registered);
    return &director;
}
