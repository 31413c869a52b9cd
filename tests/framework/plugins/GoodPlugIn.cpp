// A plug-in whose director starts and registers one class. Its objects count themselves in the
// director, so the library is not unloaded under them.

#include "framework/cKWCOMDirector.h"
#include "tests/framework/plugins/TestPlugIn.h"
#include "util/cKWRefCount.h"

namespace
{

class cGoodPlugInDirector : public cKWCOMDirector
{
public:
    cGoodPlugInDirector();
    Uint32 GetDirectorID() const override { return kGoodPlugInDirectorID; }
};

cGoodPlugInDirector& _Director()
{
    static cGoodPlugInDirector director;
    return director;
}

class cGoodPlugInObject : public cKWRefCount
{
public:
    cGoodPlugInObject() { _Director().AddRef(); }
    ~cGoodPlugInObject() override { _Director().RemoveRef(); }

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kGoodPlugInObjectIID)
            return cKWRefCount::QueryInterface(iid, out);
        *out = static_cast<cIKWUnknown*>(this);
        AddRef();
        return true;
    }
};

cIKWUnknown* _CreateObject()
{
    return new cGoodPlugInObject();
}

cGoodPlugInDirector::cGoodPlugInDirector()
{
    RegisterClass(kGoodPlugInObjectCID, _CreateObject);
}

} // namespace

extern "C" cIKWCOMDirector* KWDllGetKWCOMDirector()
{
    return &_Director();
}
