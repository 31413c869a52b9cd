#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIKWWin;

constexpr Uint32 kKWWinFileBrowserCID = 0x1aa52ea4;
constexpr Uint32 kKWWinFileBrowserIID = 0x3aa52e64;

// The file browser's interface as far as its callers use it, in its slot order. The setters
// redraw the browser. Selection types: 0 the parent-folder entry, 1 a folder, 2 a file. File
// sorts: 0 and 1 by name, 2 and 3 by extension, ascending and descending; folder sorts: 0 and
// 1 on top, 2 and 3 at the bottom, ascending and descending. Column contents: 0 icon, 1 name,
// 2 extension, 5 empty. The name, extension and drive colours by index: foreground and
// background, each normal, disabled and highlighted; their alignments 0 to 4.
class cIKWWinFileBrowser : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    virtual bool GetDefaultPath(cIKWString& out) = 0;
    // False for a folder that does not exist: it is kept as the one asked for, the browser's
    // folder stays.
    virtual bool SetDefaultPath(const cIKWString& path) = 0;
    // Set -1 is the current set; false when the set or the index does not exist. The icon
    // without a reference.
    virtual bool GetFilter(Uint32 index, cIKWString& name, cIKWBitmap*& icon, Uint32& number,
                           Uint32 set) = 0;
    // Makes the sets up to the given one; the name is a pattern with "*" and "?".
    virtual bool AddFilter(const cIKWString& name, cIKWBitmap* icon, Uint32 number, Uint32 set) = 0;
    virtual bool GetDefaultSelection(Uint32& type, cIKWString& name, cIKWString& extension) = 0;
    virtual bool SetDefaultSelection(Uint32 type, const cIKWString& name,
                                     const cIKWString& extension) = 0;
    virtual bool GetFileSort(Uint32& primary, Uint32& secondary) = 0;
    virtual bool SetFileSort(Uint32 primary, Uint32 secondary) = 0;
    virtual bool GetDirectorySort(Uint32& order) = 0;
    virtual bool SetDirectorySort(Uint32 order) = 0;
    // 5 for a column that is not there.
    virtual bool GetColumnData(Uint32& first, Uint32& second, Uint32& third) = 0;
    virtual void SetColumnData(Uint32 first, Uint32 second, Uint32 third) = 0;
    virtual Uint32 GetFileNameColor(Uint32 index) = 0;
    virtual Sint32 GetFileNameAlignment() = 0;
    // The browser keeps a reference.
    virtual bool SetFileNameFont(cIKWFont* font) = 0;
    virtual bool SetFileNameColor(Uint32 index, Uint32 color) = 0;
    virtual bool SetFileNameAlignment(Uint8 alignment) = 0;
    virtual Uint32 GetFileExtensionColor(Uint32 index) = 0;
    virtual Sint32 GetFileExtensionAlignment() = 0;
    virtual bool SetFileExtensionFont(cIKWFont* font) = 0;
    virtual bool SetFileExtensionColor(Uint32 index, Uint32 color) = 0;
    virtual bool SetFileExtensionAlignment(Uint8 alignment) = 0;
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
    // The text of the parent-folder entry.
    virtual bool GetBackDirText(cIKWString& out) = 0;
    virtual bool SetBackDirText(const cIKWString& text) = 0;
    virtual bool IsOutline() = 0;
    virtual bool SetOutline(bool on) = 0;
    virtual Uint32 GetDriveListSize() = 0;
    // Sizes below 4 become 4; no redraw.
    virtual bool SetDriveListSize(Uint32 rows) = 0;
    virtual Uint32 GetBackgroundColor() = 0;
    // Makes the background opaque.
    virtual bool SetBackgroundColor(Uint32 color) = 0;
    // The browser keeps a reference and makes the background opaque.
    virtual bool SetBackgroundImage(cIKWBitmap* image) = 0;
    virtual bool IsBackgroundTransparent() = 0;
    virtual void SetBackgroundTransparent(bool on) = 0;
};
