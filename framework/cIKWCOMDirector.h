#pragma once

#include "framework/KWFrameWorkIDs.h"

class cIKWCOM;
class cIKWString;
class cKWFrameWork;

// A creation function makes a new object with a count of 0 and answers its base interface, or
// null when it cannot.
using KWClassCreateFunc = cIKWUnknown* (*)();
// A factory function makes the object in the asked interface itself.
using KWClassFactoryFunc = bool (*)(Uint32 iid, void** out);
// Called once per class id; false stops the enumeration.
using KWClassEnumCallback = bool (*)(Uint32 classId, void* context);

// The class registry of one module. The object factory asks every registered director in turn;
// a director asks the directors it adopted before its own classes.
class cIKWCOMDirector : public cIKWUnknown
{
public:
    // Hands the director its object factory and the path of the library it came from.
    virtual bool InitializeCOM(cIKWCOM* com, const cIKWString& libraryPath) = 0;
    // Called by whoever adopted or loaded the director, once it is in place.
    virtual bool OnStart(cIKWCOM* com) = 0;
    virtual bool EnumClassObjects(KWClassEnumCallback callback, void* context) = 0;
    virtual bool GetClassObject(Uint32 classId, Uint32 iid, void** out) = 0;
    // True when nothing holds the module's code any more.
    virtual bool CanUnloadNow() const = 0;
    virtual Uint32 GetRefCount() const = 0;
    // Lowers the count without ever going below 0; directors are never destroyed by counting.
    virtual Uint32 RemoveRef() = 0;
    virtual cKWFrameWork* FrameWork() const = 0;
    virtual cIKWCOM* GetCOM() const = 0;
    virtual Uint32 GetDirectorID() const = 0;
    virtual void GetLibraryPath(cIKWString& path) const = 0;

    bool CreateInstance(Uint32 classId, Uint32 iid, void** out)
    {
        return GetClassObject(classId, iid, out);
    }
};

// Every plug-in library, and the program itself, exports this to hand out its director.
extern "C" cIKWCOMDirector* KWDllGetKWCOMDirector();
using KWDllGetKWCOMDirectorFunc = cIKWCOMDirector* (*)();
constexpr const char* kKWDllGetKWCOMDirectorName = "KWDllGetKWCOMDirector";
