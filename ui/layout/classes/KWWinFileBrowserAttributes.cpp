/*
 * Moves a file browser's settings between layout records and the control, driven by tables that
 * pair attribute numbers with keywords or with the control's getters and setters. All reading
 * happens in the first pass: choices, then looks, then single values, then images and filters.
 * Settings that share one setter are fetched from the browser first, overlaid with what the record
 * gives and set together. Image keys and fonts are kept on the window by index, and the writer
 * takes them from there, so the indexes used by reader and writer must agree. Much of the code
 * computes one attribute number from another, which makes the numbering itself part of the logic.
 */
#include "ui/layout/classes/KWWinFileBrowserAttributes.h"

#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/filebrowser/cIKWWinFileBrowser.h"
#include "ui/layout/KWLayoutScan.h"
#include "ui/layout/KWLayoutServices.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/KWWinBaseAttributes.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/KWWinLayoutWriter.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <iterator>
#include <string>
#include <string_view>

namespace
{

constexpr Uint32 kBrowserAttrDefaultPath = 0x1301;
constexpr Uint32 kBrowserAttrSelectionType = 0x1305;
constexpr Uint32 kBrowserAttrSelectionName = 0x1306;
constexpr Uint32 kBrowserAttrSelectionExtension = 0x1307;
constexpr Uint32 kBrowserAttrFileSortPrimary = 0x130c;
constexpr Uint32 kBrowserAttrFileSortSecondary = 0x130d;
constexpr Uint32 kBrowserAttrDirectorySort = 0x1312;
// The first of three consecutive numbers: adding the column index 0 to 2 gives 0x1319 to 0x131b,
// for both reading and writing.
constexpr Uint32 kBrowserAttrColumnData = 0x1319;
constexpr Uint32 kBrowserAttrHighlightForeground = 0x133b;
constexpr Uint32 kBrowserAttrHighlightBackground = 0x133c;
constexpr Uint32 kBrowserAttrBackDirText = 0x133d;
constexpr Uint32 kBrowserAttrDriveListSize = 0x133e;
constexpr Uint32 kBrowserAttrBackgroundColor = 0x133f;
constexpr Uint32 kBrowserAttrBackgroundImage = 0x1340;
constexpr Uint32 kBrowserAttrBackgroundTransparent = 0x1341;
constexpr Uint32 kBrowserAttrFilter = 0x1342;

constexpr Uint32 kBrowserColumns = 3;
// The number of colours in a text part; it also fixes where the part's alignment attribute lies,
// right after the last colour.
constexpr Uint32 kBrowserTextColors = 6;

// The class's words, numbered without a gap from the first.
constexpr Uint32 kBrowserFirstWord = kBrowserAttrDefaultPath;
// Attribute names and keyword values share this one range. An entry's position must equal its
// number minus 0x1301, because _BrowserWord indexes the table directly; a new word belongs at the
// end, with the next number.
const KWWinWord kFileBrowserWords[] = {
    {"defaultpath", 0x1301},
    {"backdir", 0x1302},
    {"dir", 0x1303},
    {"file", 0x1304},
    {"defaultselectiontype", 0x1305},
    {"defaultselectionname", 0x1306},
    {"defaultselectionextension", 0x1307},
    {"bynameascending", 0x1308},
    {"bynamedescending", 0x1309},
    {"byextensionascending", 0x130a},
    {"byextensiondescending", 0x130b},
    {"filesortprimary", 0x130c},
    {"filesortsecondary", 0x130d},
    {"topascending", 0x130e},
    {"topdescending", 0x130f},
    {"bottomascending", 0x1310},
    {"bottomdescending", 0x1311},
    {"directorysort", 0x1312},
    {"icon", 0x1313},
    {"name", 0x1314},
    {"extension", 0x1315},
    {"empty", 0x1316},
    {"unused", 0x1317},
    {"default", 0x1318},
    {"column1data", 0x1319},
    {"column2data", 0x131a},
    {"column3data", 0x131b},
    {"filenamefont", 0x131c},
    {"filenameforegroundcolor", 0x131d},
    {"filenamebackgroundcolor", 0x131e},
    {"filenameforegroundcolordisabled", 0x131f},
    {"filenamebackgroundcolordisabled", 0x1320},
    {"filenameforegroundcolorhilited", 0x1321},
    {"filenamebackgroundcolorhilited", 0x1322},
    {"filenamealignment", 0x1323},
    {"fileextensionfont", 0x1324},
    {"fileextensionforegroundcolor", 0x1325},
    {"fileextensionbackgroundcolor", 0x1326},
    {"fileextensionforegroundcolordisabled", 0x1327},
    {"fileextensionbackgroundcolordisabled", 0x1328},
    {"fileextensionforegroundcolorhilited", 0x1329},
    {"fileextensionbackgroundcolorhilited", 0x132a},
    {"fileextensionalignment", 0x132b},
    {"drivenamefont", 0x132c},
    {"drivenameforegroundcolor", 0x132d},
    {"drivenamebackgroundcolor", 0x132e},
    {"drivenameforegroundcolordisabled", 0x132f},
    {"drivenamebackgroundcolordisabled", 0x1330},
    {"drivenameforegroundcolorhilited", 0x1331},
    {"drivenamebackgroundcolorhilited", 0x1332},
    {"drivenamealignment", 0x1333},
    {"iconcolumnwidth", 0x1334},
    {"extensioncolumnwidth", 0x1335},
    {"rowheight", 0x1336},
    {"linegridenabled", 0x1337},
    {"linegridcolor", 0x1338},
    {"columngridenabled", 0x1339},
    {"columngridcolor", 0x133a},
    {"highlightcolorforeground", kBrowserAttrHighlightForeground},
    {"highlightcolorbackground", kBrowserAttrHighlightBackground},
    {"backdirtext", kBrowserAttrBackDirText},
    {"drivelistsize", kBrowserAttrDriveListSize},
    {"backgroundcolor", kBrowserAttrBackgroundColor},
    {"backgroundimage", kBrowserAttrBackgroundImage},
    {"backgroundtransparent", kBrowserAttrBackgroundTransparent},
    {"filter", kBrowserAttrFilter},
};
// 0x1342 - 0x1301 + 1 gives 66 entries. This catches a missing or extra row but not two rows that
// were swapped.
static_assert(std::size(kFileBrowserWords) == kBrowserAttrFilter - kBrowserFirstWord + 1);

// Turns an attribute number into its word for the writer, for example 0x131c - 0x1301 = 27, which
// is "filenamefont". The number must lie between 0x1301 and 0x1342, as nothing here checks it.
const char* _BrowserWord(Uint32 number)
{
    return kFileBrowserWords[number - kBrowserFirstWord].word;
}

// A keyword and the value the browser takes for it. A keyword of another kind, or a number,
// sets nothing; a value without a keyword is not written.
struct sBrowserKeyword
{
    // The number that the record holds when the script used the keyword; it is compared on
    // reading.
    Uint32 word;
    // The browser's own code for the same choice; it is compared on writing.
    Uint32 value;
    const char* name;
};
const sBrowserKeyword kBrowserSelectionTypes[] = {
    {0x1302, 0, "backdir"},
    {0x1303, 1, "dir"},
    {0x1304, 2, "file"},
};
const sBrowserKeyword kBrowserFileSorts[] = {
    {0x1308, 0, "bynameascending"},
    {0x1309, 1, "bynamedescending"},
    {0x130a, 2, "byextensionascending"},
    {0x130b, 3, "byextensiondescending"},
};
const sBrowserKeyword kBrowserFolderSorts[] = {
    {0x130e, 0, "topascending"},
    {0x130f, 1, "topdescending"},
    {0x1310, 2, "bottomascending"},
    {0x1311, 3, "bottomdescending"},
};
// The codes are not contiguous: "empty" is 5, and a column holding 3 or 4 matches no row, so the
// writer leaves its attribute out.
const sBrowserKeyword kBrowserColumnContents[] = {
    {0x1313, 0, "icon"},
    {0x1314, 1, "name"},
    {0x1315, 2, "extension"},
    {0x1316, 5, "empty"},
};
// Left, center and right use word numbers defined outside this class's range, so they cannot be
// looked up with _BrowserWord; the name in each row serves the writer instead.
const sBrowserKeyword kBrowserAlignments[] = {
    {0x1317, 0, "unused"},           {0x1318, 1, "default"},        {kKWWinWordLeft, 2, "left"},
    {kKWWinWordCenter, 3, "center"}, {kKWWinWordRight, 4, "right"},
};

// Translates the record's word number into the browser's code. On false, whether the attribute is
// absent or its number is not in the table, value stays untouched; callers that preload it with
// the current setting depend on that.
template <std::size_t N>
bool _ReadBrowserKeyword(const KWWinAttrList& attributes, Uint32 id,
                         const sBrowserKeyword (&keywords)[N], Uint32& value)
{
    Uint32 word = 0;
    if (!GetAttrUint32(attributes, id, word))
        return false;
    for (const sBrowserKeyword& keyword : keywords)
    {
        if (keyword.word == word)
        {
            value = keyword.value;
            return true;
        }
    }
    return false;
}

// The reverse lookup, from the browser's code to the keyword's name. The first row with the value
// wins, so values should stay unique within a table.
template <std::size_t N>
void _WriteBrowserKeyword(cPXString& out, const char* name, const sBrowserKeyword (&keywords)[N],
                          Uint32 value)
{
    for (const sBrowserKeyword& keyword : keywords)
    {
        if (keyword.value == value)
        {
            WriteAttrWord(out, name, keyword.name);
            return;
        }
    }
}

// The file names, the file extensions and the drive names each have a font, six colours and an
// alignment, whose attributes follow the font's in that order.
struct sBrowserTextPart
{
    // The number from which the other seven are computed: colours at font + 1 to font + 6 and the
    // alignment at font + 7. For the file names that is 0x131c, then 0x131d to 0x1322, then
    // 0x1323.
    Uint32 font;
    // The index under which the window keeps this part's font. Each part needs its own, or one
    // part's font would replace another's and be written for both.
    Uint32 fontIndex;
    // Member pointers let one reader and one writer serve all three parts, whose methods differ in
    // name but not in shape.
    bool (cIKWWinFileBrowser::*setFont)(cIKWFont*);
    bool (cIKWWinFileBrowser::*setColor)(Uint32, Uint32);
    bool (cIKWWinFileBrowser::*setAlignment)(Uint8);
    Uint32 (cIKWWinFileBrowser::*getColor)(Uint32);
    Sint32 (cIKWWinFileBrowser::*getAlignment)();
};
const sBrowserTextPart kBrowserTextParts[] = {
    {0x131c, 0, &cIKWWinFileBrowser::SetFileNameFont, &cIKWWinFileBrowser::SetFileNameColor,
     &cIKWWinFileBrowser::SetFileNameAlignment, &cIKWWinFileBrowser::GetFileNameColor,
     &cIKWWinFileBrowser::GetFileNameAlignment},
    {0x1324, 1, &cIKWWinFileBrowser::SetFileExtensionFont,
     &cIKWWinFileBrowser::SetFileExtensionColor, &cIKWWinFileBrowser::SetFileExtensionAlignment,
     &cIKWWinFileBrowser::GetFileExtensionColor, &cIKWWinFileBrowser::GetFileExtensionAlignment},
    {0x132c, 2, &cIKWWinFileBrowser::SetDriveNameFont, &cIKWWinFileBrowser::SetDriveNameColor,
     &cIKWWinFileBrowser::SetDriveNameAlignment, &cIKWWinFileBrowser::GetDriveNameColor,
     &cIKWWinFileBrowser::GetDriveNameAlignment},
};

struct sBrowserSize
{
    // Serves both directions: the reader looks the attribute up by it, and the writer gets the
    // word from it.
    Uint32 id;
    Sint32 (cIKWWinFileBrowser::*get)();
    bool (cIKWWinFileBrowser::*set)(Sint32);
};
const sBrowserSize kBrowserSizes[] = {
    {0x1334, &cIKWWinFileBrowser::GetIconColumnWidth, &cIKWWinFileBrowser::SetIconColumnWidth},
    {0x1335, &cIKWWinFileBrowser::GetExtensionColumnWidth,
     &cIKWWinFileBrowser::SetExtensionColumnWidth},
    {0x1336, &cIKWWinFileBrowser::GetRowHeight, &cIKWWinFileBrowser::SetRowHeight},
};

// The line and column grids: a switch and, in the next attribute, a colour.
struct sBrowserGrid
{
    // The switch's number; the colour is read and written at enabled + 1, so 0x1337 goes with
    // 0x1338 and 0x1339 with 0x133a.
    Uint32 enabled;
    bool (cIKWWinFileBrowser::*get)(bool&, Uint32&);
    bool (cIKWWinFileBrowser::*set)(bool, Uint32);
};
const sBrowserGrid kBrowserGrids[] = {
    {0x1337, &cIKWWinFileBrowser::GetLineGrid, &cIKWWinFileBrowser::SetLineGrid},
    {0x1339, &cIKWWinFileBrowser::GetColumnGrid, &cIKWWinFileBrowser::SetColumnGrid},
};

void _ReadBrowserTextPart(cIKWWin* window, cIKWWinFileBrowser* browser,
                          const KWWinAttrList& attributes, const sBrowserTextPart& part)
{
    Uint32 fontId = 0;
    // Only a numeric font id reaches the browser. A font name is just kept on the window, and the
    // part's font in the control is left alone.
    if (KWWinReadFontAttr(window, attributes, fontId, part.font, part.fontIndex) ==
        eKWWinFontAttr::kId)
        (browser->*part.setFont)(KWLayoutFontForId(fontId));
    for (Uint32 index = 0; index < kBrowserTextColors; ++index)
    {
        Uint32 color = 0;
        // The index is both the offset in the record and the colour slot passed to the browser, so
        // the order of the words must follow the browser's slots. For the drive names, index 2
        // reads 0x132f, the disabled foreground.
        if (KWWinReadColorAttr(attributes, part.font + 1 + index, color))
            (browser->*part.setColor)(index, color);
    }
    Uint32 alignment = 0;
    // With six colours this is font + 7, for example 0x1324 + 7 = 0x132b for the extension
    // alignment.
    if (_ReadBrowserKeyword(attributes, part.font + 1 + kBrowserTextColors, kBrowserAlignments,
                            alignment))
        (browser->*part.setAlignment)(Uint8(alignment));
}

// Applies the settings that are chosen by keyword. The sorts and the columns are set even when the
// record mentions none of them, in which case they get back the values just fetched.
void _ReadBrowserChoices(cIKWWinFileBrowser* browser, const KWWinAttrList& attributes)
{
    cPXString name;
    cPXString extension;
    GetAttrString(attributes, kBrowserAttrSelectionName, name);
    GetAttrString(attributes, kBrowserAttrSelectionExtension, extension);
    Uint32 type = 0;
    // The type decides: a name or extension in a record without a recognised type keyword is not
    // passed on.
    if (_ReadBrowserKeyword(attributes, kBrowserAttrSelectionType, kBrowserSelectionTypes, type))
        browser->SetDefaultSelection(type, name, extension);
    Uint32 primary = 0;
    Uint32 secondary = 0;
    // One setter takes both sort keys, so the current ones are fetched first. A record with just
    // "filesortsecondary" then changes the secondary key and keeps the primary.
    browser->GetFileSort(primary, secondary);
    _ReadBrowserKeyword(attributes, kBrowserAttrFileSortPrimary, kBrowserFileSorts, primary);
    _ReadBrowserKeyword(attributes, kBrowserAttrFileSortSecondary, kBrowserFileSorts, secondary);
    browser->SetFileSort(primary, secondary);
    Uint32 order = 0;
    if (_ReadBrowserKeyword(attributes, kBrowserAttrDirectorySort, kBrowserFolderSorts, order))
        browser->SetFolderOrder(order);
    Uint32 columns[kBrowserColumns] = {};
    // The same pattern for the columns: if the record has just "column2data" set to "empty",
    // columns[1] becomes 5 and the other two go back as they were.
    browser->GetColumnData(columns[0], columns[1], columns[2]);
    for (Uint32 column = 0; column < kBrowserColumns; ++column)
        _ReadBrowserKeyword(attributes, kBrowserAttrColumnData + column, kBrowserColumnContents,
                            columns[column]);
    browser->SetColumnData(columns[0], columns[1], columns[2]);
}

// Walks the three tables, so a further text part, size or grid needs a new row here and in the
// word table rather than new code.
void _ReadBrowserLook(cIKWWin* window, cIKWWinFileBrowser* browser, const KWWinAttrList& attributes)
{
    for (const sBrowserTextPart& part : kBrowserTextParts)
        _ReadBrowserTextPart(window, browser, attributes, part);
    for (const sBrowserSize& size : kBrowserSizes)
    {
        Uint32 value = 0;
        if (GetAttrUint32(attributes, size.id, value))
            (browser->*size.set)(Sint32(value));
    }
    for (const sBrowserGrid& grid : kBrowserGrids)
    {
        // Switch and colour go through one setter, so both are loaded from the browser before the
        // record is applied. A record that gives only "linegridcolor" thus leaves the grid
        // switched as it was.
        bool on = false;
        Uint32 color = 0;
        (browser->*grid.get)(on, color);
        Uint32 value = 0;
        if (GetAttrUint32(attributes, grid.enabled, value))
            on = value != 0;
        KWWinReadColorAttr(attributes, grid.enabled + 1, color);
        (browser->*grid.set)(on, color);
    }
    Uint32 foreground = 0;
    Uint32 background = 0;
    // Fetched first for the same reason: the record may give one of the two colours, while the
    // setter needs both.
    browser->GetHighlightColors(foreground, background);
    KWWinReadColorAttr(attributes, kBrowserAttrHighlightForeground, foreground);
    KWWinReadColorAttr(attributes, kBrowserAttrHighlightBackground, background);
    browser->SetHighlightColors(foreground, background);
}

// The three fields of a filter's text, "name:number:{group,instance}". Without a second ":"
// everything after the first is the key; without any, the whole text is.
struct sBrowserFilter
{
    cPXString name;
    // Stays 0 when the text has no second ":", as the number is scanned only in the three-field
    // form.
    Sint32 number = 0;
    cPXString key;
};
// Splits at the first two colons; a later one stays in the key. "Text:3:{1a,2b}" gives the name
// "Text", the number 3 and the key "{1a,2b}", while "Text:{1a,2b}" gives the same name and key
// with the number 0.
sBrowserFilter _BrowserFilter(std::string_view text)
{
    sBrowserFilter filter;
    const std::size_t first = text.find(':');
    if (first == std::string_view::npos)
    {
        filter.key = cPXString(text);
        return filter;
    }
    filter.name = cPXString(text.substr(0, first));
    const std::string_view rest = text.substr(first + 1);
    const std::size_t second = rest.find(':');
    if (second == std::string_view::npos)
    {
        filter.key = cPXString(rest);
        return filter;
    }
    // The scanner takes a null-terminated string, which a slice of a view is not, hence the
    // temporary copy; it lives until the call returns.
    KWScanText(std::string(rest.substr(0, second)).c_str(), "%d", {&filter.number});
    filter.key = cPXString(rest.substr(second + 1));
    return filter;
}

void _ReadBrowserImages(cIKWWin* window, cIKWWinFileBrowser* browser,
                        const KWWinAttrList& attributes)
{
    Uint32 group = 0;
    Uint32 instance = 0;
    cKWRefPtr<cIKWBitmap> image;
    // Succeeds on a complete key, whether or not the image loads. The key is kept in both cases,
    // so that the writer can name the image again.
    if (KWWinReadImageAttr(attributes, group, instance, image, kBrowserAttrBackgroundImage))
    {
        if (image)
            browser->SetBackgroundImage(image.get());
        KeepPairProperty(window, 0, group, instance);
    }
    // Filter k keeps its icon key under pair index k + 1.
    Uint32 pair = 0;
    KWWinForEachStringAttr(
        attributes, kBrowserAttrFilter,
        [&](const cPXString& text)
        {
            const sBrowserFilter filter = _BrowserFilter(text.view());
            // Counted for each filter text, even one without a usable key, so that the pair index
            // stays in step with the filter's position. If the first filter has no key, the second
            // still uses index 2, where the writer will look for it. Index 0 belongs to the
            // background image.
            ++pair;
            Uint32 iconGroup = 0;
            Uint32 iconInstance = 0;
            cKWRefPtr<cIKWBitmap> icon;
            // Both numbers are needed. With fewer, no icon is loaded and no pair is kept, but the
            // filter is still added, with a null icon.
            if (KWScanResourceKey(filter.key.ToChar(), iconGroup, iconInstance) == 2)
            {
                icon.Attach(LoadLayoutImage(iconGroup, iconInstance));
                KeepPairProperty(window, pair, iconGroup, iconInstance);
            }
            // The cast keeps the bits of a negative number: -1 is passed as 0xffffffff, and the
            // writer's cast to Sint32 prints it as -1 again.
            browser->AddFilter(filter.name, icon.get(), Uint32(filter.number), 0);
        });
}

// The whole record is applied here. The single values below are set only when their attribute is
// present, so an absent one leaves the browser's own value in place.
void _ReadBrowserFirstPass(cIKWWin* window, cIKWWinFileBrowser* browser,
                           const KWWinAttrList& attributes)
{
    cPXString text;
    if (GetAttrString(attributes, kBrowserAttrDefaultPath, text))
        browser->SetDefaultPath(text);
    _ReadBrowserChoices(browser, attributes);
    _ReadBrowserLook(window, browser, attributes);
    if (GetAttrString(attributes, kBrowserAttrBackDirText, text))
        browser->SetBackDirText(text);
    Uint32 value = 0;
    if (GetAttrUint32(attributes, kBrowserAttrDriveListSize, value))
        browser->SetDropListRows(value);
    Uint32 color = 0;
    if (KWWinReadColorAttr(attributes, kBrowserAttrBackgroundColor, color))
        browser->SetBackgroundColor(color);
    if (GetAttrUint32(attributes, kBrowserAttrBackgroundTransparent, value))
        browser->SetBackgroundTransparent(value != 0);
    if (GetAttrUint32(attributes, kKWWinAttrOutline, value))
        browser->SetOutline(value != 0);
    // Filters are appended in record order, and their pair indexes start from 1 on each call, so
    // the indexes match the browser's filters as long as its list was empty before.
    _ReadBrowserImages(window, browser, attributes);
}

// Mirrors _ReadBrowserTextPart with the same number arithmetic. The six colours are written in all
// cases, the font only if the window kept one, and the alignment only if its code has a keyword.
void _WriteBrowserTextPart(cIKWWin* window, cIKWWinFileBrowser* browser,
                           const sBrowserTextPart& part, cPXString& out)
{
    cPXString font;
    // The font comes from the window's kept record, not from the control, so a font set on the
    // browser directly does not show up here.
    if (FormatKeptFont(window, font, part.fontIndex))
        WriteAttrWord(out, _BrowserWord(part.font), font.ToChar());
    for (Uint32 index = 0; index < kBrowserTextColors; ++index)
        KWWinWriteColorAttr(out, _BrowserWord(part.font + 1 + index),
                            (browser->*part.getColor)(index));
    _WriteBrowserKeyword(out, _BrowserWord(part.font + 1 + kBrowserTextColors), kBrowserAlignments,
                         Uint32((browser->*part.getAlignment)()));
}

void _WriteBrowserFilters(cIKWWin* window, cIKWWinFileBrowser* browser, cPXString& out)
{
    cPXString name;
    cIKWUnknown* icon = nullptr;
    Uint32 number = 0;
    // The list ends at the first index for which the browser has no filter.
    for (Uint32 index = 0; browser->GetFilter(index, name, icon, number, 0); ++index)
    {
        Uint32 group = 0;
        Uint32 instance = 0;
        // The icon's key cannot be had from the icon pointer, so it comes from the window. The
        // offset of 1 matches the reader, which leaves index 0 to the background image. The result
        // is not checked, because the text needs a key field either way.
        GetKeptPair(window, group, instance, index + 1);
        cPXString text;
        // Builds the form that _BrowserFilter splits: the name "Text", the number 3, group 0x1a
        // and instance 0x2b give "Text:3:{0000001a,0000002b}".
        text.Sprintf("%s:%d:{%08x,%08x}", name.ToChar(), Sint32(number), group, instance);
        WriteAttrString(out, "filter", text.ToChar());
    }
}

} // namespace

void RegisterKWWinFileBrowser(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinFileBrowser", kKWWinFileBrowserCID, kKWWinFileBrowserIID,
                       ReadKWWinFileBrowserAttrs, kFileBrowserWords, std::size(kFileBrowserWords));
}

void ReadKWWinFileBrowserAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    // There is no second-pass reader, so a call with firstPass false changes nothing.
    KWWinReadClassPass<cIKWWinFileBrowser>(window, kKWWinFileBrowserIID, attributes, firstPass,
                                           _ReadBrowserFirstPass, nullptr);
}

// Writes the current state, including values that no record ever set. The order of the output is
// free as far as the reader goes, since that looks attributes up by number; only the filters
// depend on their order among themselves.
void WriteKWWinFileBrowserAttrs(cIKWWinFileBrowser* browser, cPXString& out)
{
    cIKWWin* window = browser->AsWin();
    cPXString text;
    browser->GetDefaultPath(text);
    WriteAttrString(out, "defaultpath", text.ToChar());
    Uint32 type = 0;
    cPXString extension;
    browser->GetDefaultSelection(type, text, extension);
    // A code without a keyword drops just this attribute; the name and extension below are still
    // written.
    _WriteBrowserKeyword(out, "defaultselectiontype", kBrowserSelectionTypes, type);
    WriteAttrString(out, "defaultselectionname", text.ToChar());
    WriteAttrString(out, "defaultselectionextension", extension.ToChar());
    Uint32 primary = 0;
    Uint32 secondary = 0;
    browser->GetFileSort(primary, secondary);
    _WriteBrowserKeyword(out, "filesortprimary", kBrowserFileSorts, primary);
    _WriteBrowserKeyword(out, "filesortsecondary", kBrowserFileSorts, secondary);
    Uint32 order = 0;
    browser->GetFolderOrder(order);
    _WriteBrowserKeyword(out, "directorysort", kBrowserFolderSorts, order);
    Uint32 columns[kBrowserColumns] = {};
    browser->GetColumnData(columns[0], columns[1], columns[2]);
    // Each column's word is found by adding its index to the first number, as in the reader, so
    // column 2 gives 0x131b, "column3data".
    for (Uint32 column = 0; column < kBrowserColumns; ++column)
        _WriteBrowserKeyword(out, _BrowserWord(kBrowserAttrColumnData + column),
                             kBrowserColumnContents, columns[column]);
    for (const sBrowserTextPart& part : kBrowserTextParts)
        _WriteBrowserTextPart(window, browser, part, out);
    for (const sBrowserSize& size : kBrowserSizes)
        WriteAttrInt(out, _BrowserWord(size.id), (browser->*size.get)());
    for (const sBrowserGrid& grid : kBrowserGrids)
    {
        bool on = false;
        Uint32 color = 0;
        (browser->*grid.get)(on, color);
        // Both halves are written even when the grid is off, so the colour is not lost while the
        // grid is disabled.
        WriteAttrBool(out, _BrowserWord(grid.enabled), on);
        KWWinWriteColorAttr(out, _BrowserWord(grid.enabled + 1), color);
    }
    Uint32 foreground = 0;
    Uint32 background = 0;
    browser->GetHighlightColors(foreground, background);
    KWWinWriteColorAttr(out, "highlightcolorforeground", foreground);
    KWWinWriteColorAttr(out, "highlightcolorbackground", background);
    browser->GetBackDirText(text);
    WriteAttrString(out, "backdirtext", text.ToChar());
    WriteAttrInt(out, "drivelistsize", Sint32(browser->GetDropListRows()));
    KWWinWriteColorAttr(out, "backgroundcolor", browser->GetBackgroundColor());
    WriteAttrBool(out, "backgroundtransparent", browser->IsBackgroundTransparent());
    WriteAttrBool(out, "outline", browser->GetOutline());
    Uint32 group = 0;
    Uint32 instance = 0;
    // Written from the kept key, as the reader stored it under index 0. A background image given
    // to the browser without a key on the window is left out.
    if (GetKeptPair(window, group, instance, 0))
        WriteAttrKey(out, "backgroundimage", group, instance);
    _WriteBrowserFilters(window, browser, out);
}
