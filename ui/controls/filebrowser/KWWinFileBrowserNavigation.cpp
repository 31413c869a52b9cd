// The browser's folder, drives, look-in list, selection and message handling.

#include "ui/controls/filebrowser/KWWinFileBrowser.h"

#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/grid/KWWinGrid.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXFileSystem.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

namespace
{

// Moves the browser between folders, keeps the look-in list of drives and path levels, tracks the
// selection and turns the children's messages into calls. The shared state is mPath, a folder that
// ends in a slash so that names can be appended to it. Changes of folder lead to Refresh, at once
// or marked for later, which tells the notify target and then rebuilds the look-in list and the
// file list. The drive items have to be built first, as the path's levels are hung below them and
// the default root is chosen from them. Selections go out as records that point at the browser's
// own strings.
constexpr Uint32 kNavMaxLevel = 255;
// Limits how much of a deep path is listed: up to 47 single levels, with the remaining front of
// the path as the last piece.
constexpr Uint32 kNavLookInPieces = 48;
constexpr Uint32 kNavKeyEnter = 0x0d;
constexpr Uint32 kNavKeyEscape = 0x1b;

bool NavIsFile(Uint32 kind)
{
    return kind == kKWFileBrowserEntryFile || kind == kKWFileBrowserEntryFileAlt;
}

// Levels of an absolute path with "." dropped; false for a relative path or a ".." level, which
// could climb out of the folder the caller checks against.
bool NavLevels(const char* path, std::vector<std::string>& levels)
{
    // After a refusal this may hold the levels read so far, so callers must use it just when the
    // result is true.
    levels.clear();
    if (!path || path[0] != '/')
        return false;
    std::string level;
    for (const char* p = path;; ++p)
    {
        // The terminator closes a level as a slash does, so the last level is checked without a
        // trailing slash too. "/a/./b" and "/a//b/" both give a and b.
        if (*p == '/' || *p == '\0')
        {
            if (level == "..")
                return false;
            if (!level.empty() && level != ".")
                levels.push_back(level);
            level.clear();
            if (*p == '\0')
                return true;
        }
        else
            level += *p;
    }
}

} // namespace

// Leaves exactly one slash at the end: "/usr//" becomes "/usr/", "/" stays as it is and an empty
// path becomes "/".
cPXString KWWinFileBrowser::AsFolder(const cIKWString& path)
{
    std::string text = path.ToChar();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    if (text.empty() || text.back() != '/')
        text += '/';
    return cPXString(text);
}

// Pieces come deepest first, and the last one is the front that was not split further.
// "/usr/local/bin/" gives "bin/", "local/", "usr/", "/" with a large count, but "bin/",
// "/usr/local/" with a count of 2, which is how GoUp gets the parent.
std::vector<cPXString> KWWinFileBrowser::SplitTrailing(const cPXString& path, Uint32 count)
{
    std::vector<cPXString> pieces;
    std::string rest = path.ToChar();
    if (rest.empty() || count == 0)
        return pieces;
    while (rest.size() > 1 && rest.back() == '/')
        rest.pop_back();
    while (true)
    {
        const auto slash = rest.rfind('/', rest.size() >= 2 ? rest.size() - 1 : 0);
        if (rest == "/" || slash == std::string::npos)
        {
            // The root, or a relative front that has no separator left.
            pieces.push_back(rest.back() == '/' ? rest : rest + "/");
            return pieces;
        }
        if (pieces.size() + 1 == count)
        {
            pieces.push_back(rest + "/");
            return pieces;
        }
        const std::string level = rest.substr(slash + 1);
        // A level of 255 characters or more voids the whole split. GoUp then stays where it is and
        // UpdateLookIn lists no levels.
        if (level.size() >= kNavMaxLevel)
            return {};
        pieces.push_back(level + "/");
        // When the slash found is the leading one it is kept, so "/usr" shrinks to "/" and the
        // next pass ends at the root.
        rest.erase(slash == 0 ? 1 : slash);
    }
}

// Folder

bool KWWinFileBrowser::GetPath(cIKWString& out)
{
    out.Copy(mPath);
    return true;
}

bool KWWinFileBrowser::GetDefaultPath(cIKWString& out)
{
    // Answers with the current folder, since SetDefaultPath writes mPath and stores no separate
    // value.
    out.Copy(mPath);
    return true;
}

// Changes mPath even when it returns false: an empty or unknown folder is replaced by the default
// root. SetPath, in contrast, leaves mPath alone on failure. Nothing is refreshed here.
bool KWWinFileBrowser::SetDefaultPath(const cIKWString& path)
{
    if (path.Strlen() != 0 && PXDirectoryExists(cPXString(path)))
    {
        mPath = AsFolder(path);
        return true;
    }
    mPath = mDefaultRoot;
    return false;
}

bool KWWinFileBrowser::SetPathDeferred(const cIKWString& path)
{
    // The result is dropped on purpose of the fallback: the default root is an accepted outcome,
    // so the caller gets true either way.
    SetDefaultPath(path);
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::SetPath(const cIKWString& path)
{
    if (path.Strlen() == 0 || !PXDirectoryExists(cPXString(path)))
        return false;
    mPath = AsFolder(path);
    Refresh();
    return true;
}

bool KWWinFileBrowser::GoUp()
{
    const std::vector<cPXString> pieces = SplitTrailing(mPath, 2);
    // At the root the split gives the single piece "/", so there is no parent to go to.
    if (pieces.size() < 2)
        return false;
    SetPath(pieces[1]);
    return true;
}

bool KWWinFileBrowser::OpenEntry(Uint32 row)
{
    if (row >= mEntries.size())
        return false;
    const KWFileBrowserEntry& entry = *mEntries[row];
    if (entry.kind == kKWFileBrowserEntryBackDir)
        GoUp();
    else if (entry.kind == kKWFileBrowserEntryFolder)
    {
        // The new path is put together in a local while entry is still valid. SetPath leads to
        // FillList, so entry must not be used after it.
        cPXString next = mPath;
        next.Append(entry.name);
        next.Append("/", 1);
        SetPath(next);
    }
    return true;
}

bool KWWinFileBrowser::SetNewFolderName(const cIKWString& name)
{
    mNewFolderName = cPXString(name);
    return true;
}

bool KWWinFileBrowser::Refresh()
{
    // The folder may have been removed since it was set, so it is checked on each refresh and not
    // just when it changes.
    if (mPath.IsEmpty() || !PXDirectoryExists(mPath))
        mPath = mDefaultRoot;
    // The target hears of the folder before the lists are rebuilt. The inner cast fixes which base
    // address travels in word2, so a receiver must cast it back to const cIKWString* and nothing
    // else.
    Notify(kKWFileBrowserFolderChanged,
           reinterpret_cast<std::uintptr_t>(static_cast<const cIKWString*>(&mPath)));
    UpdateLookIn();
    FillList();
    return true;
}

bool KWWinFileBrowser::NewFolder()
{
    std::string name = mNewFolderName.ToChar();
    auto candidate = [&](const std::string& folder)
    { return std::string(mPath.ToChar()) + folder + "/"; };
    if (PXDirectoryExists(cPXString(candidate(name))))
    {
        // If "Work" is taken, "Work (2)", "Work (3)" and so on are tried up to 256, stopping at
        // the first name that is not a folder yet.
        for (Uint32 n = 2; n <= 256; ++n)
        {
            name = std::string(mNewFolderName.ToChar()) + " (" + std::to_string(n) + ")";
            if (!PXDirectoryExists(cPXString(candidate(name))))
                break;
        }
    }
    if (!PXCreateDirectoryTree(cPXString(candidate(name))))
        return false;
    // The two lists are rebuilt directly instead of through Refresh, because the current folder is
    // the same and the target needs no folder notice.
    UpdateLookIn();
    FillList();
    if (cIKWWinGrid* list = ChildGrid(kKWFileBrowserListID))
    {
        KWRect used;
        // Without a used extent from the grid, rows up to 1024 are searched.
        const Sint32 last = list->GetUsedExtent(used) ? used.bottom : 1024;
        Sint32 found = 0;
        for (Sint32 row = 0; row <= last; ++row)
        {
            cPXString text;
            for (Sint32 col = 0; col < Sint32(mColumnCount); ++col)
                if (mColumnKinds[1].column == col && list->GetCellText(col, row, text) &&
                    name == text.ToChar())
                    found = row;
            // Row 0 also stands for "not found"; in both cases the list is scrolled to its top.
            if (found)
                break;
        }
        list->SetTopRow(found);
        if (!list->IsCellInView(0, found))
            list->SetTopLeft(0, found);
    }
    return true;
}

bool KWWinFileBrowser::DeleteFolder(const cIKWString& path)
{
    // Whole levels of normalised paths, so "/a/bc" is not below "/a/b" and ".." cannot climb.
    std::vector<std::string> current;
    std::vector<std::string> target;
    // The target must be strictly deeper than the current folder and share all of its levels. With
    // "/a/b/" shown, "/a/b/c" passes, while "/a/b" itself and "/a/x/y" are refused.
    if (!NavLevels(mPath.ToChar(), current) || !NavLevels(path.ToChar(), target) ||
        target.size() <= current.size() ||
        !std::equal(current.begin(), current.end(), target.begin()))
        return false;
    // The path is rebuilt from the checked levels, so what is removed is what was compared. It
    // also loses any trailing slash, which would make lstat follow a link instead of reporting it.
    std::string joined;
    for (const std::string& level : target)
        joined += "/" + level;
    struct stat info;
    if (lstat(joined.c_str(), &info) != 0)
        return false;
    // Stays false for anything but a link or a directory, so a plain file is refused.
    bool removed = false;
    // A link is removed as a link: what it leads to is not below this folder.
    if (S_ISLNK(info.st_mode))
        removed = PXDeleteFile(cPXString(joined));
    else if (S_ISDIR(info.st_mode))
        removed = PXRemoveDirectory(cPXString(joined), true);
    if (!removed)
        return false;
    Refresh();
    return true;
}

// Drives and the look-in list

bool KWWinFileBrowser::BuildDriveList()
{
    // Items are appended to mLookIn, so a rebuild needs ClearLookIn first or the drives would be
    // listed twice.
    std::vector<cPXString> names;
    std::vector<Uint32> types;
    PXGetLogicalDrives(names, types);
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::string name = names[i].ToChar();
        if (name.empty())
            continue;
        auto item = std::make_unique<KWFileBrowserLookInItem>();
        // This system's one drive is the root "/": its name is taken whole.
        item->name = name;
        // A type list shorter than the name list gives the extra drives the type "other".
        const Uint32 type = i < types.size() ? types[i] : kPXDriveOther;
        switch (type)
        {
            case kPXDriveFixed:
                item->kind = kKWFileBrowserItemFixed;
                // The icon is taken from its slot now, so the icons have to be in place before the
                // drives are built.
                item->icon = mIcons[3].get();
                break;
            case kPXDriveRemovable:
                item->kind = kKWFileBrowserItemRemovable;
                item->icon = mIcons[6].get();
                break;
            case kPXDriveCDROM:
                item->kind = kKWFileBrowserItemCDROM;
                item->icon = mIcons[5].get();
                break;
            case kPXDriveNetwork:
                item->kind = kKWFileBrowserItemNetwork;
                item->icon = mIcons[4].get();
                break;
            default:
                item->kind = kKWFileBrowserItemOther;
                item->icon = mIcons[3].get();
                break;
        }
        // Level 0 marks a drive. UpdateLookIn keeps these items and drops the rest, and
        // SelectLookInItem starts a path afresh at them.
        item->level = 0;
        mLookIn.push_back(std::move(item));
    }
    return true;
}

// Takes the first fixed drive, or "/" when there is none. The result is the fallback of
// SetDefaultPath and Refresh when a folder does not exist.
void KWWinFileBrowser::ChooseDefaultRoot()
{
    for (const auto& item : mLookIn)
        if (item->kind == kKWFileBrowserItemFixed && !item->name.IsEmpty())
        {
            mDefaultRoot = AsFolder(item->name);
            return;
        }
    mDefaultRoot = "/";
}

bool KWWinFileBrowser::ClearLookIn()
{
    mLookIn.clear();
    return true;
}

bool KWWinFileBrowser::UpdateLookIn()
{
    // Removes the levels of the previous path and keeps the drives, so the method can run on every
    // change of folder.
    mLookIn.remove_if([](const std::unique_ptr<KWFileBrowserLookInItem>& item)
                      { return item->level != 0; });
    mLookInIndex = 0;
    mLookInDepth = 2;
    const KWFileBrowserLookInItem* shown = nullptr;
    for (auto it = mLookIn.begin(); it != mLookIn.end(); ++it)
    {
        const char* drive = (*it)->name.ToChar();
        // Just the first character is compared, without regard to case. For an absolute path that
        // is "/", which matches the root drive.
        if (std::tolower(static_cast<unsigned char>(drive[0])) !=
            std::tolower(static_cast<unsigned char>(mPath.ToChar()[0])))
        {
            ++mLookInIndex;
            continue;
        }
        shown = it->get();
        const std::vector<cPXString> pieces = SplitTrailing(mPath, kNavLookInPieces);
        auto at = std::next(it);
        // Walks from the outermost level inwards, skipping the last piece, which is the front. For
        // "/usr/local/" below a first drive "/" it adds usr at level 1 and local at level 2, and
        // leaves mLookInIndex at 2 and mLookInDepth at 4. Inserting before the fixed position at
        // keeps them in that order.
        for (Sint32 index = Sint32(pieces.size()) - 2; index >= 0; --index)
        {
            auto item = std::make_unique<KWFileBrowserLookInItem>();
            std::string name = pieces[size_t(index)].ToChar();
            if (!name.empty() && name.back() == '/')
                name.pop_back();
            item->name = name;
            item->kind = kKWFileBrowserItemLevel;
            item->icon = mIcons[1].get();
            item->level = Uint32(Sint32(pieces.size()) - 1 - index);
            // Taken before the move; the object keeps its address when the list becomes its owner.
            // After the loop this is the deepest level, the one the field shows.
            shown = item.get();
            mLookIn.insert(at, std::move(item));
            ++mLookInDepth;
            ++mLookInIndex;
        }
        break;
    }
    cIKWWinGrid* field = ChildGrid(kKWFileBrowserLookInID);
    // The item list is complete by now, so it is usable even when there is no field to show it in.
    if (!field || !shown)
        return true;
    field->ClearSelection();
    field->ClearAll();
    if (shown->icon)
    {
        field->SetCellImage(0, 0, shown->icon, 1);
        field->SetCellStyle(0, 0, mSpacerStyle);
        field->SetColWidth(0, 1, Sint32(shown->icon->GetWidth()) + 2);
    }
    // A copy is shortened to fit the field. The item must keep its full name, because
    // SelectLookInItem builds paths from it.
    cPXString name = shown->name;
    FitText(name, mDriveNameStyle.font ? mDriveNameStyle.font : mFont.get(),
            field->GetWin()->GetWidth() - 3 - mColumnKinds[0].width);
    field->SetCellText(1, 0, name.ToChar(), Sint32(name.Strlen()), 1, false);
    field->SetCellStyle(1, 0, mDriveNameStyle);
    return true;
}

bool KWWinFileBrowser::SelectLookInItem(Sint32 index)
{
    // Picking the item already shown does nothing. A negative index skips the path and just
    // refreshes.
    if (index >= 0 && Uint32(index) == mLookInIndex)
        return true;
    if (index >= 0)
    {
        std::string built;
        Sint32 at = 0;
        for (const auto& item : mLookIn)
        {
            if (at++ > index)
                break;
            std::string piece = item->name.ToChar();
            if (piece.empty() || piece.back() != '/')
                piece += '/';
            // A drive restarts the path, so drives listed earlier leave no trace in it. With "/",
            // usr and local listed, index 1 gives "/" and then "/usr/".
            if (item->level == 0)
                built = piece;
            else
                built += piece;
        }
        mPath = built;
    }
    Refresh();
    return true;
}

bool KWWinFileBrowser::OpenDropList()
{
    // A second open replaces the list that is open.
    CloseDropList();
    cIKWWinGrid* field = ChildGrid(kKWFileBrowserLookInID);
    cKWRefPtr<cIKWWinGrid> list;
    {
        cIKWUnknown* made = KWWinGrid::Create();
        made->AddRef();
        if (!made->QueryInterface(kKWWinGridIID, list.AsPPVoid()))
            list = nullptr;
        made->Release();
    }
    if (!list)
        return false;
    cIKWWin* window = list->GetWin();
    // DoWinMsg tells this list's messages from those of the other grids by this id.
    window->SetID(kKWFileBrowserDropListID);
    const Uint32 items = Uint32(mLookIn.size());
    // With 10 items and a limit of 6, the list shows 6 rows and the names give up the scroll bar's
    // width.
    const bool scrolls = items > mDropListRows;
    const Uint32 shownRows = scrolls ? mDropListRows : items;
    const Sint32 rowHeight = std::max<Sint32>(mRowHeight, 1);
    list->ConfigureAsList(Sint32(mLookInDepth + 8), 1, false);
    if (mFont)
        list->SetFont(mFont.get());
    list->SetGridColors(KWWinGridStyle::kInheritColor, KWWinGridStyle::kInheritColor);
    list->SetBackColor(MapColor(255, 255, 255));
    list->SetGutters(1, 1, 1, 1);
    list->SetOutline(mOutline, 0);
    list->ClearFlags(kKWWinGridFlagCellWrap);
    list->ClearFlags(kKWWinGridFlagEdit);
    list->SetFlags(kKWWinGridFlagCellOverlap);
    list->SetFlags(kKWWinGridFlagHighlightData);
    KWRect fieldArea{64, 4, 310, 26};
    if (field)
        field->GetWin()->GetArea(fieldArea);
    const Sint32 height = rowHeight * Sint32(shownRows) + 2;
    window->SetArea(fieldArea.left, fieldArea.bottom - 1, fieldArea.right,
                    fieldArea.bottom - 1 + height);
    const Sint32 iconWidth = mColumnKinds[0].width;
    // These narrow columns make the indentation: an icon 18 wide gives steps of 10. An item has
    // its icon in the column of its level and its text two further on. The deepest level is
    // mLookInDepth - 2, so its text lands in the wide column set next.
    list->SetColWidth(0, Sint32(mLookInDepth), (iconWidth * 9) / 16);
    list->SetColWidth(Sint32(mLookInDepth), 1, 300);
    cIKWFont* font = mDriveNameStyle.font ? mDriveNameStyle.font : mFont.get();
    Sint32 row = 0;
    for (const auto& item : mLookIn)
    {
        list->SetCellStyle(-1, row, mDriveNameStyle);
        if (item->icon)
        {
            list->SetCellImage(Sint32(item->level), row, item->icon, 1);
            list->SetCellStyle(Sint32(item->level), row, mSpacerStyle);
        }
        cPXString name = item->name;
        // For a field 246 wide, icons 18 wide and level 2 this leaves 246 - 2 - 54 = 190 pixels
        // for the name.
        Sint32 width = (fieldArea.right - fieldArea.left) - 2 - Sint32(item->level + 1) * iconWidth;
        if (scrolls)
            width -= mScrollBarWidth;
        FitText(name, font, width);
        list->SetCellText(Sint32(item->level) + 2, row, name.ToChar(), Sint32(name.Strlen()), 1,
                          false);
        ++row;
    }
    list->SetRowHeight(0, row, rowHeight);
    // The slot is filled here because the table in CreateChildren has no row for this child.
    // ChildGrid and CloseDropList find the list through it.
    mChildren[kKWFileBrowserDropListID - kKWFileBrowserLookInID] = window;
    AddChild(window);
    list->SetTopRow(0);
    list->SelectOnly(0, Sint32(mLookInIndex));
    list->UpdateLayout();
    // Scrolls so that the selected item is the last one in view: item 9 with 6 rows shown puts row
    // 4 on top.
    if (!list->IsCellInView(0, Sint32(mLookInIndex)))
        list->SetTopRow(std::max<Sint32>(0, Sint32(mLookInIndex) - Sint32(shownRows) + 1));
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->SetFocus(window);
    list->EnableDropDown();
    return true;
}

// Does nothing when no list is open, so callers need not check. The slot's reference holds the
// window until DestroyWindow has returned.
bool KWWinFileBrowser::CloseDropList()
{
    cKWRefPtr<cIKWWin>& list = mChildren[kKWFileBrowserDropListID - kKWFileBrowserLookInID];
    if (list)
    {
        DestroyWindow(list.get());
        list.Reset();
    }
    return true;
}

// Selection

bool KWWinFileBrowser::GetSelection(KWFileBrowserSelection& out)
{
    out.kind = mSelKind;
    out.data = mSelData;
    // The record points at the browser's members instead of copying them, so its strings change
    // with the next selection and end with the browser.
    out.fullPath = &mSelFullPath;
    out.folder = &mSelFolder;
    out.name = &mSelName;
    return true;
}

bool KWWinFileBrowser::GetResult(KWFileBrowserSelection& out)
{
    GetSelection(out);
    cIKWWinTextEdit* edit = NameEdit();
    if (!edit)
        return true;
    cPXString typed;
    edit->GetText(typed);
    // Typed text wins over a picked folder: with "/home/" shown and "a.txt" typed, the full path
    // is "/home/a.txt". The strings in out follow without being set again, as they point at these
    // members.
    if (mSelKind == kKWFileBrowserSelFile || !typed.IsEmpty())
    {
        // A typed name is a file of the folder the browser shows, also when nothing was picked.
        mSelName = typed;
        mSelFolder = mPath;
        mSelFullPath = mSelFolder;
        mSelFullPath.Append(typed);
        out.kind = kKWFileBrowserSelFile;
    }
    return true;
}

bool KWWinFileBrowser::SetSelectedFile(const cIKWString& fullPath)
{
    const std::string text = fullPath.ToChar();
    const auto slash = text.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    // A part cut short could name another folder that exists: a long part is refused whole.
    size_t start = 0;
    // Checks the parts between slashes, including the last one; 255 characters pass and 256 are
    // refused.
    while (start <= text.size())
    {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        if (end - start > kNavMaxLevel)
            return false;
        start = end + 1;
    }
    // A bare name has no folder part and is refused. Just the folder has to exist, not the file,
    // and the selection is untouched up to here.
    if (folder.empty() || !PXDirectoryExists(cPXString(folder)))
        return false;
    mSelFolder = AsFolder(cPXString(folder));
    mSelName = name;
    mSelFullPath = mSelFolder;
    mSelFullPath.Append(mSelName);
    mSelKind = kKWFileBrowserSelFile;
    mPath = mSelFolder;
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::SetDefaultSelection(Uint32 type, const cIKWString& name,
                                           const cIKWString& extension)
{
    mDefaultSelType = type;
    mDefaultSelName = cPXString(name);
    // The two are joined as given, so the extension must bring its own dot: "notes" and ".txt"
    // make "notes.txt". GetDefaultSelection returns the joined name and leaves its extension
    // argument alone.
    mDefaultSelName.Append(extension);
    MarkRefresh();
    return true;
}

bool KWWinFileBrowser::GetDefaultSelection(Uint32& type, cIKWString& name, cIKWString&)
{
    type = mDefaultSelType;
    name.Copy(mDefaultSelName);
    return true;
}

// Folder names get a closing slash and file names do not, so the full path of a folder can be
// extended directly. An entry of another kind returns false and leaves the old selection in place.
bool KWWinFileBrowser::FillSelection(const KWFileBrowserEntry& entry)
{
    if (entry.kind == kKWFileBrowserEntryBackDir || entry.kind == kKWFileBrowserEntryFolder)
    {
        std::string name = entry.name.ToChar();
        if (name.empty() || name.back() != '/')
            name += '/';
        mSelKind = entry.kind == kKWFileBrowserEntryBackDir ? kKWFileBrowserSelBackDir
                                                            : kKWFileBrowserSelFolder;
        mSelData = 0;
        mSelName = name;
    }
    else if (NavIsFile(entry.kind))
    {
        mSelKind = kKWFileBrowserSelFile;
        mSelData = entry.data;
        mSelName = entry.name;
    }
    else
        return false;
    mSelFolder = mPath;
    mSelFullPath = mPath;
    mSelFullPath.Append(mSelName);
    return true;
}

bool KWWinFileBrowser::SelectEntry(Uint32 row)
{
    if (row >= mEntries.size() || !FillSelection(*mEntries[row]))
        return false;
    // A folder leaves the name field as it is, so a name already typed survives a look at other
    // folders.
    if (mSelKind == kKWFileBrowserSelFile)
        if (cIKWWinTextEdit* edit = NameEdit())
            edit->SetTextString(mSelName, false);
    // Set before the notice goes out, so a repeated selection message for the same row is ignored
    // in DoWinMsg.
    mSelectedRow = row;
    KWFileBrowserSelection record;
    GetSelection(record);
    Notify(kKWFileBrowserSelChanged, reinterpret_cast<std::uintptr_t>(&record));
    return true;
}

// Reports the row without touching the name field or mSelectedRow.
bool KWWinFileBrowser::ActivateEntry(Uint32 row)
{
    if (row >= mEntries.size() || !FillSelection(*mEntries[row]))
        return false;
    KWFileBrowserSelection record;
    GetSelection(record);
    Notify(kKWFileBrowserActivated, reinterpret_cast<std::uintptr_t>(&record));
    return true;
}

void KWWinFileBrowser::Notify(Uint32 type, std::uintptr_t word2)
{
    cIKWWin* target = GetNotifyTarget();
    if (!target)
        return;
    KWWinMsg msg;
    msg.type = type;
    msg.word1 = GetID();
    msg.word2 = word2;
    // Sent, not posted, because word2 may point at a record on the caller's stack. A receiver that
    // wants to keep the record has to copy it.
    SendWinMsg(target, msg);
}

// A modal browser ends its modal run with the result. Otherwise the result is unused and the
// parent is asked to destroy the window, by a posted message so that the current call can finish
// first.
void KWWinFileBrowser::Close(Uint32 result)
{
    cIKWWin* self = AsWin();
    if (!GetFlag(kKWWinFlagModal))
    {
        if (cIKWWin* parent = GetParent())
        {
            KWWinMsg msg;
            msg.type = kKWWinMsgDestroyWindow;
            msg.word1 = reinterpret_cast<std::uintptr_t>(self);
            PostWinMsg(parent, msg);
        }
        return;
    }
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->EndModal(self, Sint32(result));
}

// Messages

bool KWWinFileBrowser::DoWinMsg(const KWWinMsg& msg)
{
    // Grid messages carry the grid's interface pointer in word1; a null pointer or a grid without
    // a window gives 0.
    auto gridID = [](std::uintptr_t word) -> Uint32
    {
        cIKWWinGrid* grid = reinterpret_cast<cIKWWinGrid*>(word);
        return grid && grid->GetWin() ? grid->GetWin()->GetID() : 0;
    };
    switch (msg.type)
    {
        case kKWWinMsgNotify:
            if (msg.word1 == kKWWinBtnMsgClicked)
            {
                switch (Uint32(msg.word2))
                {
                    case kKWFileBrowserDropButtonID:
                        OpenDropList();
                        break;
                    case kKWFileBrowserUpID:
                        GoUp();
                        break;
                    case kKWFileBrowserNewFolderID:
                        NewFolder();
                        break;
                    case kKWFileBrowserOKID:
                    case kKWFileBrowserCancelID:
                        // OK and Cancel are passed on unchanged: the browser neither closes itself
                        // nor reads the result, and leaves both to the target.
                        if (cIKWWin* target = GetNotifyTarget())
                            SendWinMsg(target, msg);
                        break;
                    default:
                        break;
                }
            }
            else if (msg.word1 == kKWWinComboSelectionNotification &&
                     Uint32(msg.word2) == kKWFileBrowserTypesID)
            {
                if (cIKWWinCombo* combo = TypesCombo())
                {
                    const Sint32 index = combo->GetSelectionIndex();
                    if (index >= 0 && Uint32(index) != mCurrentFilterSet)
                        SelectFilterSet(Uint32(index));
                }
            }
            break;
        case kKWWinGridNotifySelChange:
            if (gridID(msg.word1) == kKWFileBrowserListID && msg.word2)
            {
                const Sint32* cell = reinterpret_cast<const Sint32*>(msg.word2);
                // The message points at a column and row pair, so cell[1] is the row. A row
                // already selected is not reported twice.
                if (cell[1] >= 0 && Uint32(cell[1]) != mSelectedRow)
                    SelectEntry(Uint32(cell[1]));
            }
            break;
        case kKWWinGridNotifyClick:
        {
            const Uint32 id = gridID(msg.word1);
            const KWWinGridHit* hit = reinterpret_cast<const KWWinGridHit*>(msg.word2);
            if (id == kKWFileBrowserDropListID)
            {
                // The row is used before the list is closed. A click on another part of the list,
                // or outside its cells, closes it without a change of folder.
                if (hit && hit->part == kKWWinGridPartCell)
                    SelectLookInItem(hit->row);
                CloseDropList();
            }
            else if (id == kKWFileBrowserLookInID)
            {
                if (cIKWWinGrid* field = ChildGrid(kKWFileBrowserLookInID))
                    field->ClearSelection();
                OpenDropList();
            }
            break;
        }
        case kKWWinMsgKeyDown:
            // Escape, on the browser or passed on by its list or its name field, is its Cancel.
            if (Uint32(msg.word1) == kNavKeyEscape)
            {
                if (cIKWWin* target = GetNotifyTarget())
                    SendWinMsg(target,
                               {kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWFileBrowserCancelID, 0});
                // Ends the handling here; the other messages go on to the base class below.
                return true;
            }
            break;
        case kKWWinGridNotifyDoubleClick:
        {
            const KWWinGridHit* hit = reinterpret_cast<const KWWinGridHit*>(msg.word2);
            if (gridID(msg.word1) == kKWFileBrowserListID && hit &&
                hit->part == kKWWinGridPartCell && hit->row >= 0)
            {
                // The target hears of the entry first, while its row still belongs to the folder
                // shown. OpenEntry may then replace the rows.
                ActivateEntry(Uint32(hit->row));
                OpenEntry(Uint32(hit->row));
            }
            break;
        }
        case kKWWinGridNotifyKey:
            if (gridID(msg.word1) == kKWFileBrowserDropListID)
            {
                if (Uint32(msg.word2) == kNavKeyEnter)
                {
                    // Row stays -1 when nothing is selected, and Enter then just closes the list.
                    Sint32 col = 0, row = -1;
                    if (cIKWWinGrid* list = ChildGrid(kKWFileBrowserDropListID))
                        if (list->GetFirstSelected(col, row) && row >= 0)
                            SelectLookInItem(row);
                    CloseDropList();
                }
                else if (Uint32(msg.word2) == kNavKeyEscape)
                    CloseDropList();
            }
            break;
        case kKWWinGridNotifyDropDownCancel:
            if (gridID(msg.word1) == kKWFileBrowserDropListID)
                CloseDropList();
            break;
        case kKWMsgTextEditChanged:
        {
            cIKWWinTextEdit* edit = NameEdit();
            if (edit && reinterpret_cast<cIKWWinTextEdit*>(msg.word1) == edit)
            {
                // The record holds the stored selection, not the text being typed. A target that
                // wants the typed name calls GetResult.
                KWFileBrowserSelection record;
                GetSelection(record);
                Notify(kKWFileBrowserSelChanged, reinterpret_cast<std::uintptr_t>(&record));
            }
            break;
        }
        default:
            break;
    }
    return KWWin::DoWinMsg(msg);
}
