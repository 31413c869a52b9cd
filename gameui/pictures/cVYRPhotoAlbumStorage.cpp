// The photo album's files: album folders, picture names, info records and captions.

#include "gameui/pictures/cVYRPhotoAlbumDialog.h"

#include "app/VYRGameHelpers.h"
#include "app/VYRServiceCache.h"
#include "app/VYRTextHelpers.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWServiceLookups.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "framework/cIKWLanguageManager.h"
#include "util/cIKWLanguage.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"
#include "util/PXSystemInfo.h"
#include "util/PXText.h"
#include "util/cPXDate.h"
#include "util/cPXDirectoryIterator.h"
#include "util/cPXFile.h"

#include <charconv>
#include <cmath>

namespace
{
// Every byte of an info record is stored XORed with this.
constexpr Uint8 kAlbumInfoKey = 0x5a;
// An empty file of this name inside a folder is what makes the folder an album. _IsAlbumFolder
// looks for it, _CreateAlbum puts it there and _DeleteAlbum takes it away.
constexpr const char* kAlbumMarkerFile = "album.ini";
constexpr const char* kAlbumInfoMarker = "SanityCheck";
constexpr Uint32 kAlbumNameBytes = 48;
// Limit in bytes, not characters, for the owner's name at the start of a picture's file name. The
// date is appended after the cut and does not count towards it.
constexpr Uint32 kAlbumPictureNameBytes = 32;
constexpr Uint32 kAlbumDefaultCaption = 0xca56ddf9;
// The order must match values[] in DescribeInfoRecord: city name, mayor's name, date, population,
// funds.
constexpr Uint32 kAlbumDescriptionTexts[5] = {0xea946efe, 0xea946efd, 0xea946efc, 0xea946efb,
                                              0xea946efa};
// The game calendar counts years from this one.
constexpr Uint32 kAlbumEpochYear = 2000;

// Null when there is no language manager, so callers need a fallback of their own.
cIKWLanguage* AlbumLanguage()
{
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    return languages ? languages->GetLanguageSettings(languages->GetCurrentLanguage()) : nullptr;
}

// The date as the game shows it: years since the calendar's start, folded into 1..10000.
void AlbumDateText(Uint32 julianDay, cPXString& out)
{
    const cPXDate date(julianDay);
    Sint64 year = Sint64(date.GetYear()) - Sint64(cPXDate(1, 1, kAlbumEpochYear).GetYear());
    // Only years past 10000 are folded: 10000 stays as it is, 10001 becomes 10000 % 10000 + 1 = 1,
    // and 20000 becomes 19999 % 10000 + 1 = 10000.
    if (year > 10000)
        year = (year - 1) % 10000 + 1;
    out.Clear();
    const cIKWLanguage* language = AlbumLanguage();
    // Without a language, or when it cannot format the date, the text is month/day/year. That form
    // contains slashes, so it must be cleaned before it goes into a file name, as _MakePictureName
    // does.
    if (!language ||
        !language->FormatDate(date.GetMonth(), date.GetDay(), Sint32(year), out))
        out.Sprintf("%u/%u/%lld", date.GetMonth(), date.GetDay(), static_cast<long long>(year));
}

// A whole line as a number of the type; anything that does not fit counts as 0.
template <typename T> T AlbumParse(const cPXString& line)
{
    T value = 0;
    const char* end = line.c_str() + line.size();
    const auto [stop, error] = std::from_chars(line.c_str(), end, value);
    // Both tests are needed: from_chars also succeeds on a numeric prefix, so "12x" would give 12
    // if the end were not compared. An empty line and a value too large for T also give 0.
    return error == std::errc() && stop == end ? value : 0;
}

// Appends to out without clearing it, so callers pass an empty string. False means that the file
// could not be opened; an empty file gives true and no bytes.
bool AlbumReadFile(const cPXString& path, std::string& out)
{
    cPXFile file;
    if (!file.Open(path, kPXFileAccessRead))
        return false;
    char block[512];
    for (;;)
    {
        // Set again on each pass, because the call takes the block's size in this variable and
        // leaves the number of bytes read in it.
        Uint32 count = sizeof(block);
        if (!file.Read(block, count) || count == 0)
            break;
        out.append(block, count);
    }
    file.Close();
    return true;
}

bool AlbumWriteFile(const cPXString& path, const std::string& bytes)
{
    cPXFile file;
    if (!file.Open(path, kPXFileAccessWrite))
        return false;
    // Old contents are dropped first; otherwise a shorter caption would leave the tail of the
    // longer one behind it.
    file.SetLength(0);
    file.SeekToStart();
    const bool written = bytes.empty() || file.WriteExact(bytes.data(), Uint32(bytes.size()));
    // Close comes first in the condition so that the file is closed even when the write failed.
    // Success needs both.
    return file.Close() && written;
}

// Replaces the extension and keeps the rest of the path: "Town-1.png" with ".info" gives
// "Town-1.info". Pictures in one folder that differ only in extension therefore share their
// companion files.
void AlbumCompanionPath(const cPXString& picturePath, const char* extension, cPXString& out)
{
    cPXString drive, folder, name, old;
    PXSplitPathParts(picturePath, drive, folder, name, old);
    out = drive;
    out.Append(folder);
    out.Append(name);
    out.Append(extension);
}

void AlbumRegionName(cPXString& out)
{
    out.Clear();
    cIVYRApp* app = VYRGetCachedApp();
    cIVYRNation* nation = app ? app->GetNation() : nullptr;
    if (cIVYRRegion* region = nation ? nation->GetCurrentRegion() : nullptr)
        out = region->GetName();
}
} // namespace

// The localized format filled with the value. Texts come from data files, so the format is never
// handed to printf: it must hold exactly one %s (and %% for a percent sign), or the text is shown
// with the value after it.
void cVYRPhotoAlbumDialog::FillDescriptionFormat(const cPXString& format, const cPXString& value,
                                                 cPXString& out)
{
    // Built apart from out, which may already hold earlier lines of the description, so that a
    // format found unsuitable halfway leaves nothing behind.
    cPXString filled;
    Uint32 strings = 0;
    bool plain = true;
    for (Uint32 i = 0; i < format.size(); ++i)
    {
        if (format[i] != '%')
        {
            filled.Append(format[i]);
            continue;
        }
        // A percent sign at the very end yields '\0' here, which matches neither case and marks
        // the format as not plain.
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        if (next == '%')
            filled.Append('%');
        else if (next == 's')
        {
            filled.Append(value.c_str());
            ++strings;
        }
        else
            plain = false;
        // Steps over the character after the percent sign. Without this, the second sign of "%%"
        // would be taken as the start of a new placeholder.
        ++i;
    }
    // "Mayor: %s" with "Ann" gives "Mayor: Ann". "50% of " contains an unknown placeholder, so it
    // gives "50% of Ann" by plain joining, as does a format with no %s or with two.
    if (plain && strings == 1)
        out.Append(filled.c_str());
    else
    {
        out.Append(format.c_str());
        out.Append(value.c_str());
    }
}

void cVYRPhotoAlbumDialog::AlbumFolderName(const cPXString& name, cPXString& out)
{
    cPXString cut;
    VYRCopyTruncated(name, cut, kAlbumNameBytes);
    PXFilterFileName(cut, out);
}

void cVYRPhotoAlbumDialog::CurrentAlbumOwner(cPXString& name, Uint32& number)
{
    if (const cIVYRCity* city = VYRGetCity())
    {
        city->GetCityName(name);
        number = city->GetCityID();
        return;
    }
    // The name is left empty when there is no application, nation or current region; the number is
    // set regardless.
    AlbumRegionName(name);
    number = kVYRRegionAlbumNumber;
}

bool cVYRPhotoAlbumDialog::_MakeAlbumPath(const cPXString& name, Uint32 number,
                                          cPXString& path) const
{
    path = mAlbumsRoot;
    // The name goes into the path unchanged, so it must have been through AlbumFolderName first.
    // For "Riverton" and 7 the folder is "Riverton--7/" under the albums root. The closing slash
    // matters, since callers append file names directly.
    path.AppendSprintf("%s--%u/", name.c_str(), number);
    // The path is filled in even when the answer is false; _CreateAlbum relies on that to know
    // which folder to make.
    return PXDirectoryExists(path);
}

bool cVYRPhotoAlbumDialog::_CreateAlbum(const cPXString& name, Uint32 number)
{
    cPXString path;
    if (_MakeAlbumPath(name, number, path))
        return true;
    if (!PXCreateDirectoryTree(path))
        return false;
    cPXString marker(path);
    marker.Append(kAlbumMarkerFile);
    PXCreateFile(marker);
    bool changed = false;
    // Pictures are not required in this scan, because the new album has none yet.
    _RescanAlbums(changed, false);
    return true;
}

bool cVYRPhotoAlbumDialog::_IsAlbumFolder(const cPXString& folderName, bool needPictures) const
{
    cPXString folder(mAlbumsRoot);
    folder.Append(folderName.c_str());
    cPXString marker(folder);
    // Nothing is put between folder and file name, so folderName must bring its own trailing
    // separator.
    marker.Append(kAlbumMarkerFile);
    if (!PXFileExists(marker))
        return false;
    if (!needPictures)
        return true;
    cPXString pattern(folder);
    pattern.Append("*.png");
    return PXPathExists(pattern);
}

bool cVYRPhotoAlbumDialog::_StripAlbumNumber(const cPXString& folderName, cPXString& displayName)
{
    // The search starts at index 1, so at least one character must precede the dashes. In
    // "Riverton--7/" they are found at 8; 8 + 2 is less than the length of 12, so something
    // follows them and the display name is "Riverton". "A--" is refused because nothing follows.
    const Sint32 at = folderName.size() < 3 ? -1 : folderName.Find("--", 1);
    if (at < 1 || Uint32(at) + 2 >= folderName.size())
        return false;
    displayName = cPXString(folderName.c_str(), at);
    return true;
}

bool cVYRPhotoAlbumDialog::IsPictureName(const cPXString& fileName) const
{
    cPXString extension;
    if (!PXGetPathExtension(fileName, extension))
        return false;
    for (const cPXString& picture : mExtensions)
        if (extension.IsEqual(picture, false))
            return true;
    return false;
}

void cVYRPhotoAlbumDialog::_InfoPathOf(const cPXString& picturePath, cPXString& out)
{
    AlbumCompanionPath(picturePath, ".info", out);
}

void cVYRPhotoAlbumDialog::_CaptionPathOf(const cPXString& picturePath, cPXString& out)
{
    AlbumCompanionPath(picturePath, ".txt", out);
}

bool cVYRPhotoAlbumDialog::_BuildInfoRecord(cPXString& out)
{
    // Cleared before the city check, so a false result always comes with an empty record.
    out.Clear();
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        return false;
    // Each value becomes one line, and DescribeInfoRecord finds values by line position. A value
    // that cannot be had is therefore written as an empty line rather than left out, and text is
    // cleared before each optional value so that the previous one is not repeated.
    const auto line = [&out](const cIKWString& text)
    {
        out.Append(text.ToChar());
        out.Append('\n');
    };
    cPXString text;
    line(cPXString(kAlbumInfoMarker));
    const cPXString unknown("?");
    PXGetUserName(text, &unknown);
    line(text);
    city->GetCityName(text);
    line(text);
    city->GetMayorName(text);
    line(text);
    const auto* simulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    text.Clear();
    if (simulator)
        text.Sprintf("%d", Sint32(simulator->GetDate().GetDayNumber()));
    line(text);
    text.Clear();
    if (simulator)
        AlbumDateText(simulator->GetDate().GetDayNumber(), text);
    line(text);
    text.Clear();
    if (const auto* residential = VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(
            kVYRSubsystemResidentialSimulator))
        text.Sprintf("%d", Sint32(residential->GetPopulation()));
    line(text);
    text.Clear();
    if (const auto* budget =
            VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator))
        text.Sprintf("%lld", static_cast<long long>(budget->GetTotalFunds()));
    line(text);
    text.Clear();
    cIVYRApp* app = VYRGetCachedApp();
    if (cIVYRCheatCodeManager* cheats = app ? app->GetCheatCodeManager() : nullptr)
    {
        Uint32 count = 0;
        cheats->GetCodeWords(nullptr, count);
        text.Sprintf("%d", Sint32(count));
    }
    line(text);
    text.Clear();
    cIVYR3DRender* render = VYRGetCurrent3DRender();
    if (const cVYRViewTransform* view = render ? render->GetViewTransform() : nullptr)
    {
        Sint32 width = 0, height = 0;
        view->GetScreenSize(width, height);
        Float32 ground[3] = {0, 0, 0};
        Uint32 cellX = 0, cellZ = 0;
        // Takes the ground point under the middle of the screen. When nothing is hit, both cells
        // stay 0.
        if (render->PickGroundAtScreen(width / 2, height / 2, ground, 0))
        {
            // Multiplying by 0.0625 divides by 16, and the cast drops the fraction: 100 gives
            // 6.25, then 6. The step through Sint64 keeps a negative coordinate defined, which a
            // direct cast from float to unsigned would not.
            cellX = Uint32(Sint64(ground[0] * 0.0625f));
            cellZ = Uint32(Sint64(ground[2] * 0.0625f));
        }
        text.Sprintf("%u,%u,%u,%u", Uint32(width), Uint32(height), cellX, cellZ);
    }
    line(text);
    return true;
}

bool cVYRPhotoAlbumDialog::_WriteInfoRecord(const cPXString& picturePath, const cPXString& text)
{
    std::string bytes(text.str());
    for (char& byte : bytes)
        byte = char(Uint8(byte) ^ kAlbumInfoKey);
    cPXString path;
    _InfoPathOf(picturePath, path);
    return AlbumWriteFile(path, bytes);
}

void cVYRPhotoAlbumDialog::DescribeInfoRecord(const std::string& stored, const cPXString& fileName,
                                              cPXString& description)
{
    // XOR with the same key undoes itself, so this loop is the counterpart of the one in
    // _WriteInfoRecord.
    std::string text(stored);
    for (char& byte : text)
        byte = char(Uint8(byte) ^ kAlbumInfoKey);
    std::vector<cPXString> lines;
    size_t start = 0;
    for (Uint32 n = 0; n < 10; ++n)
    {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            // The last piece has no line end: it is kept as a line and the loop stops.
            lines.emplace_back(text.substr(std::min(start, text.size())));
            start = text.size();
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Short or foreign records are padded with empty lines, so the fixed indexes below always
    // exist.
    lines.resize(10);
    if (lines[0].IsEqual(kAlbumInfoMarker))
    {
        cPXString values[5];
        values[0] = lines[2];
        values[1] = lines[3];
        AlbumDateText(Uint32(AlbumParse<Sint32>(lines[4])), values[2]);
        values[3] = lines[6];
        const Sint64 funds = AlbumParse<Sint64>(lines[7]);
        VYRFormatMoney(funds, values[4]);
        // Without the language's money format the plain number still shows the amount.
        if (values[4].IsEmpty())
            values[4].Sprintf("\u00a7%lld", static_cast<long long>(funds));
        for (Uint32 i = 0; i < 5; ++i)
        {
            const cVYRLocalizedString format(kVYRPhotoAlbumTextGroup, kAlbumDescriptionTexts[i],
                                             false);
            FillDescriptionFormat(format, values[i], description);
            description.Append('\n');
        }
    }
    description.Append('\n');
    description.Append(fileName.c_str());
    description.Append('\n');
}

bool cVYRPhotoAlbumDialog::_ReadInfoDescription(const cPXString& picturePath,
                                                cPXString& description)
{
    description.Clear();
    cPXString path, fileName;
    _InfoPathOf(picturePath, path);
    std::string stored;
    const bool read = AlbumReadFile(path, stored);
    PXGetPathFileName(picturePath, fileName, true);
    // An unreadable record is passed on as an empty one. It lacks the marker, so the description
    // holds just the picture's file name.
    DescribeInfoRecord(read ? stored : std::string(), fileName, description);
    return read;
}

bool cVYRPhotoAlbumDialog::_ReadCaption(const cPXString& picturePath, cPXString& caption)
{
    caption.Clear();
    cPXString path;
    _CaptionPathOf(picturePath, path);
    std::string bytes;
    if (!AlbumReadFile(path, bytes))
    {
        // The false result lets the caller tell this default text from a caption the player
        // stored.
        caption = cVYRLocalizedString(kVYRPhotoAlbumTextGroup, kAlbumDefaultCaption, false);
        return false;
    }
    caption = cPXString(bytes);
    return true;
}

bool cVYRPhotoAlbumDialog::_WriteCaption(const cPXString& picturePath, const cPXString& caption)
{
    cPXString path;
    _CaptionPathOf(picturePath, path);
    // An empty caption is kept as no file at all, so the next _ReadCaption gives the default text
    // again.
    if (caption.IsEmpty())
    {
        PXDeleteFile(path);
        return true;
    }
    return AlbumWriteFile(path, caption.str());
}

bool cVYRPhotoAlbumDialog::_MakePictureName(const cPXString& folderPath, cPXString& fileName)
{
    cPXString name;
    Uint32 number = 0;
    CurrentAlbumOwner(name, number);
    if (name.size() > kAlbumPictureNameBytes)
    {
        name.Truncate(kAlbumPictureNameBytes);
        // The cut may fall inside a multi-byte character. Bytes are dropped from the end until the
        // text is valid, and an empty name ends the loop.
        while (!name.IsEmpty() &&
               !PXIsValidText(reinterpret_cast<const Uint8*>(name.c_str()), name.size(), -2))
            name.Truncate(name.size() - 1);
    }
    if (const auto* simulator =
            VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator))
    {
        cPXString date;
        AlbumDateText(simulator->GetDate().GetDayNumber(), date);
        name.Append('-');
        name.Append(date.c_str());
    }
    cPXString cleaned;
    // Must follow the date, whose text may contain slashes.
    PXMakeValidFileName(name, cleaned);
    if (!PXMakeTempFileName(folderPath, cleaned, ".png"))
        return false;
    // After the call, cleaned holds the path with the folder in front, so the folder's length is
    // skipped. The minimum keeps the pointer inside the string if the result is shorter.
    fileName = cPXString(cleaned.c_str() + std::min(folderPath.size(), cleaned.size()));
    return true;
}

bool cVYRPhotoAlbumDialog::_NewPicturePath(cPXString& path) const
{
    const cPXString folder = _AlbumFolderPath();
    cPXString name;
    if (!_MakePictureName(folder, name))
        return false;
    path = folder;
    path.Append(name.c_str());
    return true;
}

bool cVYRPhotoAlbumDialog::_AddPicture(const cPXString& sourcePath, bool moveSource,
                                       const cPXString& infoText, const cPXString& captionText,
                                       const cPXString& name, Uint32 number)
{
    cPXString albumName;
    AlbumFolderName(name, albumName);
    cPXString folder;
    if (!_MakeAlbumPath(albumName, number, folder) && !_CreateAlbum(albumName, number))
    {
        if (moveSource)
            PXDeleteFile(sourcePath);
        return false;
    }
    cPXString sourceFolder, stored;
    PXGetPathDirectory(sourcePath, sourceFolder);
    // A picture already in the album's folder keeps its name and is not copied, nor is it deleted
    // when moveSource is set.
    if (sourceFolder.IsEqual(folder, true))
        PXGetPathFileName(sourcePath, stored, true);
    else
    {
        if (!_MakePictureName(folder, stored))
            return false;
        cPXString target(folder);
        target.Append(stored.c_str());
        if (!PXCopyFile(sourcePath, target, true))
            return false;
        // Reached only after a successful copy, so the source is not lost when copying fails.
        if (moveSource)
            PXDeleteFile(sourcePath);
    }
    cPXString storedPath(folder);
    storedPath.Append(stored.c_str());
    // The companion files are written before the picture is selected and shown, so they are on
    // disk by then.
    _WriteInfoRecord(storedPath, infoText);
    if (!captionText.IsEmpty())
        _WriteCaption(storedPath, captionText);
    _SelectAlbumFor(albumName, number, true);
    _ShowPictureByName(stored, true);
    return true;
}

void cVYRPhotoAlbumDialog::_DeleteAlbum(Uint32 index)
{
    if (index >= mAlbums.size())
        return;
    cPXString folder(mAlbumsRoot);
    folder.Append(mAlbums[index].c_str());
    for (const char* pattern : {"*.png", "*.info", "*.txt"})
    {
        cPXDirectoryIterator files(folder, cPXString(pattern));
        std::vector<cPXString> names;
        // The names are collected first, so that no file is deleted while the folder is still
        // being listed.
        files.ListFiles(names);
        for (const cPXString& file : names)
        {
            cPXString path(folder);
            path.Append(file.c_str());
            PXDeleteFile(path);
        }
    }
    cPXString marker(folder);
    marker.Append(kAlbumMarkerFile);
    // The marker must go before the check below, which would otherwise find it and keep the
    // folder.
    PXDeleteFile(marker);
    cPXString rest(folder);
    rest.Append("*.*");
    // Files of other kinds are left alone and keep the folder in place, but without its marker
    // _IsAlbumFolder no longer accepts it as an album.
    if (!PXPathExists(rest))
        PXRemoveDirectory(folder, false);
    bool changed = false;
    _RescanAlbums(changed, true);
}
