/*
 * Carries an option group's attributes from layout script to the control and back to text. The
 * first pass of the reader sets flags, fonts, colours, caption, background image and fill mode on
 * the group. The second creates the options, moves and sizes them, and then selects and fits.
 * Resource keys for the caption, the group's image and each option's image are kept on windows,
 * and the writer takes them from there. It writes the group's own attributes first and then goes
 * through the child buttons, giving each an option record followed by its position and size.
 */
#include "ui/layout/classes/KWWinOptGrpAttributes.h"

#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinOptGrp.h"
#include "ui/layout/KWLayoutScan.h"
#include "ui/layout/KWLayoutServices.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/cIKWString.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <iterator>

namespace
{

// Ids special to this class. The label and button colours take 0xf05 to 0xf09 by offset, which is
// why the caption resource follows at 0xf0a.
constexpr Uint32 kOptAttrMainCaption = 0xf00;
constexpr Uint32 kOptAttrItemCaption = 0xf01;
constexpr Uint32 kOptAttrDrawFill = 0xf02;
constexpr Uint32 kOptAttrLabelFont = 0xf03;
constexpr Uint32 kOptAttrButtonFont = 0xf04;
// The five colours follow in the order of their index.
constexpr Uint32 kOptAttrLabelColorNormal = 0xf05;
constexpr Uint32 kOptAttrCaptionTextRes = 0xf0a;
constexpr Uint32 kOptAttrBackImage = 0xf0b;
constexpr Uint32 kOptAttrAutoFillType = 0xf0c;
constexpr Uint32 kOptAttrOption = 0xf0d;
constexpr Uint32 kOptWordAutomatic = 0xf0e;
constexpr Uint32 kOptWordManual = 0xf0f;
constexpr Uint32 kOptAttrAutoFillSize = 0xf10;
constexpr Uint32 kOptAttrMoveTo = 0xf11;
constexpr Uint32 kOptAttrSetSize = 0xf12;

// A check and radio button cuts its image into this many frames side by side.
constexpr Sint64 kOptButtonFrames = 8;

// The words "automatic" and "manual" are values of "autofilltype" rather than attributes, and have
// ids so that the reader can compare them.
const KWWinWord kOptGrpWords[] = {
    {"maincaption", kOptAttrMainCaption},
    {"itemcaption", kOptAttrItemCaption},
    {"drawfill", kOptAttrDrawFill},
    {"labelfont", kOptAttrLabelFont},
    {"buttonfont", kOptAttrButtonFont},
    {"labelfontcolornormal", kOptAttrLabelColorNormal},
    {"labelfontcolordisabled", kOptAttrLabelColorNormal + 1},
    {"buttonfontcolornormal", kOptAttrLabelColorNormal + 2},
    {"buttonfontcolorhilited", kOptAttrLabelColorNormal + 3},
    {"buttonfontcolordisabled", kOptAttrLabelColorNormal + 4},
    {"captiontextresid", kOptAttrCaptionTextRes},
    {"backimage", kOptAttrBackImage},
    {"autofilltype", kOptAttrAutoFillType},
    {"option", kOptAttrOption},
    {"automatic", kOptWordAutomatic},
    {"manual", kOptWordManual},
    {"autofillsize", kOptAttrAutoFillSize},
    {"optionmoveto", kOptAttrMoveTo},
    {"optionsetsize", kOptAttrSetSize},
};

// Ties a yes-or-no attribute to its style bit. The reader uses the id and the writer the name, so
// a flag added to the table works both ways.
struct sOptFlagAttr
{
    Uint32 id;
    const char* name;
    // The style bit of the group that this attribute turns on or off.
    Uint32 mask;
};
const sOptFlagAttr kOptGrpFlags[] = {
    {kOptAttrMainCaption, "maincaption", kKWWinOptGrpFlagMainCaption},
    {kOptAttrItemCaption, "itemcaption", kKWWinOptGrpFlagItemCaptions},
    {kOptAttrDrawFill, "drawfill", kKWWinOptGrpFlagDrawFill},
    {kKWWinAttrOutline, "outline", kKWWinOptGrpFlagOutline},
};

// The position is the control's colour index and the offset from kOptAttrLabelColorNormal. Index
// 3, for example, is attribute 0xf08, "buttonfontcolorhilited". The order has to agree with the
// word table.
const char* const kOptGrpColorNames[] = {"labelfontcolornormal", "labelfontcolordisabled",
                                         "buttonfontcolornormal", "buttonfontcolorhilited",
                                         "buttonfontcolordisabled"};

// A field of the option texts read as "%d": a field without a number gives 0.
Uint32 _OptNumber(const cPXString& field)
{
    // The scan result is not needed, because the preset 0 stands when nothing is read. A negative
    // number wraps, so "-1" gives 0xffffffff.
    Sint32 number = 0;
    KWScanText(field.ToChar(), "%d", {&number});
    return static_cast<Uint32>(number);
}

// One function serves both fonts. The attribute says which word to read, the index keeps the two
// apart on the window, and the member pointer picks the setter. The writer has to ask with the
// same index, 0 for labels and 1 for buttons.
void _ReadOptFont(cIKWWin* window, const KWWinAttrList& attributes, Uint32 attribute, Uint32 index,
                  cIKWWinOptGrp* group, bool (cIKWWinOptGrp::*set)(cIKWFont*))
{
    Uint32 fontId = 0;
    if (KWWinReadFontAttr(window, attributes, fontId, attribute, index) == eKWWinFontAttr::kId)
        (group->*set)(KWLayoutFontForId(fontId));
}

void _ReadOptCaptionText(cIKWWin* window, const KWWinAttrList& attributes)
{
    // Without the attribute neither the caption nor the kept key is touched.
    cPXString text;
    if (!GetAttrString(attributes, kOptAttrCaptionTextRes, text))
        return;
    // The key is kept even if no text could be loaded for it, so that the writer can still give
    // the reference back. The caption itself changes only when the text was found.
    Uint32 key[2] = {};
    KWScanResourceKey(text.ToChar(), key[0], key[1]);
    cPXString caption;
    if (LoadLayoutText(key[0], key[1], caption))
        window->SetCaption(caption);
    KeepBlockProperty(window, kKWWinPropertyOptGrpCaptionKey, key, 2);
}

void _ReadOptOutlineColors(cIKWWinOptGrp* group, const KWWinAttrList& attributes)
{
    // All twelve numbers must be read, otherwise the group keeps its four colours. There is no
    // partial update.
    cPXString text;
    Sint32 c[12] = {};
    if (!GetAttrString(attributes, kKWWinAttrOutlineColor, text) ||
        KWScanText(text.ToChar(), "(%d,%d,%d)(%d,%d,%d)(%d,%d,%d)(%d,%d,%d)",
                   {&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9], &c[10],
                    &c[11]}) != 12)
        return;
    // Colour i is built from the three numbers that start at 3 * i, so colour 2 uses c[6], c[7]
    // and c[8].
    Uint32 colors[4] = {};
    for (Uint32 i = 0; i < 4; ++i)
        colors[i] = KWLayoutColorFromRGB(Uint8(c[3 * i]), Uint8(c[3 * i + 1]), Uint8(c[3 * i + 2]));
    group->SetOutlineColors(colors[0], colors[1], colors[2], colors[3]);
}

void _ReadOptAutoFill(cIKWWinOptGrp* group, const KWWinAttrList& attributes)
{
    // Without a type the size is ignored as well, and the fill mode stays as it is.
    Uint32 type = 0;
    if (!GetAttrUint32(attributes, kOptAttrAutoFillType, type))
        return;
    // Every word other than "automatic" is treated as manual, which is mode 1 with size 0.
    if (type != kOptWordAutomatic)
    {
        group->SetAutoFill(1, 0);
        return;
    }
    // Automatic is mode 0 and needs a size. If none is given, the present mode is left alone.
    Uint32 size = 0;
    if (GetAttrUint32(attributes, kOptAttrAutoFillSize, size))
        group->SetAutoFill(0, static_cast<Sint32>(size));
}

void _ReadOptGrpFirstPass(cIKWWin* window, cIKWWinOptGrp* group, const KWWinAttrList& attributes)
{
    // A flag missing from the record keeps its present bit. One that is present is switched on by
    // 1 and off by any other value.
    for (const sOptFlagAttr& flag : kOptGrpFlags)
    {
        Uint32 value = 0;
        if (GetAttrUint32(attributes, flag.id, value))
            group->SetStyleFlag(flag.mask, value == 1);
    }
    Sint32 x = 0;
    Sint32 y = 0;
    if (GetAttrPoint(attributes, kKWWinAttrGutters, x, y))
        group->SetGutters(x, y);
    // The indexes 0 and 1 given here are the ones WriteKWWinOptGrpAttrs uses to find the fonts
    // again.
    _ReadOptFont(window, attributes, kOptAttrLabelFont, 0, group, &cIKWWinOptGrp::SetLabelFontStyle);
    _ReadOptFont(window, attributes, kOptAttrButtonFont, 1, group, &cIKWWinOptGrp::SetButtonFontStyle);
    for (Uint32 index = 0; index < std::size(kOptGrpColorNames); ++index)
    {
        Uint32 color = 0;
        if (KWWinReadColorAttr(attributes, kOptAttrLabelColorNormal + index, color))
            group->SetFontColor(Sint32(index), color);
    }
    _ReadOptCaptionText(window, attributes);
    // The key is kept whether or not an image came with it, so a background that did not load is
    // still written back. The image is set only if there is one.
    Uint32 imageGroup = 0;
    Uint32 instance = 0;
    cKWRefPtr<cIKWBitmap> image;
    if (KWWinReadImageAttr(attributes, imageGroup, instance, image, kOptAttrBackImage))
    {
        if (image)
            group->SetBackgroundImage(image.get());
        KeepPairProperty(window, 0, imageGroup, instance);
    }
    // The fill mode is set here, before the second pass creates any options.
    _ReadOptOutlineColors(group, attributes);
    _ReadOptAutoFill(group, attributes);
}

// "id:caption:number:{group,instance}:(left,top,right,bottom)"; a field whose colon is missing is
// empty, and what follows the last colon found is the rectangle's.
void _ReadOptOption(cIKWWinOptGrp* group, const cPXString& record)
{
    // Works on a copy, because each ExtractToken takes its field off the front. The calls must
    // stay in field order. From "3:Yes:0:{1,2}:(0,0,160,20)" come id 3, caption "Yes", number 0
    // and key 1, 2, and the rectangle is what remains. The caption ends at the first colon after
    // it.
    cPXString rest(record);
    const Uint32 id = _OptNumber(rest.ExtractToken(":"));
    const cPXString caption = rest.ExtractToken(":");
    const Uint32 number = _OptNumber(rest.ExtractToken(":"));
    const cPXString keyText = rest.ExtractToken(":");
    // Both parts of the key are needed. If only one is read, both are set to 0, so that no half
    // key is kept for the button, and the option is added without an image.
    Uint32 key[2] = {};
    cKWRefPtr<cIKWBitmap> image;
    if (KWScanResourceKey(keyText.ToChar(), key[0], key[1]) == 2)
        image.Attach(LoadLayoutImage(key[0], key[1]));
    else
        key[0] = key[1] = 0;
    // An option without a readable rectangle gets this one of 1 by 1. The scan goes into a
    // separate variable, so a scan that fails cannot spoil the default.
    KWRect rect{0, 0, 1, 1};
    KWRect given;
    if (KWScanRect(rest.ToChar(), given))
        rect = given;
    // A record the group refuses, its id being taken, must not give its key to the option that
    // has the id.
    if (!group->AddOption(id, caption, number, image.get(), &rect))
        return;
    // The button made for the option is fetched again by its id, and the key is stored on the
    // button's own window, under index 0. WriteKWWinOptGrpOption looks for it there.
    cKWRefPtr<cIKWWinBtn> button;
    if (group->GetOption(id, *button.AsOutParam()) && button)
        KeepPairProperty(button->GetWindow(), 0, key[0], key[1]);
}

// "id:(x,y)": the id before the first colon, the point after it.
bool _ReadOptIndexedPoint(const cPXString& text, Uint32& id, Sint32& x, Sint32& y)
{
    // The result is true only if both coordinates were read. "4:(10,20)" gives id 4, x 10 and y
    // 20. The id is filled in either way, so callers have to check the result before using it.
    cPXString rest(text);
    id = _OptNumber(rest.ExtractToken(":"));
    return KWScanText(rest.ToChar(), "(%d,%d)", {&x, &y}) == 2;
}

// The options exist only once the group is live; they are then moved, sized and selected in
// record order.
void _ReadOptGrpSecondPass(cIKWWin* window, cIKWWinOptGrp* group, const KWWinAttrList& attributes)
{
    // All options are created before anything else here, since the moves and sizes below refer to
    // them by id, even if those come earlier in the record.
    KWWinForEachStringAttr(attributes, kOptAttrOption,
                           [group](const cPXString& record) { _ReadOptOption(group, record); });
    // Moves and sizes are handled in one loop over the whole list, not in one loop for each kind,
    // because that keeps their order relative to each other.
    for (const KWWinAttr& attribute : attributes)
    {
        cPXString text;
        // Everything that is not a move or a size with a string value is passed over, including an
        // attribute without a value.
        if ((attribute.id != kOptAttrMoveTo && attribute.id != kOptAttrSetSize) ||
            !attribute.value || attribute.value->GetType() != cKWVariant::kTypeString ||
            !attribute.value->GetString(text))
            continue;
        // A record whose point does not read is skipped, and the ones after it are still applied.
        Uint32 id = 0;
        Sint32 x = 0;
        Sint32 y = 0;
        if (!_ReadOptIndexedPoint(text, id, x, y))
            continue;
        if (attribute.id == kOptAttrMoveTo)
            group->OptionMoveTo(id, x, y);
        else
            group->OptionSetSize(id, x, y);
    }
    Uint32 selection = 0;
    if (GetAttrUint32(attributes, kKWWinAttrInitSelection, selection))
        group->SetSelection(selection);
    // Fitting comes last, so that it sees the options as created, moved and sized. The setting is
    // kept on the window even when it is off; the presence of the attribute decides, not its
    // value.
    const bool autoFit = HasAttr(attributes, kKWWinAttrAutoFit);
    KWWinKeepAutoFit(window, autoFit);
    if (autoFit)
        group->AutoFit();
}

// Writes nothing when no font is kept under the index, so a group that was given no font gets no
// font attribute.
void _WriteOptFont(cIKWWin* window, cPXString& out, const char* name, Uint32 index)
{
    cPXString font;
    if (FormatKeptFont(window, font, index))
        WriteAttrWord(out, name, font.ToChar());
}

} // namespace

void RegisterKWWinOptGrp(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinOptGrp", kKWWinOptGrpCID, kKWWinOptGrpIID, ReadKWWinOptGrpAttrs,
                       kOptGrpWords, std::size(kOptGrpWords));
}

// The first pass has to come before the second: options are added to a group that already has its
// flags, fonts and colours.
void ReadKWWinOptGrpAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinOptGrp>(window, kKWWinOptGrpIID, attributes, firstPass,
                                      _ReadOptGrpFirstPass, _ReadOptGrpSecondPass);
}

// The group's own attributes come first and its options last. The fonts and resource keys are
// those kept on the window, while the rest is asked from the control.
void WriteKWWinOptGrpAttrs(cIKWWinOptGrp* group, cPXString& out)
{
    cIKWWin* window = group->GetWindow();
    for (const sOptFlagAttr& flag : kOptGrpFlags)
        WriteAttrBool(out, flag.name, group->GetStyleFlag(flag.mask));
    // The control hands out its gutters unsigned, while the reader sets them from signed numbers;
    // the casts restore the sign.
    Uint32 x = 0;
    Uint32 y = 0;
    group->GetGutters(x, y);
    WriteAttrPoint(out, "gutters", static_cast<Sint32>(x), static_cast<Sint32>(y));
    _WriteOptFont(window, out, "labelfont", 0);
    _WriteOptFont(window, out, "buttonfont", 1);
    // These two variables are used for both keys below. A caption key of 0, 0 is not written,
    // since that is what the reader keeps when the attribute held no readable key.
    Uint32 first = 0;
    Uint32 second = 0;
    if (GetKeptWords(window, kKWWinPropertyOptGrpCaptionKey, first, second) &&
        (first != 0 || second != 0))
        WriteAttrKey(out, "captiontextresid", first, second);
    if (GetKeptPair(window, first, second, 0))
        WriteAttrKey(out, "backimage", first, second);
    for (Uint32 index = 0; index < std::size(kOptGrpColorNames); ++index)
    {
        Uint32 color = 0;
        if (group->GetFontColor(Sint32(index), color))
            KWWinWriteColorAttr(out, kOptGrpColorNames[index], color);
    }
    // The four colours are written in every case and unpacked at 3 * i, the layout that
    // _ReadOptOutlineColors packs from.
    Uint32 colors[4] = {};
    group->GetOutlineColors(colors[0], colors[1], colors[2], colors[3]);
    Uint8 c[12] = {};
    for (Uint32 i = 0; i < 4; ++i)
        KWLayoutRGBFromColor(colors[i], c[3 * i], c[3 * i + 1], c[3 * i + 2]);
    WriteAttrColor4(out, "outlinecolor", c);
    WriteAttrInt(out, "initselection", static_cast<Sint32>(group->GetSelection()));
    // Type 0 is the automatic mode set by _ReadOptAutoFill, and the size is written for it alone.
    // Every other type is written as "manual", which reads back as type 1 with size 0.
    Sint32 type = 0;
    Sint32 size = 0;
    group->GetAutoFill(type, size);
    if (type == 0)
    {
        WriteAttrWord(out, "autofilltype", "automatic");
        WriteAttrInt(out, "autofillsize", size);
    }
    else
        WriteAttrWord(out, "autofilltype", "manual");
    KWWinWriteAutoFit(window, out);
    // The lambda captures nothing, so the output string travels through the context pointer and is
    // cast back inside. The cast of the button relies on the interface id passed here: both must
    // name cIKWWinBtn.
    window->EnumChildren(
        kKWWinBtnIID,
        [](cIKWWin* parent, Uint32 id, void* button, void* context)
        {
            return WriteKWWinOptGrpOption(parent, id, static_cast<cIKWWinBtn*>(button),
                                          *static_cast<cPXString*>(context));
        },
        &out);
}

bool WriteKWWinOptGrpOption(cIKWWin*, Uint32 optionId, cIKWWinBtn* button, cPXString& out)
{
    // The key is looked up on the button's window, not the group's, because _ReadOptOption stored
    // it there. A button without a kept pair is written with key 0, 0.
    cIKWWin* window = button->GetWindow();
    const cIKWString& caption = button->GetCaption();
    Uint32 group = 0;
    Uint32 instance = 0;
    if (!GetKeptPair(window, group, instance, 0))
        group = instance = 0;
    // With a frame from left 10 to right 30, the strip's right edge is 10 + 20 * 8 = 170. The sum
    // is done in 64 bits so that the multiplication cannot overflow before the result is narrowed.
    KWRect frame;
    button->GetFrameRect(frame);
    // The button shows the first of its frames; the record gives the whole strip, so that it
    // reads back to the same frame.
    const Sint64 right = frame.left + (Sint64(frame.right) - frame.left) * kOptButtonFrames;
    WriteAttrOption(out, "option", optionId, caption.ToChar(), 0, group, instance, frame.left,
                    frame.top, static_cast<Sint32>(right), frame.bottom);
    // The window's area gives the option's real place, apart from the image rectangle above. An
    // area of (5,6,105,26) is written as a move to 5, 6 and a size of 100 by 20. The second pass
    // applies both after the option is created. The differences are taken in 64 bits to avoid
    // overflow.
    KWRect area;
    window->GetArea(area);
    WriteAttrIndexedPoint(out, "optionmoveto", optionId, area.left, area.top);
    WriteAttrIndexedPoint(out, "optionsetsize", optionId,
                          static_cast<Sint32>(Sint64(area.right) - area.left),
                          static_cast<Sint32>(Sint64(area.bottom) - area.top));
    return true;
}
