#pragma once

#include "ui/controls/filebrowser/cIKWWinFileBrowser.h"

// Every browser operation answering plainly, for stand-ins that note only what they test.
class cFileBrowserDefaults : public cIKWWinFileBrowser
{
public:
    cIKWWin* AsWin() override { return nullptr; }
    void Close(Uint32) override {}
    void AddStyle(Uint32) override {}
    void SetStyle(Uint32) override {}
    void RemoveStyle(Uint32) override {}
    bool HasStyle(Uint32) override { return false; }
    Uint32 GetStyle() override { return 0; }
    cIKWWin* GetChildByID(Uint32) override { return nullptr; }
    void EnableComponent(Uint32, bool) override {}
    void SetIcon(Uint32, cIKWBitmap*) override {}
    void SetButtonImage(Uint32, cIKWBitmap*) override {}
    bool GetDefaultPath(cIKWString&) override { return true; }
    bool SetDefaultPath(const cIKWString&) override { return true; }
    bool GetPath(cIKWString&) override { return true; }
    bool SetPathDeferred(const cIKWString&) override { return true; }
    bool GetResult(KWFileBrowserSelection&) override { return true; }
    bool SetSelectedFile(const cIKWString&) override { return true; }
    bool GetFilter(Uint32, cIKWString&, cIKWUnknown*&, Uint32&, Uint32) override { return false; }
    bool AddFilter(const cIKWString&, cIKWUnknown*, Uint32, Uint32) override { return true; }
    bool SetFilterSetName(const cIKWString&, Uint32) override { return true; }
    bool RemoveFilter(const cIKWString&, Uint32) override { return true; }
    bool RemoveFilterByNumber(Uint32, Uint32) override { return true; }
    bool ClearAllFilters() override { return true; }
    bool SelectFilterSet(Uint32) override { return true; }
    bool GetDefaultSelection(Uint32&, cIKWString&, cIKWString&) override { return true; }
    bool SetDefaultSelection(Uint32, const cIKWString&, const cIKWString&) override { return true; }
    bool SetNewFolderName(const cIKWString&) override { return true; }
    bool GoUp() override { return true; }
    bool SetPath(const cIKWString&) override { return true; }
    bool NewFolder() override { return true; }
    bool DeleteFolder(const cIKWString&) override { return true; }
    bool GetFileSort(Uint32&, Uint32&) override { return true; }
    bool SetFileSort(Uint32, Uint32) override { return true; }
    bool GetFolderOrder(Uint32&) override { return true; }
    bool SetFolderOrder(Uint32) override { return true; }
    bool GetColumnData(Uint32&, Uint32&, Uint32&) override { return true; }
    bool GetColumns(Uint32*, Uint32&) override { return true; }
    void SetColumnData(Uint32, Uint32, Uint32) override {}
    bool SetColumns(const Uint32*, Uint32) override { return true; }
    cIKWFont* GetFileNameFont() override { return nullptr; }
    Uint32 GetFileNameColor(Uint32) override { return 0; }
    Sint32 GetFileNameAlignment() override { return 0; }
    bool SetFileNameFont(cIKWFont*) override { return true; }
    bool SetFileNameColor(Uint32, Uint32) override { return true; }
    bool SetFileNameAlignment(Uint8) override { return true; }
    cIKWFont* GetFileExtensionFont() override { return nullptr; }
    Uint32 GetFileExtensionColor(Uint32) override { return 0; }
    Sint32 GetFileExtensionAlignment() override { return 0; }
    bool SetFileExtensionFont(cIKWFont*) override { return true; }
    bool SetFileExtensionColor(Uint32, Uint32) override { return true; }
    bool SetFileExtensionAlignment(Uint8) override { return true; }
    cIKWFont* GetDriveNameFont() override { return nullptr; }
    Uint32 GetDriveNameColor(Uint32) override { return 0; }
    Sint32 GetDriveNameAlignment() override { return 0; }
    bool SetDriveNameFont(cIKWFont*) override { return true; }
    bool SetDriveNameColor(Uint32, Uint32) override { return true; }
    bool SetDriveNameAlignment(Uint8) override { return true; }
    Sint32 GetIconColumnWidth() override { return 0; }
    bool SetIconColumnWidth(Sint32) override { return true; }
    Sint32 GetExtensionColumnWidth() override { return 0; }
    bool SetExtensionColumnWidth(Sint32) override { return true; }
    Sint32 GetRowHeight() override { return 0; }
    bool SetRowHeight(Sint32) override { return true; }
    bool GetLineGrid(bool&, Uint32&) override { return true; }
    bool SetLineGrid(bool, Uint32) override { return true; }
    bool GetColumnGrid(bool&, Uint32&) override { return true; }
    bool SetColumnGrid(bool, Uint32) override { return true; }
    bool GetHighlightColors(Uint32&, Uint32&) override { return true; }
    bool SetHighlightColors(Uint32, Uint32) override { return true; }
    bool GetExtraValues(Uint32&, Uint32&, Uint32&) override { return true; }
    bool SetExtraValues(Uint32, Uint32, Uint32) override { return true; }
    cIKWFont* GetFont() override { return nullptr; }
    bool SetFont(cIKWFont*) override { return true; }
    bool GetBackDirText(cIKWString&) override { return true; }
    bool SetBackDirText(const cIKWString&) override { return true; }
    bool GetOutline() override { return true; }
    bool SetOutline(bool) override { return true; }
    Uint32 GetDropListRows() override { return 0; }
    bool SetDropListRows(Uint32) override { return true; }
    Uint32 GetBackgroundColor() override { return 0; }
    bool SetBackgroundColor(Uint32) override { return true; }
    cIKWBitmap* GetBackgroundImage() override { return nullptr; }
    bool SetBackgroundImage(cIKWBitmap*) override { return true; }
    bool IsBackgroundTransparent() override { return true; }
    void SetBackgroundTransparent(bool) override {}
    bool DrawBackground() override { return true; }
    void Destroy() override {}
    bool GetSelection(KWFileBrowserSelection&) override { return true; }
    bool CreateChildren() override { return true; }
    bool OnBeforeRefresh() override { return true; }
    bool BuildDriveList() override { return true; }
    void ChooseDefaultRoot() override {}
    bool Refresh() override { return true; }
    bool FillList() override { return true; }
    bool UpdateLookIn() override { return true; }
    bool OpenDropList() override { return true; }
    bool CloseDropList() override { return true; }
    bool OpenEntry(Uint32) override { return true; }
    bool SelectLookInItem(Sint32) override { return true; }
    bool SelectEntry(Uint32) override { return true; }
    bool ActivateEntry(Uint32) override { return true; }
    bool ClearEntries() override { return true; }
    bool ClearLookIn() override { return true; }
    bool ClearFilters() override { return true; }
};
