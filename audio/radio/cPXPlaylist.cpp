/*
 * Turns the text of a playlist into entries with a title, a resolved file and a length. Read loads
 * the file and hands its bytes to ReadText, which picks a parser by the first line; the parsers
 * pull lines through _NextLine and store entries through _Append. They share the text and the read
 * position mAt, so a line taken by one call is gone for the next unless mAt is set back. A parser
 * that meets a line it cannot accept gives up on the whole list.
 */
#include "audio/radio/cPXPlaylist.h"

#include "util/PXFileSystem.h"
#include "util/PXPath.h"
#include "util/PXText.h"
#include "util/cIPXFile.h"
#include "util/cPXFile.h"

#include <climits>
#include <cstring>

namespace
{

cPXString PlaylistBackslashPath(const cPXString& path)
{
    cPXString out(path);
    for (Uint32 i = 0; i < out.size(); ++i)
    {
        if (out[i] == '/')
            out[i] = '\\';
    }
    return out;
}

bool PlaylistBeginsWithKey(const cPXString& line, const char* key)
{
    return line.BeginsWith(key, static_cast<Uint32>(std::strlen(key)));
}

// The text after the first '=', or the whole line when it has none.
cPXString PlaylistAfterEquals(const cPXString& line)
{
    const Sint32 at = line.Find('=');
    return at < 0 ? line : line.Mid(static_cast<Uint32>(at) + 1);
}

} // namespace

bool cPXPlaylist::Read(const cPXString& path)
{
    cPXString target;
    // Relative entries are resolved against the folder of the real file, so a shortcut is followed
    // before the folder is taken. A path that is no shortcut stands for itself.
    if (!PXResolveShortcut(path, target))
        target = path;
    mPath = target;
    cPXString folder;
    PXGetPathDirectory(mPath, folder);

    // The given path is opened, not the shortcut's target: the system follows the link itself.
    cPXFile file(cPXString(PXToSystemPath(path.view())));
    if (!file.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
        return false;
    const Uint32 size = file.GetSize();
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxFileBytes)
        return false;
    std::vector<char> bytes(size);
    if (size != 0 && !file.ReadExact(bytes.data(), size))
        return false;
    return ReadText(bytes.data(), bytes.size(), folder);
}

bool cPXPlaylist::ReadText(const char* bytes, std::size_t size, const cPXString& folder)
{
    // ResolvePath splits at '\' only, so the folder must be converted before the first _Append.
    mFolder = PlaylistBackslashPath(folder);
    if (size > kMaxFileBytes)
        return false;
    // A zero byte inside the file reads as a space; one as the very last byte is the file's own
    // terminator and ends the text, so it never becomes a name of its own.
    if (size != 0 && bytes[size - 1] == '\0')
        --size;
    mText.Assign(bytes, static_cast<Uint32>(size));
    for (Uint32 i = 0; i < mText.size(); ++i)
    {
        if (mText[i] == '\0')
            mText[i] = ' ';
    }
    mAt = 0;

    cPXString first;
    // Leading blank lines are skipped here too. Once a header matches, mAt stands behind it and
    // the parser starts with the first real line.
    if (_NextLine(first))
    {
        if (first.IsEqual("#EXTM3U"))
            return _ParseExtendedM3U();
        if (first.IsEqual("[playlist]"))
            return _ParsePLS();
    }
    // Without a header the first line is an entry itself, so reading starts again from the top. An
    // empty text also ends up here and succeeds with no entries.
    mAt = 0;
    return _ParsePlainM3U();
}

bool cPXPlaylist::_NextLine(cPXString& line)
{
    const std::string& text = mText.str();
    // Line ends count as blanks here, so empty lines and both characters of a CR LF pair are
    // passed over, and a returned line has at least one character.
    const std::size_t start = text.find_first_not_of(" \t\n\r", mAt);
    if (start == std::string::npos)
    {
        mAt = static_cast<Uint32>(text.size());
        return false;
    }
    std::size_t end = text.find_first_of("\n\r", start);
    if (end == std::string::npos)
        end = text.size();
    // Left on the line end, which the next call skips.
    mAt = static_cast<Uint32>(end);
    cPXString raw(text.data() + start, static_cast<Sint32>(end - start));
    raw.Trim();
    // A line that cannot be converted is kept with its bytes as they are instead of being dropped.
    if (!PXStringToUTF8(raw, kPXEncodingCurrent, line))
        line = raw;
    return true;
}

bool cPXPlaylist::_Append(const cPXString& title, const cPXString& path, Sint32 length)
{
    // The entry after the 4096th makes the parser fail; the list is not cut short silently.
    if (mEntries.size() >= kMaxEntries)
        return false;
    mEntries.push_back({title, ResolvePath(mFolder, path), length});
    return true;
}

bool cPXPlaylist::_ParseExtendedM3U()
{
    cPXString line;
    while (_NextLine(line))
    {
        // Entries come strictly in pairs, an info line and then a path. Anything else in the place
        // of the info line ends the parse with false.
        if (!PlaylistBeginsWithKey(line, "#EXTINF:"))
            return false;
        cPXString rest = line.Mid(static_cast<Uint32>(line.Find(':')) + 1);
        Sint32 length = 0;
        const Sint32 comma = rest.Find(',');
        // "#EXTINF:215,Some Song" gives length 215 and title "Some Song". Without a comma the
        // whole rest is the title and the length stays 0.
        if (comma >= 0)
        {
            length = ReadNumber(rest.Left(static_cast<Uint32>(comma)));
            rest = rest.Mid(static_cast<Uint32>(comma) + 1);
        }
        cPXString path;
        if (!_NextLine(path) || !_Append(rest, path, length))
            return false;
    }
    return true;
}

bool cPXPlaylist::_ParsePlainM3U()
{
    cPXString line;
    while (_NextLine(line))
    {
        cPXString title;
        // The '\' copy serves only to find the file name for the title; the entry's path is passed
        // on as written.
        PXGetPathFileName(PlaylistBackslashPath(line), title, false);
        if (!_Append(title, line, 0))
            return false;
    }
    return true;
}

bool cPXPlaylist::_ParsePLS()
{
    cPXString line;
    if (!_NextLine(line))
        return true;
    Sint32 count = 0;
    // At the top of each round, line holds a line that has been read but not yet used. Lines other
    // than File are skipped, and running out of text before the count line is a failure.
    while (!PlaylistBeginsWithKey(line, "NumberOfEntries"))
    {
        if (!PlaylistBeginsWithKey(line, "File"))
        {
            if (!_NextLine(line))
                return false;
            continue;
        }
        const cPXString path = PlaylistAfterEquals(line);
        cPXString next;
        if (!_NextLine(next))
            return false;
        cPXString title;
        // True while next holds a line this entry has not used. A Title or Length line clears it,
        // and another line is then fetched, so next can become line below. A Length without a
        // Title before it is left for the loop to skip, and the length stays 0.
        bool pending = true;
        if (PlaylistBeginsWithKey(next, "Title"))
        {
            title = next.Find('=') < 0 ? cPXString() : PlaylistAfterEquals(next);
            pending = false;
        }
        Sint32 length = 0;
        if (!pending)
        {
            if (!_NextLine(next))
                return false;
            if (PlaylistBeginsWithKey(next, "Length"))
                length = next.Find('=') < 0 ? 0 : ReadNumber(PlaylistAfterEquals(next));
            else
                pending = true;
        }
        if (!pending && !_NextLine(next))
            return false;
        if (!_Append(title, path, length))
            return false;
        ++count;
        line = next;
    }
    // The key and its '=' take 16 characters, so "NumberOfEntries=3" leaves "3". The number must
    // match the File lines counted above it, and whatever follows is not read.
    const Sint32 written = line.size() > 16 ? ReadNumber(line.Mid(16)) : 0;
    return written == count;
}

cPXString cPXPlaylist::ResolvePath(const cPXString& base, const cPXString& path)
{
    // Parts are added straight onto base, so it should end in '\'. From "C:\Music\Lists\", the
    // path "..\Rock\a.mp3" first cuts the result to "C:\Music\" and then adds "Rock\" and "a.mp3".
    std::string result = base.str();
    const std::string& text = path.str();
    std::size_t at = 0;
    while (at < text.size())
    {
        const std::size_t left = text.size() - at;
        std::size_t end;
        if (text[at] == '\\')
        {
            // A server root: up to the backslash after the host's name ("\\host\").
            const std::size_t slash = left > 2 ? text.find('\\', at + 2) : std::string::npos;
            end = slash == std::string::npos ? text.size() : slash + 1;
            result.assign(text, at, end - at);
        }
        else if (left > 1 && text[at + 1] == ':')
        {
            const std::size_t slash = text.find('\\', at);
            end = slash == std::string::npos ? text.size() : slash + 1;
            result.assign(text, at, end - at);
        }
        else
        {
            const std::size_t slash = text.find('\\', at);
            end = slash == std::string::npos ? text.size() : slash + 1;
            if (text[at] == '.')
            {
                std::size_t dots = 0;
                while (at + dots < end && text[at + dots] == '.')
                    ++dots;
                // One dot stays in the folder, and each further one removes the last folder but
                // keeps the '\' before it. Climbing above the drive leaves an empty result.
                for (std::size_t up = 1; up < dots; ++up)
                {
                    if (!result.empty() && result.back() == '\\')
                        result.pop_back();
                    const std::size_t last = result.rfind('\\');
                    result.resize(last == std::string::npos ? 0 : last + 1);
                }
            }
            else
            {
                result.append(text, at, end - at);
            }
        }
        at = end;
    }
    return cPXString(result);
}

Sint32 cPXPlaylist::ReadNumber(const cPXString& text)
{
    const std::string& s = text.str();
    std::size_t at = 0;
    while (at < s.size() && (s[at] == ' ' || (s[at] >= '\t' && s[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < s.size() && (s[at] == '+' || s[at] == '-'))
        negative = s[at++] == '-';
    Sint64 value = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9')
    {
        value = value * 10 + (s[at++] - '0');
        // Held one above INT_MAX, so the smallest Sint32 can still be reached after the sign is
        // applied and the next digit cannot overflow. "99999999999" gives 2147483647, with a minus
        // -2147483648; text without digits gives 0.
        if (value > static_cast<Sint64>(INT_MAX) + 1)
            value = static_cast<Sint64>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<Sint32>(value);
}
