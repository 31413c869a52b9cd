// A plug-in whose director refuses to start: its class must never be created.

#include "framework/cKWCOMDirector.h"
#include "tests/framework/plugins/TestPlugIn.h"
#include "util/cKWRefCount.h"

namespace
{

cIKWUnknown* _CreateObject()
{
    return new cKWRefCount();
}

class cFailingPlugInDirector : public cKWCOMDirector
{
public:
    cFailingPlugInDirector() { RegisterClass(kFailingPlugInObjectCID, _CreateObject); }
    Uint32 GetDirectorID() const override { return kFailingPlugInDirectorID; }
    bool OnStart(cIKWCOM*) override { return false; }
};

} // namespace

extern "C" cIKWCOMDirector* KWDllGetKWCOMDirector()
{
    static cFailingPlugInDirector director;
    return &director;
}
