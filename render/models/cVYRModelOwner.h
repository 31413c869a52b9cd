#pragma once

#include "render/models/cIVYRModelDrawable.h"

// The drawable state an occupant keeps when it shows a model: the associated object, a tag, the
// pass flags and the draw info. The occupant kind supplies the world bounds and the first texture;
// the owner has no transform, hit test or drawing of its own.
class cVYRModelOwner : public virtual cIVYRModelDrawable
{
public:
    static constexpr Uint32 kDefaultPassFlags = 2;

    cVYRModelOwner() = default;
    cVYRModelOwner(const cVYRModelOwner&) = delete;
    cVYRModelOwner& operator=(const cVYRModelOwner&) = delete;
    // Releases the associated object.
    virtual ~cVYRModelOwner();

    // Ids 1 and kVYRModelDrawableIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    // The release that finds the count at 1 or 0 destroys the owner.
    Uint32 Release() override;

    cIKWUnknown* GetAssociatedObject() const override { return mpAssociatedObject; }
    void SetAssociatedObject(cIKWUnknown* object) override;
    Uint32 GetTag() const override { return mTag; }
    void SetTag(Uint32 tag) override { mTag = tag; }
    // The world bounds: an occupant has no model space of its own.
    void GetLocalBounds(Float32 (&box)[6]) const override;
    // Sets a record that is not the identity to it, advancing its serial; an identity record is
    // left as it is.
    void GetTransform(cVYRModelTransform& out) const override;
    void SetTransform(const cVYRModelTransform&) override {}
    bool HitTest(cVYRRayHitQuery&) const override { return false; }
    bool Draw(cVYRDrawContext&, Uint32) override { return true; }
    Uint32 GetPassFlags() const override { return mPassFlags; }
    void SetPassFlags(Uint32 flags) override { mPassFlags = flags; }
    void GetDrawInfo(cVYRModelDrawInfo& out) const override { out = mDrawInfo; }
    void SetDrawInfo(const cVYRModelDrawInfo& info) override { mDrawInfo = info; }
    cIVYRModelResource* GetSourceModel() const override { return nullptr; }

protected:
    // The box of a minimum and a maximum corner, as the bounds getters hand it out.
    static void JoinBounds(const Float32 (&minimum)[3], const Float32 (&maximum)[3],
                           Float32 (&box)[6])
    {
        for (int i = 0; i < 3; ++i)
        {
            box[i] = minimum[i];
            box[i + 3] = maximum[i];
        }
    }

private:
    cIKWUnknown* mpAssociatedObject = nullptr;
    Uint32 mTag = 0;
    Uint16 mRefCount = 0;
    Uint32 mPassFlags = kDefaultPassFlags;
    cVYRModelDrawInfo mDrawInfo;
};
