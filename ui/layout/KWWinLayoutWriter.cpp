/*
 * Turns a live window back into one record of layout script. WriteWindowRecord writes the class
 * and interface words, then the base window's attributes, then those of the class writer whose
 * interface id matches the one just written. The formatters append to the caller's string and end
 * with a blank, so attributes can follow one another without further separators. The kept-value
 * functions recover what a record gave, such as ids, keys and font names, from variants attached
 * to the window, and report false or an empty result when there is nothing usable.
 */
#include "ui/layout/KWWinLayoutWriter.h"

#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/cIKWWinFlatRect.h"
#include "ui/controls/cIKWWinFolders.h"
#include "ui/controls/cIKWWinLineInput.h"
#include "ui/controls/cIKWWinListBox.h"
#include "ui/controls/cIKWWinOptGrp.h"
#include "ui/controls/cIKWWinOutline.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/cIKWWinTextTicker.h"
#include "ui/controls/cIKWWinTreeView.h"
#include "ui/controls/filebrowser/cIKWWinFileBrowser.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/layout/KWLayoutServices.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/KWWinBaseAttributes.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/KWWinCustom.h"
#include "ui/layout/classes/KWWinBMPAttributes.h"
#include "ui/layout/classes/KWWinBtnAttributes.h"
#include "ui/layout/classes/KWWinComboAttributes.h"
#include "ui/layout/classes/KWWinFileBrowserAttributes.h"
#include "ui/layout/classes/KWWinFlatRectAttributes.h"
#include "ui/layout/classes/KWWinFoldersAttributes.h"
#include "ui/layout/classes/KWWinGenAttributes.h"
#include "ui/layout/classes/KWWinGridAttributes.h"
#include "ui/layout/classes/KWWinLineInputAttributes.h"
#include "ui/layout/classes/KWWinListBoxAttributes.h"
#include "ui/layout/classes/KWWinOptGrpAttributes.h"
#include "ui/layout/classes/KWWinOutlineAttributes.h"
#include "ui/layout/classes/KWWinSliderAttributes.h"
#include "ui/layout/classes/KWWinSpinnerAttributes.h"
#include "ui/layout/classes/KWWinTextAttributes.h"
#include "ui/layout/classes/KWWinTextEditAttributes.h"
#include "ui/layout/classes/KWWinTextTickerAttributes.h"
#include "ui/layout/classes/KWWinTreeViewAttributes.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

namespace
{

// The classes the writer names, searched in this order; the last row answers for every window.
struct sWriterClass
{
    const char* name;
    Uint32 classId;
    Uint32 iid;
};
// A window may answer several of these interfaces, and the first row that it answers wins, so
// KWWinCustom has to stand before KWWin: it answers both.
const sWriterClass kWriterClasses[] = {
    {"KWWinFlatRect", kKWWinFlatRectCID, kKWWinFlatRectIID},
    {"KWWinText", kKWWinTextCID, kKWWinTextIID},
    {"KWWinTextEdit", kKWWinTextEditCID, kKWWinTextEditIID},
    {"KWWinListBox", kKWWinListBoxCID, kKWWinListBoxIID},
    {"KWWinLineInput", kKWWinLineInputCID, kKWWinLineInputIID},
    {"KWWinCombo", kKWWinComboCID, kKWWinComboIID},
    {"KWWinBtn", kKWWinBtnCID, kKWWinBtnIID},
    {"KWWinBMP", 0x82fe68c4, 0xc12cea13},
    {"KWWinScrollbar", kKWWinScrollbarCID, kKWWinScrollbarIID},
    {"KWWinSlider", kKWWinSliderCID, kKWWinSliderIID},
    {"KWWinOptGrp", kKWWinOptGrpCID, kKWWinOptGrpIID},
    {"KWWinSpinner", kKWWinSpinnerCID, kKWWinSpinnerIID},
    {"KWWinOutline", kKWWinOutlineCID, kKWWinOutlineIID},
    {"KWWinTextTicker", kKWWinTextTickerCID, kKWWinTextTickerIID},
    {"KWWinGen", kKWWinGenCID, kKWWinGenIID},
    {"KWWinFileBrowser", kKWWinFileBrowserCID, kKWWinFileBrowserIID},
    {"KWWinTreeView", kKWWinTreeViewCID, kKWWinTreeViewIID},
    {"KWWinFolders", kKWWinFoldersCID, kKWWinFoldersIID},
    {"KWWinGrid", kKWWinGridCID, kKWWinGridIID},
    {"KWWinCustom", kKWWinCustomCID, kKWWinCustomIID},
    {"KWWin", kKWWinCID, kKWWinIID},
};

// A class writer is given the window in the class's interface, and only when it answers it.
template <class tControl, void (*kWrite)(tControl*, cPXString&)>
void _WriteClassAs(cIKWWin* window, Uint32 iid, cPXString& out)
{
    // The interface id must belong to tControl, as the object comes back through a void pointer
    // whose type nothing checks. The reference is dropped on return.
    cKWRefPtr<tControl> control;
    if (window->QueryInterface(iid, control.AsPPVoid()))
        kWrite(control.get(), out);
}

struct sClassWriter
{
    Uint32 iid;
    void (*write)(cIKWWin* window, Uint32 iid, cPXString& out);
};
// Interfaces without a row here, such as those of KWWinCustom and KWWin, get the base attributes
// only.
const sClassWriter kClassWriters[] = {
    {kKWWinFlatRectIID, _WriteClassAs<cIKWWinFlatRect, WriteKWWinFlatRectAttrs>},
    {kKWWinTextIID, _WriteClassAs<cIKWWinText, WriteKWWinTextAttrs>},
    {kKWWinTextEditIID, _WriteClassAs<cIKWWinTextEdit, WriteKWWinTextEditAttrs>},
    {kKWWinListBoxIID, _WriteClassAs<cIKWWinListBox, WriteKWWinListBoxAttrs>},
    {kKWWinLineInputIID, _WriteClassAs<cIKWWinLineInput, WriteKWWinLineInputAttrs>},
    {kKWWinComboIID, _WriteClassAs<cIKWWinCombo, WriteKWWinComboAttrs>},
    {kKWWinBtnIID, _WriteClassAs<cIKWWinBtn, WriteKWWinBtnAttrs>},
    {kKWWinBMPIID, _WriteClassAs<cIKWWinBMP, WriteKWWinBMPAttrs>},
    {kKWWinScrollbarIID, _WriteClassAs<cIKWWinScrollbar, WriteKWWinScrollbarAttrs>},
    {kKWWinSliderIID, _WriteClassAs<cIKWWinSlider, WriteKWWinSliderAttrs>},
    {kKWWinOptGrpIID, _WriteClassAs<cIKWWinOptGrp, WriteKWWinOptGrpAttrs>},
    {kKWWinSpinnerIID, _WriteClassAs<cIKWWinSpinner, WriteKWWinSpinnerAttrs>},
    {kKWWinOutlineIID, _WriteClassAs<cIKWWinOutline, WriteKWWinOutlineAttrs>},
    {kKWWinTextTickerIID, _WriteClassAs<cIKWWinTextTicker, WriteKWWinTextTickerAttrs>},
    {kKWWinGenIID, _WriteClassAs<cIKWWinGen, WriteKWWinGenAttrs>},
    {kKWWinFileBrowserIID, _WriteClassAs<cIKWWinFileBrowser, WriteKWWinFileBrowserAttrs>},
    {kKWWinTreeViewIID, _WriteClassAs<cIKWWinTreeView, WriteKWWinTreeViewAttrs>},
    {kKWWinFoldersIID, _WriteClassAs<cIKWWinFolders, WriteKWWinFoldersAttrs>},
    {kKWWinGridIID, _WriteClassAs<cIKWWinGrid, WriteKWWinGridAttrs>},
};

// The words of a block of exactly count words.
bool _KeptBlock(cIKWWin* window, Uint32 key, Uint32* words, Uint32 count)
{
    // The type and the exact byte size are compared before the copy, so that the block fits the
    // caller's array: 3 words need a block of 12 bytes, and one of 8 is refused.
    const cKWRefPtr<cKWVariant> value = GetKeptValue(window, key);
    Uint32 size = count * sizeof(Uint32);
    return value && value->GetType() == cKWVariant::kTypeBlock && value->GetCount() == size &&
           value->GetBlock(words, size);
}

Uint32 _KeptRecordId(cIKWWin* window, Uint32 key)
{
    // 0 stands for no id, so a value of another type and a kept 0 are both treated as absent.
    const cKWRefPtr<cKWVariant> value = GetKeptValue(window, key);
    return value && value->GetType() == cKWVariant::kTypeUint32 ? *value->GetUint32Address() : 0;
}

} // namespace

cKWRefPtr<cKWVariant> GetKeptValue(cIKWWin* window, Uint32 key)
{
    cKWRefPtr<cIKWUnknown> object;
    // The attached object need not be a variant; one that does not answer the variant interface
    // leaves the value empty, and callers have to test for that.
    cKWRefPtr<cKWVariant> value;
    if (window && window->GetAttachedObject(key, object.AsOutParam()) && object)
        object->QueryInterface(kKWVariantIID, value.AsPPVoid());
    return value;
}

void WriteAttrInt(cPXString& out, const char* name, Sint32 value)
{
    out.AppendSprintf("%s=%d ", name, value);
}

void WriteAttrHex(cPXString& out, const char* name, Uint32 value)
{
    // Padded with zeros: 0x1f is written as 0x0000001f.
    out.AppendSprintf("%s=0x%08x ", name, value);
}

void WriteAttrKey(cPXString& out, const char* name, Uint32 group, Uint32 instance)
{
    // Group 0x10 and instance 0x2a give {00000010,0000002a}, without 0x and without the type.
    out.AppendSprintf("%s={%08x,%08x} ", name, group, instance);
}

void WriteAttrPoint(cPXString& out, const char* name, Sint32 x, Sint32 y)
{
    out.AppendSprintf("%s=(%d,%d) ", name, x, y);
}

void WriteAttrRect(cPXString& out, const char* name, Sint32 left, Sint32 top, Sint32 right,
                   Sint32 bottom)
{
    out.AppendSprintf("%s=(%d,%d,%d,%d) ", name, left, top, right, bottom);
}

void WriteAttrWord(cPXString& out, const char* name, const char* word)
{
    out.AppendSprintf("%s=%s ", name, word);
}

void WriteAttrBool(cPXString& out, const char* name, bool value)
{
    WriteAttrWord(out, name, value ? "yes" : "no");
}

void WriteAttrString(cPXString& out, const char* name, const char* text)
{
    out.AppendSprintf("%s=\"%s\" ", name, text);
}

void WriteAttrColor(cPXString& out, const char* name, Uint8 red, Uint8 green, Uint8 blue)
{
    out.AppendSprintf("%s=(%u,%u,%u) ", name, red, green, blue);
}

void WriteAttrColor2(cPXString& out, const char* name, const Uint8 (&c)[6])
{
    out.AppendSprintf("%s=(%u,%u,%u)(%u,%u,%u) ", name, c[0], c[1], c[2], c[3], c[4], c[5]);
}

void WriteAttrColor4(cPXString& out, const char* name, const Uint8 (&c)[12])
{
    out.AppendSprintf("%s=(%u,%u,%u)(%u,%u,%u)(%u,%u,%u)(%u,%u,%u) ", name, c[0], c[1], c[2], c[3],
                      c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11]);
}

void WriteAttrOption(cPXString& out, const char* name, Uint32 number, const char* text,
                     Uint32 second, Uint32 group, Uint32 instance, Sint32 left, Sint32 top,
                     Sint32 right, Sint32 bottom)
{
    // A key with a zero half counts as no key, and the rectangle is left out with it: number 3,
    // text Low and second 1 give "3:Low:1::".
    if (group == 0 || instance == 0)
    {
        out.AppendSprintf("%s=\"%u:%s:%u::\" ", name, number, text, second);
        return;
    }
    // With group 0x10, instance 0x2a and a 16 by 16 rectangle at the origin the same option gives
    // "3:Low:1:{00000010,0000002a}:(0,0,16,16)".
    out.AppendSprintf("%s=\"%u:%s:%u:{%08x,%08x}:(%d,%d,%d,%d)\" ", name, number, text, second,
                      group, instance, left, top, right, bottom);
}

void WriteAttrIndexedPoint(cPXString& out, const char* name, Uint32 number, Sint32 x, Sint32 y)
{
    out.AppendSprintf("%s=\"%u:(%d,%d)\" ", name, number, x, y);
}

void AppendWithBlank(cPXString& out, const char* text)
{
    out.Append(text);
    out.Append(' ');
}

void WriteFlagTable(cPXString& out, Uint32 flags, Uint32 defaults, const KWWinFlagWord* table)
{
    // A null table writes nothing; otherwise the walk relies on the closing row with a null name.
    for (const KWWinFlagWord* row = table; row && row->name; ++row)
    {
        // The exclusive or leaves the bits that differ from the defaults. With flags 1 and
        // defaults 4, a row of mask 4 differs and is written as "no", since its bit is clear in
        // the flags; a row of mask 2 is skipped unless it is marked to be written regardless.
        if (row->alwaysWrite || ((flags ^ defaults) & row->mask) != 0)
            WriteAttrBool(out, row->name, (flags & row->mask) != 0);
    }
}

bool GetKeptKey(cIKWWin* window, Uint32 key, cKWPersistResourceKey& out)
{
    // Read into a local array first, so that the caller's key is unchanged on failure. The words
    // are type, group and instance in that order.
    Uint32 words[3] = {};
    if (!_KeptBlock(window, key, words, 3))
        return false;
    out = cKWPersistResourceKey(words[0], words[1], words[2]);
    return true;
}

bool GetKeptWords(cIKWWin* window, Uint32 key, Uint32& first, Uint32& second)
{
    Uint32 words[2] = {};
    if (!_KeptBlock(window, key, words, 2))
        return false;
    first = words[0];
    second = words[1];
    return true;
}

bool GetKeptPair(cIKWWin* window, Uint32& first, Uint32& second, Uint32 index)
{
    return GetKeptWords(window, kKWWinPropertyPairBase + index, first, second);
}

bool FormatKeptFont(cIKWWin* window, cPXString& out, Uint32 index)
{
    const cKWRefPtr<cKWVariant> value = GetKeptValue(window, kKWWinPropertyFontBase + index);
    if (!value)
        return false;
    if (value->GetType() == cKWVariant::kTypeUint32)
    {
        // An id without a name is written as a signed number, so 0xffffffff becomes -1.
        const Uint32 id = *value->GetUint32Address();
        if (cIKWString* name = KWLayoutFontNameForId(id))
            out.Sprintf("%s", name->ToChar());
        else
            out.Sprintf("%d", static_cast<Sint32>(id));
        return true;
    }
    if (value->GetType() == cKWVariant::kTypeString)
        return value->GetString(out);
    // A value of another type counts as no font, and the text is left as it was.
    return false;
}

bool FormatFontId(cPXString& out, Uint32 fontId)
{
    // The name is tried before the default test, so a default font that has a name is still
    // written.
    if (cIKWString* name = KWLayoutFontNameForId(fontId))
    {
        out.Sprintf("%s", name->ToChar());
        return true;
    }
    if (fontId == kKWFontStyleDefault)
        return false;
    out.Sprintf("0x%08x", fontId);
    return true;
}

bool KeyGroupInstanceEqual(const cKWPersistResourceKey& a, const cKWPersistResourceKey& b)
{
    return a.group == b.group && a.instance == b.instance;
}

Uint32 WriteClassAndInterface(cIKWWin* window, cPXString& out)
{
    // Both ids may be missing, or one alone; the search below fills only what is missing and never
    // replaces a kept id.
    Uint32 classId = _KeptRecordId(window, kKWWinPropertyClassID);
    Uint32 iid = _KeptRecordId(window, kKWWinPropertyInterfaceID);
    for (const sWriterClass& row : kWriterClasses)
    {
        // Tested at the top, so two kept ids end the search before the window is asked anything.
        if (classId != 0 && iid != 0)
            break;
        cKWRefPtr<cIKWUnknown> answered;
        if (!window->QueryInterface(row.iid, answered.AsPPVoid()))
            continue;
        classId = classId != 0 ? classId : row.classId;
        iid = iid != 0 ? iid : row.iid;
    }
    // Still 0 here only when the window answered none of the rows; the base window's ids then
    // stand in.
    iid = iid != 0 ? iid : kKWWinIID;
    classId = classId != 0 ? classId : kKWWinCID;

    cPXString classText;
    // The hexadecimal form stays when no row has the id, so a class unknown to the table still
    // gets written.
    classText.Sprintf("0x%08x", classId);
    cPXString interfaceText;
    interfaceText.Sprintf("0x%08x", iid);
    // Each id stands in one row at most.
    for (const sWriterClass& row : kWriterClasses)
    {
        if (row.classId == classId)
            classText.Sprintf("%s", row.name);
        if (row.iid == iid)
            interfaceText.Sprintf("I%s", row.name);
    }
    out.AppendSprintf("clsid=%s ", classText.ToChar());
    out.AppendSprintf("iid=%s ", interfaceText.ToChar());
    // The number, not the word, goes back to the caller, which picks the class writer by it.
    return iid;
}

void WriteWindowRecord(cIKWWin* window, cPXString& out)
{
    out.Append("<LEGACY ");
    // Comes first, since the interface id it answers selects the class writer below.
    const Uint32 iid = WriteClassAndInterface(window, out);
    WriteBaseWindowAttributes(window, out);
    for (const sClassWriter& writer : kClassWriters)
    {
        // A kept interface id that the window does not answer can match a row here, yet the writer
        // then adds nothing.
        if (writer.iid == iid)
            writer.write(window, iid, out);
    }
    out.Append(">\n");
}
