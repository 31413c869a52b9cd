#include "city/cVYRSignpostOccupant.h"

#include "app/cIVYRAnimationTickManager.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYROccupantFilter.h"
#include "city/cIVYROccupantManager.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRPropDeveloper.h"

namespace
{

constexpr Uint32 kSignpostViewMessages[] = {kVYRMessageViewZRChange3,
                                            kVYRMessagePostViewFilterChange};

} // namespace

cIKWUnknown* cVYRSignpostOccupant::Create()
{
    return static_cast<cIVYRPropOccupant*>(new cVYRSignpostOccupant());
}

bool cVYRSignpostOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRSignpostOccupantIID)
        return cVYRPropOccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRSignpostOccupant*>(this);
    AddRef();
    return true;
}

void cVYRSignpostOccupant::SetText(const cIKWString& text)
{
    if (!mText.IsEmpty() && mText.IsEqual(text, true))
        return;
    mText = text;
    // Waits for render/: take one shared character texture per character of the text from the
    // text texture cache (font 0x2c1fd612).
    _Rebuild();
}

void cVYRSignpostOccupant::GetText(cIKWString& out) const
{
    out.Copy(mText);
}

void cVYRSignpostOccupant::SetHighlight(bool on)
{
    if (mbHighlighted == on)
        return;
    mbHighlighted = on;
    // Waits for render/: recolour the text area and, when shown, tell the renderer (kind 5).
    if (!on && mbEditing)
        SetEditing(false);
}

void cVYRSignpostOccupant::SetEditing(bool on)
{
    if (mbEditing == on)
        return;
    mbEditing = on;
    if (on)
    {
        SetHighlight(true);
        VYRAddAnimationTickTarget(this, kTickPriority);
        mBlinkMs = 0;
        mbCursorOn = true;
    }
    else
    {
        VYRRemoveAnimationTickTarget(this, kTickPriority);
        SetHighlight(false);
    }
    _Rebuild();
}

void cVYRSignpostOccupant::_Rebuild()
{
    // Waits for render/: lay out the frame, text, background and cursor quads at the camera's
    // zoom, turn the sign to face the camera, and refresh its bounds and the renderer.
    auto* manager = VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (manager && TestFlags(kVYROccupantFlagFiled))
        manager->MoveOccupant(this, false);
}

void cVYRSignpostOccupant::_Blink(Uint32 milliseconds)
{
    mBlinkMs += milliseconds;
    if (mBlinkMs > kBlinkMilliseconds)
    {
        mbCursorOn = !mbCursorOn;
        mBlinkMs = 0;
    }
}

bool cVYRSignpostOccupant::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessagePostViewFilterChange:
        {
            auto* filter = static_cast<cIVYROccupantFilter*>(message->GetDataPointer(2));
            const bool visible =
                filter && filter->IsOccupantIncluded(this) && VYRAreSignsVisible();
            const bool shown = TestFlags(kVYROccupantFlagShown);
            if (visible && !shown)
                SetFlags(kVYROccupantFlagShown);
            else if (!visible && shown)
                ClearFlags(kVYROccupantFlagShown);
            break;
        }
        case kVYRMessageAnimationTick:
            _Blink(message->GetData2() / 1000);
            break;
        case kVYRMessageViewZRChange3:
            _Rebuild();
            break;
        default:
            break;
    }
    return cVYRPropOccupant::DoMessage(message);
}

void cVYRSignpostOccupant::_ListenToView(bool listen)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    for (Uint32 type : kSignpostViewMessages)
        listen ? server->AddTarget(this, type) : server->RemoveTarget(this, type);
}

bool cVYRSignpostOccupant::Init()
{
    if (IsInitialized())
        return true;
    if (!IsRestored())
    {
        Float32 minimum[3], maximum[3];
        GetBoundingBox(minimum, maximum);
        SetBoundingBox(minimum, {1, 1, 1});
        SetPropID(kVYRSignpostOccupantCID);
        SetFlags(kNewSignFlag);
    }
    cVYROccupant::Init();
    // Waits for render/: build the draw state and fetch the ten frame textures.
    _ListenToView(true);
    _Rebuild();
    return true;
}

bool cVYRSignpostOccupant::Shutdown()
{
    if (!IsInitialized())
        return true;
    _ListenToView(false);
    // Waits for render/: give back the frame textures and the text's character textures.
    if (mbEditing)
        VYRRemoveAnimationTickTarget(this, kTickPriority);
    return cVYRPropOccupant::Shutdown();
}

void cVYRSignpostOccupant::SetPosition(Float32 x, Float32 y, Float32 z)
{
    // Waits for render/: move the sign's world and hit boxes by the change of translation.
    mTransform.translation[0] = x;
    mTransform.translation[1] = y;
    mTransform.translation[2] = z;
    mTransform.flags |= cVYROccupantTransform::kTranslated;
    ++mTransform.changeCounter;
    cVYRPropOccupant::SetPosition(x, y, z);
    // Waits for render/: when shown, tell the renderer the sign moved (kind 4).
}

void cVYRSignpostOccupant::SetFlagByte(Uint8 value)
{
    if (!VYRAreSignsVisible())
        value = static_cast<Uint8>(value & ~kVYROccupantFlagShown);
    // Waits for render/: add the sign to the renderer when it is shown and take it out when it
    // is hidden, each only once.
    cVYROccupant::SetFlagByte(value);
}

bool cVYRSignpostOccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    if (!cVYRPropOccupant::Write(stream))
        return false;
    stream.WriteString(mText);
    VYRWriteTriple(stream, mTransform.translation);
    return !stream.IsFailed();
}

bool cVYRSignpostOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // A later record's layout is unknown: reading it would misplace every field.
    if (version > kVersion)
    {
        KWLogError("Error: cVYRSignpostOccupant::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    if (!cVYRPropOccupant::Read(stream))
        return false;
    stream.ReadString(mText);
    if (version == kVersionWithExtraValue)
    {
        Uint32 dropped = 0;
        stream.ReadUint32(&dropped);
    }
    VYRReadTriple(stream, mTransform.translation);
    mTransform.flags |= cVYROccupantTransform::kTranslated;
    ++mTransform.changeCounter;
    return !stream.IsFailed();
}
