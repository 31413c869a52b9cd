// The browser's child controls, text styles, images and background.

#include "ui/controls/filebrowser/KWWinFileBrowser.h"

#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "gfx/2d/cKWBitmap.h"
#include "resdb/cKWPixelFormat.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinCombo.h"
#include "ui/controls/KWWinText.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/grid/KWWinGrid.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/fonts/cIKWFont.h"

namespace
{

// Builds the browser's child windows from a fixed table and keeps the styles, images and
// background they are drawn with. CreateChildren walks the table in order; MakeChild creates one
// window and stores it in mChildren at its id minus the look-in id, the same slots that GetChild
// and the typed lookups read. What a child looks like is taken from the font, style, colour and
// image members at the moment it is made. Most setters therefore store a value and mark a refresh,
// and OnDraw runs a pending refresh after it has painted the background.
struct sChildSpec
{
    Uint32 id;
    Sint32 left, top, right, bottom;
    Uint32 classId;
    Uint32 iid;
    // Fallback for when the class factory yields nothing. MakeChild takes a reference on the
    // result itself, so a maker must hand over an object on which none is held for the caller.
    cIKWUnknown* (*make)();
};

cIKWUnknown* MakeChildGrid() { return KWWinGrid::Create(); }
cIKWUnknown* MakeChildButton() { return KWWinBtn::Create(); }
cIKWUnknown* MakeChildEdit() { return static_cast<cIKWWinTextEdit*>(new KWWinTextEdit(0x11ff)); }
cIKWUnknown* MakeChildCombo() { return static_cast<cIKWWinCombo*>(new KWWinCombo(true)); }
cIKWUnknown* MakeChildText() { return KWWinText::Create(); }

// Creation order, top to bottom; the drop-down list is made only while it is open.
const sChildSpec kChildSpecs[] = {
    {kKWFileBrowserLookInID, 64, 4, 310, 26, kKWWinGridCID, kKWWinGridIID, MakeChildGrid},
    {kKWFileBrowserDropButtonID, 312, 7, 326, 25, kKWWinBtnCID, kKWWinBtnIID, MakeChildButton},
    {kKWFileBrowserListID, 4, 32, 390, 170, kKWWinGridCID, kKWWinGridIID, MakeChildGrid},
    {kKWFileBrowserUpID, 335, 4, 356, 26, kKWWinBtnCID, kKWWinBtnIID, MakeChildButton},
    {kKWFileBrowserNewFolderID, 360, 4, 381, 26, kKWWinBtnCID, kKWWinBtnIID, MakeChildButton},
    {kKWFileBrowserNameEditID, 86, 180, 302, 200, kKWWinTextEditCID, kKWWinTextEditIID,
     MakeChildEdit},
    {kKWFileBrowserTypesID, 86, 210, 302, 230, kKWWinComboCID, kKWWinComboIID, MakeChildCombo},
    {kKWFileBrowserOKID, 316, 178, 390, 200, kKWWinBtnCID, kKWWinBtnIID, MakeChildButton},
    {kKWFileBrowserCancelID, 316, 208, 390, 230, kKWWinBtnCID, kKWWinBtnIID, MakeChildButton},
    {kKWFileBrowserLookInTextID, 8, 4, 64, 24, kKWWinTextCID, kKWWinTextIID, MakeChildText},
    {kKWFileBrowserNameTextID, 8, 180, 86, 200, kKWWinTextCID, kKWWinTextIID, MakeChildText},
    {kKWFileBrowserTypesTextID, 8, 210, 86, 230, kKWWinTextCID, kKWWinTextIID, MakeChildText},
};

// The strip under this id holds seven icons side by side, 18 pixels apart, in the order of mIcons.
constexpr Uint32 kChildImageIcons = 0xa8963eea;
constexpr Uint32 kChildImageUp = 0x683db4e5;
constexpr Uint32 kChildImageNewFolder = 0x683db4e6;
constexpr Uint32 kChildImageDropArrow = 0x68963ed8;
constexpr Uint32 kChildBtnAutosize = 0x20;
constexpr Uint32 kChildBtnStyleStandard = 2;
constexpr Uint32 kChildTextOpaque = 4;

// Returns null for a null window or one that lacks the interface, so callers can chain it onto
// GetChild and test once. CreateChildren also uses it to find out which kind of control it has
// just made.
template <class tInterface>
tInterface* ChildAs(cIKWWin* window, Uint32 iid)
{
    void* out = nullptr;
    if (!window || !window->QueryInterface(iid, &out) || !out)
        return nullptr;
    // The browser's reference keeps the child alive; this is a borrowed view.
    tInterface* view = static_cast<tInterface*>(out);
    // Gives back the reference that the query added; without it each lookup would leak one.
    view->Release();
    return view;
}

// The caller owns the reference that comes with the result. The cast takes the void pointer's
// address as it stands, so the interface asked for must begin with its cIKWUnknown part.
cIKWUnknown* ChildMakeByFactory(Uint32 classId, Uint32 iid)
{
    cIKWCOM* com = KWGetCOM();
    void* out = nullptr;
    if (com && com->GetClassObject(classId, iid, &out) && out)
        return static_cast<cIKWUnknown*>(out);
    return nullptr;
}

// A magenta-keyed image of the size, made by the factory or directly.
cKWRefPtr<cIKWBitmap> ChildMakeImage(Uint32 width, Uint32 height, Uint32 magenta)
{
    cKWRefPtr<cIKWBitmap> image;
    if (cIKWCOM* com = KWGetCOM())
        com->GetClassObject(kKWBitmapCID, kKWBitmapIID, image.AsPPVoid());
    if (!image)
    {
        cIKWUnknown* made = cKWBitmap::Create();
        // Holds the new object across the query. The Release below then leaves image as the owner
        // if the query worked, and lets the object go if it did not.
        made->AddRef();
        made->QueryInterface(kKWBitmapIID, image.AsPPVoid());
        made->Release();
    }
    // Null is a normal result that callers test for. The pixels are not set here, so callers clear
    // the image to magenta before drawing on it.
    if (!image || !image->Create(width, height, cKWPixelFormat(3)))
        return nullptr;
    image->SetColorKey(magenta);
    return image;
}

} // namespace

// The child ids are one unbroken range, so slot 0 is the look-in field and the last slot is
// kKWFileBrowserChildCount - 1. The first test keeps the unsigned subtraction from wrapping for
// smaller ids. The pointer is borrowed, and null when that child does not exist at the moment.
cIKWWin* KWWinFileBrowser::GetChild(Uint32 id) const
{
    if (id < kKWFileBrowserLookInID || id - kKWFileBrowserLookInID >= kKWFileBrowserChildCount)
        return nullptr;
    return mChildren[id - kKWFileBrowserLookInID].get();
}

cIKWWinGrid* KWWinFileBrowser::ChildGrid(Uint32 id) const
{
    return ChildAs<cIKWWinGrid>(GetChild(id), kKWWinGridIID);
}

cIKWWinTextEdit* KWWinFileBrowser::NameEdit() const
{
    return ChildAs<cIKWWinTextEdit>(GetChild(kKWFileBrowserNameEditID), kKWWinTextEditIID);
}

cIKWWinCombo* KWWinFileBrowser::TypesCombo() const
{
    return ChildAs<cIKWWinCombo>(GetChild(kKWFileBrowserTypesID), kKWWinComboIID);
}

// The index counts rows of kChildSpecs, not slots of mChildren, and is not checked. Whether the
// factory or the fallback made the object, exactly one reference is held on it, which is dropped
// once the window interface has been taken.
cIKWWin* KWWinFileBrowser::MakeChild(Uint32 index)
{
    const sChildSpec& spec = kChildSpecs[index];
    cIKWUnknown* made = ChildMakeByFactory(spec.classId, spec.iid);
    if (!made)
    {
        made = spec.make();
        if (made)
            made->AddRef();
    }
    if (!made)
        return nullptr;
    cKWRefPtr<cIKWWin> window;
    made->QueryInterface(kKWWinIID, window.AsPPVoid());
    made->Release();
    if (!window)
        return nullptr;
    // The slot's reference is what keeps the window alive after the local pointer goes out of
    // scope; the raw pointer returned below depends on it.
    mChildren[spec.id - kKWFileBrowserLookInID] = window.get();
    window->SetID(spec.id);
    window->SetAreaRect(KWRect{spec.left, spec.top, spec.right, spec.bottom});
    return window.get();
}

// Can be called again: disabled children and filled slots are skipped, so a later call makes just
// what is absent. A child that cannot be made is passed over and the result is still true.
bool KWWinFileBrowser::CreateChildren()
{
    const Uint32 black = MapColor(0, 0, 0);
    const Uint32 white = MapColor(255, 255, 255);
    for (Uint32 index = 0; index < std::size(kChildSpecs); ++index)
    {
        const Uint32 id = kChildSpecs[index].id;
        const Uint32 slot = id - kKWFileBrowserLookInID;
        if (!mChildEnabled[slot] || mChildren[slot])
            continue;
        cIKWWin* window = MakeChild(index);
        if (!window)
            continue;
        if (id == kKWFileBrowserLookInID || id == kKWFileBrowserListID)
        {
            cIKWWinGrid* grid = ChildAs<cIKWWinGrid>(window, kKWWinGridIID);
            if (!grid)
                continue;
            const bool field = id == kKWFileBrowserLookInID;
            // The look-in field is one icon column and one text column, which UpdateLookIn fills
            // at cells (0, 0) and (1, 0). The file list takes its column count from mColumnCount.
            grid->ConfigureAsList(field ? 2 : Sint32(mColumnCount), field ? 0 : 1, field);
            if (mFont)
                grid->SetFont(mFont.get());
            if (field)
                grid->SetGridColors(KWWinGridStyle::kInheritColor, KWWinGridStyle::kInheritColor);
            else
                grid->SetGridColors(mColumnGridColor, mRowGridColor);
            grid->SetBackColor(white);
            grid->SetGutters(1, 1, 1, 1);
            grid->SetOutline(mOutline, black);
            grid->SetColor(black, 0);
            grid->SetColor(white, 1);
            if (field)
            {
                grid->ClearFlags(kKWWinGridFlagCellWrap);
                grid->ClearFlags(kKWWinGridFlagHScroll);
                grid->ClearFlags(kKWWinGridFlagVScroll);
            }
            else
                grid->ClearFlags(kKWWinGridFlagHScroll);
            grid->SetFlags(kKWWinGridFlagCellOverlap);
            if (field)
            {
                // Replaces the table's height of 22 by one row plus 2: a row height of 18 gives
                // 20, and 0 counts as 1 and gives 3. OpenDropList places its list by the resulting
                // bottom edge.
                window->SetHeight(std::max<Sint32>(mRowHeight, 1) + 2);
                grid->SetCellStyle(-1, -1, mDriveNameStyle);
            }
            AddChild(window);
        }
        else if (cIKWWinTextEdit* edit = ChildAs<cIKWWinTextEdit>(window, kKWWinTextEditIID))
        {
            edit->AddFlags(kKWWinTextEditSingleLine | kKWWinTextEditNotifyOnChange);
            edit->SetFontStyle(mFont.get());
            edit->SetColorNative(0, black);
            edit->SetColorNative(1, white);
            edit->SetColorNative(4, white);
            edit->SetColorNative(5, black);
            AddChild(window);
        }
        else if (cIKWWinCombo* combo = ChildAs<cIKWWinCombo>(window, kKWWinComboIID))
        {
            combo->SetEditable(false);
            combo->SetFont(mFont.get());
            window->SetFillColorNative(white);
            AddChild(window);
            combo->SetTextColor(0, black);
            combo->SetTextColor(1, white);
            combo->SetHighlightColor(black);
            // Items go in by filter set order because DoWinMsg uses the combo's selection index
            // directly as the filter set number.
            for (Uint32 set = 0; set < mFilterSetNames.size(); ++set)
                combo->InsertItem(mFilterSetNames[set], Sint32(set));
            // Should this cause a selection notice, DoWinMsg ignores it, since the index equals
            // mCurrentFilterSet.
            combo->SetSelection(Sint32(mCurrentFilterSet), false);
        }
        else if (cIKWWinBtn* button = ChildAs<cIKWWinBtn>(window, kKWWinBtnIID))
        {
            button->SetBtnFlag(kChildBtnAutosize, false);
            if (id == kKWFileBrowserDropButtonID)
            {
                cKWRefPtr<cIKWBitmap> arrow;
                if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
                    arrow = builder->GetImage(kChildImageDropArrow);
                if (!arrow)
                {
                    arrow = ChildMakeImage(64, 15, MapColor(255, 0, 255));
                    if (arrow)
                    {
                        const Uint32 magenta = MapColor(255, 0, 255);
                        const Uint32 ink = MapColor(0, 0, 0);
                        arrow->Clear(magenta, nullptr);
                        // Draws the same arrow into four cells 16 pixels wide. In the first cell
                        // the rows run from x 4 to 12, 5 to 11, 6 to 10 and 7 to 9, at y 5 to 8,
                        // so the triangle points down; the second cell starts at x 20.
                        for (Sint32 k = 0; k < 4; ++k)
                            for (Sint32 step = 0; step < 4; ++step)
                                arrow->FillRect(ink, 4 + 16 * k + step, 5 + step,
                                                4 + 16 * k + 8 - step, 6 + step, nullptr);
                    }
                }
                KWRect bounds{0, 0, 0, 0};
                if (arrow)
                    arrow->GetBounds(bounds);
                button->SetStyle(kChildBtnStyleStandard, arrow.get(), arrow ? &bounds : nullptr);
            }
            else if (id == kKWFileBrowserUpID || id == kKWFileBrowserNewFolderID)
            {
                cIKWBitmap* face = mButtonImages[id == kKWFileBrowserUpID ? 2 : 3].get();
                if (face)
                {
                    button->SetImage(face);
                    button->SetStyle(kChildBtnStyleStandard, face, nullptr);
                }
            }
            else
            {
                const bool ok = id == kKWFileBrowserOKID;
                window->SetCaption(cPXString(ok ? "OK" : "Cancel"));
                button->SetStyle(kChildBtnStyleStandard, nullptr, nullptr);
                if (cIKWBitmap* face = mButtonImages[ok ? 0 : 1].get())
                    button->SetImage(face);
            }
            AddChild(window);
        }
        else if (cIKWWinText* text = ChildAs<cIKWWinText>(window, kKWWinTextIID))
        {
            const char* caption = id == kKWFileBrowserLookInTextID ? "Look in:"
                                  : id == kKWFileBrowserNameTextID ? "File name:"
                                                                   : "Files of type:";
            window->SetCaption(cPXString(caption));
            text->SetTextColorNative(black);
            text->SetFlag(kChildTextOpaque, false);
            AddChild(window);
        }
    }
    return true;
}

// Takes a slot number, not an id. The window is detached from the browser before the slot lets go
// of its reference, because RemoveChild still needs the pointer.
void KWWinFileBrowser::ReleaseChild(Uint32 index)
{
    if (mChildren[index])
    {
        RemoveChild(mChildren[index].get());
        mChildren[index].Reset();
    }
}

// Enabling sets just the flag, and the window appears with the next CreateChildren. Disabling
// takes the window away at once, except for the file list and the drop-down list, whose flag alone
// changes here.
void KWWinFileBrowser::EnableComponent(Uint32 childID, bool enable)
{
    if (childID < kKWFileBrowserLookInID || childID - kKWFileBrowserLookInID >= kKWFileBrowserChildCount)
        return;
    const Uint32 index = childID - kKWFileBrowserLookInID;
    if (mChildEnabled[index] == enable)
        return;
    mChildEnabled[index] = enable;
    if (!enable && childID != kKWFileBrowserDropListID && childID != kKWFileBrowserListID)
        ReleaseChild(index);
}

// Slots as the code below uses them: 0 back folder, 1 folder, 2 file, 3 fixed and other drives, 4
// network, 5 CD-ROM, 6 removable. Higher indices are ignored.
void KWWinFileBrowser::SetIcon(Uint32 index, cIKWBitmap* image)
{
    if (index < 7)
        mIcons[index] = image;
}

// Slots 0 to 3 are OK, Cancel, up and new folder, the order of kFaces and of the lookups in
// CreateChildren. If the button exists it gets the image now; otherwise CreateChildren picks it up
// from the slot.
void KWWinFileBrowser::SetButtonImage(Uint32 index, cIKWBitmap* image)
{
    if (index >= 4 || mButtonImages[index].get() == image)
        return;
    mButtonImages[index] = image;
    static const Uint32 kFaces[4] = {kKWFileBrowserOKID, kKWFileBrowserCancelID, kKWFileBrowserUpID,
                                     kKWFileBrowserNewFolderID};
    if (cIKWWinBtn* button = ChildAs<cIKWWinBtn>(GetChild(kFaces[index]), kKWWinBtnIID))
        button->SetImage(image);
}

// Prefers the builder's images and draws simple ones where it has none. It fills all the icon
// slots but just the up and new folder buttons; OK and Cancel keep what they have.
void KWWinFileBrowser::MakeDefaultImages()
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    const Uint32 magenta = MapColor(255, 0, 255);
    cIKWBitmap* strip = builder ? builder->GetImage(kChildImageIcons) : nullptr;
    // Palette of the drawn icons.
    const Uint32 black = MapColor(0, 0, 0);
    const Uint32 yellow = MapColor(255, 248, 144);
    const Uint32 light = MapColor(191, 184, 191);
    const Uint32 dark = MapColor(127, 120, 127);
    const Uint32 white = MapColor(255, 255, 255);
    for (Uint32 i = 0; i < 7; ++i)
    {
        cKWRefPtr<cIKWBitmap> icon = ChildMakeImage(18, 17, magenta);
        if (!icon)
            continue;
        icon->Clear(magenta, nullptr);
        if (strip)
        {
            // Icon 3, for example, is copied from column 54 on. The extra bounds let a strip that
            // is too narrow or too short leave the rest of the icon magenta.
            for (Uint32 y = 0; y < 17 && y < strip->GetHeight(); ++y)
                for (Uint32 x = 0; x < 18 && 18 * i + x < strip->GetWidth(); ++x)
                    icon->SetPixel(x, y, strip->GetPixel(18 * i + x, y));
        }
        else if (i <= 1)
        {
            // A folder: tab and body, the back-folder one with an arrow.
            icon->FillRect(black, 1, 3, 8, 6, nullptr);
            icon->FillRect(black, 1, 5, 17, 16, nullptr);
            icon->FillRect(yellow, 2, 6, 16, 15, nullptr);
            if (i == 0)
                icon->FillRect(black, 6, 9, 12, 11, nullptr);
        }
        else if (i == 2)
        {
            icon->FillRect(black, 3, 1, 15, 16, nullptr);
            icon->FillRect(white, 4, 2, 14, 15, nullptr);
            for (Sint32 line = 4; line < 14; line += 3)
                icon->FillRect(light, 6, line, 12, line + 1, nullptr);
        }
        else
        {
            // A drive: a box with a light.
            icon->FillRect(black, 1, 6, 17, 13, nullptr);
            icon->FillRect(i == 5 ? white : light, 2, 7, 16, 12, nullptr);
            icon->FillRect(dark, 12, 9, 14, 11, nullptr);
        }
        SetIcon(i, icon.get());
    }
    const Uint32 ids[2] = {kChildImageUp, kChildImageNewFolder};
    for (Uint32 i = 0; i < 2; ++i)
    {
        cKWRefPtr<cIKWBitmap> face;
        if (builder)
            face = builder->GetImage(ids[i]);
        if (!face)
        {
            face = ChildMakeImage(84, 22, magenta);
            if (face)
            {
                face->Clear(magenta, nullptr);
                const Uint32 grey = MapColor(170, 170, 170);
                const Uint32 edge = MapColor(100, 100, 100);
                const Uint32 shade = MapColor(125, 125, 125);
                // Four faces of 21 pixels make up the width of 84. They differ just in the third
                // one, from x 42, which has a darker fill.
                for (Sint32 f = 0; f < 4; ++f)
                {
                    const Sint32 x = 21 * f;
                    face->FillRect(edge, x, 0, x + 21, 22, nullptr);
                    face->FillRect(f == 2 ? shade : grey, x + 1, 1, x + 20, 21, nullptr);
                    if (i == 0)
                    {
                        // The arrow head widens downwards by two pixels a row: 1, 3, 5 and 7 wide
                        // at y 6 to 9. A stem 3 wide follows from y 10.
                        for (Sint32 s = 0; s < 4; ++s)
                            face->FillRect(black, x + 10 - s, 6 + s, x + 11 + s, 7 + s, nullptr);
                        face->FillRect(black, x + 9, 10, x + 12, 16, nullptr);
                    }
                    else
                    {
                        face->FillRect(black, x + 4, 7, x + 17, 16, nullptr);
                        face->FillRect(white, x + 5, 8, x + 16, 15, nullptr);
                    }
                }
            }
        }
        SetButtonImage(2 + i, face.get());
    }
}

// Text styles

Uint32 KWWinFileBrowser::StyleColor(const KWWinGridStyle& style, Uint32 index) const
{
    // An index past the slots reads as "inherit" instead of failing, while SetStyleColor refuses
    // the same index.
    return index < KWWinGridStyle::kColorSlots ? style.colors[index] : KWWinGridStyle::kInheritColor;
}

// The style's font is a plain pointer that owns one reference, so the counts are moved by hand,
// the new font's before the old one's. Null clears it, after which the look-in field and its
// drop-down list use mFont.
bool KWWinFileBrowser::SetStyleFont(KWWinGridStyle& style, cIKWFont* font)
{
    if (style.font != font)
    {
        if (font)
            font->AddRef();
        if (style.font)
            style.font->Release();
        style.font = font;
    }
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::SetStyleColor(KWWinGridStyle& style, Uint32 index, Uint32 color)
{
    // Only the six slots exist; another index is refused.
    if (index >= KWWinGridStyle::kColorSlots)
        return false;
    style.colors[index] = color;
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::SetStyleAlign(KWWinGridStyle& style, Uint8 alignment)
{
    style.hAlign = alignment;
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::SetFileNameColor(Uint32 index, Uint32 color)
{
    return SetStyleColor(mFileNameStyle, index, color);
}
bool KWWinFileBrowser::SetFileNameAlignment(Uint8 alignment)
{
    return SetStyleAlign(mFileNameStyle, alignment);
}
bool KWWinFileBrowser::SetFileExtensionColor(Uint32 index, Uint32 color)
{
    return SetStyleColor(mFileExtStyle, index, color);
}
bool KWWinFileBrowser::SetFileExtensionAlignment(Uint8 alignment)
{
    return SetStyleAlign(mFileExtStyle, alignment);
}
bool KWWinFileBrowser::SetDriveNameColor(Uint32 index, Uint32 color)
{
    return SetStyleColor(mDriveNameStyle, index, color);
}
bool KWWinFileBrowser::SetDriveNameAlignment(Uint8 alignment)
{
    return SetStyleAlign(mDriveNameStyle, alignment);
}

// All four styles get the pair, so that the cells of a selected row match whichever style they
// use. Slot 4 is the foreground and slot 5 the background.
bool KWWinFileBrowser::SetHighlightColors(Uint32 foreground, Uint32 background)
{
    for (KWWinGridStyle* style : {&mFileNameStyle, &mFileExtStyle, &mSpacerStyle, &mDriveNameStyle})
    {
        style->colors[4] = foreground;
        style->colors[5] = background;
    }
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::GetHighlightColors(Uint32& foreground, Uint32& background)
{
    // The file name style answers for all four; a later SetFileNameColor on slot 4 or 5 changes
    // this answer too.
    foreground = mFileNameStyle.colors[4];
    background = mFileNameStyle.colors[5];
    return true;
}

// One field holds both the switch and the colour: off is stored as kInheritColor. The earlier
// colour is lost when the lines are turned off, and turning them on with kInheritColor reads back
// as off.
bool KWWinFileBrowser::SetLineGrid(bool on, Uint32 color)
{
    mRowGridColor = on ? color : KWWinGridStyle::kInheritColor;
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::GetLineGrid(bool& on, Uint32& color)
{
    color = mRowGridColor;
    on = color != KWWinGridStyle::kInheritColor;
    return true;
}

bool KWWinFileBrowser::SetColumnGrid(bool on, Uint32 color)
{
    mColumnGridColor = on ? color : KWWinGridStyle::kInheritColor;
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::GetColumnGrid(bool& on, Uint32& color)
{
    color = mColumnGridColor;
    on = color != KWWinGridStyle::kInheritColor;
    return true;
}

bool KWWinFileBrowser::SetFont(cIKWFont* font)
{
    mFont = font;
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::SetOutline(bool on)
{
    if (mOutline != on)
        mOutline = on;
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::SetDropListRows(Uint32 rows)
{
    // Fewer than 4 rows become 4, so 0 gives 4 and 10 stays 10. The value is read when the list
    // opens; one already open keeps its size.
    mDropListRows = std::max<Uint32>(rows, 4);
    return true;
}

// Background

bool KWWinFileBrowser::SetBackgroundColor(Uint32 color)
{
    // Kept as opaque ARGB, the form OnDraw hands to the draw context: an unmapped 0x336699 is
    // stored as 0xFF336699. A background image, if set, still takes precedence in OnDraw.
    const Uint32 rgb = UnmapColor(color);
    mBackgroundColor = 0xFF000000u | (rgb & 0xFFFFFFu);
    mDrawBackground = true;
    MarkRefresh();
    return true;
}

Uint32 KWWinFileBrowser::GetBackgroundColor()
{
    return MapColor(Uint8(mBackgroundColor >> 16), Uint8(mBackgroundColor >> 8),
                    Uint8(mBackgroundColor));
}

// Null goes back to the plain colour. Either way background drawing is turned on, which undoes
// SetBackgroundTransparent.
bool KWWinFileBrowser::SetBackgroundImage(cIKWBitmap* image)
{
    mBackgroundImage = image;
    mDrawBackground = true;
    MarkRefresh();
    return true;
}

void KWWinFileBrowser::SetBackgroundTransparent(bool on)
{
    // With this off OnDraw paints nothing behind the children, so what shows there is left to the
    // pixel buffer flags set below.
    mDrawBackground = !on;
    if (on)
        SetFlag(kKWWinFlagPixelBufferTransparent | kKWWinFlagPixelBufferErase, true);
}

bool KWWinFileBrowser::DrawBackground()
{
    return OnDraw();
}

bool KWWinFileBrowser::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    const KWRect* area = GetSurfaceRectRef();
    // Without a context or an area the painting is skipped, but a pending refresh below still
    // runs.
    if (mDrawBackground && context && area)
    {
        if (mBackgroundImage)
        {
            KWRect bounds;
            mBackgroundImage->GetBounds(bounds);
            context->DrawBitmapTiled(mBackgroundImage.get(), bounds, *area, 0, 0);
        }
        else
        {
            context->SetColor(mBackgroundColor);
            context->FillRect(*area);
        }
    }
    // However many changes set the flag between two draws, one rebuild serves them all.
    // DrawBackground gets here too, since it runs the whole of OnDraw.
    if (mRefreshPending)
    {
        OnBeforeRefresh();
        Refresh();
        mRefreshPending = false;
    }
    return true;
}
