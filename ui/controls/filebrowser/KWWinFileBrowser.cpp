/*
 * Lists one disk folder in a grid and holds the rules for which rows appear, in what order and how
 * they look. FillList does the central work: it reads the folder in mPath, drops files that the
 * current filter set does not take, sorts the rest through mCompare, divides the width among the
 * columns, writes the cells and passes the chosen row to SelectEntry. The setters for sort order,
 * columns and row height only store a value and call MarkRefresh, while a style change that
 * affects which rows are listed calls Refresh at once. Init prepares defaults and children before
 * the first Refresh, and Shutdown gives up what the object holds.
 */
#include "ui/controls/filebrowser/KWWinFileBrowser.h"

#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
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
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXFileSystem.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

constexpr Uint32 kBrowserWidth = 396;
constexpr Uint32 kBrowserHeight = 236;
// FitText looks this text up in the window builder and falls back to "..." when there is no
// builder or no such text.
constexpr Uint32 kBrowserEllipsisText = 0x5377be31;
// The kind numbers index mColumnKinds, so a new one must stay below 6, the size of that array and
// the limit SetColumns tests.
constexpr Uint32 kBrowserKindIcon = 0;
constexpr Uint32 kBrowserKindName = 1;
constexpr Uint32 kBrowserKindExt = 2;
constexpr Uint32 kBrowserKindSpacer = 5;
// Lower-cases byte by byte with the C locale; a null pointer gives an empty string. Names,
// extensions and patterns pass through here before they are compared, which is what makes sorting
// and filtering ignore case.
std::string BrowserLower(const char* text)
{
    std::string out(text ? text : "");
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // and a plain char above 127 may be negative.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The extension with its dot, or empty.
std::string BrowserExtension(const std::string& name)
{
    // The last dot counts: "a.tar.gz" gives ".gz", and ".profile" gives the whole name.
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool BrowserLess(const std::string& a, const std::string& b)
{
    // std::string compares as unsigned bytes through char_traits<char>::compare.
    return a.compare(b) < 0;
}

// Both file kinds share category 3 in their low four bits, so code that must accept either one
// asks here and does not compare with a single constant.
bool BrowserIsFile(Uint32 kind)
{
    return kind == kKWFileBrowserEntryFile || kind == kKWFileBrowserEntryFileAlt;
}

} // namespace

cIKWUnknown* KWWinFileBrowser::Create()
{
    // The cast selects the cIKWWinFileBrowser base, so the cIKWUnknown handed out belongs to that
    // side of the object and not to the KWWin side.
    return static_cast<cIKWWinFileBrowser*>(new KWWinFileBrowser());
}

KWWinFileBrowser::KWWinFileBrowser() : KWWin()
{
    SetDefaults();
}

KWWinFileBrowser::KWWinFileBrowser(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    SetDefaults();
}

void KWWinFileBrowser::SetDefaults()
{
    // mChildEnabled has no initialiser in the class, so both constructors depend on this fill.
    std::fill(std::begin(mChildEnabled), std::end(mChildEnabled), true);
    // Icon at position 0, spacer at 1, name at 2. Init asks for the same order through
    // SetColumnData, which also sets mColumnCount; until then GetColumns reports zero columns.
    mColumnKinds[kBrowserKindIcon] = {true, 0, 10};
    mColumnKinds[kBrowserKindName] = {true, 2, 10};
    mColumnKinds[kBrowserKindSpacer] = {true, 1, 2};
    for (KWWinGridStyle* style : {&mFileNameStyle, &mFileExtStyle, &mSpacerStyle, &mDriveNameStyle})
        style->styleFlags = 0;
}

KWWinFileBrowser::~KWWinFileBrowser()
{
    // The qualified call states that this class's own Shutdown runs here, since a derived override
    // can no longer be reached from a destructor.
    KWWinFileBrowser::Shutdown();
}

// Answers for the browser's own interface and leaves other ids to the window. On success the
// caller holds one more reference and has to release it.
bool KWWinFileBrowser::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinFileBrowserIID)
        return KWWin::QueryInterface(iid, out);
    if (!out)
        return false;
    *out = static_cast<cIKWWinFileBrowser*>(this);
    AddRef();
    return true;
}

Uint32 KWWinFileBrowser::Release()
{
    // The count is the window's: read it by a step up and back.
    const Uint32 count = KWWin::AddRef() - 1;
    KWWin::Release();
    // With other holders left, this is an ordinary decrement. At the last reference the object is
    // deleted instead, so nothing after Destroy may touch a member.
    if (count > 1)
        return KWWin::Release();
    Destroy();
    return 0;
}

void KWWinFileBrowser::Destroy()
{
    // Called while the object is still whole, so the virtual call reaches a derived class's
    // override. The destructor then runs Shutdown a second time, which is why Shutdown has to
    // leave its pointers null and its containers empty.
    Shutdown();
    delete this;
}

// Life

bool KWWinFileBrowser::Init()
{
    // A repeated call changes nothing and reports success.
    if (mInitialised)
        return true;
    // When the window's own Init fails, mInitialised stays false, so a later call can try again.
    if (!KWWin::Init())
        return false;
    mInitialised = true;
    SetWidth(kBrowserWidth);
    SetHeight(kBrowserHeight);
    MakeDefaultImages();
    BuildDriveList();
    ChooseDefaultRoot();
    // A path set beforehand wins; the default root only fills a gap, so ChooseDefaultRoot has to
    // run first.
    if (mPath.IsEmpty())
        mPath = mDefaultRoot;
    mBackgroundColor = 0xFF7C90FF;
    // Gives the order icon, spacer, name; the extension column stays hidden.
    SetColumnData(kBrowserKindIcon, kBrowserKindSpacer, kBrowserKindName);
    // A font set before Init is kept, and the row height is then left alone as well.
    if (!mFont)
    {
        if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
            mFont = builder->GetFontStyle(kKWFontStyleDefault);
        // Rows only grow to hold the font: a line height of 24 raises the default 20 to 24, while
        // 16 leaves it at 20.
        if (mFont && mFont->GetLineHeight() > mRowHeight)
            mRowHeight = mFont->GetLineHeight();
    }
    SetExtraValues(5, 5, 5);
    SetIconColumnWidth(mDefaultColumnWidth);
    SetExtensionColumnWidth(mDefaultColumnWidth);
    SetRowHeight(mRowHeight);
    SetLineGrid(false, 0);
    SetColumnGrid(false, 0);
    mSpacerStyle.vAlign = 6;
    mDriveNameStyle.vAlign = 6;
    SetHighlightColors(MapColor(255, 255, 255), MapColor(8, 36, 107));
    SetOutline(true);
    ApplyBufferMode();
    // The children must exist before SelectFilterSet, which moves the selection in the types
    // combo. With no filter sets defined that call returns false, and the list is then unfiltered.
    CreateChildren();
    SelectFilterSet(mCurrentFilterSet);
    OnBeforeRefresh();
    Refresh();
    // The setters above raised this flag through MarkRefresh; the Refresh just done covers them
    // all, so it is cleared last.
    mRefreshPending = false;
    return true;
}

bool KWWinFileBrowser::Shutdown()
{
    // Drops rows, look-in items and filters first, then the references to children, font and
    // images, and leaves the window's own shutdown to the end.
    ClearEntries();
    ClearLookIn();
    ClearFilters();
    for (Uint32 index = 0; index < kKWFileBrowserChildCount; ++index)
        mChildren[index].Reset();
    mFont.Reset();
    for (auto& icon : mIcons)
        icon.Reset();
    for (auto& face : mButtonImages)
        face.Reset();
    mBackgroundImage.Reset();
    for (KWWinGridStyle* style : {&mFileNameStyle, &mFileExtStyle, &mDriveNameStyle})
    {
        // The grid styles hold plain font pointers, so their reference is returned by hand.
        // Setting the pointer to null keeps the second Shutdown, run from the destructor after
        // Destroy, from releasing the same font twice.
        if (style->font)
            style->font->Release();
        style->font = nullptr;
    }
    return KWWin::Shutdown();
}

void KWWinFileBrowser::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    // FillList derives the name column's width and the cut of its text from the size of the list,
    // so a new area makes the present rows out of date.
    mRefreshPending = true;
    Invalidate();
    KWWin::SetArea(left, top, right, bottom);
}

// Only notes that the list is out of date and asks for a redraw; the folder is not read here, so
// setters can call this several times in a row at little cost.
void KWWinFileBrowser::MarkRefresh()
{
    mRefreshPending = true;
    Invalidate();
}

// Style

void KWWinFileBrowser::AddStyle(Uint32 bits)
{
    if ((mStyle & bits) == 0)
        SetStyle(mStyle | bits);
}

void KWWinFileBrowser::RemoveStyle(Uint32 bits)
{
    if ((mStyle & bits) != 0)
        SetStyle(mStyle & ~bits);
}

void KWWinFileBrowser::SetStyle(Uint32 style)
{
    if (style == mStyle)
        return;
    // The exclusive or keeps just the bits that differ: going from 0101 to 0110 gives 0011, so
    // bits that stay the same cause no work.
    const Uint32 changed = style ^ mStyle;
    mStyle = style;
    if (changed & kKWFileBrowserStyleOpaque)
    {
        ApplyBufferMode();
        Invalidate();
        return;
    }
    // FillList reads these three bits to decide which rows exist, so the folder is listed again at
    // once.
    if (changed & (kKWFileBrowserStyleBackDir | kKWFileBrowserStyleFolders |
                   kKWFileBrowserStyleFiles))
        Refresh();
}

void KWWinFileBrowser::ApplyBufferMode()
{
    // Opaque mode drops the transparent and erase flags together and makes sure there is a pixel
    // buffer; the other mode sets those two flags and leaves kKWWinFlagPixelBuffer as it stands.
    if (mStyle & kKWFileBrowserStyleOpaque)
    {
        SetFlag(kKWWinFlagPixelBufferTransparent | kKWWinFlagPixelBufferErase, false);
        SetFlag(kKWWinFlagPixelBuffer, true);
    }
    else
        SetFlag(kKWWinFlagPixelBufferTransparent | kKWWinFlagPixelBufferErase, true);
}

bool KWWinFileBrowser::GetExtraValues(Uint32& first, Uint32& second, Uint32& third)
{
    first = mExtraValues[0];
    second = mExtraValues[1];
    third = mExtraValues[2];
    return true;
}

bool KWWinFileBrowser::SetExtraValues(Uint32 first, Uint32 second, Uint32 third)
{
    mExtraValues[0] = first;
    mExtraValues[1] = second;
    mExtraValues[2] = third;
    MarkRefresh();
    return true;
}

// Filters

bool KWWinFileBrowser::AddFilter(const cIKWString& pattern, cIKWUnknown* caption, Uint32 number,
                                 Uint32 set)
{
    // 0xFFFFFFFF stands for the current set, here and in the other filter methods that take a set.
    if (set == 0xFFFFFFFF)
        set = mCurrentFilterSet;
    // A set number past the end creates the sets up to it: set 3 on an empty browser makes sets 0
    // to 3, the first three empty. The names grow alongside but are never cut shorter.
    if (set >= mFilterSets.size())
    {
        mFilterSets.resize(set + 1);
        mFilterSetNames.resize(std::max<size_t>(mFilterSetNames.size(), set + 1));
    }
    auto filter = std::make_unique<KWFileBrowserFilter>();
    filter->number = number;
    filter->caption = caption;
    filter->pattern = cPXString(pattern);
    // Patterns are not checked for duplicates. A file is listed when at least one pattern of the
    // set takes it, so adding a pattern to a set that already has some can only widen the listing.
    mFilterSets[set].push_back(std::move(filter));
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::SetFilterSetName(const cIKWString& name, Uint32 set)
{
    if (set == 0xFFFFFFFF)
        set = mCurrentFilterSet;
    if (set >= mFilterSetNames.size())
    {
        mFilterSetNames.resize(set + 1);
        mFilterSets.resize(std::max<size_t>(mFilterSets.size(), set + 1));
    }
    mFilterSetNames[set] = cPXString(name);
    // Item positions in the combo equal set numbers, so an existing item is removed before the new
    // name goes in at the same place; otherwise the later items would shift by one.
    if (cIKWWinCombo* combo = TypesCombo())
    {
        cPXString item;
        if (combo->GetItemText(Sint32(set), item))
            combo->RemoveItem(Sint32(set));
        combo->InsertItem(name, Sint32(set));
    }
    return true;
}

bool KWWinFileBrowser::GetFilter(Uint32 index, cIKWString& pattern, cIKWUnknown*& caption,
                                 Uint32& number, Uint32 set)
{
    if (set == 0xFFFFFFFF)
        set = mCurrentFilterSet;
    if (set >= mFilterSets.size() || index >= mFilterSets[set].size())
        return false;
    const KWFileBrowserFilter& filter = *mFilterSets[set][index];
    pattern.Copy(filter.pattern);
    // The caption is handed out without an added reference. It lasts as long as the filter, so a
    // caller that keeps it must take its own reference.
    caption = filter.caption.get();
    number = filter.number;
    return true;
}

bool KWWinFileBrowser::RemoveFilter(const cIKWString& pattern, Uint32 set)
{
    if (set == 0xFFFFFFFF)
        set = mCurrentFilterSet;
    if (set >= mFilterSets.size())
        return false;
    auto& filters = mFilterSets[set];
    // The pattern has to match exactly, letter case included, and only the first match goes: with
    // "*.txt" stored twice, two calls are needed. Returning right after the erase matters because
    // the iterator is no longer valid.
    for (auto it = filters.begin(); it != filters.end(); ++it)
        if (std::string((*it)->pattern.ToChar()) == pattern.ToChar())
        {
            filters.erase(it);
            MarkRefresh();
            return true;
        }
    return false;
}

bool KWWinFileBrowser::RemoveFilterByNumber(Uint32 number, Uint32 set)
{
    if (set == 0xFFFFFFFF)
        set = mCurrentFilterSet;
    if (set >= mFilterSets.size())
        return false;
    auto& filters = mFilterSets[set];
    // Numbers are not forced to be unique, so this too removes only the first filter that carries
    // the number.
    for (auto it = filters.begin(); it != filters.end(); ++it)
        if ((*it)->number == number)
        {
            filters.erase(it);
            MarkRefresh();
            return true;
        }
    return false;
}

bool KWWinFileBrowser::ClearFilters()
{
    // Frees the filters of every set and points back to set 0, which then does not exist; code
    // that uses mCurrentFilterSet has to compare it with the size first. The set names are left in
    // place.
    mFilterSets.clear();
    mCurrentFilterSet = 0;
    return true;
}

bool KWWinFileBrowser::SelectFilterSet(Uint32 index)
{
    // An unknown set is refused and the current one stays selected.
    if (index >= mFilterSets.size())
        return false;
    mCurrentFilterSet = index;
    if (cIKWWinCombo* combo = TypesCombo())
        combo->SetSelection(Sint32(index), false);
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::MatchPattern(const char* pattern, const char* name)
{
    const std::string p = BrowserLower(pattern);
    const std::string n = BrowserLower(name);
    // Iterative wildcard match with one backtrack point for the last '*'.
    size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
    // With "*.txt" and "a.txt", the star first stands for nothing, '.' fails against 'a', and the
    // retry lets the star take 'a', after which ".txt" matches to the end. "*.*" does not match
    // "readme", because the dot must be present in the name.
    while (ni < n.size())
    {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni]))
        {
            ++pi;
            ++ni;
        }
        else if (pi < p.size() && p[pi] == '*')
        {
            // Remembers the star and the place in the name where its run begins, first trying an
            // empty run.
            star = pi++;
            mark = ni;
        }
        else if (star != std::string::npos)
        {
            // On a mismatch the last star takes one more character and the rest of the pattern
            // starts over. Going back to earlier stars is not needed, since a longer run for them
            // could not match anything the last star cannot reach.
            pi = star + 1;
            ni = ++mark;
        }
        else
            return false;
    }
    // Stars left at the end stand for empty runs; any other pattern character left over means no
    // match.
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

// Order

bool KWWinFileBrowser::GetFileSort(Uint32& primary, Uint32& secondary)
{
    primary = mSortPrimary;
    secondary = mSortSecondary;
    return true;
}

bool KWWinFileBrowser::SetFileSort(Uint32 primary, Uint32 secondary)
{
    mSortPrimary = primary;
    mSortSecondary = secondary;
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::GetFolderOrder(Uint32& order)
{
    order = mFolderOrder;
    return true;
}

bool KWWinFileBrowser::SetFolderOrder(Uint32 order)
{
    mFolderOrder = order;
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::CompareEntries(const KWFileBrowserEntry& a, const KWFileBrowserEntry& b,
                                      Uint32 primary, Uint32 secondary, Uint32 folderOrder)
{
    // The back row goes before everything, whatever the sort settings. This also answers true when
    // an entry is compared with itself, which FillList's sort guards against.
    if (a.kind == kKWFileBrowserEntryBackDir)
        return true;
    if (b.kind == kKWFileBrowserEntryBackDir)
        return false;
    // The low four bits group the kinds: folders give 2, both file kinds give 3. Orders 0 and 1
    // put folders before files, higher ones put files first.
    const Uint32 ca = a.kind & 0xf;
    const Uint32 cb = b.kind & 0xf;
    if (ca != cb)
        return folderOrder <= 1 ? ca < cb : ca > cb;
    const std::string na = BrowserLower(a.name.ToChar());
    const std::string nb = BrowserLower(b.name.ToChar());
    // Folders ignore the primary and secondary keys: orders 0 and 2 sort their names upwards, the
    // others downwards.
    if (a.kind == kKWFileBrowserEntryFolder)
        return (folderOrder == 0 || folderOrder == 2) ? BrowserLess(na, nb) : BrowserLess(nb, na);
    if (!BrowserIsFile(a.kind) || !BrowserIsFile(b.kind))
        return false;
    const std::string ea = BrowserExtension(na);
    const std::string eb = BrowserExtension(nb);
    Uint32 key = primary;
    // A tie on the primary key hands over to the secondary one. With primary 2 and secondary 0,
    // "b.txt" and "a.txt" share an extension and are then ordered by name.
    if ((key <= 1 && na == nb) || ((key == 2 || key == 3) && ea == eb))
        key = secondary;
    // Keys 0 and 1 sort by name up and down, 2 and 3 by extension up and down. Other values treat
    // the files as equal, so their order among themselves is not defined.
    switch (key)
    {
    case 0: return BrowserLess(na, nb);
    case 1: return BrowserLess(nb, na);
    case 2: return BrowserLess(ea, eb);
    case 3: return BrowserLess(eb, ea);
    default: return false;
    }
}

// Columns

bool KWWinFileBrowser::SetColumns(const Uint32* kinds, Uint32 count)
{
    // Hides every kind first but keeps the widths, so a column shown again later has its former
    // width.
    for (ColumnKind& kind : mColumnKinds)
    {
        kind.shown = false;
        kind.column = -1;
    }
    // The place in the array becomes the grid column. A kind listed twice ends up at its later
    // place, and a number of 6 or more leaves its place without a kind.
    for (Uint32 i = 0; kinds && i < count; ++i)
        if (kinds[i] < 6)
        {
            mColumnKinds[kinds[i]].shown = true;
            mColumnKinds[kinds[i]].column = Sint32(i);
        }
    mColumnCount = count;
    // The name column is required. Without it the call falls back to icon at 0 and name at 1, and
    // returns false to say that the request was not taken as given.
    const bool kept = mColumnKinds[kBrowserKindName].shown && count != 0;
    if (!kept)
    {
        mColumnKinds[kBrowserKindIcon] = {true, 0, mColumnKinds[kBrowserKindIcon].width};
        mColumnKinds[kBrowserKindName] = {true, 1, mColumnKinds[kBrowserKindName].width};
        mColumnCount = 2;
    }
    MarkRefresh();
    return kept;
}

void KWWinFileBrowser::SetColumnData(Uint32 first, Uint32 second, Uint32 third)
{
    const Uint32 kinds[3] = {first, second, third};
    SetColumns(kinds, 3);
}

bool KWWinFileBrowser::GetColumns(Uint32* kinds, Uint32& count)
{
    // On entry count is the room in the array; on return it is the number of columns reported. A
    // null array still yields the count.
    count = std::min(count, mColumnCount);
    for (Uint32 p = 0; kinds && p < count; ++p)
    {
        // A position that no kind claims reads as a spacer.
        kinds[p] = kBrowserKindSpacer;
        for (Uint32 kind = 0; kind < 6; ++kind)
            if (mColumnKinds[kind].shown && mColumnKinds[kind].column == Sint32(p))
            {
                kinds[p] = kind;
                break;
            }
    }
    return true;
}

bool KWWinFileBrowser::GetColumnData(Uint32& first, Uint32& second, Uint32& third)
{
    // Filled with spacers beforehand, because GetColumns leaves the tail untouched when there are
    // fewer than three columns.
    Uint32 kinds[3] = {kBrowserKindSpacer, kBrowserKindSpacer, kBrowserKindSpacer};
    Uint32 count = 3;
    GetColumns(kinds, count);
    first = kinds[0];
    second = kinds[1];
    third = kinds[2];
    return true;
}

bool KWWinFileBrowser::SetIconColumnWidth(Sint32 width)
{
    mColumnKinds[kBrowserKindIcon].width = width;
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::SetExtensionColumnWidth(Sint32 width)
{
    mColumnKinds[kBrowserKindExt].width = width;
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::SetRowHeight(Sint32 height)
{
    mRowHeight = height;
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::GetBackDirText(cIKWString& out)
{
    out.Copy(mBackDirText);
    return true;
}

bool KWWinFileBrowser::SetBackDirText(const cIKWString& text)
{
    mBackDirText = cPXString(text);
    MarkRefresh();
    return true;
}

// Entries

bool KWWinFileBrowser::ClearEntries()
{
    mEntries.clear();
    return true;
}

// Works in pixels: if all characters fit, the text stays as it is; if none fit, or the ellipsis
// alone fills the width, it becomes empty. For a width of 100 and an ellipsis of 12, the text is
// measured again for 88 and the ellipsis is added.
void KWWinFileBrowser::FitText(cPXString& text, cIKWFont* font, Sint32 width)
{
    if (!font || text.IsEmpty())
        return;
    // A negative width, as in a very narrow column, counts as zero; converted directly it would
    // become a huge unsigned room.
    const Uint32 room = Uint32(std::max(width, 0));
    const Uint32 fit = font->FitChars(text.ToChar(), text.Strlen(), room, nullptr);
    if (fit == 0)
    {
        text = std::string();
        return;
    }
    if (fit >= text.Strlen())
        return;
    cPXString ellipsis = "...";
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        if (cIKWString* shared = builder->GetText(kBrowserEllipsisText))
            ellipsis = cPXString(*shared);
    const Sint32 ellipsisWidth = Sint32(font->GetTextWidth(ellipsis.ToChar(), ellipsis.Strlen()));
    if (ellipsisWidth >= width)
    {
        text = std::string();
        return;
    }
    const Uint32 keep =
        font->FitChars(text.ToChar(), text.Strlen(), Uint32(width - ellipsisWidth), nullptr);
    std::string cut(text.ToChar(), std::min(keep, text.Strlen()));
    // Blanks before the cut are dropped, so "My file" cut after the blank reads "My..." and not
    // "My ...".
    while (!cut.empty() && (cut.back() == ' ' || cut.back() == '\t'))
        cut.pop_back();
    cut += ellipsis.ToChar();
    text = cut;
}

bool KWWinFileBrowser::FillList()
{
    // The grid may be missing. The entries are still built, sorted and selected then; only the
    // drawing steps are skipped.
    cIKWWinGrid* list = ChildGrid(kKWFileBrowserListID);
    if (list)
    {
        list->ClearSelection();
        list->ClearAll();
    }
    ClearEntries();
    std::vector<std::string> folders;
    std::vector<std::string> files;
    {
        // The block closes the directory before the rest of the work. The error_code forms keep
        // the file system from throwing: a folder that cannot be opened gives no names, and a
        // failure midway keeps those read so far.
        std::error_code error;
        std::filesystem::directory_iterator it(std::filesystem::path(mPath.ToChar()), error);
        for (; !error && it != std::filesystem::directory_iterator(); it.increment(error))
        {
            // A separate code for each item, so that one whose kind cannot be read is left out
            // without ending the scan.
            std::error_code kindError;
            const std::string name = it->path().filename().string();
            if (it->is_directory(kindError))
                folders.push_back(name);
            else if (!kindError)
                files.push_back(name);
        }
    }
    if (mStyle & kKWFileBrowserStyleFolders)
    {
        // One piece or none means there is nothing above: "C:/" yields one, "C:/Games/" yields
        // "Games/" and "C:/". At the root the back row is left out and the up button is disabled.
        const bool root = SplitTrailing(mPath, 2).size() < 2;
        if (!root && (mStyle & kKWFileBrowserStyleBackDir))
        {
            auto entry = std::make_unique<KWFileBrowserEntry>();
            entry->kind = kKWFileBrowserEntryBackDir;
            entry->name = mBackDirText;
            mEntries.push_back(std::move(entry));
        }
        if (cIKWWin* up = GetChild(kKWFileBrowserUpID))
            up->SetFlag(kKWWinFlagEnabled, !root);
        for (const std::string& name : folders)
        {
            auto entry = std::make_unique<KWFileBrowserEntry>();
            entry->kind = kKWFileBrowserEntryFolder;
            entry->name = name;
            mEntries.push_back(std::move(entry));
        }
    }
    if (mStyle & kKWFileBrowserStyleFiles)
    {
        // An empty or missing filter set lets every file through. In that case taken starts true
        // and the loop below never indexes mFilterSets, which may have no such set.
        const bool filtered = mCurrentFilterSet < mFilterSets.size() &&
                              !mFilterSets[mCurrentFilterSet].empty();
        for (const std::string& name : files)
        {
            bool taken = !filtered;
            for (size_t i = 0; !taken && i < mFilterSets[mCurrentFilterSet].size(); ++i)
                taken = MatchPattern(mFilterSets[mCurrentFilterSet][i]->pattern.ToChar(),
                                     name.c_str());
            if (!taken)
                continue;
            auto entry = std::make_unique<KWFileBrowserEntry>();
            entry->kind = kKWFileBrowserEntryFile;
            entry->name = name;
            mEntries.push_back(std::move(entry));
        }
    }
    const Compare compare = mCompare;
    const Uint32 primary = mSortPrimary, secondary = mSortSecondary, folderOrder = mFolderOrder;
    // std::sort needs an entry never to come before itself, but CompareEntries answers true for
    // the back row against itself; the pointer test closes that case. Only the pointers move, the
    // entries stay where they are.
    std::sort(mEntries.begin(), mEntries.end(),
              [&](const std::unique_ptr<KWFileBrowserEntry>& a,
                  const std::unique_ptr<KWFileBrowserEntry>& b)
              { return a.get() != b.get() && compare(*a, *b, primary, secondary, folderOrder); });

    const ColumnKind& icon = mColumnKinds[kBrowserKindIcon];
    ColumnKind& name = mColumnKinds[kBrowserKindName];
    const ColumnKind& ext = mColumnKinds[kBrowserKindExt];
    const ColumnKind& spacer = mColumnKinds[kBrowserKindSpacer];
    // A row below one pixel high counts as one.
    const Sint32 rowHeight = std::max<Sint32>(mRowHeight, 1);
    if (list)
    {
        cIKWWin* listWin = list->GetWin();
        Sint32 width = listWin->GetWidth() - 2;
        // The scroll bar needs room only when the rows do not fit: a height of 200 with rows of 20
        // holds 10, so the 11th entry costs the name column mScrollBarWidth. The division relies
        // on rowHeight being at least 1.
        if (Sint64(mEntries.size()) > listWin->GetHeight() / rowHeight)
            width -= mScrollBarWidth;
        if (icon.shown)
            width -= icon.width;
        if (spacer.shown)
            width -= spacer.width;
        if (ext.shown)
            width -= ext.width;
        // The name column takes what remains: 386 wide gives 384, less 20 for the scroll bar, 20
        // for the icon and 2 for the spacer leaves 342. It is stored in mColumnKinds and later
        // limits the text.
        name.width = width;
        if (icon.shown)
            list->SetColWidth(icon.column, 1, icon.width);
        if (spacer.shown)
            list->SetColWidth(spacer.column, 1, spacer.width);
        list->SetColWidth(name.column, 1, name.width);
        if (ext.shown)
            list->SetColWidth(ext.column, 1, ext.width);
    }
    Sint32 chosen = -1;
    // The first row of the wanted type wins, and an empty default name accepts any row of that
    // type. Rows are tested in sorted order, so the sort settings influence the outcome.
    auto defaultTest = [&](const KWFileBrowserEntry& entry, Uint32 type, Sint32 row)
    {
        if (chosen >= 0 || mDefaultSelType != type)
            return;
        if (mDefaultSelName.IsEmpty() ||
            BrowserLower(entry.name.ToChar()) == BrowserLower(mDefaultSelName.ToChar()))
            chosen = row;
    };
    cIKWFont* nameFont = mFileNameStyle.font ? mFileNameStyle.font : mFont.get();
    cIKWFont* extFont = mFileExtStyle.font ? mFileExtStyle.font : mFont.get();
    for (Sint32 row = 0; row < Sint32(mEntries.size()); ++row)
    {
        const KWFileBrowserEntry& entry = *mEntries[size_t(row)];
        const bool isFile = BrowserIsFile(entry.kind);
        if (entry.kind == kKWFileBrowserEntryFolder)
            defaultTest(entry, kKWFileBrowserSelFolder, row);
        else if (isFile)
            defaultTest(entry, kKWFileBrowserSelFile, row);
        if (!list)
            continue;
        list->SetCellStyle(spacer.column, row, mSpacerStyle);
        if (icon.shown)
        {
            cIKWBitmap* image = nullptr;
            if (entry.kind == kKWFileBrowserEntryBackDir)
                image = mIcons[0].get();
            else if (entry.kind == kKWFileBrowserEntryFolder)
                image = mIcons[1].get();
            else if (isFile)
                image = entry.image ? entry.image : mIcons[2].get();
            if (image)
                list->SetCellImage(icon.column, row, image, 1);
            list->SetCellStyle(icon.column, row, mSpacerStyle);
        }
        if (ext.shown)
        {
            if (isFile)
            {
                std::string extension = BrowserExtension(BrowserLower(entry.name.ToChar()));
                // Drops the dot, so ".txt" shows as "txt"; a name that ends in a dot keeps the
                // lone dot.
                if (extension.size() > 1)
                    extension.erase(0, 1);
                cPXString shown = extension;
                FitText(shown, extFont, ext.width - 2);
                list->SetCellText(ext.column, row, shown.ToChar(), Sint32(shown.Strlen()), 1,
                                  false);
            }
            list->SetCellStyle(ext.column, row, mFileExtStyle);
        }
        cPXString shown = entry.name;
        // Only this copy is shortened; the entry keeps its full name for sorting and selection.
        FitText(shown, nameFont, name.width - 2);
        list->SetCellText(name.column, row, shown.ToChar(), Sint32(shown.Strlen()), 1, false);
        list->SetCellStyle(name.column, row, mFileNameStyle);
    }
    // Without a match for the default selection, the first row is taken.
    if (chosen < 0)
        chosen = 0;
    if (list)
    {
        list->SetRowHeight(0, Sint32(mEntries.size()), rowHeight);
        list->SetTopRow(0);
        list->SetCellSelected(0, chosen, true);
        list->UpdateLayout();
        if (!list->IsCellInView(0, chosen))
            list->SetTopLeft(0, chosen);
    }
    // Comes last, when the rows are final. An empty folder has no row to select, so the call is
    // skipped.
    if (!mEntries.empty())
        SelectEntry(Uint32(chosen));
    return true;
}
