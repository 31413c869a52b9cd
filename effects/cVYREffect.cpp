/*
 * Plays a group of component instances as one effect, and is itself such an instance, so effects
 * can nest. The manager sets it up through Init, adds components, starts it and polls
 * CheckFinished. Placement flows one way: SetTransform stores the given pair, derives an effective
 * pair from it according to the flags, and hands that to each component. Parameters are kept in
 * one word table and also passed on as they arrive. Start and Stop do nothing without a manager,
 * so the manager has to be set first and dropped last.
 */
#include "effects/cVYREffect.h"

#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantAttachment.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "render/models/VYRModelControls.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"

#include <cstring>
#include <stdexcept>

namespace
{

// The stored record takes the given parts; its own change counter moves on.
void EffectStore(cVYREffectTransform& stored, const cVYREffectTransform& given)
{
    const Uint8 serial = stored.serial;
    stored = given;
    stored.serial = static_cast<Uint8>(serial + 1);
}

// Acts only when the rotation bit is set; the translation and the other kind bits stay as they
// are.
void EffectStripRotation(cVYREffectTransform& transform)
{
    if ((transform.kind & cVYREffectTransform::kRotationSet) == 0)
        return;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            transform.rotation[i][j] = i == j ? 1.0f : 0.0f;
    transform.kind = static_cast<Uint8>(transform.kind & ~cVYREffectTransform::kRotationSet);
}

// Without a current view the rotation counts as 0, which makes the view turn an identity.
Sint32 EffectViewRotation()
{
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    return view ? view->rotation : 0;
}

} // namespace

cVYREffect::~cVYREffect() = default;

bool cVYREffect::QueryInterface(Uint32 iid, void** out)
{
    // Each id must yield the pointer of its own base, since the two interface bases lie at
    // different addresses. On an unknown id the out pointer is not written.
    if (iid == kKWUnknownIID)
        *out = static_cast<cIVYREffect*>(this);
    else if (iid == kVYREffectInstanceIID)
        *out = static_cast<cIVYREffectInstance*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYREffect::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYREffect::Release()
{
    // The count starts at 0, so a release at 0 or 1 destroys the object; nothing may touch it
    // afterwards.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

// ---- The manager's side

void cVYREffect::Init(const sVYREffectRecord& record)
{
    // The mask is 511, which keeps bits 0 to 8, the range TestFlag accepts.
    mFlags = record.flags & ((1u << kFlagBits) - 1);
    mFinishMessageType = 0;
    mHandle = 0;
    // A record of kind 0 is skipped, so its serial does not move either.
    for (cVYREffectTransform* transform : {&mParent, &mLocal, &mEffectiveParent, &mEffectiveLocal})
        if (transform->kind != 0)
        {
            transform->SetIdentity();
            ++transform->serial;
        }
    mStartMessageType = record.startMessageType;
    mStartData1 = record.startData1;
    mStartData2 = record.startData2;
    mParameters.clear();
    mParameterValues.clear();
}

void cVYREffect::ReapplyParameters()
{
    // AddComponent does not pass on earlier parameters, so components added after a SetParameter
    // get them here. Dynamic parameters are not stored and cannot be repeated.
    for (sComponent& component : mComponents)
        for (Uint32 id = 0; id < mParameters.size(); ++id)
            if (mParameters[id].count != 0)
                component.instance->SetParameter(id, &mParameterValues[mParameters[id].offset],
                                                 mParameters[id].count);
}

bool cVYREffect::CheckFinished()
{
    // An effect that is not started or has no description counts as finished, with no stop and no
    // message.
    if (!mbStarted || mDescriptionIndex < 0)
        return true;
    if (mFlags & kFlagNeverFinishes)
        return false;
    for (const sComponent& component : mComponents)
        if ((component.flags & kComponentPassive) == 0 && component.instance->IsActive())
            return false;
    // With this flag idle components are not enough: a soft stop must have come first. Stop(0)
    // sets mbStopping and leaves mbStarted set, so the effect ends at the first poll that finds no
    // active component it must wait for.
    if ((mFlags & kFlagFinishesAfterStop) && !mbStopping)
        return false;
    // While a manager is set this clears mbStarted, so the next poll leaves at the first test and
    // the finish message is not posted again.
    Stop(1);
    if (mFinishMessageType != 0)
        _Post(mFinishMessageType, mFinishData, 0, false);
    return true;
}

void cVYREffect::Detach()
{
    // Must come before the reset: without a manager Stop returns at once and the components would
    // run on.
    if (mbStarted)
        Stop(1);
    mpManager.Reset();
}

cIVYREffectInstance* cVYREffect::GetComponent(Uint32 index) const
{
    // The pointer is lent: no reference is added for the caller.
    return index < mComponents.size() ? mComponents[index].instance.get() : nullptr;
}

// ---- Playing

void cVYREffect::Start(Uint32 mode)
{
    if (!mpManager)
        return;
    for (sComponent& component : mComponents)
        component.instance->Start(mode);
    // A quiet start skips only the manager's start actions; the start message below is still
    // posted.
    if (mode != kVYREffectStartQuiet && mDescriptionIndex >= 0)
        mpManager->DoStartActions(*this);
    if (mStartMessageType != 0)
        _Post(mStartMessageType, mStartData1, mStartData2, true);
    // Starting again during a soft stop cancels the stopping state, so an effect with
    // kFlagFinishesAfterStop waits for a new stop.
    mbStarted = true;
    mbStopping = false;
}

void cVYREffect::Stop(Uint32 mode)
{
    if (!mpManager)
        return;
    if (mode == 0 && (mFlags & kFlagSoftStopIsImmediate))
        mode = 1;
    for (sComponent& component : mComponents)
        component.instance->Stop(mode);
    // Holds the manager: the follow-up effect it plays may let this effect go.
    const cKWRefPtr<cIVYREffectsManager> manager = mpManager;
    // Mode 2 stops the components without the manager's stop actions.
    if (mode != 2 && mDescriptionIndex >= 0)
        manager->DoStopActions(*this);
    // Any mode but 0 ends the effect now. Mode 0 keeps mbStarted set, so that CheckFinished goes
    // on watching the components until they run out.
    if (mode != 0)
    {
        mbStarted = false;
        mbStopping = false;
    }
    else
        mbStopping = true;
}

void cVYREffect::Update(Float32 dt)
{
    // Does not look at mbStarted: the components' own state decides, so those still active after a
    // soft stop keep running.
    for (sComponent& component : mComponents)
        if (component.instance->IsActive())
            component.instance->Update(dt);
}

void cVYREffect::_Post(Uint32 type, Uint32 data1, Uint32 data2, bool withObject)
{
    cKWRefPtr<cIKWMessageServer> server;
    // Without a message server the message is dropped silently.
    if (!GetMessageServer(server))
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    message->SetData(1, data1);
    if (withObject)
    {
        message->SetData(2, data2);
        message->SetObject2(static_cast<cIVYREffect*>(this));
    }
    server->Post(message, false);
}

// ---- Placement

void cVYREffect::SetParentTransform(const cVYREffectTransform& transform)
{
    // Goes through the full SetTransform even though one half is unchanged, because the effective
    // pair and each component's place depend on both. The serial of the unchanged half moves on
    // too.
    const cVYREffectTransform local = mLocal;
    SetTransform(local, transform);
}

void cVYREffect::SetLocalTransform(const cVYREffectTransform& transform)
{
    const cVYREffectTransform parent = mParent;
    SetTransform(transform, parent);
}

void cVYREffect::GetParentTransform(cVYREffectTransform& out) const
{
    // This is the stored record: stripped of rotation if the flag asks for it, but neither folded
    // nor turned with the view.
    EffectStore(out, mParent);
}

void cVYREffect::GetLocalTransform(cVYREffectTransform& out) const
{
    EffectStore(out, mLocal);
}

bool cVYREffect::GetPosition(Float32 (&out)[3]) const
{
    // The view turn may be left out here because it pivots about the effect's own centre and so
    // does not move it.
    cVYREffectTransform placed;
    VYRCombineEffectTransforms(mParent, mLocal, placed);
    for (int i = 0; i < 3; ++i)
        out[i] = placed.translation[i];
    return true;
}

void cVYREffect::SetTransform(const cVYREffectTransform& local, const cVYREffectTransform& parent)
{
    EffectStore(mLocal, local);
    EffectStore(mParent, parent);
    // Stripping comes before the effective pair is derived, so that the pair inherits it.
    if (mFlags & kFlagStripRotations)
    {
        EffectStripRotation(mLocal);
        EffectStripRotation(mParent);
    }
    // Folding moves the whole placement into the parent; components then get only their own offset
    // as local transform.
    if (mFlags & kFlagFoldLocal)
    {
        VYRCombineEffectTransforms(mParent, mLocal, mEffectiveParent);
        mEffectiveLocal.SetIdentity();
    }
    else
    {
        EffectStore(mEffectiveParent, mParent);
        EffectStore(mEffectiveLocal, mLocal);
    }
    // Changes only the effective parent, so it has to run after that is built and before the
    // components are placed.
    if (mFlags & kFlagTurnWithView)
        _TurnWithView();
    for (sComponent& component : mComponents)
        _PlaceComponent(component);
}

void cVYREffect::_TurnWithView()
{
    static constexpr Float32 kQuarterTurns[4] = {1, 0, -1, 0};
    // The mask brings any rotation into 0 to 3; -1 becomes 3.
    const Uint32 r = static_cast<Uint32>(EffectViewRotation()) & 3;
    // The table holds the cosine of each quarter turn, and its neighbours give the two sine terms.
    // For r = 1, c = 0, s1 = -1 and s2 = 1, so x' = -z and z' = x. A centre at x 10, z 4 then gets
    // the translation 14 and -6, which maps it back onto itself.
    const Float32 c = kQuarterTurns[r];
    const Float32 s1 = kQuarterTurns[(r + 1) & 3];
    const Float32 s2 = kQuarterTurns[(r + 3) & 3];
    Float32 centre[3] = {mEffectiveLocal.translation[0], mEffectiveLocal.translation[1],
                         mEffectiveLocal.translation[2]};
    if (mEffectiveParent.kind != 0)
        VYRTransformModelPoint(mEffectiveParent, centre);
    cVYREffectTransform turn;
    const Float32 rows[3][3] = {{c, 0, s1}, {0, 1, 0}, {s2, 0, c}};
    std::memcpy(turn.rotation, rows, sizeof(rows));
    // About the vertical axis through the centre: p' = centre + M (p - centre).
    turn.translation[0] = centre[0] - (c * centre[0] + s1 * centre[2]);
    turn.translation[1] = 0.0f;
    turn.translation[2] = centre[2] - (s2 * centre[0] + c * centre[2]);
    turn.kind = static_cast<Uint8>(mEffectiveParent.kind | 5);
    // Saved because the combination writes over the record it reads; the final kind is built from
    // the old one.
    const Uint8 oldKind = mEffectiveParent.kind;
    if (oldKind != 0)
        VYRCombineEffectTransforms(turn, mEffectiveParent, mEffectiveParent);
    else
    {
        // The whole record is replaced, so the serial has to be carried over by hand.
        const Uint8 serial = mEffectiveParent.serial;
        mEffectiveParent = turn;
        mEffectiveParent.serial = serial;
    }
    mEffectiveParent.kind = static_cast<Uint8>(oldKind | 5);
}

void cVYREffect::_PlaceComponent(sComponent& component)
{
    cVYREffectTransform local;
    // Only the local side takes in the component's offset; the parent is passed separately, so a
    // nested effect can apply its own flags to both.
    VYRCombineEffectTransforms(mEffectiveLocal, component.offset, local);
    component.instance->SetTransform(local, mEffectiveParent);
}

bool cVYREffect::AddComponent(cIVYREffectInstance* instance, const cVYREffectTransform& offset,
                              Uint32 componentFlags)
{
    if (!instance)
        return false;
    sComponent component;
    EffectStore(component.offset, offset);
    component.instance = instance;
    component.flags = componentFlags;
    mComponents.push_back(component);
    // A new component is placed at once but not started, even if the effect is already playing.
    _PlaceComponent(mComponents.back());
    return true;
}

bool cVYREffect::AttachTo(cIVYROccupant* occupant)
{
    cIVYROccupantAttachment* attachment = occupant ? occupant->GetAttachment() : nullptr;
    if (!attachment)
        return false;
    const Sint16 count = attachment->GetItemCount();
    if (count <= 0)
        return false;
    std::vector<cIKWUnknown*> items(static_cast<size_t>(count), nullptr);
    Sint16 copied = count;
    attachment->GetItems(items.data(), copied);
    cIKWUnknown* first = copied > 0 ? items[0] : nullptr;
    // Up to here nothing has changed, so a false return leaves the effect as it was.
    if (!first)
        return false;
    // Cleared before the placement below, which would otherwise turn with the view. It stays clear
    // until the next Init.
    mFlags &= ~kFlagTurnWithView;
    cVYREffectTransform placement;
    cKWRefPtr<cIVYRModelDrawable> drawable;
    // A first item that is not a drawable still counts as attached; the effect then gets a default
    // placement.
    if (first->QueryInterface(kVYRModelDrawableIID, drawable.AsPPVoid()) && drawable)
        drawable->GetTransform(placement);
    SetLocalTransform(placement);
    SetDynamicParameter(kVYREffectParameterAttached, first, 1);
    return true;
}

void cVYREffect::SetFinishMessage(Uint32 type, Uint32 data)
{
    // Type 0 means no message. Init resets the type, so this has to be called after it.
    mFinishMessageType = type;
    mFinishData = data;
}

// ---- Parameters

bool cVYREffect::SetParameterTriples(Uint32 id, const Float32* values, Uint32 count)
{
    // The limit is 21845 triples, or 65535 words, the most a 16-bit count can hold. It also keeps
    // the product below from wrapping.
    if (count > 0xffffu / 3)
        return false;
    return SetParameter(id, reinterpret_cast<const Uint32*>(values), count * 3);
}

void cVYREffect::SetParameter(Uint32 id, const Float32* values, Uint32 count)
{
    // The cast selects the Uint32 overload; without it this would call itself forever. The float
    // bits are stored unchanged.
    SetParameter(id, reinterpret_cast<const Uint32*>(values), count);
}

bool cVYREffect::SetParameter(Uint32 id, const Uint32* values, Uint32 count)
{
    if ((mFlags & kFlagParametersLocked) || count == 0 || id >= kParameterCount || !values ||
        count > 0xffffu)
        return false;
    // The table is made on first use, and Init empties it again.
    if (mParameters.empty())
        mParameters.resize(kParameterCount);
    sParameter& entry = mParameters[id];
    // A count of 0 marks an unset entry. The first set fixes the length: three words at offset 0
    // put the next parameter at offset 3, and a later set of another length is refused.
    if (entry.count == 0)
    {
        // Offsets are 16-bit: a table that would outgrow them takes no more parameters.
        if (mParameterValues.size() + count > 0xffffu)
            return false;
        entry.offset = static_cast<Uint16>(mParameterValues.size());
        entry.count = static_cast<Uint16>(count);
        mParameterValues.resize(mParameterValues.size() + count, 0);
    }
    else if (entry.count != count)
        return false;
    // Stored before it is passed on, so the value is kept for ReapplyParameters even when no
    // component takes it and the result is false.
    std::memcpy(&mParameterValues[entry.offset], values, count * sizeof(Uint32));
    bool taken = false;
    // The call stands left of the ||, so that each component gets the value even after another has
    // taken it.
    for (sComponent& component : mComponents)
        taken = component.instance->SetParameter(id, values, count) || taken;
    return taken;
}

bool cVYREffect::SetDynamicParameter(Uint32 id, const void* values, Uint32 count)
{
    if (mFlags & kFlagParametersLocked)
        return false;
    bool taken = false;
    for (sComponent& component : mComponents)
        taken = component.instance->SetDynamicParameter(id, values, count) || taken;
    return taken;
}

bool cVYREffect::TestFlag(Uint32 bit) const
{
    // The check also keeps the shift below the width of the word.
    if (bit >= kFlagBits)
        throw std::out_of_range("bitset");
    return (mFlags >> bit) & 1u;
}
