/*
 * Frames a prop's saved record with a version and the derived class's fields, sizes the prop from
 * its exemplar and takes it out of the occupant manager. Write and Read follow the same order, so
 * a change to one needs the same change in the other. The derived classes supply their fields
 * through WriteFields and ReadFields, which report failure only through the stream.
 */
#include "city/cVYRPropOccupantVariant.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupantManager.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"

#include <algorithm>
#include <vector>

bool cVYRPropOccupantVariant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVariantVersion);
    if (!cVYRPropOccupant::Write(stream))
        return false;
    WriteFields(stream);
    return !stream.IsFailed();
}

bool cVYRPropOccupantVariant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    if (version != kVariantVersion)
    {
        KWLogError("Error: cVYRPropOccupantVariant::Read : Unknown record version (%08x)\n",
                   version);
        return false;
    }
    if (!cVYRPropOccupant::Read(stream))
        return false;
    ReadFields(stream);
    return !stream.IsFailed();
}

void cVYRPropOccupantVariant::ResizeFromExemplar(bool exactlyThree)
{
    Float32 size[3] = {kDefaultSize, kDefaultSize, kDefaultSize};
    std::vector<Float32> values;
    // Given five values, exactlyThree refuses them and the 16s stay; without it the first three
    // are used.
    if (GetPropertyFloat32Array(GetPropertyHolder(), kSizeProperty, values) &&
        (exactlyThree ? values.size() == 3 : values.size() >= 3))
    {
        // A size of 0 or below (or not a number) would make a box turned inside out.
        if (std::all_of(values.begin(), values.begin() + 3, [](Float32 v) { return v > 0; }))
            std::copy_n(values.begin(), 3, size);
        else
        {
            cKWPersistResourceKey key;
            _GetExemplarKey(key);
            KWLogError("Error: cVYRPropOccupantVariant::ResizeFromExemplar : Size of 0 or below "
                       "in exemplar %08x %08x %08x (%08x)\n",
                       key.type, key.group, key.instance, kSizeProperty);
        }
    }
    // The new box starts at the origin, so the position is read before the box is replaced and set
    // again after it; a prop at (100, 5, 40) ends there again.
    Float32 position[3];
    GetPosition(position);
    SetBoundingBox({0, 0, 0}, size);
    SetPosition(position[0], position[1], position[2]);
}

void cVYRPropOccupantVariant::_GetExemplarKey(cKWPersistResourceKey& key)
{
    cKWRefPtr<cIKWInheritingPropertyHolder> holder;
    if (GetPropertyHolder()->QueryInterface(kKWInheritingPropertyHolderIID, holder.AsPPVoid()) &&
        holder->GetParent())
        holder->GetParent()->GetResourceKey(key);
}

void cVYRPropOccupantVariant::RemoveFromOccupantManager()
{
    if (!TestFlags(kVYROccupantFlagFiled))
        return;
    // The shown flag goes first, then the attachment is hidden, and only then does the prop leave
    // the manager.
    if (TestFlags(kVYROccupantFlagShown) && GetAttachment())
    {
        ClearFlags(kVYROccupantFlagShown);
        GetAttachment()->SetVisible(false);
    }
    auto* manager = VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (!manager)
        return;
    manager->RemoveOccupant(this, false, 0);
    ClearFlags(kVYROccupantFlagFiled);
}
