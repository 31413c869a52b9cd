#include "resdb/cKWResDBImageCOMDirector.h"

#include "resdb/cKWBitmapFactory.h"
#include "resdb/cKWImageFactory.h"

cKWResDBImageCOMDirector::cKWResDBImageCOMDirector()
{
    RegisterClass(kKWImageFactoryCID, cKWImageFactory::Create);
    RegisterClass(kKWBitmapFactoryCID, cKWBitmapFactory::Create);
    // Waits for ui/: the cursor resource factory (0xc8696797) and the cursor (0x286a98a8).
}

cKWResDBImageCOMDirector* KWGetResDBImageCOMDirector()
{
    static cKWResDBImageCOMDirector director;
    return &director;
}
