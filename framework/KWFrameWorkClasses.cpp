/*
 * Pairs four class ids with factory functions, so that the director can create framework objects
 * by id alone.
 */
#include "framework/KWFrameWorkClasses.h"

#include "framework/cKWCOMDirector.h"
#include "framework/cKWFileSystemService.h"
#include "framework/cKWMessage.h"
#include "framework/cKWTickMessageServer.h"

namespace
{

cIKWUnknown* _CreateMessage()
{
    // The cast to the interface settles which base the returned cIKWUnknown pointer comes from. If
    // memory runs out, the null from the non-throwing new passes through it unchanged, here and in
    // the factories below.
    return static_cast<cIKWMessage*>(new (std::nothrow) cKWMessage());
}

cIKWUnknown* _CreateMessageServer()
{
    return static_cast<cIKWMessageServer*>(new (std::nothrow) cKWMessageServer());
}

cIKWUnknown* _CreateTickMessageServer()
{
    return static_cast<cIKWTickMessageServer*>(new (std::nothrow) cKWTickMessageServer());
}

cIKWUnknown* _CreateFileSystemService()
{
    return static_cast<cIKWFileSystemService*>(new (std::nothrow) cKWFileSystemService());
}

} // namespace

void KWRegisterFrameWorkClasses(cKWCOMDirector& director)
{
    director.RegisterClass(kKWMessageCID, _CreateMessage);
    director.RegisterClass(kKWMessageServerCID, _CreateMessageServer);
    director.RegisterClass(kKWTickMessageServerCID, _CreateTickMessageServer);
    director.RegisterClass(kKWFileSystemServiceCID, _CreateFileSystemService);
}
