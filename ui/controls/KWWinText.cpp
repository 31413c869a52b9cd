/*
 * Shows a caption in a box laid out inside the window, with optional fill, wrapping and outline.
 * Changes of size, caption, font or wrapping rebuild mTextRect through _UpdateTextRect, which asks
 * MeasureText for the height unless the text sits at the top; OnDraw then moves that box to the
 * window's place on the surface. Colours not yet set are taken from the font, and a flag records
 * whether both still match it. Keys go to the notify target, while other messages reach the parent
 * if the notify flag is on.
 */
#include "ui/controls/KWWinText.h"

#include "framework/KWFrameWorkIDs.h"
#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinDrawing.h"
#include "ui/window/KWWinMsg.h"
#include "util/cIKWString.h"
#include "util/cPXString.h"

#include <algorithm>
#include <limits>

namespace
{

// Wrapped captions are measured at most this many line heights wide.
constexpr Sint64 kTextWrapLineHeights = 60;

Sint32 TextClamp(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

// The font takes unsigned widths, where a negative one would turn huge; the floor of 1 also keeps
// zero out.
Uint32 TextWidthArg(Sint64 value)
{
    return static_cast<Uint32>(std::clamp<Sint64>(value, 1, std::numeric_limits<Sint32>::max()));
}

} // namespace

cIKWUnknown* KWWinText::Create()
{
    return static_cast<cIKWWin*>(new KWWinText());
}

KWWinText::KWWinText()
{
    KWWin::SetFlag(kKWWinFlagAcceptFocus, false);
}

KWWinText::KWWinText(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context)
{
    KWWin::SetFlag(kKWWinFlagAcceptFocus, false);
}

// In a destructor this call runs KWWinText's own Shutdown, which does nothing if the window is not
// initialized.
KWWinText::~KWWinText()
{
    Shutdown();
}

// Answers four ids: its own through the part and three through the base. Others get false with out
// not written, without asking the base.
bool KWWinText::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWWinTextIID)
    {
        *out = static_cast<cIKWWinText*>(&mPart);
        AddRef();
        return true;
    }
    if (iid == kKWUnknownIID || iid == kKWWinIID || iid == kKWWinMsgTargetIID)
        return KWWin::QueryInterface(iid, out);
    return false;
}

bool KWWinText::cTextPart::QueryInterface(Uint32 iid, void** out)
{
    return mText.QueryInterface(iid, out);
}

// Life

bool KWWinText::Init()
{
    if (IsInitialized())
        return true;
    KWWin::Init();
    // A font set before Init is kept. SetFontStyle also lays out the caption and fills in colours
    // that are still unset.
    if (!mpFont)
        if (cIKWFont* font = _BuilderFont(mFontID))
            mPart.SetFontStyle(font);
    return true;
}

bool KWWinText::Shutdown()
{
    if (!IsInitialized())
        return true;
    mpFont.Reset();
    return KWWin::Shutdown();
}

// Id 0 stands for the default style. The result is null if there is no builder.
cIKWFont* KWWinText::_BuilderFont(Uint32 fontId)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!builder)
        return nullptr;
    cIKWFont* font = builder->GetFontStyle(fontId ? fontId : kKWFontStyleDefault);
    // An id the builder does not know falls back to the default font.
    return font ? font : builder->GetFontStyle(kKWFontStyleDefault);
}

// Window operations

void KWWinText::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    // The old size must be read before the base call changes it. The text box is relative to the
    // window's corner, so a plain move needs no new layout.
    const Sint64 oldWidth = GetWidth();
    const Sint64 oldHeight = GetHeight();
    const Sint64 width = std::max<Sint64>(Sint64(right) - left, 0);
    const Sint64 height = std::max<Sint64>(Sint64(bottom) - top, 0);
    KWWin::SetArea(left, top, right, bottom);
    if (width != oldWidth || height != oldHeight)
        _UpdateTextRect();
}

void KWWinText::SetCaption(const cIKWString& text)
{
    KWWin::SetCaption(text);
    // A text laid out while it was empty has no text box yet.
    _UpdateTextRect();
    Invalidate();
}

void KWWinText::SetFillColorNative(Uint32 pixel)
{
    KWWin::SetFillColorNative(pixel);
    Invalidate();
}

// Works on a copy, so the caller's message keeps its own coordinates. Without the notify flag or a
// parent, anything but a key message is reported as not handled.
bool KWWinText::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWWinMsgKeyDown || msg.type == kKWWinMsgKeyUp)
        return KWWin::DoWinMsg(msg);
    cIKWWin* parent = GetParent();
    if (!(mTextFlags & kKWWinTextFlagNotify) || !parent)
        return false;
    KWWinMsg passed = msg;
    // The test relies on the mouse message ids forming one run. Their points are relative to this
    // window: an x of 5 in a text whose left is 100 becomes 105 for the parent.
    if (msg.type >= kKWWinMsgLButtonDown && msg.type <= kKWWinMsgMouseWheel)
    {
        // Reading the low 32 bits as signed brings back negative coordinates, such as -3 for a
        // point left of the window.
        const Sint64 x = static_cast<Sint32>(static_cast<Uint32>(msg.word1));
        const Sint64 y = static_cast<Sint32>(static_cast<Uint32>(msg.word2));
        passed.word1 = static_cast<Uint32>(TextClamp(x + GetLeft()));
        passed.word2 = static_cast<Uint32>(TextClamp(y + GetTop()));
    }
    return parent->DoWinMsg(passed);
}

bool KWWinText::OnKeyDown(Uint32 key, Uint32 flags)
{
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, key, flags, 0);
}

bool KWWinText::OnKeyUp(Uint32 key, Uint32 flags)
{
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyUp, key, flags, 0);
}

// Layout

KWRect KWWinText::MeasureText(bool keepWidth, bool splitAtLineFeeds)
{
    // The size returned leaves out the gutters, which AutoFit adds. Both arguments matter for
    // wrapped text alone; unwrapped text takes the font's extent.
    if (!mpFont)
        return {0, 0, 1, 1};
    cIKWString& caption = GetCaption();
    const char* text = caption.ToChar();
    const Uint32 length = caption.Strlen();
    const Sint64 lineHeight = mpFont->GetLineHeight();
    if (!(mTextFlags & kKWWinTextFlagWrapped))
    {
        KWRect extent{};
        mpFont->GetTextExtent(text, length, extent);
        return {0, 0, TextClamp(Sint64(extent.right) - extent.left),
                TextClamp(Sint64(extent.bottom) - extent.top)};
    }
    Sint64 width = 0;
    if (keepWidth)
        width = std::max<Sint64>(Sint64(GetWidth()) - 2 * Sint64(mGutterX), 1);
    else if (!splitAtLineFeeds)
    {
        // A line height of 12 gives a limit of 720. Text that fits on one line there is narrowed
        // to its own width, so a short caption does not ask for all of it.
        width = kTextWrapLineHeights * lineHeight;
        if (mpFont->CountLines(text, length, TextWidthArg(width)) <= 1)
            width = std::min<Sint64>(width, mpFont->GetTextWidth(text, length));
        const Sint64 lines = mpFont->CountLines(text, length, TextWidthArg(width));
        return {0, 0, TextClamp(width), TextClamp(lines * lineHeight)};
    }
    else
    {
        const char* end = text + length;
        if (std::find(text, end, '\n') == end)
            width = mpFont->GetTextWidth(text, length);
        else
        {
            width = 1;
            // Finds the widest piece between line feeds: "ab", a line feed and "longer" are
            // measured as two pieces, and the second sets the width. The last piece has stop equal
            // to end, so stop + 1 passes end and the loop finishes.
            for (const char* piece = text; piece <= end;)
            {
                const char* stop = std::find(piece, end, '\n');
                width = std::max<Sint64>(
                    width, mpFont->GetTextWidth(piece, static_cast<Uint32>(stop - piece)));
                piece = stop + 1;
            }
        }
    }
    const Sint64 lines = mpFont->CountLines(text, length, TextWidthArg(width));
    return {0, 0, TextClamp(width), TextClamp(lines * lineHeight)};
}

// The alignment packs a row in its remainder by 3 and a column in its quotient: 5 is row 2, the
// bottom, and column 1. An empty caption leaves the old box, which does no harm because OnDraw
// draws no empty text.
void KWWinText::_UpdateTextRect()
{
    if (GetCaption().Strlen() == 0 || mAlignment > 8)
        return;
    const Sint64 width = GetWidth();
    const Sint64 height = GetHeight();
    const Sint64 gx = mGutterX;
    const Sint64 gy = mGutterY;
    const Uint32 row = mAlignment % 3;
    // The top row needs no measuring, as the text simply starts at the upper gutter.
    if (row == 0)
    {
        mTextRect = {TextClamp(gx), TextClamp(gy), TextClamp(width - gx), TextClamp(height - gy)};
        return;
    }
    const KWRect measured = MeasureText(true, false);
    const Sint64 textHeight = Sint64(measured.bottom) - measured.top;
    // With a height of 40, text of 16 and a gutter of 2, the middle row starts at 12 and the
    // bottom row at 22. Text taller than the window gets a negative top when centred: a height of
    // 10 gives -3.
    const Sint64 top = row == 1 ? (height - textHeight) / 2 : height - gy - textHeight;
    mTextRect = {TextClamp(gx), TextClamp(top), TextClamp(width - gx), TextClamp(top + textHeight)};
}

// For wrapped text with keepWidth, the side gutters that MeasureText took off are added back here,
// so a window wider than its gutters keeps its width.
bool KWWinText::cTextPart::AutoFit(bool keepWidth, bool splitAtLineFeeds)
{
    const KWRect measured = mText.MeasureText(keepWidth, splitAtLineFeeds);
    mText.SetSize(TextClamp(Sint64(measured.right) + 2 * Sint64(mText.mGutterX)),
                  TextClamp(Sint64(measured.bottom) + 2 * Sint64(mText.mGutterY)));
    return true;
}

// Drawing

bool KWWinText::OnDraw()
{
    // Fill, text and outline are painted in that order, so the outline stays on top. A missing
    // context skips the fill and outline, while the text depends on the surface.
    cIKW2DDrawContext* context = GetDrawContext();
    const KWRect r = GetDrawRect();
    // The context's origin is the window's corner; the font draws on the surface itself.
    const KWRect local{0, 0, TextClamp(Sint64(r.right) - r.left),
                       TextClamp(Sint64(r.bottom) - r.top)};
    if ((mTextFlags & kKWWinTextFlagOpaque) && context)
    {
        context->SetColor(GetFillColorWord());
        context->FillRect(local);
    }
    cIKWString& caption = GetCaption();
    cIKWBitmap* surface = GetDrawSurface();
    const KWRect box{
        TextClamp(Sint64(mTextRect.left) + r.left), TextClamp(Sint64(mTextRect.top) + r.top),
        TextClamp(Sint64(mTextRect.right) + r.left), TextClamp(Sint64(mTextRect.bottom) + r.top)};
    // A text box the gutters leave no room for draws nothing.
    if (mpFont && caption.Strlen() != 0 && surface && box.right > box.left && box.bottom > box.top)
    {
        // While the colours match the font's, the font is handed a special value instead of mapped
        // colours.
        const bool own = (mTextFlags & kKWWinTextFlagFontColors) != 0;
        const Uint32 color = own ? 0x8000000 : MapColorValue(mTextColor);
        const Uint32 back = own ? 0x8000000 : MapColorValue(mBackColor);
        // The font writes the surface's pixels itself, past the context's renderer.
        const cKWFontDrawScope external(context);
        mpFont->BeginDraw(surface);
        // A caption not marked wrapped, in a box of one line, stays on that line: too long,
        // it is cut and ends in the truncation suffix rather than running on under itself.
        cPXString line;
        // A copy is cut, so the caption keeps its full text for a later draw in a wider box.
        // Cutting may leave nothing, hence the second length test.
        line.Copy(caption);
        if (!(mTextFlags & kKWWinTextFlagWrapped))
            KWWinCutToOneLine(*mpFont, line, box);
        if (line.Strlen() != 0)
            mpFont->DrawTextInRect(surface, &box, line.ToChar(), line.Strlen(), mHorizontalAlign,
                                   color, back, nullptr, nullptr);
        mpFont->EndDraw(surface);
    }
    if ((mTextFlags & kKWWinTextFlagOutline) && context && local.right > 0 && local.bottom > 0)
    {
        context->SetColor(mOutlineColor);
        context->FillRect({0, 0, local.right, 1});
        // Right and bottom are exclusive, so the far strips begin one pixel in from them.
        context->FillRect({0, local.bottom - 1, local.right, local.bottom});
        context->FillRect({0, 0, 1, local.bottom});
        context->FillRect({local.right - 1, 0, local.right, local.bottom});
    }
    return true;
}

// The text interface

bool KWWinText::cTextPart::SetFlag(Uint32 mask, bool on)
{
    mText.mTextFlags = on ? mText.mTextFlags | mask : mText.mTextFlags & ~mask;
    if (mask & kKWWinTextFlagWrapped)
    {
        mText._UpdateTextRect();
        mText.Invalidate();
    }
    if (mask & kKWWinTextFlagOpaque)
    {
        // Opaque text paints its whole area itself, so the base's transparency and erase flags are
        // set to the opposite.
        mText.KWWin::SetFlag(kKWWinFlagPixelBufferTransparent, !on);
        mText.KWWin::SetFlag(kKWWinFlagPixelBufferErase, !on);
        mText.Invalidate();
    }
    return true;
}

bool KWWinText::cTextPart::SetColor(Uint32 index, Uint32 argb)
{
    if (index == 0)
        mText.mTextColor = argb;
    else if (index == 1)
        mText.mBackColor = argb;
    else
        return false;
    cIKWFont* font = mText.mpFont.get();
    // Worked out afresh on each change: the flag is on only while both colours equal the font's.
    // Changing one turns it off, and changing it back turns it on again.
    const bool own = font && mText.mTextColor == mText.UnmapColor(font->GetColor()) &&
                     mText.mBackColor == mText.UnmapColor(font->GetBackColor());
    mText.mTextFlags = own ? mText.mTextFlags | kKWWinTextFlagFontColors
                           : mText.mTextFlags & ~kKWWinTextFlagFontColors;
    mText.Invalidate();
    return true;
}

void KWWinText::cTextPart::SetColorNative(Uint32 index, Uint32 native)
{
    SetColor(index, mText.UnmapColor(native));
}

bool KWWinText::cTextPart::GetColor(Uint32 index, Uint32& argb)
{
    // An index above 1 is mapped to the unset value, so a bad index and an unset colour share the
    // false return below.
    const Uint32 stored = index == 0   ? mText.mTextColor
                          : index == 1 ? mText.mBackColor
                                       : kKWColorUnset;
    if (stored == kKWColorUnset)
        return false;
    argb = stored;
    return true;
}

bool KWWinText::cTextPart::GetColorNative(Uint32 index, Uint32& native)
{
    Uint32 argb = 0;
    if (!GetColor(index, argb))
        return false;
    native = mText.MapColorValue(argb);
    return true;
}

bool KWWinText::cTextPart::ResetColor(Uint32 index)
{
    cIKWFont* font = mText.mpFont.get();
    if (!font || index > 1)
        return false;
    SetColorNative(index, index == 0 ? font->GetColor() : font->GetBackColor());
    return true;
}

// The font must be stored first, because SetColor compares against it. Colours already set,
// whether by the owner or from an earlier font, are kept.
void KWWinText::cTextPart::SetFontStyle(cIKWFont* font)
{
    if (font == mText.mpFont.get())
        return;
    mText.mpFont = font;
    if (font)
    {
        if (mText.mTextColor == kKWColorUnset)
            SetColorNative(0, font->GetColor());
        if (mText.mBackColor == kKWColorUnset)
            SetColorNative(1, font->GetBackColor());
    }
    // Sets the same values again so that the font colour flag is judged against the new font.
    SetColor(0, mText.mTextColor);
    SetColor(1, mText.mBackColor);
    mText._UpdateTextRect();
    mText.Invalidate();
}

// Before Init the id is just kept for Init to use. Afterwards an id the builder does not know
// leaves the present font, whereas _BuilderFont falls back to the default.
bool KWWinText::cTextPart::SetFont(Uint32 fontId)
{
    mText.mFontID = fontId;
    if (mText.IsInitialized())
        if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
            if (cIKWFont* font = builder->GetFontStyle(fontId ? fontId : kKWFontStyleDefault))
                SetFontStyle(font);
    return true;
}

// An id of 0 gives false, and fontId is not written.
bool KWWinText::cTextPart::GetFont(Uint32& fontId)
{
    if (mText.mFontID == 0)
        return false;
    fontId = mText.mFontID;
    return true;
}

bool KWWinText::cTextPart::SetAlignment(Uint32 alignment)
{
    if (alignment == mText.mAlignment)
        return true;
    if (alignment > 8)
        return false;
    // The quotient is the column: 7 gives 2 here and row 1 in _UpdateTextRect.
    mText.mHorizontalAlign = alignment / 3;
    mText.mAlignment = alignment;
    mText.Invalidate();
    return true;
}

bool KWWinText::cTextPart::GetAlignment(Uint32& alignment)
{
    alignment = mText.mAlignment;
    return true;
}

// Only stores the values; the text box takes them up when it is next rebuilt, so set them before
// the size or caption.
void KWWinText::cTextPart::SetGutters(Sint8 x, Sint8 y)
{
    mText.mGutterX = x;
    mText.mGutterY = y;
}

void KWWinText::cTextPart::GetGutters(Sint8& x, Sint8& y)
{
    x = mText.mGutterX;
    y = mText.mGutterY;
}

void KWWinText::cTextPart::SetTextOffsets(Sint8 x, Sint8 y)
{
    mText.mTextOffsetX = x;
    mText.mTextOffsetY = y;
}

void KWWinText::cTextPart::GetTextOffsets(Sint8& x, Sint8& y)
{
    x = mText.mTextOffsetX;
    y = mText.mTextOffsetY;
}

// The colour is stored even when the outline is turned off, so GetOutline still returns it.
void KWWinText::cTextPart::SetOutline(bool on, Uint32 color)
{
    mText.mTextFlags =
        on ? mText.mTextFlags | kKWWinTextFlagOutline : mText.mTextFlags & ~kKWWinTextFlagOutline;
    mText.mOutlineColor = color;
}

void KWWinText::cTextPart::GetOutline(bool& on, Uint32& color)
{
    on = (mText.mTextFlags & kKWWinTextFlagOutline) != 0;
    color = mText.mOutlineColor;
}
