/*
 * Lets tests run the layout scripts against simple in-memory controls and then check both sides of
 * the exchange. A test builds a cControlWorld, which joins the class director, the window builder,
 * the colour system and the resource source to the layout world. While a document is read,
 * controls are created by class id, and their logged setters write a line and, as a rule, keep the
 * value. When a document is written, the getters hand that kept state back. Fonts are looked up by
 * id in the builder, images and texts by instance in the source, and colours go through the colour
 * system's own byte order.
 */
#pragma once

// Recording stand-ins for the controls, the generic window, the window builder and the graphics
// system that the layout classes reach, registered under the real class and service ids. Each
// control keeps what its writer asks back and notes every call the readers make in the layout
// log, as "Operation arguments".
#include "app/cIKWLayoutResolver.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWSystemService.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/2d/cKWBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/LayoutTestSupport.h"
#include "tests/ui/TreeViewStandIn.h"
#include "tests/ui/WinBuilderStandIn.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/KWWinBMP.h"
#include "ui/controls/KWWinScrollbar.h"
#include "ui/controls/KWWinSlider.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinFlatRect.h"
#include "ui/controls/cIKWWinFolders.h"
#include "ui/controls/cIKWWinOutline.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/cIKWWinTextTicker.h"
#include "ui/controls/cIKWWinTreeView.h"
#include "ui/layout/cIKWMarkupSymbolTable.h"
#include "ui/layout/cIKWWinLayoutNode.h"
#include "util/cPXString.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

// A font known by its name.
class cTestFont final : public cFontStandIn
{
public:
    explicit cTestFont(const char* name) : name(name) {}

    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Any other id is refused with the output pointer left untouched, so a caller has to test
        // the result before using it.
        if (iid != kKWUnknownIID && iid != kKWIIDFont)
            return false;
        *out = static_cast<cIKWFont*>(this);
        // The caller receives a counted reference and has to release it.
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refCount; }
    Uint32 Release() override
    {
        // The last reference deletes the font. Because the test is for more than one, a Release at
        // a count of one or zero deletes the object and never wraps the unsigned count below zero.
        if (refCount > 1)
            return --refCount;
        delete this;
        return 0;
    }

    std::string name;
    // The count starts at zero, not one: a new font belongs to nobody until its first holder calls
    // AddRef.
    Uint32 refCount = 0;
};

// The cast is unchecked, so a font that reaches a logging control has to be a cTestFont. A null
// font is written as "null", which keeps a call that clears the font visible in the log.
inline std::string LayoutFontName(cIKWFont* font)
{
    return font ? static_cast<cTestFont*>(font)->name : "null";
}

// Describes an image by its size alone, for example "64x16" for instance 0x10 of
// cTestLayoutSource. Two images of the same size look the same in the log, so test images should
// differ in size where the difference matters.
inline std::string LayoutBitmapSize(cIKWBitmap* image)
{
    return image ? std::to_string(image->GetWidth()) + "x" + std::to_string(image->GetHeight())
                 : "null";
}

// The fonts and names of the builder: "main9" and "title12" with fonts, "nameonly" without one,
// and a font without a name.
constexpr Uint32 kTestFontMain9 = 0x4a809900;
constexpr Uint32 kTestFontTitle12 = 0x4a809901;
// Has an entry in the names but none in the fonts: GetName answers for it while GetFontStyle
// returns null. kTestFontUnnamed is the reverse case.
constexpr Uint32 kTestFontNameOnly = 0x4a809902;
constexpr Uint32 kTestFontUnnamed = 0x4a809903;

// Keeps its tables public so that a test can fill or inspect them directly. A lookup that finds
// nothing gives null or 0 and does not add an entry, since find is used rather than the map's
// index operator.
class cTestWinBuilder final : public cWinBuilderServiceStandIn
{
public:
    cTestWinBuilder()
    {
        fonts.emplace(kTestFontMain9, new cTestFont("main9"));
        fonts.emplace(kTestFontTitle12, new cTestFont("title12"));
        fonts.emplace(kTestFontUnnamed, new cTestFont("unnamed"));
        names.emplace(kTestFontMain9, "main9");
        names.emplace(kTestFontTitle12, "title12");
        names.emplace(kTestFontNameOnly, "nameonly");
    }

    cIKWFont* GetFontStyle(Uint32 id) override
    {
        // The result is the pointer held by the map, with no AddRef made here for the caller. It
        // stays good as long as the entry, or another reference, keeps the font alive.
        const auto found = fonts.find(id);
        return found == fonts.end() ? nullptr : found->second.get();
    }
    void SetFontStyle(Uint32 id, cIKWFont* font) override
    {
        // The old entry has to go first, because emplace leaves an existing key as it is and would
        // drop the new font. With a null font the erase is the whole job: the id then has no
        // style.
        fonts.erase(id);
        if (font)
            fonts.emplace(id, font);
    }
    Uint32 GetColor(Uint32 id) override
    {
        const auto found = colors.find(id);
        return found == colors.end() ? 0 : found->second;
    }
    cIKWString* GetName(Uint32 id) override
    {
        const auto found = names.find(id);
        return found == names.end() ? nullptr : &found->second;
    }
    Uint32 FindIDByName(const cIKWString& name) override
    {
        // A linear search in ascending id order, so if two ids share a name the lower id is
        // returned. Zero means that the name is unknown, which is why 0 cannot serve as the id of
        // a named entry.
        for (const auto& [id, known] : names)
        {
            if (known.IsEqual(name, true))
                return id;
        }
        return 0;
    }
    void SetName(Uint32 id, cIKWString* name) override
    {
        names.erase(id);
        // The builder keeps its own copy of the string, so the caller may change or free its name
        // afterwards. A null name only removes the entry.
        if (name)
            names.emplace(id, cPXString(*name));
    }

    cIKWBitmap* GetImage(Uint32 id) override
    {
        const auto found = builderImages.find(id);
        return found == builderImages.end() ? nullptr : found->second.get();
    }
    // Only indexes 0 to 2 have a slot. The check protects the array, and any higher index reads as
    // 0, the same answer as a slot that was never set.
    Uint32 GetDefaultUISound(Uint32 index) override { return index < 3 ? defaultSounds[index] : 0; }
    cIKWWinBtn* CreateButton(Uint32 style, Uint32 id, const cIKWString& caption, cIKWBitmap* image,
                             const KWRect* imageRect, Uint32 posKey) override
    {
        // Returns null until a test sets makeButton, which also lets a test play a builder that
        // cannot create the control. CreateScrollbar follows the same rule with makeScrollbar.
        return makeButton ? makeButton(style, id, caption, image, imageRect, posKey) : nullptr;
    }
    cIKWWinScrollbar* CreateScrollbar(Uint32 id, Uint32 direction, Sint32 minimum, Sint32 maximum,
                                      Sint32 value) override
    {
        return makeScrollbar ? makeScrollbar(id, direction, minimum, maximum, value) : nullptr;
    }

    std::map<Uint32, cKWRefPtr<cIKWFont>> fonts;
    std::map<Uint32, cPXString> names;
    std::map<Uint32, Uint32> colors;
    std::map<Uint32, cKWRefPtr<cIKWBitmap>> builderImages;
    Uint32 defaultSounds[3] = {};
    // Makes the buttons the builder is asked for, with a reference for the caller.
    std::function<cIKWWinBtn*(Uint32, Uint32, const cIKWString&, cIKWBitmap*, const KWRect*, Uint32)>
        makeButton;
    // Makes the scroll bars the builder is asked for, with a reference for the caller.
    std::function<cIKWWinScrollbar*(Uint32, Uint32, Sint32, Sint32, Sint32)> makeScrollbar;
};

// A display whose colour values hold blue, green and red in that order under a marker byte, so
// that a reader that forgot to convert, or a writer that forgot to convert back, shows.
class cTestColorSystem final : public cGraphicSystemStandIn
{
public:
    static Uint32 Value(Uint8 red, Uint8 green, Uint8 blue)
    {
        // Red ends up in the lowest byte. For example red 0x12, green 0x34 and blue 0x56 give
        // 0x01563412, which differs from the plain 0x123456 both in its byte order and in its top
        // byte.
        return 0x01000000 | (Uint32(blue) << 16) | (Uint32(green) << 8) | red;
    }

    Uint32 MakeDisplayColor(Uint8 red, Uint8 green, Uint8 blue) override
    {
        return Value(red, green, blue);
    }
    bool SplitDisplayColor(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) override
    {
        // Undoes Value one byte at a time: 0x01563412 gives 0x12, 0x34 and 0x56 again. The casts
        // keep only the low eight bits after each shift, so the marker byte is dropped and any
        // 32-bit value is accepted.
        red = static_cast<Uint8>(value);
        green = static_cast<Uint8>(value >> 8);
        blue = static_cast<Uint8>(value >> 16);
        return true;
    }
};

// Images and texts by instance: 0x10 a 64 by 16 image, 0x11 a 32 by 8 one, 0x20 a text.
class cTestLayoutSource final : public cTestResolverBase
{
public:
    cTestLayoutSource()
    {
        for (auto [instance, width, height] : {std::tuple{0x10u, 64u, 16u}, {0x11u, 32u, 8u}})
        {
            cKWRefPtr<cIKWUnknown> made(cKWBitmap::Create());
            cKWRefPtr<cIKWBitmap> bitmap;
            // The bitmap is sized only if it could be reached through its interface. If the query
            // fails, the map still gets an entry, but an empty one, which GetResource treats as
            // not found.
            if (made->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid()))
                bitmap->Create(width, height, cKWPixelFormat(kKWPixelFormat_X1R5G5B5));
            images.emplace(instance, bitmap);
        }
    }

    cIKWUnknown* GetResource(const cKWPersistResourceKey& key) override
    {
        // Only the instance part of the key is compared, so a key of any type or group with
        // instance 0x10 finds the 64 by 16 image. A test that needs a wrong type to fail cannot
        // rely on this source.
        const auto found = images.find(key.instance);
        if (found == images.end() || !found->second)
            return nullptr;
        // The returned pointer carries a reference for the caller, separate from the one in the
        // map, so the same image can be asked for repeatedly.
        found->second->AddRef();
        return found->second.get();
    }
    bool GetText(const cKWPersistResourceKey& key, cIKWString& out) override
    {
        // Any other instance fails and leaves the output string as it was.
        if (key.instance != 0x20)
            return false;
        out.FromChar("from the resource");
        return true;
    }
    cIKWString* NewText(const cKWPersistResourceKey&) override { return nullptr; }

    std::map<Uint32, cKWRefPtr<cIKWBitmap>> images;
};

// The control stand-ins note their calls as "Operation arguments".
inline void ControlNote(const std::string& operation, const std::string& arguments)
{
    // The space is added only when there are arguments, so a call without any, such as ClearTabs,
    // is logged as the bare operation name with nothing after it.
    LayoutNote(operation + (arguments.empty() ? "" : " " + arguments));
}

// Joins numbers with single spaces, so {1, 0} becomes "1 0" and an empty list an empty text.
// Taking the values as Sint64 makes flags print as 1 or 0 and 8-bit gutters print as numbers
// rather than characters, and it holds every Uint32 without a change of sign.
inline std::string LayoutInts(std::initializer_list<Sint64> values)
{
    std::string text;
    for (Sint64 value : values)
        text += (text.empty() ? "" : " ") + std::to_string(value);
    return text;
}

// The static text: flags wrapped and opaque, gutters (2, 2), no colours, font or alignment. Its
// interface is a part of its own, as the text's flags are not the window's.
class cTestText final : public cTestWindow
{
public:
    cTestText() : cTestWindow(kKWWinTextCID) {}
    static cIKWUnknown* Create() { return static_cast<cIKWWin*>(new cTestText()); }

    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Only the text interface is answered here, with the address of the inner part. Other ids
        // go to the window, so both interfaces can be reached from either one.
        if (iid != kKWWinTextIID)
            return cTestWindow::QueryInterface(iid, out);
        *out = static_cast<cIKWWinText*>(&part);
        AddRef();
        return true;
    }

    // Implements the text interface inside the window object. It has no reference count of its
    // own: the three reference methods forward to the owning window, so holding the text keeps the
    // window alive and the last Release from either side ends both.
    class cPart final : public cIKWWinText
    {
    public:
        explicit cPart(cTestText& text) : t(text) {}

        bool QueryInterface(Uint32 iid, void** out) override { return t.QueryInterface(iid, out); }
        Uint32 AddRef() override { return t.AddRef(); }
        Uint32 Release() override { return t.Release(); }

        cIKWWin* GetWindow() override { return &t; }
        bool AutoFit(bool keepWidth, bool splitAtLineFeeds) override
        {
            ControlNote("AutoFit", LayoutInts({keepWidth, splitAtLineFeeds}));
            return true;
        }
        bool GetFlag(Uint32 mask) override { return (flags & mask) != 0; }
        bool SetFlag(Uint32 mask, bool on) override
        {
            // Logged before anything changes. Switching the opaque flag also calls the window's
            // own SetFlag below, which is a different method with its own flag word.
            ControlNote("SetFlag", LayoutHex(mask) + " " + LayoutInts({on}));
            flags = on ? flags | mask : flags & ~mask;
            // The opaque state shows in the window's pixel buffer flags.
            if (mask & kKWWinTextFlagOpaque)
            {
                // Both window flags are the opposite of the opaque state: making the text opaque
                // clears them, and making it transparent sets them. A mask without the opaque bit
                // leaves the window's flags alone.
                t.SetFlag(kKWWinFlagPixelBufferTransparent, !on);
                t.SetFlag(kKWWinFlagPixelBufferErase, !on);
            }
            return true;
        }
        void SetColorNative(Uint32 index, Uint32 native) override
        {
            ControlNote("SetColorNative", LayoutInts({index}) + " " + LayoutHex(native));
            // Only indexes 0 and 1 are kept. A call with a higher index still appears in the log,
            // but GetColorNative goes on reporting that index as not set.
            if (index < 2)
                colors[index] = native;
        }
        bool GetColorNative(Uint32 index, Uint32& native) override
        {
            const auto found = colors.find(index);
            // A colour that was never set gives false and leaves the output alone, which lets a
            // writer tell "no colour" from a colour whose value is 0.
            if (found == colors.end())
                return false;
            native = found->second;
            return true;
        }
        bool SetFont(Uint32 id) override
        {
            ControlNote("SetFont", LayoutHex(id));
            fontId = id;
            return true;
        }
        bool GetFont(Uint32& id) override
        {
            id = fontId;
            // An id of 0 stands for no font: the output is still written, but the result is false
            // until SetFont stores another id.
            return fontId != 0;
        }
        bool SetAlignment(Uint32 value) override
        {
            ControlNote("SetAlignment", LayoutInts({value}));
            // Values 0 to 8 are accepted. A 9 is refused and the earlier alignment stays, yet the
            // call has already been logged, so the log shows what was asked for and the getter
            // what took effect.
            if (value > 8)
                return false;
            alignment = value;
            return true;
        }
        bool GetAlignment(Uint32& value) override
        {
            value = alignment;
            return true;
        }
        void SetGutters(Sint8 x, Sint8 y) override
        {
            ControlNote("SetGutters", LayoutInts({x, y}));
            gutters[0] = x;
            gutters[1] = y;
        }
        void GetGutters(Sint8& x, Sint8& y) override
        {
            x = gutters[0];
            y = gutters[1];
        }
        void SetTextOffsets(Sint8 x, Sint8 y) override
        {
            ControlNote("SetTextOffsets", LayoutInts({x, y}));
            offsets[0] = x;
            offsets[1] = y;
        }
        void GetTextOffsets(Sint8& x, Sint8& y) override
        {
            x = offsets[0];
            y = offsets[1];
        }
        // What the layout scripts never reach.
        void SetCaption(const cIKWString& text) override { t.SetCaption(text); }
        bool SetColor(Uint32, Uint32) override { return false; }
        // Passes through colour index 0, so the log shows it as "SetColorNative 0" and the value.
        // In the same way SetOpaque appears as a SetFlag call.
        void SetTextColorNative(Uint32 native) override { SetColorNative(0, native); }
        bool GetColor(Uint32, Uint32&) override { return false; }
        bool GetTextColorNative(Uint32& native) override { return GetColorNative(0, native); }
        bool ResetColor(Uint32) override { return false; }
        bool ResetTextColor() override { return false; }
        void SetOpaque(bool on) override { SetFlag(kKWWinTextFlagOpaque, on); }
        bool IsOpaque() override { return GetFlag(kKWWinTextFlagOpaque); }
        void SetFontStyle(cIKWFont*) override {}
        void SetOutline(bool, Uint32) override {}
        void GetOutline(bool& on, Uint32& color) override
        {
            on = false;
            color = 0;
        }

        cTestText& t;
        Uint32 flags = kKWWinTextFlagWrapped | kKWWinTextFlagOpaque;
        std::map<Uint32, Uint32> colors;
        Uint32 fontId = 0;
        Uint32 alignment = 0;
        Sint8 gutters[2] = {2, 2};
        Sint8 offsets[2] = {0, 0};
    };
    // Built with a reference to the enclosing object, which it uses for as long as it lives. As a
    // plain member it is destroyed together with the window and is never deleted on its own.
    cPart part{*this};
};

// The button: flags 0x6a0 and nothing else set. Its caption shows exactly while it has one.
class cTestBtn final : public cTestControlWindow<cIKWWinBtn, kKWWinBtnIID>
{
public:
    cTestBtn() : cTestControlWindow(kKWWinBtnCID) {}
    static cIKWUnknown* Create() { return static_cast<cIKWWin*>(new cTestBtn()); }

    void SetCaption(const cIKWString& text) override
    {
        cTestWindow::SetCaption(text);
        // The flag is changed directly and not through SetBtnFlag, so setting a caption adds no
        // SetBtnFlag line to the log. An empty caption clears the flag again.
        flags = text.Strlen() > 0 ? flags | kKWWinBtnFlagShowCaption
                                  : flags & ~kKWWinBtnFlagShowCaption;
    }

    cIKWWin* GetWindow() override { return this; }
    bool GetBtnFlag(Uint32 mask) override { return (flags & mask) != 0; }
    bool SetBtnFlag(Uint32 mask, bool on) override
    {
        ControlNote("SetBtnFlag", LayoutHex(mask) + " " + LayoutInts({on}));
        flags = on ? flags | mask : flags & ~mask;
        return true;
    }
    Uint32 GetStyle() override { return style; }
    bool SetStyle(Uint32 value, cIKWBitmap* image, const KWRect* rect) override
    {
        ControlNote("SetStyle", LayoutInts({value}) + " " + LayoutBitmapSize(image) + " " +
                                    (rect ? LayoutRect(*rect) : "null"));
        // The unset style and anything above the radio and check style are refused before any
        // state changes, so the old style and frame stay. The attempt itself is already in the
        // log.
        if (value == kKWWinBtnStyleUnset || value > kKWWinBtnStyleRadioCheck)
            return false;
        style = value;
        // Choosing this style drops the shift-caption flag. A caller that wants both has to set
        // the flag after the style, as the reverse order loses it.
        if (value == kKWWinBtnStyleRadioCheck)
            flags &= ~kKWWinBtnFlagShiftCaption;
        // A check or radio button's strip holds eight frames, the others' four.
        const Sint32 frames = value == kKWWinBtnStyleRadioCheck ? 8 : 4;
        // An explicit rectangle wins over the image, and the image's full size is used only
        // without one. With neither, the frame stays at the default rectangle, so nothing is left
        // over from an earlier style.
        imageRect = KWRect{};
        if (rect)
            imageRect = *rect;
        else if (image)
            imageRect = KWRect{0, 0, Sint32(image->GetWidth()), Sint32(image->GetHeight())};
        // Narrows the strip to its first frame. A 64 by 16 image without a rectangle gives a right
        // edge of 64 / 4 = 16, or 64 / 8 = 8 for the radio and check style. A rectangle from 10 to
        // 42 gives 10 + 32 / 4 = 18. The subtraction is done in 64 bits so that far apart edges
        // cannot overflow, and a remainder is cut off.
        imageRect.right =
            Sint32(imageRect.left + (Sint64(imageRect.right) - imageRect.left) / frames);
        return true;
    }
    bool GetFrameRect(KWRect& rect) override
    {
        // Reports the first frame worked out by SetStyle, not the rectangle that was passed in. A
        // writer that needs the whole strip has to multiply the width by the frame count of the
        // style.
        rect = imageRect;
        return true;
    }
    bool SetFont(cIKWFont* font) override
    {
        ControlNote("SetFont", LayoutFontName(font));
        return true;
    }
    bool SetFontID(Uint32 id) override
    {
        ControlNote("SetFontID", LayoutHex(id));
        fontId = id;
        return true;
    }
    bool GetFontID(Uint32& id) override
    {
        id = fontId;
        return fontId != 0;
    }
    bool SetColor(Uint32 index, Uint32 native) override
    {
        ControlNote("SetColor", LayoutInts({index}) + " " + LayoutHex(native));
        colors[index] = native;
        return true;
    }
    bool GetColor(Uint32 index, Uint32& native) override
    {
        const auto found = colors.find(index);
        if (found == colors.end())
            return false;
        native = found->second;
        return true;
    }
    bool SetAlign(Uint32 value) override
    {
        ControlNote("SetAlign", LayoutInts({value}));
        align = value;
        return true;
    }
    bool GetAlign(Uint32& value) override
    {
        value = align;
        return true;
    }
    bool SetGutters(Uint32 left, Uint32 top, Uint32 right, Uint32 bottom) override
    {
        ControlNote("SetGutters", LayoutInts({left, top, right, bottom}));
        const Uint32 values[4] = {left, top, right, bottom};
        for (int i = 0; i < 4; ++i)
            gutters[i] = static_cast<Uint8>(values[i]);
        return true;
    }
    bool SetGuttersSymmetric(Uint32 x, Uint32 y) override
    {
        ControlNote("SetGuttersSymmetric", LayoutInts({x, y}));
        // The horizontal value goes to left and right (0 and 2), the vertical one to top and
        // bottom (1 and 3). Later reads through GetGutters cannot tell this call from SetGutters
        // with the same four values.
        gutters[0] = gutters[2] = static_cast<Uint8>(x);
        gutters[1] = gutters[3] = static_cast<Uint8>(y);
        return true;
    }
    bool GetGutters(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom) override
    {
        left = gutters[0];
        top = gutters[1];
        right = gutters[2];
        bottom = gutters[3];
        return true;
    }
    bool SetTipText(const cIKWString& text) override
    {
        ControlNote("SetTipText", text.ToChar());
        tipText.Copy(text);
        return true;
    }
    bool GetTipText(cIKWString& out) override
    {
        out.Copy(tipText);
        return true;
    }
    bool SetTipFlags(Uint32 value) override
    {
        ControlNote("SetTipFlags", LayoutHex(value));
        tipFlags = value;
        return true;
    }
    bool GetTipFlags(Uint32& out) override
    {
        out = tipFlags;
        return true;
    }
    bool SetTipOffsets(Sint32 x, Sint32 y) override
    {
        ControlNote("SetTipOffsets", LayoutInts({x, y}));
        // Stored as 16-bit values, so offsets from -32768 to 32767 come back unchanged. The log
        // line above keeps the full 32-bit arguments.
        tipOffsets[0] = static_cast<Sint16>(x);
        tipOffsets[1] = static_cast<Sint16>(y);
        return true;
    }
    bool GetTipOffsets(Sint32& x, Sint32& y) override
    {
        x = tipOffsets[0];
        y = tipOffsets[1];
        return true;
    }
    bool SetSound(Uint32 event, Uint32 soundId) override
    {
        // Sounds are only logged. GetSound returns 0 whatever was set, so a test has to check them
        // through the log.
        ControlNote("SetSound", LayoutInts({event}) + " " + LayoutHex(soundId));
        return true;
    }
    // The window's and the button's caption and id are one.
    cIKWString& GetCaption() override { return cTestWindow::GetCaption(); }
    Uint32 GetID() override { return cTestWindow::GetID(); }
    void SetID(Uint32 id) override { cTestWindow::SetID(id); }
    // What the layout scripts never reach.
    bool Check() override { return SetBtnFlag(kKWWinBtnFlagToggle, true); }
    bool Uncheck() override { return SetBtnFlag(kKWWinBtnFlagToggle, false); }
    bool IsChecked() override { return GetBtnFlag(kKWWinBtnFlagToggle); }
    bool SetChecked(bool on) override { return SetBtnFlag(kKWWinBtnFlagToggle, on); }
    bool GetToggleState() override { return IsChecked(); }
    bool SetStyleKeepImage(Uint32) override { return false; }
    Sint32 GetFrameWidth() override { return imageRect.right - imageRect.left; }
    Sint32 GetFrameHeight() override { return imageRect.bottom - imageRect.top; }
    bool SetImage(cIKWBitmap*) override { return false; }
    bool GetImage(cIKWBitmap*& image) override
    {
        image = nullptr;
        return true;
    }
    bool SetColorRGB(Uint32, Uint32) override { return false; }
    bool GetColorRGB(Uint32, Uint32&) override { return false; }
    bool ResetColor(Uint32 index) override { return colors.erase(index) > 0; }
    bool GetGuttersSymmetric(Uint32& x, Uint32& y) override
    {
        // Reads the left and top gutters only. After SetGutters with 1, 2, 3 and 4 it gives 1 and
        // 2 and does not report that the other sides differ.
        x = gutters[0];
        y = gutters[1];
        return true;
    }
    bool AutoSize() override { return false; }
    bool GetSizeHints(KWRect&) override { return false; }
    bool ClearTipText() override
    {
        tipText.Clear();
        return true;
    }
    bool SetTipColor(Uint32, Uint8, Uint8, Uint8) override { return false; }
    bool GetTipColor(Uint32, Uint8&, Uint8&, Uint8&) override { return false; }
    void Blink(Sint32, Uint32) override {}
    Uint32 GetSound(Uint32) override { return 0; }

    Uint32 flags = 0x6a0;
    KWRect imageRect;
    Uint32 style = kKWWinBtnStyleUnset;
    Uint32 fontId = 0;
    std::map<Uint32, Uint32> colors;
    Uint32 align = 0;
    Uint8 gutters[4] = {};
    cPXString tipText;
    Uint32 tipFlags = 0;
    Sint16 tipOffsets[2] = {};
};

// The flat rectangle: style 0 and black edges. The bevel styles give the left and top edges a
// light colour and the others a dark one, or the other way round.
class cTestFlatRect final : public cTestControlWindow<cIKWWinFlatRect, kKWWinFlatRectIID>
{
public:
    cTestFlatRect() : cTestControlWindow(kKWWinFlatRectCID) {}
    static cIKWUnknown* Create() { return static_cast<cIKWWin*>(new cTestFlatRect()); }

    void SetEdgeColor(Uint32 edge, Uint8 red, Uint8 green, Uint8 blue) override
    {
        ControlNote("SetEdgeColor", LayoutInts({edge, red, green, blue}));
        // Edges 0 to 3 exist. A higher number is logged but not stored, and GetEdgeColor leaves
        // its outputs untouched for it, so a caller should give them a value beforehand.
        if (edge < 4)
            edges[edge] = {red, green, blue};
    }
    void GetEdgeColor(Uint32 edge, Uint8& red, Uint8& green, Uint8& blue) override
    {
        if (edge >= 4)
            return;
        red = edges[edge][0];
        green = edges[edge][1];
        blue = edges[edge][2];
    }
    bool SetStyle(Uint8 value) override
    {
        ControlNote("SetStyle", LayoutHex(value));
        style = value;
        const std::vector<Uint8> light = {192, 192, 192};
        const std::vector<Uint8> dark = {64, 64, 64};
        // A bevel style overwrites all four edge colours, so colours of a caller's own must be set
        // after the style or they are lost. A style with neither bit keeps the current edges. If
        // both bits are set, raised wins: edges 0 and 1 become 192 and edges 2 and 3 become 64.
        if (value & (kKWWinFlatRectRaised | kKWWinFlatRectSunken))
        {
            const bool raised = (value & kKWWinFlatRectRaised) != 0;
            edges[0] = edges[1] = raised ? light : dark;
            edges[2] = edges[3] = raised ? dark : light;
        }
        return true;
    }
    Uint32 GetStyle() override { return style; }
    // What the layout scripts never reach.
    cIKWWin* GetWindow() override { return this; }
    void SetFillColorPixel(Uint32) override {}
    void SetFillColor(Uint8, Uint8, Uint8) override {}
    Uint32 GetFillColorPixel() override { return 0; }
    void GetFillColorRGB(Uint8&, Uint8&, Uint8&) override {}
    void SetAllEdgeColorsPixel(Uint32) override {}
    void SetAllEdgeColors(Uint8, Uint8, Uint8) override {}
    bool HasStyle(Uint32 mask) override { return (style & mask) != 0; }
    void SetEdgeColorsPixel(Uint32, Uint32, Uint32, Uint32) override {}
    void GetEdgeColorsPixel(Uint32&, Uint32&, Uint32&, Uint32&) override {}
    bool FitToRect(const KWRect&) override { return true; }
    bool SetFitMode(Uint8) override { return true; }
    Uint32 GetFitMode() override { return 0; }

    Uint8 style = 0;
    std::vector<Uint8> edges[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

// The outline: flat, dark (64, 64, 64) and light (192, 192, 192). Outside polygon mode it
// reports the four corners of its area, as the outline window does.
class cTestOutline final : public cTestControlWindow<cIKWWinOutline, kKWWinOutlineIID>
{
public:
    cTestOutline() : cTestControlWindow(kKWWinOutlineCID) {}
    static cIKWUnknown* Create() { return static_cast<cIKWWin*>(new cTestOutline()); }

    void SetStyle(Uint32 value) override
    {
        ControlNote("SetStyle", LayoutHex(value));
        // Replaces the whole style, including the polygon bit that SetPoints turns on. A later
        // SetStyle without that bit makes the outline report its four corners again, although the
        // stored points are kept.
        style = value;
    }
    Uint32 GetStyle() override { return style; }
    void SetColor(Sint32 which, Uint8 red, Uint8 green, Uint8 blue) override
    {
        // The index is converted to unsigned for the log, so -1 is written as 4294967295. Only
        // index 1 (dark) and index 2 (light) are stored; the entry at 0 just lets the index be
        // used directly.
        ControlNote("SetColor", LayoutInts({Uint32(which), red, green, blue}));
        if (which == 1 || which == 2)
            colors[which] = {red, green, blue};
    }
    void GetColor(Sint32 which, Uint8& red, Uint8& green, Uint8& blue) override
    {
        if (which != 1 && which != 2)
            return;
        red = colors[which][0];
        green = colors[which][1];
        blue = colors[which][2];
    }
    bool SetPoints(Sint32 count, const sPoint* given, bool sizeToFit, bool exact) override
    {
        ControlNote("SetPoints", std::to_string(count) + (sizeToFit ? " fit" : "") +
                                     (exact ? " exact" : ""));
        // The points are copied, so the caller's array may go away after the call. The two size
        // options are only logged and do not change the window's area here.
        points.assign(given, given + count);
        style |= kKWWinOutlinePolygon;
        return true;
    }
    Sint32 GetPointCount() override
    {
        // Callers use this to size the array they pass to GetPoints, so both methods test the same
        // bit. They have to agree, or the copy would run past the array.
        return style & kKWWinOutlinePolygon ? Sint32(points.size()) : 4;
    }
    bool GetPoints(sPoint* out) override
    {
        if (style & kKWWinOutlinePolygon)
        {
            std::copy(points.begin(), points.end(), out);
            return true;
        }
        KWRect area;
        GetArea(area);
        const Sint32 w = area.right - area.left;
        const Sint32 h = area.bottom - area.top;
        // Corners run from the top left down the left side and back up the right, relative to the
        // window itself. An area 64 wide and 16 high gives (0, 0), (0, 16), (64, 16) and (64, 0),
        // wherever the window stands.
        out[0] = {0, 0};
        out[1] = {0, h};
        out[2] = {w, h};
        out[3] = {w, 0};
        return true;
    }
    // What the layout scripts never reach.
    Uint32 GetFillPixel() override { return 0; }
    void SetFillPixel(Uint32) override {}
    void SetDarkPixel(Uint32) override {}
    Uint32 GetDarkPixel() override { return 0; }
    Uint32 GetLightPixel() override { return 0; }
    void SetLightPixel(Uint32) override {}
    void SizeToBounds(bool) override {}
    void GetBounds(KWRect& out) override { out = {}; }
    cIKWWin* GetWindow() override { return this; }

    Uint32 style = kKWWinOutlineFlat;
    std::vector<Uint8> colors[3] = {{0, 0, 0}, {64, 64, 64}, {192, 192, 192}};
    std::vector<sPoint> points;
};

// The tree view as its callers see it: nodes inserted by their position rules, selection with
// and without multiple selection (selecting expands the ancestors), the image list and the box
// size's limit of 11.
class cTestTreeView final : public cTestControlWindow<cTreeViewStandIn, kKWWinTreeViewIID>
{
public:
    // One entry of the tree. The parent is an index into the node list, with -1 for the root, and
    // the position is the value given to InsertNode, not the place the node ended up in. The place
    // follows from the parent's list of children.
    struct Node
    {
        std::string text;
        Sint32 parent = -1;
        Sint32 position = -1;
        Sint32 icons[4] = {0, 1, 2, 3};
        Uint32 colors[4] = {};
        cIKWFont* font = nullptr;
        bool expanded = false;
        bool selected = false;
        std::vector<Uint32> children;
    };

    // The list starts with one default node, the root with handle 0, so top-level nodes are
    // inserted under parent 0. A handle is an index into this list, and as nodes are never removed
    // a handle keeps its meaning.
    cTestTreeView() : cTestControlWindow(kKWWinTreeViewCID), nodes(1) {}
    static cIKWUnknown* Create() { return static_cast<cIKWWin*>(new cTestTreeView()); }

    void SetStyle(Uint32 mask, bool on) override
    {
        ControlNote("SetStyle", LayoutHex(mask) + (on ? " 1" : " 0"));
        flags = on ? flags | mask : flags & ~mask;
    }
    bool GetStyle(Uint32 mask) override { return (flags & mask) != 0; }
    void SetIconGutter(Uint32 pixels) override { gutter = pixels; }
    Uint32 GetIconGutter() override { return gutter; }
    void SetLineStyle(Uint32 color, Uint32 width) override
    {
        // The line style is only logged, as no getter asks for it. The gutter, row height, box
        // size and the two colours are the other way round: they are kept but not logged.
        ControlNote("SetLineStyle", LayoutHex(color) + " " + std::to_string(width));
    }
    void SetRowHeight(Uint32 pixels) override { rowHeight = pixels; }
    Uint32 GetRowHeight() override { return rowHeight; }
    void SetMinMaxBoxSize(Uint32 pixels) override { boxSize = std::min<Uint32>(pixels, 11); }
    Uint32 GetMinMaxBoxSize() override { return boxSize; }
    void SetBackgroundColor(Uint32 color) override { background = color; }
    Uint32 GetBackgroundColor() override { return background; }
    void SetHighlightColor(Uint32 color) override { highlight = color; }
    Uint32 GetHighlightColor() override { return highlight; }
    Sint32 AddImage(cIKWBitmap* image, const KWRect* part) override
    {
        if (!image)
            return -1;
        const KWRect rect = part ? *part : KWRect{};
        images.push_back({image, rect});
        // A part taller than the current row raises the row height to the part's height plus 2.
        // With the default of 16, a part 20 high gives 22, while one exactly 16 high changes
        // nothing. The height never shrinks here.
        if (Uint32(rect.bottom - rect.top) > rowHeight)
            rowHeight = Uint32(rect.bottom - rect.top) + 2;
        return Sint32(images.size()) - 1;
    }
    bool GetImage(Uint32 index, cIKWBitmap*& image, KWRect& rect) override
    {
        if (std::size_t(index) >= images.size())
            return false;
        image = images[std::size_t(index)].first;
        rect = images[std::size_t(index)].second;
        return true;
    }
    Uint32 InsertNode(Uint32 parent, Sint32 position, const cIKWString& text, Uint32) override
    {
        if (!Has(parent))
            return kKWWinTreeViewNoNode;
        Node node;
        node.text = text.ToChar();
        node.parent = Sint32(parent);
        node.position = position;
        node.colors[3] = highlight;
        // The new handle is the index that the push_back below will fill, so nothing may be added
        // to the list in between.
        const Uint32 handle = Uint32(nodes.size());
        std::vector<Uint32>& siblings = nodes[parent].children;
        auto at = siblings.end();
        // Picks the place among the siblings. Sorted insertion stops at the first sibling whose
        // text is not smaller, so with "a" and "c" present a "b" goes between them, and a text
        // equal to an existing one goes before it. The comparison is by character value, so "B"
        // comes before "a".
        if (position == kKWWinTreeViewInsertFirst)
            at = siblings.begin();
        else if (position == kKWWinTreeViewInsertSorted)
            at = std::find_if(siblings.begin(), siblings.end(),
                              [&](Uint32 s) { return !(nodes[s].text < node.text); });
        else if (position != kKWWinTreeViewInsertLast)
        {
            // Any other position is read as a sibling's handle, and the new node goes in front of
            // that sibling. An unknown handle is refused before anything changes. A node that
            // exists under a different parent is not found among the siblings, so the new one is
            // added at the end.
            if (!Has(Uint32(position)))
                return kKWWinTreeViewNoNode;
            at = std::find(siblings.begin(), siblings.end(), Uint32(position));
        }
        // Has to come before the push_back: siblings is a reference into an element of the node
        // list, and growing the list can move the elements and leave that reference dangling.
        siblings.insert(at, handle);
        nodes.push_back(node);
        return handle;
    }
    const cIKWString& GetNodeText(Uint32 handle) override
    {
        // The result refers to one shared string that the next call overwrites. Copy the text
        // before asking for another node's. An unknown handle gives an empty text.
        text.FromChar(Has(handle) ? nodes[handle].text.c_str() : "");
        return text;
    }
    bool SetNodeText(Uint32 handle, const cIKWString& text) override
    {
        // The comma expression does the assignment and then yields true, and it runs only if the
        // handle is valid. The other node setters use the same form, so a bad handle or index
        // returns false and changes nothing.
        return Has(handle) && (nodes[handle].text = text.ToChar(), true);
    }
    Sint32 GetNodeImage(Uint32 handle, Uint32 state) override
    {
        return Has(handle) && state < 4 ? nodes[handle].icons[state] : -1;
    }
    bool SetNodeImage(Uint32 handle, Uint32 state, Sint32 index) override
    {
        return Has(handle) && state < 4 && (nodes[handle].icons[state] = index, true);
    }
    bool SetNodeFont(Uint32 handle, cIKWFont* font) override
    {
        return Has(handle) && (nodes[handle].font = font, true);
    }
    Uint32 GetNodeColor(Uint32 handle, Uint32 which) override
    {
        return Has(handle) && which < 4 ? nodes[handle].colors[which] : 0;
    }
    bool SetNodeColor(Uint32 handle, Uint32 which, Uint32 color) override
    {
        return Has(handle) && which < 4 && (nodes[handle].colors[which] = color, true);
    }
    bool IsNodeExpanded(Uint32 handle) override { return Has(handle) && nodes[handle].expanded; }
    bool SetNodeExpanded(Uint32 handle, bool on) override
    {
        return Has(handle) && (nodes[handle].expanded = on, true);
    }
    bool IsNodeSelected(Uint32 handle) override { return Has(handle) && nodes[handle].selected; }
    Uint32 GetParentId(Uint32 handle) override
    {
        return Has(handle) ? Uint32(nodes[handle].parent) : kKWWinTreeViewNoNode;
    }
    Sint32 GetInsertPosition(Uint32 handle) override
    {
        return Has(handle) ? nodes[handle].position : -1;
    }
    bool SelectNode(Uint32 handle, bool exclusive) override
    {
        if (!Has(handle))
            return false;
        // Without the multiple selection style each selection replaces the last, whatever the
        // caller asked for. With it, the earlier nodes stay selected unless the call is exclusive.
        if (exclusive || !(flags & kKWTreeMultiSelect))
            for (Node& node : nodes)
                node.selected = false;
        nodes[handle].selected = true;
        // Climbs through the parents until the root's -1 ends the loop. For a node 2 under 1 under
        // the root, nodes 1 and 0 are expanded, while node 2 itself keeps its state.
        for (Sint32 up = nodes[handle].parent; up >= 0; up = nodes[Uint32(up)].parent)
            nodes[Uint32(up)].expanded = true;
        return true;
    }
    cIKWWin* GetWindow() override { return this; }

    bool Has(Uint32 handle) const { return handle < nodes.size(); }
    // The texts of a node's children in their order.
    std::string ChildTexts(Uint32 handle) const
    {
        std::string texts;
        // Indexes the list without a check, so the handle has to be a valid one. Only direct
        // children are listed, for example "a b c".
        for (Uint32 child : nodes[handle].children)
            texts += (texts.empty() ? "" : " ") + nodes[child].text;
        return texts;
    }

    Uint32 flags = 0x2c;
    Uint32 gutter = 3;
    Uint32 rowHeight = 16;
    Uint32 boxSize = 9;
    Uint32 background = 0;
    Uint32 highlight = 0;
    std::vector<std::pair<cIKWBitmap*, KWRect>> images;
    std::vector<Node> nodes;
    cPXString text;
};

// The ticker: speed 2, frequency 50 and no font; a message is kept only while it has one.
class cTestTicker final : public cTestControlWindow<cIKWWinTextTicker, kKWWinTextTickerIID>
{
public:
    cTestTicker() : cTestControlWindow(kKWWinTextTickerCID) {}
    static cIKWUnknown* Create() { return static_cast<cIKWWin*>(new cTestTicker()); }

    Uint32 AddMessage(cIKWString* text, Uint32 textColor, Uint32 backColor, Uint32 flags,
                      const KWTickMessage* notification) override
    {
        // Without a font the message gets 0 and uses up no number, so the first message after
        // SetFont is always number 1. A script therefore has to set the font before its messages,
        // and the result at the end of the log line shows whether it did.
        const Uint32 id = font ? ++lastId : 0;
        ControlNote("AddMessage", std::string(text ? text->ToChar() : "null") + " " +
                                      LayoutHex(textColor) + " " + LayoutHex(backColor) + " " +
                                      LayoutHex(flags) + (notification ? " notified" : "") +
                                      " -> " + std::to_string(id));
        return id;
    }
    // What the layout scripts never reach.
    Uint32 AddMessageWithCallback(cIKWString*, Uint32, Uint32, Uint32, tKWTickerCallback,
                                  Uint32) override
    {
        return 0;
    }
    bool RemoveMessage(Uint32) override { return false; }
    bool ClearMessages() override { return true; }
    bool SetFont(cIKWFont* value) override
    {
        ControlNote("SetFont", LayoutFontName(value));
        // The ticker holds its own reference to the font. Setting null drops it, and messages are
        // refused again from then on.
        font = value;
        return true;
    }
    void SetSpeed(Uint32 pixels) override
    {
        ControlNote("SetSpeed", LayoutInts({pixels}));
        speed = pixels;
    }
    void SetFrequency(Uint32 milliseconds) override
    {
        ControlNote("SetFrequency", LayoutInts({milliseconds}));
        frequency = milliseconds;
    }
    Uint32 GetSpeed() override { return speed; }
    Uint32 GetFrequency() override { return frequency; }
    cIKWWin* GetWindow() override { return this; }

    cKWRefPtr<cIKWFont> font;
    Uint32 speed = 2;
    Uint32 frequency = 50;
    Uint32 lastId = 0;
};

// The folder tabs, with no font and no image.
class cTestFolders final : public cTestControlWindow<cIKWWinFolders, kKWWinFoldersIID>
{
public:
    cTestFolders() : cTestControlWindow(kKWWinFoldersCID) {}
    static cIKWUnknown* Create() { return static_cast<cIKWWin*>(new cTestFolders()); }

    cIKWWin* GetWindow() override { return this; }
    bool AddTab(const cIKWString& text, Uint32 data) override
    {
        ControlNote("AddTab", std::string(text.ToChar()) + " " + LayoutHex(data));
        // Only the text is kept, in the order of the calls. The data value can be seen in the log
        // alone.
        tabs.emplace_back(text.ToChar());
        return true;
    }
    void ClearTabs() override
    {
        ControlNote("ClearTabs", "");
        tabs.clear();
    }
    // What the layout scripts never reach.
    bool SelectByData(Uint32) override { return false; }
    bool SelectByText(const cIKWString&) override { return false; }
    bool GetSelectedText(cIKWString&) override { return false; }
    bool GetSelectedData(Uint32*) override { return false; }
    bool Layout() override { return true; }
    void GetTabCount(Uint32* out) override { *out = Uint32(tabs.size()); }
    void SetFont(cIKWFont* font) override { ControlNote("SetFont", LayoutFontName(font)); }
    void SetTabImage(cIKWBitmap* image) override
    {
        ControlNote("SetTabImage", LayoutBitmapSize(image));
    }
    bool GetTabText(Uint32 index, cIKWString& out) override
    {
        if (index >= tabs.size())
            return false;
        out.FromChar(tabs[index].c_str());
        return true;
    }

    std::vector<std::string> tabs;
};

// The stand-ins of the real classes.
inline cKWCOMDirector& TestControlDirector()
{
    static cKWCOMDirector director;
    static const bool registered =
        director.RegisterClass(kKWWinTextCID, cTestText::Create) &&
        director.RegisterClass(kKWWinBtnCID, cTestBtn::Create) &&
        director.RegisterClass(kKWWinFlatRectCID, cTestFlatRect::Create) &&
        director.RegisterClass(kKWWinOutlineCID, cTestOutline::Create) &&
        director.RegisterClass(kKWWinTreeViewCID, cTestTreeView::Create) &&
        director.RegisterClass(kKWWinTextTickerCID, cTestTicker::Create) &&
        director.RegisterClass(kKWWinFoldersCID, cTestFolders::Create) &&
        director.RegisterClass(kKWWinGenCID, cTestGenWindow::Create<kKWWinGenCID>) &&
        director.RegisterClass(kKWWinBMPCID, KWWinBMP::Create) &&
        director.RegisterClass(kKWWinSliderCID, KWWinSlider::Create) &&
        director.RegisterClass(kKWWinScrollbarCID, KWWinScrollbar::Create);
    static_cast<void>(registered);
    return director;
}

// The layout world with the stand-ins of the real classes, the window builder, the graphics
// system and a resource source.
class cControlWorld : public cLayoutWorld
{
public:
    cControlWorld()
    {
        // Has to come before any document is read, because the controls are created by class id
        // through the directors known at that moment.
        KWGetCOMDirector()->AddDirector(&TestControlDirector());
        frameWork.AddSystemService(builder.get());
        frameWork.AddSystemService(colors.get());
        service->SetResourceSource(&source);
        // As the font styles register their names.
        if (cIKWMarkupSymbolTable* table = anchor->GetSymbolTable())
        {
            // Only the two fonts that have both a style and a name get a symbol. The name
            // "nameonly" stays out of the table and can be found only through the builder's
            // FindIDByName.
            table->AddSymbol("main9", kTestFontMain9);
            table->AddSymbol("title12", kTestFontTitle12);
        }
    }
    ~cControlWorld()
    {
        // The service was given the address of a member of this object. Members are destroyed
        // before the base class that holds the service, so the source and both system services are
        // detached here, while they still exist.
        service->SetResourceSource(nullptr);
        frameWork.RemoveSystemService(colors.get());
        frameWork.RemoveSystemService(builder.get());
    }
    // A copy would carry a source of its own that the service does not know, and its destructor
    // would detach the services a second time.
    cControlWorld(const cControlWorld&) = delete;
    cControlWorld& operator=(const cControlWorld&) = delete;

    // The record of every element of the document, in order.
    static std::string Written(cIKWWinLayoutDocument* document)
    {
        std::string text;
        // A null document gives an empty text, as the test for it comes first in the loop
        // condition.
        for (Uint32 index = 0; document && index < document->GetElementCount(); ++index)
        {
            cKWRefPtr<cIKWWinLayoutNode> node;
            cKWRefPtr<cIKWString> record;
            // The query comes first, since the node pointer is usable only if it succeeds. An
            // element without the layout node interface, or one whose record cannot be written,
            // adds nothing and does not stop the rest.
            if (document->GetElement(index)->QueryInterface(kKWWinLayoutNodeIID, node.AsPPVoid()) &&
                node->WriteRecord(record.AsOutParam()))
                text += record->ToChar();
        }
        return text;
    }

    // The world keeps its own references to the builder and the colour system, so a test can reach
    // their tables at any time, for example to set makeButton before it reads a document.
    cKWRefPtr<cTestWinBuilder> builder{new cTestWinBuilder()};
    cKWRefPtr<cTestColorSystem> colors{new cTestColorSystem()};
    cTestLayoutSource source;
};
