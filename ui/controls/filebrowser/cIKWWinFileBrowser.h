#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIKWWin;

constexpr Uint32 kKWWinFileBrowserCID = 0x1aa52ea4;
constexpr Uint32 kKWWinFileBrowserIID = 0x3aa52e64;

// Style bits.
constexpr Uint32 kKWFileBrowserStyleBackDir = 0x1;
constexpr Uint32 kKWFileBrowserStyleOpaque = 0x2;
constexpr Uint32 kKWFileBrowserStyleFolders = 0x4;
constexpr Uint32 kKWFileBrowserStyleFiles = 0x8;
constexpr Uint32 kKWFileBrowserStyleDefault = 0xd;

// Notifications to the owner: word1 the browser's window id, word2 the record or the folder.
constexpr Uint32 kKWFileBrowserSelChanged = 0x7abe7203;
constexpr Uint32 kKWFileBrowserActivated = 0x7abe7204;
constexpr Uint32 kKWFileBrowserFolderChanged = 0x7abe7205;

// The child controls by window id.
constexpr Uint32 kKWFileBrowserLookInID = 0xbaa55d50;
constexpr Uint32 kKWFileBrowserDropListID = 0xbaa55d51;
constexpr Uint32 kKWFileBrowserDropButtonID = 0xbaa55d52;
constexpr Uint32 kKWFileBrowserUpID = 0xbaa55d53;
constexpr Uint32 kKWFileBrowserNewFolderID = 0xbaa55d54;
constexpr Uint32 kKWFileBrowserListID = 0xbaa55d55;
constexpr Uint32 kKWFileBrowserNameEditID = 0xbaa55d56;
constexpr Uint32 kKWFileBrowserTypesID = 0xbaa55d57;
constexpr Uint32 kKWFileBrowserOKID = 0xbaa55d58;
constexpr Uint32 kKWFileBrowserCancelID = 0xbaa55d59;
constexpr Uint32 kKWFileBrowserLookInTextID = 0xbaa55d5a;
constexpr Uint32 kKWFileBrowserNameTextID = 0xbaa55d5b;
constexpr Uint32 kKWFileBrowserTypesTextID = 0xbaa55d5c;
constexpr Uint32 kKWFileBrowserChildCount = 13;

// Selection kinds: 0 the back-folder entry, 1 a folder, 2 a file.
constexpr Uint32 kKWFileBrowserSelBackDir = 0;
constexpr Uint32 kKWFileBrowserSelFolder = 1;
constexpr Uint32 kKWFileBrowserSelFile = 2;

// What the owner is handed; the strings live in the browser until the next selection change.
struct KWFileBrowserSelection
{
    Uint32 kind = 0;
    Uint32 data = 0;
    const cIKWString* fullPath = nullptr;
    const cIKWString* folder = nullptr;
    // A folder's name ends in '/'.
    const cIKWString* name = nullptr;
};

// The file browser's interface in its slot order. Setters refresh the browser at its next draw
// unless said otherwise. File orders: 0 and 1 by name, 2 and 3 by extension, ascending and
// descending; folder orders: 0 and 1 on top, 2 and 3 at the bottom, ascending and descending.
// Column kinds: 0 icon, 1 name, 2 extension, 5 empty. The name, extension and drive colours by
// index: text, background, disabled text and background, selected text and background. A set
// index of 0xFFFFFFFF is the current filter set. A filter's caption is any counted object the
// owner hands in: the browser keeps and reports it and never shows it.
class cIKWWinFileBrowser : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* AsWin() = 0;
    virtual void Close(Uint32 result) = 0;
    virtual void AddStyle(Uint32 bits) = 0;
    virtual void SetStyle(Uint32 style) = 0;
    virtual void RemoveStyle(Uint32 bits) = 0;
    virtual bool HasStyle(Uint32 bits) = 0;
    virtual Uint32 GetStyle() = 0;
    virtual cIKWWin* GetChildByID(Uint32 id) = 0;
    virtual void EnableComponent(Uint32 childID, bool enable) = 0;
    virtual void SetIcon(Uint32 index, cIKWBitmap* image) = 0;
    virtual void SetButtonImage(Uint32 index, cIKWBitmap* image) = 0;
    virtual bool GetDefaultPath(cIKWString& out) = 0;
    // False for a folder that does not exist: the browser falls back to its root.
    virtual bool SetDefaultPath(const cIKWString& path) = 0;
    virtual bool GetPath(cIKWString& out) = 0;
    virtual bool SetPathDeferred(const cIKWString& path) = 0;
    // The selection with a typed file name applied.
    virtual bool GetResult(KWFileBrowserSelection& out) = 0;
    virtual bool SetSelectedFile(const cIKWString& fullPath) = 0;
    // The caption without a reference.
    virtual bool GetFilter(Uint32 index, cIKWString& pattern, cIKWUnknown*& caption,
                           Uint32& number, Uint32 set) = 0;
    // The pattern takes '*' and '?'; the browser keeps a reference on the caption.
    virtual bool AddFilter(const cIKWString& pattern, cIKWUnknown* caption, Uint32 number,
                           Uint32 set) = 0;
    virtual bool SetFilterSetName(const cIKWString& name, Uint32 set) = 0;
    virtual bool RemoveFilter(const cIKWString& pattern, Uint32 set) = 0;
    virtual bool RemoveFilterByNumber(Uint32 number, Uint32 set) = 0;
    virtual bool ClearAllFilters() = 0;
    virtual bool SelectFilterSet(Uint32 index) = 0;
    // The extension is joined into the name and left unwritten.
    virtual bool GetDefaultSelection(Uint32& type, cIKWString& name, cIKWString& extension) = 0;
    virtual bool SetDefaultSelection(Uint32 type, const cIKWString& name,
                                     const cIKWString& extension) = 0;
    virtual bool SetNewFolderName(const cIKWString& name) = 0;
    virtual bool GoUp() = 0;
    virtual bool SetPath(const cIKWString& path) = 0;
    virtual bool NewFolder() = 0;
    // Only a folder strictly below the current one.
    virtual bool DeleteFolder(const cIKWString& path) = 0;
    virtual bool GetFileSort(Uint32& primary, Uint32& secondary) = 0;
    virtual bool SetFileSort(Uint32 primary, Uint32 secondary) = 0;
    virtual bool GetFolderOrder(Uint32& order) = 0;
    virtual bool SetFolderOrder(Uint32 order) = 0;
    // 5 for a column that is not there.
    virtual bool GetColumnData(Uint32& first, Uint32& second, Uint32& third) = 0;
    virtual bool GetColumns(Uint32* kinds, Uint32& count) = 0;
    virtual void SetColumnData(Uint32 first, Uint32 second, Uint32 third) = 0;
    // False when the request lacks the name: icon and name are put in then.
    virtual bool SetColumns(const Uint32* kinds, Uint32 count) = 0;
    virtual cIKWFont* GetFileNameFont() = 0;
    virtual Uint32 GetFileNameColor(Uint32 index) = 0;
    virtual Sint32 GetFileNameAlignment() = 0;
    // The browser keeps a reference.
    virtual bool SetFileNameFont(cIKWFont* font) = 0;
    virtual bool SetFileNameColor(Uint32 index, Uint32 color) = 0;
    virtual bool SetFileNameAlignment(Uint8 alignment) = 0;
    virtual cIKWFont* GetFileExtensionFont() = 0;
    virtual Uint32 GetFileExtensionColor(Uint32 index) = 0;
    virtual Sint32 GetFileExtensionAlignment() = 0;
    virtual bool SetFileExtensionFont(cIKWFont* font) = 0;
    virtual bool SetFileExtensionColor(Uint32 index, Uint32 color) = 0;
    virtual bool SetFileExtensionAlignment(Uint8 alignment) = 0;
    virtual cIKWFont* GetDriveNameFont() = 0;
    virtual Uint32 GetDriveNameColor(Uint32 index) = 0;
    virtual Sint32 GetDriveNameAlignment() = 0;
    virtual bool SetDriveNameFont(cIKWFont* font) = 0;
    virtual bool SetDriveNameColor(Uint32 index, Uint32 color) = 0;
    virtual bool SetDriveNameAlignment(Uint8 alignment) = 0;
    virtual Sint32 GetIconColumnWidth() = 0;
    virtual bool SetIconColumnWidth(Sint32 width) = 0;
    virtual Sint32 GetExtensionColumnWidth() = 0;
    virtual bool SetExtensionColumnWidth(Sint32 width) = 0;
    virtual Sint32 GetRowHeight() = 0;
    virtual bool SetRowHeight(Sint32 height) = 0;
    // A grid that is off keeps the colour 0x40000000.
    virtual bool GetLineGrid(bool& on, Uint32& color) = 0;
    virtual bool SetLineGrid(bool on, Uint32 color) = 0;
    virtual bool GetColumnGrid(bool& on, Uint32& color) = 0;
    virtual bool SetColumnGrid(bool on, Uint32 color) = 0;
    virtual bool GetHighlightColors(Uint32& foreground, Uint32& background) = 0;
    virtual bool SetHighlightColors(Uint32 foreground, Uint32 background) = 0;
    virtual bool GetExtraValues(Uint32& first, Uint32& second, Uint32& third) = 0;
    virtual bool SetExtraValues(Uint32 first, Uint32 second, Uint32 third) = 0;
    virtual cIKWFont* GetFont() = 0;
    virtual bool SetFont(cIKWFont* font) = 0;
    // The text of the back-folder entry.
    virtual bool GetBackDirText(cIKWString& out) = 0;
    virtual bool SetBackDirText(const cIKWString& text) = 0;
    virtual bool GetOutline() = 0;
    virtual bool SetOutline(bool on) = 0;
    virtual Uint32 GetDropListRows() = 0;
    // Values below 4 become 4; no refresh.
    virtual bool SetDropListRows(Uint32 rows) = 0;
    virtual Uint32 GetBackgroundColor() = 0;
    // Makes the background opaque.
    virtual bool SetBackgroundColor(Uint32 color) = 0;
    virtual cIKWBitmap* GetBackgroundImage() = 0;
    // The browser keeps a reference and makes the background opaque.
    virtual bool SetBackgroundImage(cIKWBitmap* image) = 0;
    virtual bool IsBackgroundTransparent() = 0;
    virtual void SetBackgroundTransparent(bool on) = 0;
    virtual bool DrawBackground() = 0;
    virtual void Destroy() = 0;
    virtual bool GetSelection(KWFileBrowserSelection& out) = 0;
    virtual bool CreateChildren() = 0;
    virtual bool OnBeforeRefresh() = 0;
    virtual bool BuildDriveList() = 0;
    virtual void ChooseDefaultRoot() = 0;
    virtual bool Refresh() = 0;
    virtual bool FillList() = 0;
    virtual bool UpdateLookIn() = 0;
    virtual bool OpenDropList() = 0;
    virtual bool CloseDropList() = 0;
    virtual bool OpenEntry(Uint32 row) = 0;
    virtual bool SelectLookInItem(Sint32 index) = 0;
    virtual bool SelectEntry(Uint32 row) = 0;
    virtual bool ActivateEntry(Uint32 row) = 0;
    virtual bool ClearEntries() = 0;
    virtual bool ClearLookIn() = 0;
    virtual bool ClearFilters() = 0;
};
