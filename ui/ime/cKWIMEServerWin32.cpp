/*
 * Turns the platform layer's text input events into the composition record and its notifications.
 * SetActive installs the object as the canvas's message filter; from then on FilterMessage passes
 * text being composed to _OnEditing and finished text to _OnResult. Both convert UTF-8 to UTF-16,
 * refresh the record's view and announce the change, and finished text also goes out as keyboard
 * messages. A null mpWindow means there is no connection, and requests that need one then return
 * false.
 */
#include "ui/ime/cKWIMEServerWin32.h"

#include "framework/cIKWMessageServer.h"
#include "gfx/platform/KWInputModifiers.h"
#include "gfx/platform/cIKWCanvasW32.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "gfx/platform/cKWKeyboardMessage.h"
#include "platform/PXPlatformKeyboard.h"
#include "platform/PXPlatformTextInput.h"
#include "platform/PXPlatformWindow.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace
{

// Null without a graphic system or when its canvas does not offer this interface.
cKWRefPtr<cIKWCanvasW32> _IMECanvasWindow()
{
    cKWRefPtr<cIKWCanvasW32> canvas;
    if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
        system->QueryCanvas(kKWCanvasW32IID, canvas.AsPPVoid());
    return canvas;
}

// Reads the keys as they are at the moment of the call; shift held with the left button gives both
// flags combined.
Uint32 _IMEModifierFlags()
{
    // Virtual keys of shift, control, alt and the three mouse buttons.
    constexpr std::pair<Uint32, Uint32> kKeys[] = {
        {0x10, kKWModifierShift},       {0x11, kKWModifierControl},
        {0x12, kKWModifierAlt},         {0x01, kKWModifierLeftButton},
        {0x02, kKWModifierRightButton}, {0x04, kKWModifierMiddleButton},
    };
    Uint32 flags = 0;
    for (const auto& [key, flag] : kKeys)
        if (PXPlatformIsKeyDown(key))
            flags |= flag;
    return flags;
}

// The length of the valid UTF-8 character at text, or 0.
Uint32 _IMEUTF8Char(const unsigned char* text, size_t available, char32_t& code)
{
    const unsigned char lead = text[0];
    // The top bits of the first byte give the length. A continuation byte such as 0x81 matches
    // none of the patterns and yields 0.
    Uint32 length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3
                                  : (lead >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || length > available)
        return 0;
    // The mask keeps the payload bits of the first byte. For 0xe3 0x81 0x82 it is 0x0f, leaving 3;
    // the next bytes add six bits each, giving 0xc1 and then 0x3042.
    code = length == 1 ? lead : lead & (0x7f >> length);
    for (Uint32 i = 1; i < length; ++i)
    {
        if ((text[i] & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (text[i] & 0x3f);
    }
    // Smallest code for each length, indexed by length. It rejects overlong forms: 0xc0 0x80
    // decodes to 0, below the 0x80 that two bytes require. Surrogate codes and those above
    // 0x10ffff are refused as well.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

} // namespace

// Collects the UTF-16 index at which each character starts, plus a final entry for the end, so the
// list is one longer than the number of characters. A one-unit character, a surrogate pair and
// another one-unit character give 0, 1, 3, 4. The list may be null when the positions are not
// needed.
void KWIMEUTF8ToUTF16(std::string_view utf8, std::vector<Uint16>& out,
                      std::vector<Uint32>* characterStarts)
{
    out.clear();
    if (characterStarts)
        characterStarts->clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t at = 0;
    while (at < utf8.size())
    {
        if (characterStarts)
            characterStarts->push_back(static_cast<Uint32>(out.size()));
        char32_t code = 0;
        Uint32 length = _IMEUTF8Char(bytes + at, utf8.size() - at, code);
        if (length == 0)
        {
            // An invalid byte becomes one replacement character and only that byte is skipped, so
            // decoding picks up again at the next. A three-byte character cut off after two bytes
            // gives two replacements.
            code = 0xfffd;
            length = 1;
        }
        at += length;
        if (code >= 0x10000)
        {
            // Codes above 0xffff need two units: 0x1f600 less 0x10000 is 0xf600, which splits into
            // 0xd83d and 0xde00.
            out.push_back(static_cast<Uint16>(0xd800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<Uint16>(0xdc00 + ((code - 0x10000) & 0x3ff)));
        }
        else
            out.push_back(static_cast<Uint16>(code));
    }
    if (characterStarts)
        characterStarts->push_back(static_cast<Uint32>(out.size()));
}

cIKWUnknown* cKWIMEServerWin32::Create()
{
    return static_cast<cIKWIMEServer*>(new cKWIMEServerWin32());
}

bool cKWIMEServerWin32::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWWindowMessageFilterIID)
    {
        *out = static_cast<cIKWWindowMessageFilter*>(this);
        AddRef();
        return true;
    }
    return cKWIMEServer::QueryInterface(iid, out);
}

void cKWIMEServerWin32::SetActive(bool on)
{
    // Keeps the filter from being installed or removed twice. The base class's Init clears the
    // field beforehand so that its call gets past this test.
    if (on == IsActive())
        return;
    cKWIMEServer::SetActive(on);
    cKWRefPtr<cIKWCanvasW32> canvas = _IMECanvasWindow();
    if (!canvas)
        return;
    if (on)
    {
        PXTextInputConfigure();
        mpWindow = canvas->GetWindowHandle();
        canvas->SetWindowMessageFilter(this, true);
    }
    else
    {
        canvas->SetWindowMessageFilter(this, false);
        mpWindow = nullptr;
    }
}

bool cKWIMEServerWin32::IsOpen()
{
    return mpWindow && PXTextInputIsActive();
}

bool cKWIMEServerWin32::SetOpen(bool open)
{
    if (!mpWindow)
        return false;
    if (open)
        PXTextInputStart();
    else
        PXTextInputStop();
    return true;
}

bool cKWIMEServerWin32::SetComposing(bool composing)
{
    if (!mpWindow)
        return false;
    // Only asks the system to drop its composition. The record is left alone here and changes when
    // the editing event with empty text arrives.
    if (!composing && IsComposing())
        PXTextInputClearComposition();
    return true;
}

bool cKWIMEServerWin32::SetCompositionString(const Uint16*, Uint32)
{
    // The layer has no way to put text into the system's composition.
    return false;
}

bool cKWIMEServerWin32::SetCandidateListOpen(bool open)
{
    // The system keeps its candidate list to itself.
    return mpWindow && open == IsCandidateListOpen();
}

bool cKWIMEServerWin32::SelectCandidate(Uint32)
{
    // Only the player chooses from the system's candidate list.
    return false;
}

// Takes composition events and, during a composition, text events, setting handled and returning
// 1. Everything else is left to the canvas with handled false and 0.
std::intptr_t cKWIMEServerWin32::FilterMessage(sPXWindow*, const sPXWindowMessage& message,
                                               bool* handled)
{
    *handled = false;
    if (message.type == kPXWindowMessageComposition)
    {
        *handled = true;
        _OnEditing(message.text, message.param1, message.param2);
        return 1;
    }
    // Text outside a composition is plain typing, the canvas's to deliver.
    if (message.type == kPXWindowMessageText && IsComposing())
    {
        *handled = true;
        _OnResult(message.text);
        return 1;
    }
    return 0;
}

void cKWIMEServerWin32::_OnEditing(const char* text, std::uintptr_t start, std::uintptr_t length)
{
    const std::string_view utf8 = text ? std::string_view(text) : std::string_view();
    if (utf8.empty())
    {
        if (!IsComposing())
            return;
        // Announced before the record is cleared, so receivers can still read the text and see
        // composing set.
        Announce(kKWIMEMsgEndComposition, &mComposition, mComposition.resultReady ? 1 : 0);
        mComposition.Clear();
        mComposition.composing = 0;
        return;
    }
    if (!IsComposing())
    {
        // Drops text left from the last composition before receivers learn of the new one; they
        // see an empty record first and the text with the change announced below.
        mComposition.Clear();
        mComposition.composing = 1;
        static const Uint32 kStarted = 1;
        Announce(kKWIMEMsgStartComposition, &mComposition,
                 reinterpret_cast<std::uintptr_t>(&kStarted));
    }
    // Cursor and text are saved before the conversion overwrites them, so that only real changes
    // are announced.
    const Uint32 oldCursor = mComposition.cursor;
    const std::vector<Uint16> oldText = mComposition.textStore;
    std::vector<Uint32> starts;
    KWIMEUTF8ToUTF16(utf8, mComposition.textStore, &starts);
    // Start and length count characters; the system's values are kept inside the text.
    const size_t characters = starts.size() - 1;
    // Limiting the length to what remains after first also keeps the sum from overflowing. With
    // five characters, start 9 and length 2 give 5 and 5: nothing is marked as target and the
    // cursor stands at the end.
    const size_t first = std::min<size_t>(start, characters);
    const size_t last = first + std::min<size_t>(length, characters - first);
    mComposition.attributeStore.assign(mComposition.textStore.size(), kKWIMEAttrInput);
    // The starts turn character positions into UTF-16 indices. With starts 0, 1, 3, 4, a start of
    // 1 and a length of 1 mark units 1 and 2, both halves of the pair.
    std::fill(mComposition.attributeStore.begin() + starts[first],
              mComposition.attributeStore.begin() + starts[last], kKWIMEAttrTarget);
    mComposition.cursor = starts[first];
    // Comes before the announcements, as the conversion may have moved the text that receivers
    // read through the view.
    mComposition.RefreshView();
    if (mComposition.textStore != oldText)
        Announce(kKWIMEMsgCompositionChanged, &mComposition);
    if (mComposition.cursor != oldCursor)
        Announce(kKWIMEMsgCursorChanged, &mComposition);
}

// The record holds the finished text, marked plain and with resultReady set, while the characters
// are delivered and the commit is announced. The composing byte stays set; an editing event with
// empty text clears it.
void cKWIMEServerWin32::_OnResult(const char* text)
{
    const std::string_view utf8 = text ? std::string_view(text) : std::string_view();
    KWIMEUTF8ToUTF16(utf8, mComposition.textStore, nullptr);
    mComposition.attributeStore.assign(mComposition.textStore.size(), kKWIMEAttrPlain);
    mComposition.resultReady = 1;
    mComposition.RefreshView();
    _DeliverCharacters(utf8);
    Announce(kKWIMEMsgResultCommitted, &mComposition);
    mComposition.resultReady = 0;
}

void cKWIMEServerWin32::_DeliverCharacters(std::string_view utf8)
{
    cIKWMessageServer* server = MessageServer();
    if (!server)
        return;
    // Read once, so all bytes of the text carry the same modifiers even if a key is released
    // meanwhile.
    const Uint32 flags = _IMEModifierFlags();
    for (const char byte : utf8)
    {
        const cKWRefPtr<cKWKeyboardMessage> message(new (std::nothrow) cKWKeyboardMessage());
        if (!message)
            return;
        // Bytes travel sign-extended, as the canvas sends typed text.
        message->Set(kKWKeyboardCodeChar, static_cast<Sint8>(byte), flags, 0);
        server->Send(message.get());
    }
}
