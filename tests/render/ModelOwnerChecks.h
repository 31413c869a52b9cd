#pragma once

// Checks for an occupant that takes the model owner mixin: one reference count for the whole
// object, the drawable id answered with the object's own drawable part, the occupant's ids
// untouched.

#include "render/models/cVYRModelOwner.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <initializer_list>

// `object` holds one reference of the caller's; `ownIds` are ids the occupant answers itself.
template <typename tOccupant>
void VYRExpectModelOwnerSharesTheCount(tOccupant* object, Uint32 passFlags,
                                       std::initializer_list<Uint32> ownIds)
{
    cIVYRModelDrawable* const drawable = static_cast<cIVYRModelDrawable*>(object);
    const Uint32 held = object->AddRef() - 1;
    object->Release();

    void* out = nullptr;
    ASSERT_TRUE(object->QueryInterface(kVYRModelDrawableIID, &out));
    EXPECT_EQ(out, static_cast<void*>(drawable));
    // The reference the query took is on the object's count, and the drawable's calls use it.
    EXPECT_EQ(drawable->AddRef(), held + 2);
    EXPECT_EQ(object->Release(), held + 1);
    EXPECT_EQ(drawable->Release(), held);

    for (Uint32 iid : ownIds)
    {
        SCOPED_TRACE(iid);
        void* own = nullptr;
        ASSERT_TRUE(object->QueryInterface(iid, &own));
        EXPECT_NE(own, static_cast<void*>(drawable));
        EXPECT_EQ(object->Release(), held);
    }
    // Asked through its drawable part, the object answers alike.
    ASSERT_TRUE(drawable->QueryInterface(kVYRModelDrawableIID, &out));
    EXPECT_EQ(out, static_cast<void*>(drawable));
    EXPECT_EQ(drawable->Release(), held);

    EXPECT_EQ(drawable->GetPassFlags(), passFlags);
    EXPECT_FALSE(object->QueryInterface(0x7e0badd1, &out));
}

// The last reference given up through the drawable part destroys the object; a count kept apart
// would leak it, which the leak checker reports. `only` holds the one reference there is.
template <typename tOccupant>
void VYRExpectDrawableReleaseDestroys(cKWRefPtr<tOccupant> only)
{
    cIVYRModelDrawable* drawable = nullptr;
    ASSERT_TRUE(only->QueryInterface(kVYRModelDrawableIID, reinterpret_cast<void**>(&drawable)));
    EXPECT_EQ(only.Detach()->Release(), 1u);
    EXPECT_EQ(drawable->Release(), 0u);
}
