// A plug-in whose director throws when it starts.

#include "framework/cKWCOMDirector.h"

#include <stdexcept>

namespace
{

class cThrowingPlugInDirector : public cKWCOMDirector
{
public:
    Uint32 GetDirectorID() const override { return 0x7e570400; }
    bool OnStart(cIKWCOM*) override { throw std::runtime_error("the plug-in gave up"); }
};

} // namespace

extern "C" cIKWCOMDirector* KWDllGetKWCOMDirector()
{
    static cThrowingPlugInDirector director;
    return &director;
}
