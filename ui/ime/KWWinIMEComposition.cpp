/*
 * Displays the text being composed as an overlay at the caret of the focused control. Init finds
 * that control, asks it for its text edit interface, and takes over its colours, font and caret
 * position through _ApplyColors and _Layout. Composition messages then reach the inner cPart,
 * which converts the text to UTF-8, stores one attribute per character and places the cursor;
 * OnDraw uses text and attributes together to draw the underlines. Korean is treated differently
 * throughout: it gets highlight colours and no underlines.
 */
#include "ui/ime/KWWinIMEComposition.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWTickMessageServer.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "platform/PXPlatformTextInput.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "framework/KWServiceLookups.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/ime/cIKWIMEServer.h"
#include "ui/ime/cKWIMEServerWin32.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXText.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr Uint32 kCompositionNotifications[] = {
    kKWIMEMsgCompositionChanged, kKWIMEMsgCursorChanged, kKWIMEMsgResultCommitted};

// The composition's characters one by one: the byte length of each, at least 1 and never past
// the end.
Uint32 _CompositionCharLength(const char* text, Uint32 available)
{
    const Uint32 length =
        PXNextElementLength(reinterpret_cast<const Uint8*>(text), available, kPXEncodingUTF8);
    // The lower bound of 1 keeps the callers' loops moving even if the element length comes back
    // as 0. It also means available must be at least 1, which the callers ensure by testing offset
    // against length first.
    return std::clamp<Uint32>(length, 1, available);
}

} // namespace

Uint32 KWIMEUTF8Offset(const char* text, Uint32 length, Uint32 count)
{
    Uint32 offset = 0;
    // For the four bytes of "aéb" a count of 2 steps from 0 to 1 to 3, as é takes two bytes. A
    // count of 9 stops at 4, the end of the text.
    for (Uint32 i = 0; i < count && offset < length; ++i)
        offset += _CompositionCharLength(text + offset, length - offset);
    return offset;
}

cIKWUnknown* KWWinIMEComposition::Create()
{
    return static_cast<cIKWWin*>(new KWWinIMEComposition());
}

KWWinIMEComposition::KWWinIMEComposition() : KWWinTextEdit(kKWWinTextEditDefaultFlags) {}

KWWinIMEComposition::KWWinIMEComposition(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWinTextEdit(manager, context, kKWWinTextEditDefaultFlags)
{
}

KWWinIMEComposition::~KWWinIMEComposition()
{
    Shutdown();
}

bool KWWinIMEComposition::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWWinIMECompositionIID)
    {
        *out = static_cast<IKWWinIMEComposition*>(&mPart);
        // The interface object lives inside the window, so it is the window's count that keeps it
        // alive.
        AddRef();
        return true;
    }
    return KWWinTextEdit::QueryInterface(iid, out);
}

void KWWinIMEComposition::_Register(bool add)
{
    KWIMEFollowMessages(*this, kCompositionNotifications, add);
}

bool KWWinIMEComposition::Init()
{
    if (IsInitialized())
        return true;
    SetFlag(kKWWinFlagPixelBuffer, true);
    SetID(kKWWinIDIMEComposition);
    // The qualified calls go straight to the text edit's own methods, as opposed to the separate
    // window flags that cPart manages.
    KWWinTextEdit::AddFlags(kKWWinTextEditSingleLine);
    KWWinTextEdit::RemoveFlags(kKWWinTextEditOutline | kKWWinTextEditEditable |
                               kKWWinTextEditEnableClipboard);
    KWWinTextEdit::SetGutterX(0);
    KWWinTextEdit::SetGutterY(0);
    // Only a fallback: _Layout below switches to the focused control's font when that control is a
    // text edit and has one.
    if (!KWWinTextEdit::GetFontStyle())
        if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
            if (cIKWFont* font = builder->GetFontStyle(kKWFontStyleDefault))
                KWWinTextEdit::SetFontStyle(font);
    KWWinTextEdit::Init();
    mpFocus = GetFocusWindow();
    mpSource.Reset();
    // mpSource stays null when the focused window is not a text edit. Colours then keep their
    // defaults and the position starts from (2, 2) in that window.
    if (mpFocus)
        mpFocus->QueryInterface(kKWWinTextEditIID, mpSource.AsPPVoid());
    // Both calls read mpFocus and mpSource, so they have to come after the lookup above.
    _ApplyColors();
    _Layout();
    CaptureMouse();
    _Register(true);
    mbStarted = true;
    return true;
}

bool KWWinIMEComposition::Shutdown()
{
    // Without a completed Init there is no capture, focus or subscription to undo, and only the
    // base class shuts down.
    if (!mbStarted)
        return KWWinTextEdit::Shutdown();
    mbStarted = false;
    if (HasMouseCapture())
        ReleaseMouseCapture();
    if (mpFocus)
    {
        if (cIKWWinMgr* manager = GetWinMgr())
            manager->SetFocus(mpFocus.get());
        mpFocus.Reset();
    }
    mpSource.Reset();
    _Register(false);
    return KWWinTextEdit::Shutdown();
}

bool KWWinIMEComposition::DoWinMsg(const KWWinMsg& msg)
{
    const auto* state = reinterpret_cast<const KWIMECompositionState*>(msg.word1);
    switch (msg.type)
    {
        case kKWWinMsgChar:
            if (mpFocus)
                return mpFocus->DoWinMsg(msg);
            break;
        case kKWIMEMsgCompositionChanged:
            // The language is read from state below, so null must be caught here; the cursor case
            // can pass it on because SetCompositionCursor checks for itself.
            if (!state)
                break;
            mPart.SetCompositionText(state);
            // _ApplyColors resets all eight colours, including any set through the interface, so
            // it runs only when the language really changes.
            if (state->language != mLanguage)
            {
                mLanguage = state->language;
                _ApplyColors();
            }
            break;
        case kKWIMEMsgCursorChanged:
            mPart.SetCompositionCursor(state);
            break;
        case kKWIMEMsgResultCommitted:
            // Reads the source's insertion point again and moves the window there.
            _Layout();
            break;
        default:
            break;
    }
    // The text edit's own handling (blinking, scrolling) has no place here.
    return KWWin::DoWinMsg(msg);
}

// Places the window at the source's caret, fits it to its text and reports the resulting area to
// the platform's text input. The steps build on each other: the font affects the fitted size, and
// the reported area needs the final position and height.
void KWWinIMEComposition::_Layout()
{
    Sint32 x = 2;
    Sint32 y = 2;
    cIKWWin* parent = GetParent();
    if (mpFocus && mpSource)
    {
        if (cIKWFont* font = mpSource->GetFontStyle())
            KWWinTextEdit::SetFontStyle(font);
        Uint32 line = 0;
        Uint32 column = 0;
        mpSource->GetInsertPos(line, column);
        mpSource->LineColToPoint(line, column, x, y);
        // A caret scrolled out past the right or bottom edge is held at that edge, so the
        // composition stays next to its control.
        x = std::min(x, mpFocus->GetWidth());
        y = std::min(y, mpFocus->GetHeight());
    }
    if (mpFocus && parent)
        mpFocus->MapPointToWindow(parent, x, y);
    MoveTo(x, y);
    KWWinTextEdit::AutoFit();
    // Has to follow AutoFit, whose height it extends. The two extra pixels give OnDraw's
    // underlines room; Korean draws none and goes without.
    if (!_IsKorean())
        SetHeight(GetHeight() + 2);
    // The system opens its candidate list below this area.
    Sint32 left = 0;
    Sint32 top = 0;
    Sint32 right = GetWidth();
    Sint32 bottom = GetHeight();
    cIKWWinMgr* manager = GetWinMgr();
    // The corners are mapped into the main window's coordinates. With no manager or main window
    // they stay relative to this window.
    if (cIKWWin* root = manager ? manager->GetMainWindow() : nullptr)
    {
        MapPointToWindow(root, left, top);
        MapPointToWindow(root, right, bottom);
    }
    PXTextInputSetRect(left, top, right, bottom);
}

// Works in three layers, each overriding the one before: fixed defaults, then the source control's
// colours, then the Korean highlight. The order matters because the Korean step picks its colours
// from what the earlier layers left.
void KWWinIMEComposition::_ApplyColors()
{
    const Uint32 black = MapColor(0, 0, 0);
    const Uint32 white = MapColor(0xff, 0xff, 0xff);
    const Uint32 defaults[8] = {black, white, black, white, black, white, MapColor(0xff, 0, 0),
                                MapColor(0x80, 0x80, 0x80)};
    for (Uint32 i = 0; i < 8; ++i)
        mPart.SetColorNative(i, defaults[i]);
    // Indexed by attribute. Entry 0 later takes the source's text background and entries 1 and 2
    // its text colour, while entry 3 stays dark red.
    mUnderline[0] = white;
    mUnderline[1] = black;
    mUnderline[2] = black;
    mUnderline[3] = MapColor(0xc0, 0, 0);
    Uint32 fill = white;
    if (mpSource)
    {
        // Only the first six colours come from the source; entries 6 and 7 keep the red and grey
        // defaults.
        for (Uint32 i = 0; i < 6; ++i)
        {
            Uint32 native = 0;
            if (mpSource->GetColorNative(i, native))
                mPart.SetColorNative(i, native);
        }
        Uint32 native = 0;
        if (mpSource->GetColorNative(kKWWinTextEditColorText, native))
            mUnderline[1] = mUnderline[2] = native;
        if (mpSource->GetColorNative(kKWWinTextEditColorTextBack, native))
            mUnderline[0] = native;
        if (mpFocus)
            fill = mpFocus->GetFillColorWord();
    }
    if (_IsKorean())
    {
        Uint32 native = 0;
        if (mPart.GetColorNative(kKWWinTextEditColorHiliteText, native))
            mPart.SetColorNative(kKWWinTextEditColorText, native);
        // SetColorNative has just mirrored the highlight colour into mColorCopies. Using it for
        // both the text background and the window fill makes the whole Korean composition look
        // selected.
        fill = mColorCopies[kKWWinTextEditColorHighlight];
        mPart.SetColorNative(kKWWinTextEditColorTextBack, fill);
    }
    KWWinTextEdit::SetFillColorNative(fill);
}

bool KWWinIMEComposition::OnDraw()
{
    // The text goes down first so that the underlines are painted over it.
    const bool drawn = KWWinTextEdit::OnDraw();
    cIKW2DDrawContext* context = GetDrawContext();
    cIKWFont* font = KWWinTextEdit::GetFontStyle();
    if (_IsKorean() || !context || !font)
        return drawn;
    const char* text = KWWinTextEdit::GetTextData();
    const Uint32 length = KWWinTextEdit::GetTextLength();
    const Sint32 lineHeight = font->GetLineHeight();
    Uint32 offset = 0;
    // Attributes count characters while offset counts bytes, so both advance together, one
    // character per step. The loop ends at whichever runs out first.
    for (size_t i = 0; i < mAttributes.size() && offset < length; ++i)
    {
        const Uint32 bytes = _CompositionCharLength(text + offset, length - offset);
        const Uint8 attribute = mAttributes[i];
        if (attribute != kKWIMEAttrPlain)
        {
            Uint32 line = 0;
            Uint32 column = 0;
            Sint32 x = 0;
            Sint32 y = 0;
            KWWinTextEdit::IndexToLineCol(line, column, offset);
            KWWinTextEdit::LineColToPoint(line, column, x, y);
            const bool twice = attribute == kKWIMEAttrTarget;
            // Below the line's baseline, inside the window.
            const Sint32 baseline = y + lineHeight - font->GetDescent();
            // With y 0, line height 20 and descent 4 the baseline is 16 and the line wants to be
            // at 16 + 4 + 4 = 24. In a window 24 high it is pulled up to 23, or to 22 for a double
            // line, whose second stroke then lands on 23.
            const Sint32 under = std::min<Sint32>(baseline + lineHeight / 5 + font->GetDescent(),
                                                  GetHeight() - (twice ? 2 : 1));
            const Sint32 end = x + font->GetCharWidth(text + offset, bytes);
            // Attributes above 3 use entry 0, which keeps the index inside the four colours. The
            // stored values are native, so they are unmapped for the drawing context.
            context->SetColor(UnmapColor(mUnderline[attribute <= 3 ? attribute : 0]));
            context->DrawLine(x, under, end, under);
            if (twice)
                context->DrawLine(x, under + 1, end, under + 1);
        }
        offset += bytes;
    }
    return drawn;
}

void KWWinIMEComposition::cPart::SetFontStyle(cIKWFont* font)
{
    mWindow.KWWinTextEdit::SetFontStyle(font);
    // A new font changes the text's size, so position and height are worked out again. Before Init
    // the font is only stored, and Init does the layout.
    if (mWindow.IsInitialized())
    {
        mWindow._Layout();
        mWindow.Invalidate();
    }
}

bool KWWinIMEComposition::cPart::GetColorNative(Uint32 index, Uint32& native)
{
    return index < 8 && mWindow.KWWinTextEdit::GetColorNative(index, native);
}

bool KWWinIMEComposition::cPart::SetColorNative(Uint32 index, Uint32 native)
{
    if (index >= 8)
        return false;
    mWindow.KWWinTextEdit::SetColorNative(index, native);
    // The copy lets _ApplyColors read a colour back directly, so colours should be changed through
    // this method to keep both in step.
    mWindow.mColorCopies[index] = native;
    return true;
}

void KWWinIMEComposition::cPart::CopyText(char* dest, Uint32& count)
{
    // On entry count is the room in dest, on return the bytes available within it: room for 10 and
    // a text of 4 gives 4. No terminating zero is written, and a null dest only yields the count.
    count = std::min(count, mWindow.KWWinTextEdit::GetTextLength());
    if (dest && count)
        std::memcpy(dest, mWindow.KWWinTextEdit::GetTextData(), count);
}

void KWWinIMEComposition::cPart::AddFlags(Uint32 mask)
{
    if ((mWindow.mWindowFlags & mask) == 0)
        SetFlags(mWindow.mWindowFlags | mask);
}

void KWWinIMEComposition::cPart::SetFlags(Uint32 flags)
{
    // Only bit 0, the outline, has an effect on the text edit. Going from 1 to 3 changes bit 1
    // alone, so the value is stored and nothing else happens.
    const bool outlineChanged = ((flags ^ mWindow.mWindowFlags) & 1) != 0;
    mWindow.mWindowFlags = flags;
    if (!mWindow.IsInitialized() || !outlineChanged)
        return;
    if (flags & 1)
        mWindow.KWWinTextEdit::AddFlags(kKWWinTextEditOutline);
    else
        mWindow.KWWinTextEdit::RemoveFlags(kKWWinTextEditOutline);
}

void KWWinIMEComposition::cPart::RemoveFlags(Uint32 mask)
{
    if ((mWindow.mWindowFlags & mask) != 0)
        SetFlags(mWindow.mWindowFlags & ~mask);
}

void KWWinIMEComposition::cPart::SetCompositionText(const KWIMECompositionState* state)
{
    if (!state)
        return;
    if (state->text && state->length)
    {
        cPXString utf8;
        PXTextToUTF8(state->text, state->length, kPXEncodingUTF16, utf8);
        cIKWFont* font = mWindow.KWWinTextEdit::GetFontStyle();
        const Sint32 width = font ? static_cast<Sint32>(font->GetTextWidth(utf8.data(), utf8.Strlen())) : 0;
        // A text 50 wide with the zero gutters from Init makes the window 54 wide.
        mWindow.SetWidth(width + 4 + 2 * mWindow.KWWinTextEdit::GetGutterX());
        mWindow.KWWinTextEdit::SetText(utf8.data(), utf8.Strlen(), false);
    }
    if (state->attributes)
    {
        // The attribute array must hold at least length entries, since length is the only bound
        // used here.
        mWindow.mAttributes.assign(state->attributes, state->attributes + state->length);
        // Unknown values become plain, so OnDraw gives them no underline.
        for (Uint8& attribute : mWindow.mAttributes)
            if (attribute > kKWIMEAttrError)
                attribute = kKWIMEAttrPlain;
    }
    // Must come after SetText, because the cursor's byte offset is counted in the text now held.
    SetCompositionCursor(state);
}

void KWWinIMEComposition::cPart::SetCompositionCursor(const KWIMECompositionState* state)
{
    if (!state)
        return;
    const char* text = mWindow.KWWinTextEdit::GetTextData();
    const Uint32 length = mWindow.KWWinTextEdit::GetTextLength();
    // The cursor arrives as a character count and the text edit wants a byte index. Without text
    // the index is 0.
    mWindow.KWWinTextEdit::SetInsertIndex(KWIMEUTF8Offset(text ? text : "", text ? length : 0,
                                                          state->cursor));
}
