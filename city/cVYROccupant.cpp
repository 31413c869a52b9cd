/*
 * Implements the shared occupant behaviour around one atomic state byte, which holds the lifecycle
 * bits, the property set's progress bits and, in its upper half, the highlight. Init and Shutdown
 * set and clear the initialized bit and announce creation and destruction; changes of highlight,
 * visibility and groups post messages of their own. The property set is built in place on first
 * use: writers go through the accessor that makes it, while group queries read it only if it
 * exists. Read belongs before Init, because it clears the initialized bit and marks the occupant
 * restored.
 */
#include "city/cVYROccupant.h"

#include "city/cVYROccupantAttachment.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <thread>
#include <utility>

namespace
{

// The flag values that live only while the game runs.
constexpr Uint8 kOccupantUnsavedFlags = 0x22;
constexpr Float32 kOccupantCellSize = 16.0f;
// Keeps an occupant that ends on a cell edge out of the neighbouring cell.
constexpr Float32 kOccupantCellInset = 0.01f;

// Leaves groups untouched when the exemplar is missing, so callers pass an empty vector; found
// tells a missing exemplar from one that declares no groups.
void _ExemplarGroups(const cKWPersistResourceKey& key, std::vector<Uint32>& groups, bool& found)
{
    found = false;
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!manager || !manager->GetResource(key, kKWExemplarIID,
                                          reinterpret_cast<void**>(exemplar.AsOutParam()), 0, 0))
        return;
    found = exemplar;
    if (exemplar)
        GetPropertyUint32Array(exemplar->GetPropertySet(), kVYROccupantGroupsProperty, groups);
}

} // namespace

// The attachment moves to a local, so mpAttachment is already null while it is released, and the
// inner scope ends that release before the property set goes. A union member is not destroyed
// automatically, hence the explicit destructor call, made only when the set was built.
void cVYROccupant::_ReleaseParts()
{
    {
        const cKWRefPtr<cIVYROccupantAttachment> attachment = std::move(mpAttachment);
    }
    if (_State() & kStatePropertiesMade)
        mProperties.~cProperties();
}

// Retries until no other thread has changed the byte in between; a plain load and store could lose
// a property bit set meanwhile. For example, state 0x3d with keep 0x0f and add 0x50 becomes 0x5d.
void cVYROccupant::_ChangeState(Uint8 keep, Uint8 add)
{
    Uint8 state = _State();
    while (!mState.compare_exchange_weak(state, static_cast<Uint8>((state & keep) | add),
                                         std::memory_order_relaxed))
    {
    }
}

// The thread whose fetch_or finds the claimed bit clear builds the set; the others yield until the
// made bit appears. The release on that bit pairs with the acquire loads, so whoever sees it also
// sees the finished set.
void cVYROccupant::_MakeProperties()
{
    if ((mState.fetch_or(kStatePropertiesClaimed, std::memory_order_acquire) &
         kStatePropertiesClaimed) == 0)
    {
        new (&mProperties) cProperties(*this);
        mState.fetch_or(kStatePropertiesMade, std::memory_order_release);
        return;
    }
    while ((mState.load(std::memory_order_acquire) & kStatePropertiesMade) == 0)
        std::this_thread::yield();
}

cIKWUnknown* cVYROccupant::Create()
{
    return static_cast<cIVYROccupant*>(new cVYROccupant());
}

// Other ids build the property set if need be and return before the AddRef here. The set passes
// back only ids answered above, so the two cannot call each other endlessly.
bool cVYROccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kVYROccupantIID)
        *out = static_cast<cIVYROccupant*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return _Properties().QueryInterface(iid, out);
    AddRef();
    return true;
}

// A second call does nothing. The bit is set before the highlight is reset because SetHighlight
// posts only for an initialized occupant; a restored one whose highlight is already 0 posts
// nothing.
bool cVYROccupant::Init()
{
    if (IsInitialized())
        return true;
    _ChangeState(0xff, kStateInitialized);
    if (IsRestored())
        SetHighlight(0, false);
    else
        PostOccupantMessage(kVYRMessageCreateOccupant, 0);
    return true;
}

bool cVYROccupant::Shutdown()
{
    if (IsInitialized())
    {
        _ChangeState(static_cast<Uint8>(~kStateInitialized), 0);
        PostOccupantMessage(kVYRMessageDestroyOccupant, 0);
    }
    return true;
}

void cVYROccupant::GetPosition(Float32 (&position)[3]) const
{
    std::fill(std::begin(position), std::end(position), 0.0f);
}

void cVYROccupant::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    std::fill(std::begin(minimum), std::end(minimum), 0.0f);
    std::fill(std::begin(maximum), std::end(maximum), 0.0f);
}

// Both corners are moved inwards before the division, and the last cells are inclusive. A box from
// 16 to 32 gives floor(16.01 / 16) = 1 and floor(31.99 / 16) = 1, one cell; floor also keeps
// negative positions in the right cell.
void cVYROccupant::GetCellRect(Sint32 (&rect)[4]) const
{
    Float32 minimum[3];
    Float32 maximum[3];
    GetBoundingBox(minimum, maximum);
    rect[0] =
        static_cast<Sint32>(std::floor((minimum[0] + kOccupantCellInset) / kOccupantCellSize));
    rect[1] =
        static_cast<Sint32>(std::floor((minimum[2] + kOccupantCellInset) / kOccupantCellSize));
    rect[2] =
        static_cast<Sint32>(std::floor((maximum[0] - kOccupantCellInset) / kOccupantCellSize));
    rect[3] =
        static_cast<Sint32>(std::floor((maximum[2] - kOccupantCellInset) / kOccupantCellSize));
}

// Mask value 1 selects mCounter1 and 2 selects mCounter2. Both are bytes and wrap from 255 to 0;
// the answer is mCounter2 whichever was changed.
Uint8 cVYROccupant::IncrementCounter(Uint8 mask)
{
    if (mask & 1)
        ++mCounter1;
    if (mask & 2)
        ++mCounter2;
    return mCounter2;
}

// There is no floor at zero: a decrement from 0 gives 255, so calls must balance IncrementCounter.
Uint8 cVYROccupant::DecrementCounter(Uint8 mask)
{
    if (mask & 1)
        --mCounter1;
    if (mask & 2)
        --mCounter2;
    return mCounter2;
}

bool cVYROccupant::IsCounterZero(Uint8 mask) const
{
    if (mask & 1)
        return mCounter1 == 0;
    if (mask & 2)
        return mCounter2 == 0;
    return true;
}

// Does nothing without a message server or a message. Visibility is read at the time of the call,
// so callers change the flags first.
void cVYROccupant::PostOccupantMessage(Uint32 type, Uint32 data)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message = server ? KWCreateMessage(type) : nullptr;
    if (!message)
        return;
    cIVYROccupant* self = this;
    message->SetDataPointer(1, self);
    message->SetObject2(self);
    message->SetData(2, TestFlags(kVYROccupantFlagVisible) ? 1 : 0);
    message->SetData(3, mType);
    message->SetData(4, data);
    // Attached drawables follow a move in the same frame.
    if (type == kVYRMessageMoveOccupant && mpAttachment)
        server->Send(message);
    else
        server->Post(message, false);
}

// Highlight 3 is stored as 0x30, while the 0x0f mask keeps the state bits. Before Init the change
// is silent; afterwards changeOnly picks the general change message instead of the one that
// carries the old and new values.
void cVYROccupant::SetHighlight(Uint8 value, bool changeOnly)
{
    const Uint8 old = GetHighlight();
    if (value == old)
        return;
    _ChangeState(0x0f, static_cast<Uint8>(value << 4));
    if (!IsInitialized())
        return;
    if (changeOnly)
    {
        PostOccupantMessage(kVYRMessageChangeOccupant, 0);
        return;
    }
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message =
        server ? KWCreateMessage(kVYRMessageOccupantHighlightChange) : nullptr;
    if (!message)
        return;
    cIVYROccupant* self = this;
    message->SetDataPointer(1, self);
    message->SetObject2(self);
    message->SetData(2, old);
    message->SetData(3, GetHighlight());
    server->Post(message, false);
}

// Stores the flag before posting, since the message reports the visibility it finds. An unchanged
// flag posts nothing, even with notify set.
void cVYROccupant::SetFlagAndNotify(bool visible, bool notify)
{
    const Uint8 flags = visible ? mFlags | kVYROccupantFlagVisible
                                : mFlags & static_cast<Uint8>(~kVYROccupantFlagVisible);
    if (flags == mFlags)
        return;
    mFlags = flags;
    if (notify)
        PostOccupantMessage(kVYRMessageChangeOccupant, 0);
}

cIVYROccupantAttachment* cVYROccupant::GetOrCreateAttachment()
{
    if (!mpAttachment)
        mpAttachment = new cVYROccupantAttachment();
    return mpAttachment;
}

void cVYROccupant::SetAttachment(cIVYROccupantAttachment* attachment)
{
    mpAttachment = attachment;
}

// Never builds the property set: without one, or with a value that is not a Uint32 array, the
// answer is false.
bool cVYROccupant::IsInGroup(Uint32 group) const
{
    // Read in place: filters ask this of every occupant they meet.
    const cProperties* properties = _PropertiesIfMade();
    const cIKWProperty* property =
        properties ? properties->GetProperty(kVYROccupantGroupsProperty) : nullptr;
    const cKWVariant* value = property ? property->GetPropertyValue() : nullptr;
    if (!value || value->GetType() != (cKWVariant::kTypeArray | cKWVariant::kTypeUint32))
        return false;
    const auto* groups = static_cast<const Uint32*>(value->GetArrayData());
    return std::find(groups, groups + value->GetCount(), group) != groups + value->GetCount();
}

// The list is read through the exemplar first, so inherited groups are copied along: with 5
// inherited, adding 7 stores 5 and 7. A group already present stores and posts nothing.
void cVYROccupant::AddToGroup(Uint32 group)
{
    cProperties& properties = _Properties();
    std::vector<Uint32> groups;
    GetPropertyUint32Array(&properties, kVYROccupantGroupsProperty, groups);
    if (std::find(groups.begin(), groups.end(), group) != groups.end())
        return;
    groups.push_back(group);
    // Stored as the occupant's own, so that its list then overrides the exemplar's, which
    // stays as it was.
    cKWVariant value;
    value.SetUint32Array(groups.data(), static_cast<Uint32>(groups.size()));
    properties.AddPropertyValue(kVYROccupantGroupsProperty, &value, false);
    PostOccupantMessage(kVYRMessageOccupantGroupChanged, group);
}

// Zeros are skipped and duplicates merge in the set, so a list holding only zeros answers false.
bool cVYROccupant::GetGroups(std::set<Uint32>& groups) const
{
    groups.clear();
    std::vector<Uint32> list;
    GetPropertyUint32Array(_PropertiesIfMade(), kVYROccupantGroupsProperty, list);
    for (Uint32 group : list)
        if (group != 0)
            groups.insert(group);
    return !groups.empty();
}

// A first byte of 0xff marks the rectangle as unset; rect is then left as it was.
bool cVYROccupant::GetBucketRect(Uint8 (&rect)[4]) const
{
    if (mBucketRect[0] == kUnsetRect)
        return false;
    std::copy(std::begin(mBucketRect), std::end(mBucketRect), rect);
    return true;
}

void cVYROccupant::SetBucketRect(const Uint8 (&rect)[4])
{
    std::copy(std::begin(rect), std::end(rect), mBucketRect);
}

// Goes through the virtual SetFlagByte, so a kind that overrides it sees the change; no message is
// posted here.
void cVYROccupant::SetFlags(Uint8 bits)
{
    const Uint8 flags = mFlags | bits;
    if (flags != mFlags)
        SetFlagByte(flags);
}

void cVYROccupant::ClearFlags(Uint8 bits)
{
    const Uint8 flags = mFlags & static_cast<Uint8>(~bits);
    if (flags != mFlags)
        SetFlagByte(flags);
}

// The order and widths must match Read. Counters 2 and 5 are packed as 0x0205, and flags 0x23 are
// saved as 0x01. Writing builds the property set if nothing has used it yet.
bool cVYROccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    stream.WriteUint16(static_cast<Uint16>(mCounter1 << 8 | mCounter2));
    stream.WriteUint8(GetHighlight());
    stream.WriteUint8(mFlags & static_cast<Uint8>(~kOccupantUnsavedFlags));
    stream.WriteUint32(mType);
    stream.WriteBytes(mBucketRect, sizeof(mBucketRect));
    _Properties().Write(stream);
    return !stream.IsFailed();
}

bool cVYROccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    Uint16 counters = 0;
    if (stream.ReadUint16(&counters))
    {
        mCounter1 = static_cast<Uint8>(counters >> 8);
        mCounter2 = static_cast<Uint8>(counters);
    }
    Uint8 highlight = 0;
    // Only the property bits survive, because the set may already be built; the initialized bit
    // and the old highlight are dropped.
    if (stream.ReadUint8(&highlight))
        _ChangeState(kStatePropertiesClaimed | kStatePropertiesMade,
                     static_cast<Uint8>(highlight << 4 | kStateRestored));
    stream.ReadUint8(&mFlags);
    stream.ReadUint32(&mType);
    stream.ReadBytes(mBucketRect, sizeof(mBucketRect));
    _Properties().Read(stream);
    return !stream.IsFailed();
}

bool VYRIsExemplarInOccupantGroup(const cKWPersistResourceKey& key, Uint32 group)
{
    std::vector<Uint32> groups;
    bool found = false;
    _ExemplarGroups(key, groups, found);
    return found && std::find(groups.begin(), groups.end(), group) != groups.end();
}

void VYRGetExemplarOccupantGroups(const cKWPersistResourceKey& key, std::vector<Uint32>& groups)
{
    groups.clear();
    bool found = false;
    _ExemplarGroups(key, groups, found);
}
