/*
 * Reads the balloon part of an advice from its script entry and keeps flags that say whether the
 * balloon is showing or done. Load collects the text, up to nine icons and the sounds on top of
 * the base class's fields. Whoever shows the balloon reads these and sets the flags, and
 * EvaluateTrigger then decides by them whether the trigger is run at all.
 */
#include "advisors/avatars/cVYRMyPellBalloonAdvice.h"

#include "advisors/advice/cVYRAdviceContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "resdb/cIKWBuffer.h"
#include "script/cKWLuaListReader.h"

#include <new>

namespace
{
// Magenta pixels of an icon are see-through.
void _BalloonKeyMagenta(cIKWUnknown* image)
{
    cKWRefPtr<cIKWBitmap> bitmap;
    if (!image->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid()))
    {
        cKWRefPtr<cIKWBuffer> buffer;
        if (image->QueryInterface(kKWBufferIID, buffer.AsPPVoid()))
            bitmap.Attach(buffer->GetBitmap());
    }
    // The bitmap makes the colour value itself, as the value depends on its pixel format. An image
    // that yields no bitmap is left as it is.
    if (bitmap)
        bitmap->SetColorKey(bitmap->MakeColor(255, 0, 255));
}

// A number or a number written as text; the fallback otherwise.
Uint32 _BalloonNumber(const cKWLuaListReader& entry, const char* field, Uint32 fallback)
{
    return entry.HasNumberOrStringField(field) ? entry.GetUint(field) : fallback;
}
} // namespace

cIKWUnknown* cVYRMyPellBalloonAdvice::Create()
{
    auto* advice = new (std::nothrow) cVYRMyPellBalloonAdvice();
    return advice ? static_cast<cIVYRMyPellBalloonAdvice*>(advice) : nullptr;
}

bool cVYRMyPellBalloonAdvice::QueryInterface(Uint32 iid, void** out)
{
    // Only the two balloon ids are answered here. Everything else, the unknown interface included,
    // is left to the base class.
    if (iid == kVYRMyPellBalloonAdviceSelfIID)
        *out = static_cast<cIVYRAdvice*>(this);
    else if (iid == kVYRMyPellBalloonAdviceIID)
        *out = static_cast<cIVYRMyPellBalloonAdvice*>(this);
    else
        return cVYRAdvice::QueryInterface(iid, out);
    AddRef();
    return true;
}

bool cVYRMyPellBalloonAdvice::Load(Uint32 luaIndex)
{
    // A failure here does not stop the reading; it is kept and makes the final result false.
    const bool loaded = cVYRAdvice::Load(luaIndex);
    cKWLuaListReader entry(VYRGetAdviceLua());
    if (!entry.Open("advices", luaIndex))
        return false;
    const cPXString message = entry.GetString("balloon_message");
    mBalloonMessage.SetKeyFromText(message.c_str());

    mIcons.clear();
    // The numbering starts at 1; a missing number does not end the list.
    char field[] = "balloon_icon0";
    for (Uint32 i = 1; i <= kLastIconField; ++i)
    {
        // Replaces the last character before the terminating zero, so i = 3 gives "balloon_icon3".
        // There is room for one digit only, hence the limit of 9.
        field[sizeof(field) - 2] = static_cast<char>('0' + i);
        const Uint32 instance = _BalloonNumber(entry, field, 0);
        if (instance == 0)
            continue;
        cKWNamedResourceKey icon(cKWNamedResourceKey::kImageType, kIconGroup, instance,
                                 cKWNamedResourceKey::kStoredFormat, false);
        // Icons without a number or an image are passed over, so list indexes can differ from
        // field numbers: with only icons 1 and 3 present, "balloon_icon3" gets index 1.
        if (!icon.GetImage())
            continue;
        _BalloonKeyMagenta(icon.GetImage());
        mIcons.push_back(icon);
    }

    // The common sound stands in for whichever of the two is missing. With "balloon_sound" 5 and
    // "balloon_sound_m" 7, the male sound is 7 and the female one 5.
    const Uint32 sound = _BalloonNumber(entry, "balloon_sound", 0);
    mMaleSound = _BalloonNumber(entry, "balloon_sound_m", sound);
    mFemaleSound = _BalloonNumber(entry, "balloon_sound_f", sound);
    // Without this field the chance keeps its value, which is 0 in a new advice.
    if (entry.HasNumberOrStringField("balloon_sound_chance"))
        mSoundChance = entry.GetInt("balloon_sound_chance");
    AddTextField("balloon_message", &mBalloonMessage);
    return loaded && (!mIcons.empty() || !message.IsEmpty());
}

bool cVYRMyPellBalloonAdvice::EvaluateTrigger()
{
    // Done is tested first because both flags can be set for a moment, when a finished balloon is
    // marked done before its showing flag is cleared.
    if (TestBalloonFlags(kBalloonDone))
        return false;
    if (TestBalloonFlags(kBalloonShowing) || HasFlags(kAdviceFlagShown))
        return cVYRAdvice::EvaluateTrigger();
    return false;
}

cIKWUnknown* cVYRMyPellBalloonAdvice::GetIcon(Sint32 index) const
{
    return _IsIndex(index) ? mIcons[static_cast<size_t>(index)].GetImage() : nullptr;
}

Uint32 cVYRMyPellBalloonAdvice::GetIconInstance(Sint32 index) const
{
    if (!_IsIndex(index))
        return 0;
    cKWPersistResourceKey key;
    mIcons[static_cast<size_t>(index)].GetKey(key);
    return key.instance;
}

void cVYRMyPellBalloonAdvice::SetBalloonFlags(Uint32 mask, bool on)
{
    if (!on)
    {
        mBalloonFlags &= ~mask;
        return;
    }
    // Stored before the test below, so that the call which sets kBalloonShowing already refreshes
    // the text. Setting any other flag while the balloon shows does so too.
    mBalloonFlags |= mask;
    // A balloon coming on screen shows its text as the scripts have it now.
    if (TestBalloonFlags(kBalloonShowing) && HasFlags(kAdviceFlagTextDirty))
        UpdateText();
}
