/*
 * Counts the references to an owner, which holds one on its associated object until that is
 * replaced or the owner is destroyed. Asked for local bounds, it gives its world bounds.
 */
#include "render/models/cVYRModelOwner.h"

cVYRModelOwner::~cVYRModelOwner()
{
    if (mpAssociatedObject)
        mpAssociatedObject->Release();
}

bool cVYRModelOwner::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRModelDrawableIID)
        return false;
    *out = static_cast<cIVYRModelDrawable*>(this);
    AddRef();
    return true;
}

Uint32 cVYRModelOwner::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRModelOwner::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

void cVYRModelOwner::SetAssociatedObject(cIKWUnknown* object)
{
    // Without this check, releasing the object could destroy it before it is referenced again.
    if (object == mpAssociatedObject)
        return;
    if (mpAssociatedObject)
        mpAssociatedObject->Release();
    mpAssociatedObject = object;
    if (mpAssociatedObject)
        mpAssociatedObject->AddRef();
}

void cVYRModelOwner::GetLocalBounds(Float32 (&box)[6]) const
{
    GetWorldBounds(box);
}

void cVYRModelOwner::GetTransform(cVYRModelTransform& out) const
{
    if (out.kind == 0)
        return;
    out.SetIdentity();
    ++out.serial;
}
