#include "util/cPXIniFile.h"

#include "platform/PXPlatformFileReplace.h"
#include "util/PXFileSystem.h"
#include "util/PXFormat.h"
#include "util/PXPath.h"
#include "util/PXText.h"
#include "util/cPXFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{

constexpr const char* kLineEnd = "\r\n";

bool _IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view _Trimmed(std::string_view text)
{
    while (!text.empty() && _IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && _IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool _HasLineEnd(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// UTF-16 text (after its byte-order mark) into UTF-8.
std::string _FromUTF16(std::string_view bytes, bool bigEndian)
{
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
    {
        const Uint8 first = static_cast<Uint8>(bytes[2 * i]);
        const Uint8 second = static_cast<Uint8>(bytes[2 * i + 1]);
        units[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    cPXString out;
    PXTextToUTF8(units.data(), static_cast<Uint32>(units.size()), kPXEncodingUTF16, out);
    return out.str();
}

// UTF-8 text into UTF-16 units in the byte order asked for.
std::string _ToUTF16(const std::string& text, bool bigEndian)
{
    std::u16string units(text.size(), u'\0');
    Uint32 count = static_cast<Uint32>(units.size());
    PXConvertTextCore(text.data(), static_cast<Uint32>(text.size()), kPXEncodingUTF8, units.data(),
                      count, kPXEncodingUTF16);
    std::string bytes;
    bytes.reserve(2 * static_cast<size_t>(count));
    for (Uint32 i = 0; i < count; ++i)
    {
        const char high = static_cast<char>(units[i] >> 8);
        const char low = static_cast<char>(units[i] & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

constexpr const char* kUTF8Mark = "\xEF\xBB\xBF";
constexpr const char* kUTF16LEMark = "\xFF\xFE";
constexpr const char* kUTF16BEMark = "\xFE\xFF";

} // namespace

// The file's text as UTF-8, whatever byte-order mark it starts with; the encoding is kept for
// writing the file back.
std::string cPXIniFile::_Decoded(std::string_view bytes)
{
    mEncoding = eEncoding::UTF8;
    if (bytes.substr(0, 2) == kUTF16LEMark)
    {
        mEncoding = eEncoding::UTF16LE;
        return _FromUTF16(bytes.substr(2), false);
    }
    if (bytes.substr(0, 2) == kUTF16BEMark)
    {
        mEncoding = eEncoding::UTF16BE;
        return _FromUTF16(bytes.substr(2), true);
    }
    if (bytes.substr(0, 3) == kUTF8Mark)
    {
        mEncoding = eEncoding::UTF8Marked;
        bytes.remove_prefix(3);
    }
    return std::string(bytes);
}

std::string cPXIniFile::_Encoded(const std::string& text) const
{
    switch (mEncoding)
    {
        case eEncoding::UTF8Marked:
            return kUTF8Mark + text;
        case eEncoding::UTF16LE:
            return kUTF16LEMark + _ToUTF16(text, false);
        case eEncoding::UTF16BE:
            return kUTF16BEMark + _ToUTF16(text, true);
        default:
            return text;
    }
}

namespace
{

bool _ReadWholeFile(cIPXFile& file, std::string& out)
{
    out.clear();
    if (file.SeekToStart() != 0)
        return false;
    char buffer[4096];
    for (;;)
    {
        Uint32 count = sizeof(buffer);
        if (!file.Read(buffer, count))
            return false;
        if (count == 0)
            return true;
        out.append(buffer, count);
    }
}

int _HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

cPXIniFile::cPXIniFile(const cPXString& path) : mPath(path) {}

cPXIniFile::cPXIniFile(cIPXFile* file) : mpFile(file) {}

cPXIniFile::~cPXIniFile()
{
    Close();
}

bool cPXIniFile::SetPath(const cPXString& path)
{
    const bool written = Close();
    mpFile.Reset();
    mbHasText = false;
    mText.clear();
    mPath = path;
    return written;
}

void cPXIniFile::GetPath(cIKWString& out) const
{
    out.Copy(mPath);
}

bool cPXIniFile::SetText(const cPXString& text)
{
    const bool written = Close();
    mpFile.Reset();
    mPath.Clear();
    mbHasText = true;
    mText = text.str();
    return written;
}

bool cPXIniFile::HasSection(const cPXString& section)
{
    return _EnsureLoaded() && _FindSection(section) != nullptr;
}

bool cPXIniFile::IsWellFormed()
{
    if (!_EnsureLoaded())
        return false;
    const auto sound = [](const std::vector<sLine>& lines)
    {
        return std::none_of(lines.begin(), lines.end(),
                            [](const sLine& line) {
                                return line.kind == eLineKind::Other ||
                                       line.text.find('\0') != std::string::npos;
                            });
    };
    return sound(mPreamble) && std::all_of(mSections.begin(), mSections.end(),
                                           [&](const sSection& s) { return sound(s.lines); });
}

bool cPXIniFile::GetValue(const cPXString& section, const cPXString& key, cIKWString& out)
{
    const sLine* entry = _FindEntry(section, key);
    if (!entry)
        return false;
    out.Copy(entry->value);
    return true;
}

bool cPXIniFile::GetValueInt(const cPXString& section, const cPXString& key, Sint32& out)
{
    const sLine* entry = _FindEntry(section, key);
    if (!entry || entry->value.IsEmpty())
        return false;
    // The leading number, as a "%ld" scan reads it: what follows it (a comment, say) is left.
    std::string_view text = entry->value.view();
    if (text.front() == '+')
        text.remove_prefix(1);
    Sint32 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc())
        return false;
    out = value;
    return true;
}

bool cPXIniFile::GetValueFloat(const cPXString& section, const cPXString& key, Float32& out)
{
    const sLine* entry = _FindEntry(section, key);
    if (!entry || entry->value.IsEmpty())
        return false;
    std::string_view text = entry->value.view();
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        std::abs(value) > std::numeric_limits<Float32>::max())
        return false;
    out = static_cast<Float32>(value);
    return true;
}

cPXString cPXIniFile::ReadString(const cPXString& section, const cPXString& key,
                                 const cPXString& defaultValue)
{
    cPXString value;
    return GetValue(section, key, value) ? value : defaultValue;
}

Sint32 cPXIniFile::ReadInt(const cPXString& section, const cPXString& key, Sint32 defaultValue)
{
    Sint32 value = 0;
    return GetValueInt(section, key, value) ? value : defaultValue;
}

Float32 cPXIniFile::ReadFloat(const cPXString& section, const cPXString& key, Float32 defaultValue)
{
    Float32 value = 0;
    return GetValueFloat(section, key, value) ? value : defaultValue;
}

Uint32 cPXIniFile::GetBinary(const cPXString& section, const cPXString& key, void* buffer,
                             Uint32 size)
{
    const sLine* entry = _FindEntry(section, key);
    if (!entry || !buffer)
        return 0;
    const std::string_view text = entry->value.view();
    auto* bytes = static_cast<Uint8*>(buffer);
    Uint32 count = 0;
    for (size_t at = 0; count < size && at + 1 < text.size(); at += 2)
    {
        const int high = _HexDigit(text[at]);
        const int low = _HexDigit(text[at + 1]);
        if (high < 0 || low < 0)
            break;
        bytes[count++] = static_cast<Uint8>((high << 4) | low);
    }
    return count;
}

bool cPXIniFile::SetValue(const cPXString& section, const cPXString& key, const cPXString& value)
{
    const cPXString sectionName(_Trimmed(section.view()));
    const cPXString keyName(_Trimmed(key.view()));
    const cPXString trimmedValue(_Trimmed(value.view()));
    if (sectionName.IsEmpty() || keyName.IsEmpty() || _HasLineEnd(section.view()) ||
        sectionName.Find(']') >= 0 || _HasLineEnd(key.view()) || keyName.Find('=') >= 0 ||
        keyName[0] == '[' || keyName[0] == ';' || _HasLineEnd(value.view()))
        return false;
    // An unreadable file is kept out of reach: writing it would lose what it holds.
    if (!_EnsureLoaded())
        return false;

    sSection* target = _FindSection(sectionName);
    if (!target)
    {
        mSections.push_back({sectionName, {}});
        target = &mSections.back();
    }
    auto& lines = target->lines;
    for (sLine& line : lines)
        if (line.kind == eLineKind::Entry && line.key.IsEqual(keyName, false))
        {
            if (line.value == trimmedValue)
                return true;
            line.value = trimmedValue;
            line.bSet = true;
            mbModified = true;
            return true;
        }
    // A new key goes after the section's last entry, ahead of the blank lines and comments that
    // lead into the next section.
    auto at = std::find_if(lines.rbegin(), lines.rend(),
                           [](const sLine& line) { return line.kind == eLineKind::Entry; })
                  .base();
    lines.insert(at, {eLineKind::Entry, {}, keyName, trimmedValue, true});
    mbModified = true;
    return true;
}

bool cPXIniFile::SetValueInt(const cPXString& section, const cPXString& key, Sint32 value)
{
    cPXString text;
    text.Sprintf("%ld", static_cast<long>(value));
    return SetValue(section, key, text);
}

bool cPXIniFile::SetBinary(const cPXString& section, const cPXString& key, const void* bytes,
                           Uint32 length)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (!bytes && length > 0)
        return false;
    std::string text;
    text.reserve(2 * static_cast<size_t>(length));
    const auto* data = static_cast<const Uint8*>(bytes);
    for (Uint32 i = 0; i < length; ++i)
    {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    return SetValue(section, key, cPXString(text));
}

bool cPXIniFile::ForEachEntry(const cPXString& section, tEntryCallback callback, void* context)
{
    if (!_EnsureLoaded())
        return false;
    const sSection* found = _FindSection(section);
    if (!found)
        return false;
    // The entries are taken first, so a callback that changes this file does not upset the walk.
    // Every line but blanks and comments is one, a line without "=" being a key with no value.
    std::vector<std::pair<cPXString, cPXString>> entries;
    for (const sLine& line : found->lines)
        if (line.kind == eLineKind::Entry)
            entries.emplace_back(line.key, line.value);
        else if (line.kind == eLineKind::Other)
            entries.emplace_back(cPXString(_Trimmed(line.text)), cPXString());
    if (callback)
        for (const auto& [key, value] : entries)
            callback(key, value, context);
    return true;
}

bool cPXIniFile::ForEachSection(tSectionCallback callback, void* context)
{
    if (!_EnsureLoaded())
        return false;
    std::vector<std::pair<cPXString, cPXString>> names;
    for (const sSection& section : mSections)
    {
        cPXString lowered = section.name;
        lowered.MakeLower();
        const bool seen = std::any_of(names.begin(), names.end(),
                                      [&](const auto& name) { return name.first == lowered; });
        if (!seen)
            names.emplace_back(lowered, section.name);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    cPXString scratch;
    if (callback)
        for (const auto& name : names)
            callback(name.second, scratch, context);
    return true;
}

bool cPXIniFile::Save()
{
    if (!mbModified)
        return true;
    if (!_Write())
        return false;
    mbModified = false;
    return true;
}

bool cPXIniFile::Save(const cPXString& section, const cPXString& key, const cPXString& value)
{
    return SetValue(section, key, value) && Save();
}

bool cPXIniFile::Close()
{
    const bool written = Save();
    _Forget();
    mbModified = false;
    return written;
}

bool cPXIniFile::_EnsureLoaded()
{
    if (mbLoaded)
        return !mbUnreadable;
    mbLoaded = true;
    std::string text;
    mbUnreadable = !_ReadSource(text);
    if (!mbUnreadable)
        _Parse(_Decoded(text));
    return !mbUnreadable;
}

bool cPXIniFile::_ReadSource(std::string& text)
{
    if (mbHasText)
    {
        text = mText;
        return true;
    }
    if (mpFile)
        return (mpFile->IsOpen() ||
                mpFile->Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead)) &&
               _ReadWholeFile(*mpFile, text);
    if (mPath.IsEmpty() || !PXFileExists(mPath))
        return true;
    cPXFile file(mPath);
    return file.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead) &&
           _ReadWholeFile(file, text);
}

void cPXIniFile::_Parse(const std::string& text)
{
    std::vector<sLine>* lines = &mPreamble;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view raw(text.data() + start, end - start);
        start = end + 1;
        while (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);

        const std::string_view trimmed = _Trimmed(raw);
        sLine line;
        line.text = raw;
        if (trimmed.empty())
            line.kind = eLineKind::Blank;
        else if (trimmed.front() == ';')
            line.kind = eLineKind::Comment;
        else if (trimmed.front() == '[')
        {
            // A header cut short, with no "]", names the rest of the line.
            std::string_view name = trimmed.substr(1);
            name = name.substr(0, name.find(']'));
            mSections.push_back({cPXString(_Trimmed(name)), {}});
            lines = &mSections.back().lines;
            continue;
        }
        else if (const size_t equals = trimmed.find('='); equals != std::string_view::npos)
        {
            line.kind = eLineKind::Entry;
            line.key = cPXString(_Trimmed(trimmed.substr(0, equals)));
            line.value = cPXString(_Trimmed(trimmed.substr(equals + 1)));
        }
        lines->push_back(std::move(line));
    }
}

cPXIniFile::sSection* cPXIniFile::_FindSection(const cPXString& name)
{
    const cPXString wanted(_Trimmed(name.view()));
    for (sSection& section : mSections)
        if (section.name.IsEqual(wanted, false))
            return &section;
    return nullptr;
}

const cPXIniFile::sLine* cPXIniFile::_FindEntry(const cPXString& section, const cPXString& key)
{
    if (!_EnsureLoaded())
        return nullptr;
    const sSection* found = _FindSection(section);
    if (!found)
        return nullptr;
    const cPXString wanted(_Trimmed(key.view()));
    for (const sLine& line : found->lines)
        if (line.kind == eLineKind::Entry && line.key.IsEqual(wanted, false))
            return &line;
    return nullptr;
}

std::string cPXIniFile::_Compose() const
{
    std::string text;
    // A line that was not set keeps its bytes; a set entry is written in full, bytes and all.
    const auto append = [&text](const std::vector<sLine>& lines)
    {
        for (const sLine& line : lines)
        {
            if (line.bSet)
                text.append(line.key.view()).append(" = ").append(line.value.view());
            else
                text.append(line.text);
            text.append(kLineEnd);
        }
    };
    append(mPreamble);
    for (const sSection& section : mSections)
    {
        PXFormat(text, "[%s]%s", section.name.c_str(), kLineEnd);
        append(section.lines);
    }
    return text;
}

bool cPXIniFile::_Write()
{
    if (!mbLoaded || mbUnreadable)
        return false;
    if (mbHasText)
    {
        mText = _Compose();
        return true;
    }
    const std::string text = _Encoded(_Compose());
    if (mpFile)
    {
        cIPXFile& file = *mpFile;
        Uint32 access = 0;
        Uint32 creation = 0;
        Uint32 share = 0;
        if (file.GetOpenFlags(access, creation, share) && !(access & kPXFileAccessWrite))
            file.Close();
        return (file.IsOpen() || file.Open(kPXFileAccessRead | kPXFileAccessWrite,
                                           kPXFileOpenAlways, kPXFileShareRead)) &&
               file.SeekToStart() == 0 &&
               file.WriteExact(text.data(), static_cast<Uint32>(text.size())) &&
               file.SetLength(static_cast<Uint32>(text.size())) && file.Flush();
    }
    if (mPath.IsEmpty())
        return false;
    // A read-only file stays as it is, as it would on a system that refuses to write it.
    if (PXFileExists(mPath) && !PXFileHasAccess(mPath, kPXAccessWrite))
        return false;
    return PXPlatformReplaceFileContents(PXToSystemPath(mPath.view()).c_str(), text.data(),
                                         text.size());
}

void cPXIniFile::_Forget()
{
    mbLoaded = false;
    mbUnreadable = false;
    mPreamble.clear();
    mSections.clear();
}
