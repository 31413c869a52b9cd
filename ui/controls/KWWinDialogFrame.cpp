/*
 * Draws and drags a small dialog window and makes controls for its owner. The window and its
 * nested interface part are one object with one reference count: the part forwards identity and
 * counting to the window and reads its fonts, margins and callback. Init takes the frame image and
 * fonts from the window builder, so controls added before it get a null body font. A control made
 * by an Add method passes through _Adopt, which tags, places and attaches its window.
 * Notifications come back through OnNotification to the owner's callback, with the sender's id.
 */
#include "ui/controls/KWWinDialogFrame.h"

#include "framework/KWFrameWorkIDs.h"
#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/charts/KWWinBarGraph.h"
#include "ui/charts/KWWinLineGraph.h"
#include "ui/charts/KWWinXYGraph.h"
#include "ui/controls/KWWinCombo.h"
#include "ui/controls/KWWinListBox.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinLineInput.h"
#include "ui/controls/cIKWWinOptGrp.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinDrawing.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/KWRect.h"
#include "util/cIKWString.h"
#include "util/cPXString.h"

namespace
{

constexpr Sint32 kDialogTitleHeight = 23;
// The top margin of 23 equals the title height, so content placed inside the margins starts below
// the title.
constexpr KWRect kDialogFramedMargins{6, 23, 6, 8};
constexpr KWRect kDialogCornerCell{0, 0, 24, 24};
// Set while the dialog follows the mouse.
constexpr Uint32 kDialogFlagDragging = 0x400;
// Lets the font draw in its own colours.
constexpr Uint32 kDialogFontColors = 0x8000000;

} // namespace

KWWinDialogFrame::KWWinDialogFrame(Uint32 drawMode) : mDrawMode(drawMode) {}

KWWinDialogFrame::KWWinDialogFrame(Uint32 drawMode, cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context), mDrawMode(drawMode)
{
}

KWWinDialogFrame::~KWWinDialogFrame()
{
    Shutdown();
}

bool KWWinDialogFrame::QueryInterface(Uint32 iid, void** out)
{
    // The unknown id also gives the nested part, so identity comparisons through kKWUnknownIID
    // match whether the question came through the window or the part.
    if (iid == kKWWinDialogFrameIID || iid == kKWUnknownIID)
    {
        *out = static_cast<cIKWWinDialogFrame*>(&mPart);
        AddRef();
        return true;
    }
    return KWWin::QueryInterface(iid, out);
}

bool KWWinDialogFrame::cDialogPart::QueryInterface(Uint32 iid, void** out)
{
    return mDialog.QueryInterface(iid, out);
}

bool KWWinDialogFrame::Init()
{
    if (IsInitialized())
        return true;
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!builder)
        return true;
    if (mDrawMode == kKWDialogFrameModeFramed)
    {
        // An image set through SetFrameImage before Init is kept; the builder's is only the
        // fallback.
        if (!mFrameImage)
            mFrameImage = builder->GetImage(kKWDialogFrameImageID);
        EnablePixelBuffer(true);
        mMargins = kDialogFramedMargins;
    }
    // Image mode has no fallback, so its image must be set before Init or Init fails; plain mode
    // needs none.
    if (!mFrameImage && mDrawMode != kKWDialogFrameModePlain)
        return false;
    if (!mBodyFont)
        mBodyFont = builder->GetFontStyle(kKWFontStyleDefault);
    if (!mTitleFont)
        mTitleFont = builder->GetFontStyle(kKWDialogTitleFontStyleID);
    return KWWin::Init();
}

bool KWWinDialogFrame::Shutdown()
{
    SetFlag(kKWWinFlagVisible, false);
    if (mDrawMode == kKWDialogFrameModeFramed)
        EnablePixelBuffer(false);
    mFrameImage.Reset();
    mBodyFont.Reset();
    mTitleFont.Reset();
    KWWin::Shutdown();
    return true;
}

// Drawing

bool KWWinDialogFrame::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    const KWRect& r = GetDrawRect();
    // The context's origin is the window's corner.
    const KWRect local{0, 0, GetWidth(), GetHeight()};
    if (context)
    {
        if (mDrawMode == kKWDialogFrameModeFramed)
            KWDrawImageNineGrid(context, mFrameImage.get(), &kDialogCornerCell, &local, true);
        else if (mDrawMode == kKWDialogFrameModeImage && mFrameImage)
            context->DrawBitmap(mFrameImage.get(), *mFrameImage->GetBoundsRef(), local);
        else if (mDrawMode == kKWDialogFrameModePlain)
        {
            context->SetColor(GetFillColorWord());
            context->FillRect(local);
        }
    }
    if (mDrawMode != kKWDialogFrameModeFramed || !mTitleFont || GetCaption().Strlen() == 0)
        return true;
    cIKWBitmap* surface = GetDrawSurface();
    if (!surface)
        return true;
    // The font writes the surface's pixels itself, at the window's place in it.
    const Sint32 top = r.top + (kDialogTitleHeight - mTitleFont->GetLineHeight()) / 2;
    // The title's top is centred in the 23-pixel strip: a line height of 15 gives (23 - 15) / 2 =
    // 4 pixels above the text. The box spans the full window width, so the horizontal centring is
    // relative to the whole window.
    const KWRect box{r.left, top, r.left + GetWidth(), r.top + kDialogTitleHeight};
    cKWFontDrawScope scope(context);
    mTitleFont->BeginDraw(surface);
    // Centred.
    const bool drawn =
        mTitleFont->DrawTextInRect(surface, &box, GetCaption().ToChar(), GetCaption().Strlen(), 1,
                                   kDialogFontColors, kDialogFontColors, nullptr, nullptr);
    // Closes the BeginDraw above on success and failure alike, which is why the result is kept in
    // a variable first.
    mTitleFont->EndDraw(surface);
    return drawn;
}

// Dragging

bool KWWinDialogFrame::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    SetDragAnchor(x, y);
    mAnchorX = x;
    mAnchorY = y;
    // Only a moveable window starts dragging, yet the capture below is taken in both cases and
    // OnMouseUpL releases it in both.
    if (GetFlag(kKWWinFlagMoveable))
        SetFlag(kDialogFlagDragging, true);
    CaptureMouse();
    return true;
}

bool KWWinDialogFrame::OnMouseMove(Sint32 x, Sint32 y, Uint32 flags)
{
    if (GetFlag(kKWWinFlagMoveable))
    {
        // Coordinates are relative to this window, so after each move the anchor is under the
        // cursor again and stays valid. Pressed at (10, 5) with the cursor now at (14, 5), the
        // window moves by (4, 0) and the cursor is back at (10, 5).
        if (GetFlag(kDialogFlagDragging))
            MoveBy(x - mAnchorX, y - mAnchorY);
        return true;
    }
    cIKWWin* parent = GetParent();
    if (!parent)
        return false;
    // A fixed dialog passes moves on: the parent gets them in its own coordinates, so the point
    // must be mapped before sending.
    MapPointToWindow(parent, x, y);
    return SendWinMsgFields(parent, kKWWinMsgMouseMove, Uint32(x), Uint32(y), flags);
}

bool KWWinDialogFrame::OnMouseUpL(Sint32, Sint32, Uint32)
{
    if (GetFlag(kDialogFlagDragging))
        SetFlag(kDialogFlagDragging, false);
    ReleaseMouseCapture();
    return true;
}

// Notifications

bool KWWinDialogFrame::OnNotification(Uint32 code, Uint32 sender)
{
    // Codes other than a click go straight to the callback, without checking that the sender is a
    // child. The method returns false on every path.
    if (code != kKWWinBtnMsgClicked)
    {
        if (mpCallback)
            mpCallback(code, sender, mpCallbackContext);
        return false;
    }
    // Buttons post their window id: the dialog's controls carry ids of its own, so the sender
    // names a direct child; one the owner added untagged (id 0) ends the modal run.
    cIKWWin* child = GetChildByID(sender);
    if (!child)
        return false;
    if (sender != 0)
    {
        if (mpCallback)
            mpCallback(kKWWinBtnMsgClicked, sender, mpCallbackContext);
    }
    else if (cIKWWinMgr* manager = GetWinMgr())
        manager->EndModal(this, 0);
    return false;
}

void KWWinDialogFrame::cDialogPart::SetNotifyCallback(KWDialogNotifyCallback callback,
                                                      void* context)
{
    // Both pointers are only stored, so the context must stay valid until it is replaced. A null
    // callback turns the notifications off, though a click with id 0 still ends the modal run.
    mDialog.mpCallback = callback;
    mDialog.mpCallbackContext = context;
}

// Making controls

Uint32 KWWinDialogFrame::_NextTag()
{
    // Skips 0, which marks a closing button, and ids that children already have. With a next tag
    // of 1 and children 1 and 2 present it returns 3 and leaves 4 for the next call; after
    // 0xffffffff the counter wraps to 0 and the loop moves it on.
    while (mNextTag == 0 || HasChildWithID(mNextTag))
        ++mNextTag;
    return mNextTag++;
}

cIKWWin* KWWinDialogFrame::_Adopt(cIKWUnknown* control, cIKWWin* window, const KWRect& area)
{
    if (!control)
        return nullptr;
    // The guard takes its own reference before the maker's is dropped, so the control survives
    // until the function returns, even when the add fails. The window pointer returned carries no
    // reference for the caller.
    const cKWRefPtr<cIKWUnknown> made(control);
    control->Release();
    window->SetID(_NextTag());
    window->SetAreaRect(area);
    if (!AddChild(window))
    {
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

cIKWWin* KWWinDialogFrame::cDialogPart::AddBitmap(const KWRect& area, cIKWBitmap* image)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cIKWWinBMP* bitmap = builder ? builder->CreateBMP(0, image, false) : nullptr;
    // A null control, from a missing builder or a failed creation, gives null here before
    // GetWindow would be called on it.
    return bitmap ? mDialog._Adopt(bitmap, bitmap->GetWindow(), area) : nullptr;
}

cIKWWin* KWWinDialogFrame::cDialogPart::AddButton(const KWRect& area, const cIKWString& caption)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cIKWWinBtn* button =
        builder ? builder->CreateStandardButton(0, caption, nullptr, nullptr, 0) : nullptr;
    return button ? mDialog._Adopt(button, button->GetWindow(), area) : nullptr;
}

cIKWWin* KWWinDialogFrame::cDialogPart::AddListBox(const KWRect& area)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    auto* list = new KWWinListBox(false);
    // This is the reference _Adopt drops. The list is made directly, so it works without a builder
    // and then merely keeps its default fill colour.
    list->AddRef();
    list->SetFont(mDialog.mBodyFont.get());
    if (builder)
        list->SetFillColorNative(builder->GetColor(kKWDialogControlColorID));
    return mDialog._Adopt(static_cast<cIKWWinListBox*>(list), list, area);
}

cIKWWin* KWWinDialogFrame::cDialogPart::AddCombo(const KWRect& area, Uint32 editable)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    auto* combo = new KWWinCombo(editable != 0);
    combo->AddRef();
    combo->SetFont(mDialog.mBodyFont.get());
    if (builder)
        combo->SetFillColorNative(builder->GetColor(kKWDialogControlColorID));
    // The combo inherits both a window and a combo box interface, so the cast chooses which one is
    // passed as cIKWUnknown.
    return mDialog._Adopt(static_cast<cIKWWinCombo*>(combo), combo, area);
}

cIKWWin* KWWinDialogFrame::cDialogPart::AddLineInput(const KWRect& area)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cIKWWinLineInput* input = builder ? builder->CreateLineInput(0, true) : nullptr;
    // A non-null input proves that the builder exists, so the colour lookup below needs no second
    // check.
    if (!input)
        return nullptr;
    input->SetFontStyle(mDialog.mBodyFont.get());
    input->GetWindow()->SetFillColorNative(builder->GetColor(kKWDialogControlColorID));
    return mDialog._Adopt(input, input->GetWindow(), area);
}

cIKWWin* KWWinDialogFrame::cDialogPart::AddSlider(const KWRect& area, Sint32 minimum,
                                                  Sint32 maximum, Sint32 value, Uint32 direction)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cIKWWinSlider* slider =
        builder ? builder->CreateSlider(0, direction, minimum, maximum, value) : nullptr;
    return slider ? mDialog._Adopt(slider, slider->GetWindow(), area) : nullptr;
}

cIKWWin* KWWinDialogFrame::cDialogPart::AddScrollbar(const KWRect& area, Sint32 minimum,
                                                     Sint32 maximum, Sint32 value, Uint32 direction)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cIKWWinScrollbar* bar =
        builder ? builder->CreateScrollbar(0, direction, minimum, maximum, value) : nullptr;
    return bar ? mDialog._Adopt(bar, bar->GetWindow(), area) : nullptr;
}

cIKWWin* KWWinDialogFrame::cDialogPart::AddSpinner(const KWRect& area, Sint32 minimum,
                                                   Sint32 maximum, Sint32 value)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    // Digits on the right, step 1.
    cIKWWinSpinner* spinner =
        builder ? builder->CreateSpinner(0, 2, minimum, maximum, 1, value) : nullptr;
    return spinner ? mDialog._Adopt(spinner, spinner->GetWindow(), area) : nullptr;
}

cIKWWin* KWWinDialogFrame::cDialogPart::AddText(const KWRect& area, const cIKWString& caption,
                                                Uint32 alignment, bool transparent)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cIKWWinText* text = builder ? builder->CreateText(0, caption) : nullptr;
    if (!text)
        return nullptr;
    cIKWWin* window = text->GetWindow();
    text->SetFontStyle(mDialog.mBodyFont.get());
    text->SetAlignment(alignment);
    text->SetFlag(kKWWinTextFlagNotify, true);
    text->SetOpaque(!transparent);
    window->SetFillColorNative(builder->GetColor(kKWDialogControlColorID));
    // After a failed add the window has been destroyed and must not be touched.
    if (!mDialog._Adopt(text, window, area))
        return nullptr;
    // Behind the controls, which the text may underlie as a label.
    window->SetFlag(kKWWinFlagSortable, true);
    // The sortable flag is raised for just this move and cleared after it, so the label does not
    // keep it.
    mDialog.SendChildToBack(window);
    window->SetFlag(kKWWinFlagSortable, false);
    return window;
}

cIKWWin* KWWinDialogFrame::cDialogPart::AddTextEdit(const KWRect& area, const cIKWString& text)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    auto* edit = new KWWinTextEdit(kKWWinTextEditDefaultFlags);
    edit->AddRef();
    edit->SetCaption(text);
    edit->SetFontStyle(mDialog.mBodyFont.get());
    if (builder)
        edit->SetFillColorNative(builder->GetColor(kKWDialogControlColorID));
    edit->SetText(text.ToChar(), text.Strlen(), false);
    return mDialog._Adopt(static_cast<cIKWWinTextEdit*>(edit), edit, area);
}

cIKWWin* KWWinDialogFrame::cDialogPart::AddCheckButton(const KWRect& area,
                                                       const cIKWString& caption)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cIKWWinBtn* button =
        builder ? builder->CreateButton(kKWWinBtnStyleRadioCheck, 0, caption, nullptr, nullptr, 0)
                : nullptr;
    return button ? mDialog._Adopt(button, button->GetWindow(), area) : nullptr;
}

cIKWWin* KWWinDialogFrame::cDialogPart::AddOptionGroup(const KWRect& area,
                                                       const cIKWString& caption)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    // The area goes to the builder at creation and is set once more by _Adopt.
    cIKWWinOptGrp* group = builder ? builder->CreateOptGrp(0, caption, &area) : nullptr;
    return group ? mDialog._Adopt(group, group->GetWindow(), area) : nullptr;
}

cIKWWin* KWWinDialogFrame::cDialogPart::AddLineGraph(const KWRect& area)
{
    // Graphs are built directly and take neither font nor colour from the dialog; the reference
    // added here is again the one _Adopt releases.
    auto* graph = new KWWinLineGraph;
    graph->AddRef();
    return mDialog._Adopt(static_cast<cIKWWinLineGraph*>(graph), graph, area);
}

cIKWWin* KWWinDialogFrame::cDialogPart::AddBarGraph(const KWRect& area)
{
    auto* graph = new KWWinBarGraph;
    graph->AddRef();
    return mDialog._Adopt(static_cast<cIKWWinBarGraph*>(graph), graph, area);
}

cIKWWin* KWWinDialogFrame::cDialogPart::AddXYGraph(const KWRect& area)
{
    auto* graph = new KWWinXYGraph;
    graph->AddRef();
    return mDialog._Adopt(static_cast<cIKWWinXYGraph*>(graph), graph, area);
}
