/*
 * Maps key events to tick messages through bindings stored under one 32-bit number, with the
 * modifiers and a release flag in the upper half and the virtual key below. A window message goes
 * through Translate to Lookup, which builds that number and needs an exact match; Dispatch then
 * sends the bound message to the tick message server. Init fetches the server, while adding and
 * looking up bindings work without it.
 */
#include "ui/services/cPXWinKeyAccelerator.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWTickMessageServer.h"
#include "ui/window/KWWinMsg.h"

#include <new>

namespace
{

// These three equal the Windows virtual-key codes for the modifier keys.
constexpr Uint32 kAcceleratorShiftKey = 0x10;
constexpr Uint32 kAcceleratorControlKey = 0x11;
constexpr Uint32 kAcceleratorAltKey = 0x12;
// The mouse-button bits of a modifier word take no part in a key.
constexpr Uint32 kAcceleratorModifierMask = 0xffffff8f;
// Shifted up with the modifiers by KeyFor, this becomes 0x10000000 in the finished key.
constexpr Uint32 kAcceleratorReleaseWord = 0x1000;

} // namespace

cIKWUnknown* cPXWinKeyAccelerator::Create()
{
    // The allocation does not throw, so a failure comes back as null.
    return static_cast<cIPXWinKeyAccelerator*>(new (std::nothrow) cPXWinKeyAccelerator);
}

bool cPXWinKeyAccelerator::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid != kPXWinKeyAcceleratorIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIPXWinKeyAccelerator*>(this);
    AddRef();
    return true;
}

Uint32 cPXWinKeyAccelerator::AddRef()
{
    return ++mRefCount;
}

Uint32 cPXWinKeyAccelerator::Release()
{
    // The last reference skips the decrement and goes on to shut down and delete the object.
    if (mRefCount > 1)
        return --mRefCount;
    Shutdown();
    delete this;
    return 0;
}

bool cPXWinKeyAccelerator::Init()
{
    if (!mbInitialised)
    {
        // The result is not checked: Init succeeds without a server and does not look again until
        // after a Shutdown.
        KWGetSystemService(kKWTickMessageServerSysServiceID, kKWTickMessageServerIID, mpServer);
        mbInitialised = true;
    }
    return true;
}

bool cPXWinKeyAccelerator::Shutdown()
{
    if (mbInitialised)
    {
        // Only the server is let go; the bindings stay.
        mpServer.Reset();
        mbInitialised = false;
    }
    return true;
}

bool cPXWinKeyAccelerator::AddBinding(Uint32 key, const KWTickMessage& message)
{
    mBindings.emplace(key, message);
    return true;
}

bool cPXWinKeyAccelerator::AddCommand(Uint32 key, Uint32 type)
{
    KWTickMessage message;
    message.type = type;
    return AddBinding(key, message);
}

bool cPXWinKeyAccelerator::RemoveBinding(Uint32 key)
{
    return mBindings.erase(key) != 0;
}

// The ignored bits are cleared in the stored keys but not in the argument, so the caller must pass
// a key without them. Masking rules out a direct find, hence the scan.
bool cPXWinKeyAccelerator::IsKeyBound(Uint32 key, bool matchModifiers, bool matchRelease)
{
    Uint32 mask = ~0u;
    if (!matchModifiers)
        mask &= ~(kPXKeyShift | kPXKeyControl | kPXKeyAlt);
    if (!matchRelease)
        mask &= ~kPXKeyRelease;
    for (const auto& [bound, message] : mBindings)
        if ((bound & mask) == key)
            return true;
    return false;
}

// Modifier 2 with key 0x41 gives 0x00020041 when pressed and 0x10020041 when released. The virtual
// key must fit in 16 bits or it would run into the modifiers.
Uint32 cPXWinKeyAccelerator::KeyFor(Uint32 virtualKey, Uint32 modifiers, bool pressed)
{
    const Uint32 word = (modifiers & kAcceleratorModifierMask) | (pressed ? 0 : kAcceleratorReleaseWord);
    return (word << 16) | virtualKey;
}

bool cPXWinKeyAccelerator::Lookup(Uint32 virtualKey, Uint32 modifiers, bool pressed,
                                  KWTickMessage* out)
{
    // A modifier key on its own never matches, nor does a modifier word with every bit set.
    if (virtualKey == kAcceleratorShiftKey || virtualKey == kAcceleratorControlKey ||
        virtualKey == kAcceleratorAltKey || modifiers == 0xffffffff)
        return false;
    const auto found = mBindings.find(KeyFor(virtualKey, modifiers, pressed));
    if (found == mBindings.end())
        return false;
    // Null is allowed for callers who only ask whether a binding exists.
    if (out)
        *out = found->second;
    return true;
}

bool cPXWinKeyAccelerator::LookupType(Uint32 virtualKey, Uint32 modifiers, bool pressed,
                                      Uint32* outType)
{
    KWTickMessage message;
    if (!Lookup(virtualKey, modifiers, pressed, &message))
        return false;
    if (outType)
        *outType = message.type;
    return true;
}

bool cPXWinKeyAccelerator::Translate(const KWWinMsg* msg, KWTickMessage* out)
{
    // For key messages, word1 holds the virtual key and word2 the modifiers.
    if (!msg || (msg->type != kKWWinMsgKeyDown && msg->type != kKWWinMsgKeyUp))
        return false;
    return Lookup(static_cast<Uint32>(msg->word1), static_cast<Uint32>(msg->word2),
                  msg->type == kKWWinMsgKeyDown, out);
}

bool cPXWinKeyAccelerator::TranslateType(const KWWinMsg* msg, Uint32* outType)
{
    KWTickMessage message;
    if (!Translate(msg, &message))
        return false;
    if (outType)
        *outType = message.type;
    return true;
}

// Returns how many keys match, while the count is set to how many were written: five matches with
// room for three return 5 and set 3.
Uint32 cPXWinKeyAccelerator::FindKeysForType(Uint32 type, Uint32* keys, Uint32* inOutCount)
{
    const Uint32 room = inOutCount ? *inOutCount : 0;
    Uint32 found = 0;
    Uint32 written = 0;
    for (const auto& [key, message] : mBindings)
    {
        if (message.type != type)
            continue;
        ++found;
        if (keys && written < room)
            keys[written++] = key;
    }
    if (inOutCount)
        *inOutCount = written;
    return found;
}

bool cPXWinKeyAccelerator::Dispatch(const KWWinMsg* msg)
{
    KWTickMessage message;
    if (!Translate(msg, &message))
        return false;
    // Without a server nothing is sent, yet the key still counts as handled.
    if (mpServer)
        mpServer->Send(&message);
    return true;
}
