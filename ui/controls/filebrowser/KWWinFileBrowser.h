/*
 * Declares the toolkit's file browser window together with the records it holds: list rows, filter
 * patterns and look-in places. The class joins the public browser interface with the window base,
 * and the two share the window's single reference count. Setters change the fields at the end of
 * the class, and FillList turns those fields and the folder in mPath into mEntries, whose index is
 * also the grid row. Entries, filters and look-in items are owned through unique_ptr, while some
 * bitmaps and fonts are plain pointers with rules of their own.
 */
#pragma once

#include "ui/controls/filebrowser/cIKWWinFileBrowser.h"
#include "ui/controls/grid/KWWinGridStyle.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <list>
#include <memory>
#include <vector>

class cIKWWinGrid;
class cIKWWinTextEdit;
class cIKWWinCombo;

// Entry kinds; the low four bits are the category the sort uses.
constexpr Uint32 kKWFileBrowserEntryBackDir = 0xbaa88501;
constexpr Uint32 kKWFileBrowserEntryFolder = 0xbaa88502;
constexpr Uint32 kKWFileBrowserEntryFile = 0xbaa88503;
// Differs from the plain file kind above the low four bits, so 0x13 & 0xf is 3 and both sort as
// files.
constexpr Uint32 kKWFileBrowserEntryFileAlt = 0xbaa88513;

// Look-in item kinds.
constexpr Uint32 kKWFileBrowserItemFixed = 0;
constexpr Uint32 kKWFileBrowserItemRemovable = 1;
constexpr Uint32 kKWFileBrowserItemCDROM = 2;
constexpr Uint32 kKWFileBrowserItemNetwork = 3;
constexpr Uint32 kKWFileBrowserItemOther = 4;
constexpr Uint32 kKWFileBrowserItemLevel = 5;

// One row of the file list.
struct KWFileBrowserEntry
{
    // Decides the sort group, the icon and whether the extension is shown.
    Uint32 kind = kKWFileBrowserEntryFile;
    Uint32 data = 0;
    // Not referenced; null shows the kind's icon.
    cIKWBitmap* image = nullptr;
    // The full, uncut name without its folder; for the back row it is the text from mBackDirText.
    cPXString name;
};

// One pattern in a filter set. A set takes a file when at least one of its patterns matches.
struct KWFileBrowserFilter
{
    // The caller's own label for RemoveFilterByNumber; duplicates are accepted.
    Uint32 number = 0;
    // Holds a reference for as long as the filter exists; GetFilter hands out the bare pointer.
    cKWRefPtr<cIKWUnknown> caption;
    cPXString pattern;
};

// One line of the look-in list, owned by mLookIn and freed when that list is cleared.
struct KWFileBrowserLookInItem
{
    cPXString name;
    Uint32 kind = kKWFileBrowserItemFixed;
    // Not referenced.
    cIKWBitmap* icon = nullptr;
    Uint32 level = 0;
};

// The toolkit's file dialog: it lists one folder of the disk in a grid of its own, lets the user
// move between folders and pick a file, and tells its owner about every choice. The children
// only show and report; listing, filtering, sorting, navigation and selection live here.
class KWWinFileBrowser : public cIKWWinFileBrowser, public KWWin
{
public:
    // Layout of one kind of column. The kind is the index in mColumnKinds, while column is its
    // place in the grid, so the two numbers usually differ.
    struct ColumnKind
    {
        bool shown = false;
        // -1 means that the kind has no place in the grid.
        Sint32 column = -1;
        // In pixels. FillList overwrites the name column's value with the space that the others
        // leave.
        Sint32 width = 10;
    };
    using Compare = bool (*)(const KWFileBrowserEntry& a, const KWFileBrowserEntry& b,
                             Uint32 primary, Uint32 secondary, Uint32 folderOrder);

    static cIKWUnknown* Create();
    KWWinFileBrowser();
    KWWinFileBrowser(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    // Both bases lead to this one count, so a reference taken through either interface keeps the
    // whole object alive.
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override;

    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    bool OnDraw() override;

    // The browser's interface.
    cIKWWin* AsWin() override { return static_cast<KWWin*>(this); }
    void Close(Uint32 result) override;
    void AddStyle(Uint32 bits) override;
    void SetStyle(Uint32 style) override;
    void RemoveStyle(Uint32 bits) override;
    // One matching bit is enough: asking for two bits is true when just one of them is set.
    bool HasStyle(Uint32 bits) override { return (mStyle & bits) != 0; }
    Uint32 GetStyle() override { return mStyle; }
    // Both bases offer this method; the override sends calls through the browser interface to the
    // window's search.
    cIKWWin* GetChildByID(Uint32 id) override { return KWWin::GetChildByID(id); }
    void EnableComponent(Uint32 childID, bool enable) override;
    void SetIcon(Uint32 index, cIKWBitmap* image) override;
    void SetButtonImage(Uint32 index, cIKWBitmap* image) override;
    bool GetDefaultPath(cIKWString& out) override;
    bool SetDefaultPath(const cIKWString& path) override;
    bool GetPath(cIKWString& out) override;
    bool SetPathDeferred(const cIKWString& path) override;
    bool GetResult(KWFileBrowserSelection& out) override;
    bool SetSelectedFile(const cIKWString& fullPath) override;
    bool GetFilter(Uint32 index, cIKWString& pattern, cIKWUnknown*& caption, Uint32& number,
                   Uint32 set) override;
    bool AddFilter(const cIKWString& pattern, cIKWUnknown* caption, Uint32 number,
                   Uint32 set) override;
    bool SetFilterSetName(const cIKWString& name, Uint32 set) override;
    bool RemoveFilter(const cIKWString& pattern, Uint32 set) override;
    bool RemoveFilterByNumber(Uint32 number, Uint32 set) override;
    bool ClearAllFilters() override { return ClearFilters(); }
    bool SelectFilterSet(Uint32 index) override;
    bool GetDefaultSelection(Uint32& type, cIKWString& name, cIKWString& extension) override;
    bool SetDefaultSelection(Uint32 type, const cIKWString& name,
                             const cIKWString& extension) override;
    bool SetNewFolderName(const cIKWString& name) override;
    bool GoUp() override;
    bool SetPath(const cIKWString& path) override;
    bool NewFolder() override;
    bool DeleteFolder(const cIKWString& path) override;
    bool GetFileSort(Uint32& primary, Uint32& secondary) override;
    bool SetFileSort(Uint32 primary, Uint32 secondary) override;
    bool GetFolderOrder(Uint32& order) override;
    bool SetFolderOrder(Uint32 order) override;
    bool GetColumnData(Uint32& first, Uint32& second, Uint32& third) override;
    bool GetColumns(Uint32* kinds, Uint32& count) override;
    void SetColumnData(Uint32 first, Uint32 second, Uint32 third) override;
    bool SetColumns(const Uint32* kinds, Uint32 count) override;
    // Lent without an added reference. Null means no font of its own, and FillList then measures
    // with mFont.
    cIKWFont* GetFileNameFont() override { return mFileNameStyle.font; }
    Uint32 GetFileNameColor(Uint32 index) override { return StyleColor(mFileNameStyle, index); }
    Sint32 GetFileNameAlignment() override { return mFileNameStyle.hAlign; }
    bool SetFileNameFont(cIKWFont* font) override { return SetStyleFont(mFileNameStyle, font); }
    bool SetFileNameColor(Uint32 index, Uint32 color) override;
    bool SetFileNameAlignment(Uint8 alignment) override;
    cIKWFont* GetFileExtensionFont() override { return mFileExtStyle.font; }
    Uint32 GetFileExtensionColor(Uint32 index) override { return StyleColor(mFileExtStyle, index); }
    Sint32 GetFileExtensionAlignment() override { return mFileExtStyle.hAlign; }
    bool SetFileExtensionFont(cIKWFont* font) override { return SetStyleFont(mFileExtStyle, font); }
    bool SetFileExtensionColor(Uint32 index, Uint32 color) override;
    bool SetFileExtensionAlignment(Uint8 alignment) override;
    cIKWFont* GetDriveNameFont() override { return mDriveNameStyle.font; }
    Uint32 GetDriveNameColor(Uint32 index) override { return StyleColor(mDriveNameStyle, index); }
    Sint32 GetDriveNameAlignment() override { return mDriveNameStyle.hAlign; }
    bool SetDriveNameFont(cIKWFont* font) override { return SetStyleFont(mDriveNameStyle, font); }
    bool SetDriveNameColor(Uint32 index, Uint32 color) override;
    bool SetDriveNameAlignment(Uint8 alignment) override;
    // 0 is the icon kind and 2, further down, the extension kind, as numbered by the constants in
    // the source file.
    Sint32 GetIconColumnWidth() override { return mColumnKinds[0].width; }
    bool SetIconColumnWidth(Sint32 width) override;
    Sint32 GetExtensionColumnWidth() override { return mColumnKinds[2].width; }
    bool SetExtensionColumnWidth(Sint32 width) override;
    Sint32 GetRowHeight() override { return mRowHeight; }
    bool SetRowHeight(Sint32 height) override;
    bool GetLineGrid(bool& on, Uint32& color) override;
    bool SetLineGrid(bool on, Uint32 color) override;
    bool GetColumnGrid(bool& on, Uint32& color) override;
    bool SetColumnGrid(bool on, Uint32 color) override;
    bool GetHighlightColors(Uint32& foreground, Uint32& background) override;
    bool SetHighlightColors(Uint32 foreground, Uint32 background) override;
    bool GetExtraValues(Uint32& first, Uint32& second, Uint32& third) override;
    bool SetExtraValues(Uint32 first, Uint32 second, Uint32 third) override;
    cIKWFont* GetFont() override { return mFont.get(); }
    bool SetFont(cIKWFont* font) override;
    bool GetBackDirText(cIKWString& out) override;
    bool SetBackDirText(const cIKWString& text) override;
    bool GetOutline() override { return mOutline; }
    bool SetOutline(bool on) override;
    Uint32 GetDropListRows() override { return mDropListRows; }
    bool SetDropListRows(Uint32 rows) override;
    Uint32 GetBackgroundColor() override;
    bool SetBackgroundColor(Uint32 color) override;
    cIKWBitmap* GetBackgroundImage() override { return mBackgroundImage.get(); }
    bool SetBackgroundImage(cIKWBitmap* image) override;
    // The reverse of the stored flag; as mDrawBackground starts false, a new browser reports a
    // transparent background.
    bool IsBackgroundTransparent() override { return !mDrawBackground; }
    void SetBackgroundTransparent(bool on) override;
    bool DrawBackground() override;
    void Destroy() override;
    bool GetSelection(KWFileBrowserSelection& out) override;
    bool CreateChildren() override;
    // A hook for derived classes: Init calls it just before its Refresh and ignores the result.
    bool OnBeforeRefresh() override { return true; }
    bool BuildDriveList() override;
    void ChooseDefaultRoot() override;
    bool Refresh() override;
    bool FillList() override;
    bool UpdateLookIn() override;
    bool OpenDropList() override;
    bool CloseDropList() override;
    bool OpenEntry(Uint32 row) override;
    bool SelectLookInItem(Sint32 index) override;
    bool SelectEntry(Uint32 row) override;
    bool ActivateEntry(Uint32 row) override;
    bool ClearEntries() override;
    bool ClearLookIn() override;
    bool ClearFilters() override;

    // For the owner and the tests: what the browser holds now.
    const std::vector<std::unique_ptr<KWFileBrowserEntry>>& GetEntries() const { return mEntries; }
    // The reference is to the live list; its items are gone after ClearLookIn.
    const std::list<std::unique_ptr<KWFileBrowserLookInItem>>& GetLookIn() const { return mLookIn; }
    Uint32 GetLookInIndex() const { return mLookInIndex; }
    Uint32 GetLookInDepth() const { return mLookInDepth; }
    bool IsRefreshPending() const { return mRefreshPending; }
    const cPXString& GetDefaultRoot() const { return mDefaultRoot; }
    // An index outside the array gives null, and so does an empty slot. The pointer is lent
    // without an added reference.
    cIKWBitmap* GetIcon(Uint32 index) const { return index < 7 ? mIcons[index].get() : nullptr; }
    cIKWBitmap* GetButtonImage(Uint32 index) const
    {
        return index < 4 ? mButtonImages[index].get() : nullptr;
    }
    cIKWWin* GetChild(Uint32 id) const;

    // The sort order of two rows; true when a goes first.
    static bool CompareEntries(const KWFileBrowserEntry& a, const KWFileBrowserEntry& b,
                               Uint32 primary, Uint32 secondary, Uint32 folderOrder);
    // '*' any run, '?' one character; letter case ignored.
    static bool MatchPattern(const char* pattern, const char* name);
    // Up to count trailing pieces of a folder path, each ending in '/'; the last piece is the
    // whole remaining front. None for an empty path or a level of 255 characters or more.
    static std::vector<cPXString> SplitTrailing(const cPXString& path, Uint32 count);

protected:
    // Protected, so outside code cannot delete the browser or put one on the stack; it ends
    // through Release or Destroy.
    ~KWWinFileBrowser() override;

    // The text cut to fit the width with the font, ending in the ellipsis when cut.
    void FitText(cPXString& text, cIKWFont* font, Sint32 width);
    // Raises mRefreshPending and invalidates the window without reading the folder.
    void MarkRefresh();
    // Stores a folder with exactly one '/' at its end.
    static cPXString AsFolder(const cIKWString& path);

private:
    // Shared by both constructors for what the field initialisers below do not cover.
    void SetDefaults();
    Uint32 StyleColor(const KWWinGridStyle& style, Uint32 index) const;
    bool SetStyleFont(KWWinGridStyle& style, cIKWFont* font);
    bool SetStyleColor(KWWinGridStyle& style, Uint32 index, Uint32 color);
    bool SetStyleAlign(KWWinGridStyle& style, Uint8 alignment);
    // The result may be null, and callers have to test it.
    cIKWWinGrid* ChildGrid(Uint32 id) const;
    cIKWWinTextEdit* NameEdit() const;
    // May be null too; the filter methods then change only the stored sets.
    cIKWWinCombo* TypesCombo() const;
    bool FillSelection(const KWFileBrowserEntry& entry);
    void Notify(Uint32 type, std::uintptr_t word2);
    void ApplyBufferMode();
    void MakeDefaultImages();
    cIKWWin* MakeChild(Uint32 index);
    void ReleaseChild(Uint32 index);

    // Same order as the grid rows, so a row number indexes this directly. FillList frees all
    // entries and builds new ones, so a pointer or reference to an entry must not be kept across
    // it.
    std::vector<std::unique_ptr<KWFileBrowserEntry>> mEntries;
    cKWRefPtr<cIKWWin> mChildren[kKWFileBrowserChildCount];
    // Has no initialiser here; SetDefaults sets every element to true.
    bool mChildEnabled[kKWFileBrowserChildCount];
    // Keys: 0 name upwards, 1 name downwards, 2 extension upwards, 3 extension downwards.
    Uint32 mSortPrimary = 0;
    // Used only on a tie in the primary key; the default of 2 orders equal names by extension.
    Uint32 mSortSecondary = 2;
    // 0 and 1 list folders before files, 2 and 3 after them; the even values sort folder names
    // upwards, the odd ones downwards.
    Uint32 mFolderOrder = 0;
    // The rule FillList sorts by. A replacement has to be a strict order, since std::sort relies
    // on that.
    Compare mCompare = CompareEntries;
    // The outer index is the set number, the inner one the order of adding.
    std::vector<std::vector<std::unique_ptr<KWFileBrowserFilter>>> mFilterSets;
    // Runs parallel to mFilterSets: AddFilter and SetFilterSetName lengthen both, so a set can
    // have filters and an empty name, or a name and no filters.
    std::vector<cPXString> mFilterSetNames;
    // May point past the end when there are no sets, in which case nothing is filtered.
    Uint32 mCurrentFilterSet = 0;
    std::list<std::unique_ptr<KWFileBrowserLookInItem>> mLookIn;
    bool mFilterCaseSensitive = false;
    Uint32 mStyle = kKWFileBrowserStyleDefault;
    Uint32 mExtraValues[3] = {0, 0, 0};
    // The folder being listed. If still empty at Init, it takes mDefaultRoot.
    cPXString mPath;
    cPXString mDefaultRoot;
    // Kind of row that FillList should select first; if none qualifies, row 0 is selected.
    Uint32 mDefaultSelType = 0;
    Uint32 mLookInIndex = 0;
    // Compared without regard to letter case; empty accepts the first row of the wanted type.
    cPXString mDefaultSelName;
    // Only the label of the back row. Its place at the top comes from its kind, so the text can be
    // changed freely.
    cPXString mBackDirText = "..";
    cPXString mNewFolderName = "New Folder";
    ColumnKind mColumnKinds[6];
    // May hold zero or less; FillList uses at least 1, because it divides the list's height by
    // this.
    Sint32 mRowHeight = 20;
    // Number of grid positions asked for, which can exceed the number of kinds shown when a kind
    // repeats or is unknown.
    Uint32 mColumnCount = 0;
    Uint32 mSelectedRow = 0;
    Uint32 mDropListRows = 8;
    Uint32 mLookInDepth = 0;
    // The font in a style is a plain pointer whose reference Shutdown returns by hand, unlike the
    // cKWRefPtr members.
    KWWinGridStyle mFileNameStyle;
    KWWinGridStyle mFileExtStyle;
    KWWinGridStyle mSpacerStyle;
    KWWinGridStyle mDriveNameStyle;
    // Fallback for a style without its own font, and the source of the row height when Init picks
    // the default font.
    cKWRefPtr<cIKWFont> mFont;
    // Slot 0 is the back row, 1 a folder and 2 a file without an image of its own.
    cKWRefPtr<cIKWBitmap> mIcons[7];
    // Init gives this width to both the icon and the extension column, replacing the initial 10.
    Sint32 mDefaultColumnWidth = 20;
    cKWRefPtr<cIKWBitmap> mButtonImages[4];
    Uint32 mRowGridColor = 0;
    Uint32 mColumnGridColor = 0;
    bool mOutline = false;
    bool mDrawBackground = false;
    Uint32 mBackgroundColor = 0xFFFFFFFF;
    cKWRefPtr<cIKWBitmap> mBackgroundImage;
    // Taken off the name column only when the entries do not all fit in the list's height.
    Sint32 mScrollBarWidth = 20;
    // Set by MarkRefresh and SetArea; Init clears it after its own Refresh.
    bool mRefreshPending = false;
    Uint32 mSelKind = 0;
    Uint32 mSelData = 0;
    cPXString mSelFullPath;
    cPXString mSelFolder;
    cPXString mSelName;
    // Becomes true once the window's own Init has succeeded, and makes later Init calls return at
    // once.
    bool mInitialised = false;
};
