#include "render/cIVYRTextureManager.h"

Uint32 cVYRTexture::AddRef()
{
    return ++refCount;
}

Uint32 cVYRTexture::Release()
{
    if (refCount > 0)
        --refCount;
    if (refCount == 1 && owner)
    {
        // The manager may destroy the handle here: touch nothing of it afterwards.
        owner->ReturnForReuse(this);
        return 1;
    }
    if (refCount == 0)
    {
        delete this;
        return 0;
    }
    return refCount;
}
