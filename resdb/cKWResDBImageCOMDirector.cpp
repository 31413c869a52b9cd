#include "resdb/cKWResDBImageCOMDirector.h"

#include "resdb/cKWBitmapFactory.h"
#include "resdb/cKWCursorFactory.h"
#include "resdb/cKWImageFactory.h"

cKWResDBImageCOMDirector::cKWResDBImageCOMDirector()
{
    RegisterClass(kKWImageFactoryCID, cKWImageFactory::Create);
    RegisterClass(kKWBitmapFactoryCID, cKWBitmapFactory::Create);
    // The cursor object the cursor resources hold comes with the window toolkit.
    RegisterClass(kKWCursorFactoryCID, cKWCursorFactory::Create);
}

cKWResDBImageCOMDirector* KWGetResDBImageCOMDirector()
{
    static cKWResDBImageCOMDirector director;
    return &director;
}
