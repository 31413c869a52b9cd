/*
 * Takes path texts apart, joins them, and checks or matches file names, working on the text alone
 * except when a relative path needs the current folder. The splitting functions share one helper
 * that returns views into its argument, so they copy the text or the parts before writing any
 * output. Lengths are counted in bytes of UTF-8, and cuts and wildcard steps move by whole
 * characters. No state is kept between calls.
 */
#include "util/PXPath.h"

#include "platform/PlatformFile.h"

#include <algorithm>
#include <cstring>

namespace
{

struct sPathParts
{
    std::string_view folder;
    std::string_view name;
    std::string_view extension;
};

// The three parts are views into path, valid only while its text lives, and joined in order they
// give the path back. "a/b.tar.gz" splits into "a/", "b.tar" and ".gz"; ".profile" has an empty
// name and is all extension.
sPathParts _Split(std::string_view path)
{
    sPathParts parts;
    size_t start = path.size();
    while (start > 0 && !PXIsPathSeparator(path[start - 1]))
        --start;
    parts.folder = path.substr(0, start);
    const std::string_view file = path.substr(start);
    const size_t dot = file.rfind('.');
    parts.name = dot == std::string_view::npos ? file : file.substr(0, dot);
    parts.extension = dot == std::string_view::npos ? std::string_view() : file.substr(dot);
    return parts;
}

void _Assign(cIKWString& out, std::string_view text)
{
    out.FromChar(text.data(), static_cast<Uint32>(text.size()));
}

bool _IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The longest start of the text that fits in limit bytes and ends on a character boundary.
size_t _CutLength(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    // text[cut] is the first byte left out. If it continues a character, that character began
    // before the cut, so the cut moves back to its lead byte: with limit 255 and a three-byte
    // character at 254, the result is 254.
    size_t cut = limit;
    while (cut > 0 && _IsContinuationByte(text[cut]))
        --cut;
    return cut;
}

void _CopyPart(std::string_view part, char* buffer)
{
    if (!buffer)
        return;
    const size_t length = _CutLength(part, kPXPathPartSize - 1);
    part.copy(buffer, length);
    buffer[length] = '\0';
}

bool _IsForbiddenNameChar(char c)
{
    // The unsigned cast keeps UTF-8 bytes from 0x80 up from passing as control characters. The
    // first test also takes '\0', which strchr would find as the end of its list.
    return static_cast<unsigned char>(c) < 0x20 || std::strchr("<>:\"/\\|?*", c) != nullptr;
}

bool _IsReservedDeviceName(std::string_view name)
{
    // Only the part before the first '.' counts, in either case, so "con.tar.gz" is reserved too.
    std::string base(name.substr(0, name.find('.')));
    std::transform(base.begin(), base.end(), base.begin(),
                   [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c); });
    static const char* const kReserved[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* reserved : kReserved)
        if (base == reserved)
            return true;
    // The length test lets "COM10" and "LPT" through; just the digits 1 to 9 make a device name.
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

// Bytes of the character at this position, which must be inside the text. A lead byte takes the
// continuation bytes after it, so '?' and '*' never stop in the middle of valid UTF-8.
size_t _CharLength(std::string_view text, size_t at)
{
    size_t end = at + 1;
    while (end < text.size() && _IsContinuationByte(text[end]))
        ++end;
    return end - at;
}

} // namespace

bool PXIsPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool PXHasParentStep(std::string_view path)
{
    size_t start = 0;
    // With <=, the empty component after a trailing separator is looked at too; start then passes
    // the size and the loop ends. Whole components are compared, so "a..b" does not match but
    // "a/.." does.
    while (start <= path.size())
    {
        size_t end = start;
        while (end < path.size() && !PXIsPathSeparator(path[end]))
            ++end;
        if (path.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

std::string PXToSystemPath(std::string_view path)
{
    std::string result(path);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

void PXGetPathDirectory(const cPXString& path, cIKWString& out)
{
    // Copied first, since out may be the same string as path and the view would then point into
    // text being overwritten.
    const std::string folder(_Split(path).folder);
    _Assign(out, folder);
}

bool PXGetPathFileName(const cPXString& path, cIKWString& out, bool withExtension)
{
    const sPathParts parts = _Split(path);
    std::string name(parts.name);
    if (withExtension)
        name += parts.extension;
    _Assign(out, name);
    return !name.empty();
}

bool PXGetPathExtension(const cPXString& path, cIKWString& out)
{
    const std::string extension(_Split(path).extension);
    _Assign(out, extension);
    return !extension.empty();
}

bool PXIsAbsolutePath(const cPXString& path)
{
    return !path.IsEmpty() && PXIsPathSeparator(path[0]);
}

void PXSplitPathParts(const cPXString& path, cIKWString& drive, cIKWString& folder,
                      cIKWString& name, cIKWString& extension)
{
    // The views point into this local copy, so clearing drive cannot disturb the later parts when
    // drive is also the path.
    const cPXString text(path);
    const sPathParts parts = _Split(text);
    drive.FromChar("", 0);
    _Assign(folder, parts.folder);
    _Assign(name, parts.name);
    _Assign(extension, parts.extension);
}

void PXSplitPathParts(const char* path, char* drive, char* folder, char* name, char* extension)
{
    const std::string text(path ? path : "");
    const sPathParts parts = _Split(text);
    _CopyPart({}, drive);
    _CopyPart(parts.folder, folder);
    _CopyPart(parts.name, name);
    _CopyPart(parts.extension, extension);
}

void PXSplitPath(const cPXString& path, cIKWString& folder, cIKWString& name)
{
    const cPXString text(path);
    const sPathParts parts = _Split(text);
    _Assign(folder, parts.folder);
    const std::string file = std::string(parts.name) + std::string(parts.extension);
    _Assign(name, file);
}

bool PXGetTrailingPathComponents(const char* path, char pieces[][kPXPathPieceSize], Sint32& count)
{
    // count carries the limit in and the number of pieces out. It is zeroed at once, so a failure
    // halfway leaves 0 even though earlier pieces have been written.
    const Sint32 limit = count;
    count = 0;
    std::string_view rest(path ? path : "");
    Sint32 made = 0;
    while (!rest.empty() && made < limit)
    {
        std::string piece;
        size_t end = rest.size();
        while (end > 0 && PXIsPathSeparator(rest[end - 1]))
            --end;
        // For "/a/b/c" and a limit of 2, the first round makes "c/" and leaves "/a/b/", which the
        // last round takes whole. With a larger limit the leftover "/" gives end == 0 and becomes
        // the root piece.
        if (made == limit - 1 || end == 0)
        {
            // The whole remaining front, or the root.
            piece = rest;
            rest = {};
        }
        else
        {
            size_t start = end;
            while (start > 0 && !PXIsPathSeparator(rest[start - 1]))
                --start;
            // With the separator that follows it, when there is one.
            piece = rest.substr(start, std::min(end + 1, rest.size()) - start);
            rest = rest.substr(0, start);
        }
        size_t length = piece.size();
        while (length > 0 && PXIsPathSeparator(piece[length - 1]))
            --length;
        // At most 254 bytes pass, so with the separator and the terminator a piece needs 256 of
        // its 260 bytes.
        if (length >= kPXMaxFileNameBytes)
            return false;
        // One separator ends the piece: the path's own when it has one there.
        const char separator = length < piece.size() ? piece[length] : '/';
        piece.resize(length);
        piece += separator;
        std::memcpy(pieces[made], piece.c_str(), piece.size() + 1);
        ++made;
    }
    count = made;
    return made > 0;
}

bool PXMakeFullPath(cIKWString& out, const cPXString& path, const cPXString& base)
{
    if (PXIsAbsolutePath(path))
    {
        const std::string copy(path.view());
        _Assign(out, copy);
        return true;
    }
    std::string folder(base.view());
    if (folder.empty() && !PlatformGetCurrentFolder(folder))
        return false;
    // A base that already ends in '/' or '\' gets no second separator.
    if (!PXIsPathSeparator(folder.back()))
        folder += '/';
    folder += path.view();
    _Assign(out, folder);
    return true;
}

void PXFilterFileName(const cPXString& text, cIKWString& out)
{
    std::string name;
    for (const char c : text.view())
        if (!_IsForbiddenNameChar(c))
            name += c;
    // The forbidden characters go first, so they use up none of the byte limit.
    name.resize(_CutLength(name, kPXMaxFileNameBytes));
    _Assign(out, name);
}

bool PXIsValidFileName(const cPXString& name)
{
    const std::string_view text = name.view();
    if (text.empty() || text.size() > kPXMaxFileNameBytes || text == "." || text == "..")
        return false;
    if (std::any_of(text.begin(), text.end(), _IsForbiddenNameChar))
        return false;
    return !_IsReservedDeviceName(text);
}

bool PXWildcardMatch(const cPXString& text, const cPXString& pattern, bool caseSensitive)
{
    cPXString t(text);
    cPXString p(pattern);
    if (!caseSensitive)
    {
        t.MakeLower();
        p.MakeLower();
    }
    const std::string_view s = t.view();
    const std::string_view w = p.view();
    // Greedy with one back-track point: the last '*' seen takes one more character each retry.
    size_t si = 0;
    size_t wi = 0;
    // starW is the place of the last '*' in the pattern and starS the place in the text where its
    // run ends for now; npos means no '*' has been met, so a mismatch is final.
    size_t starW = std::string_view::npos;
    size_t starS = 0;
    while (si < s.size())
    {
        // Tested before the literal case, so a '*' in the pattern stays a wildcard even where the
        // text holds a '*'.
        if (wi < w.size() && w[wi] == '*')
        {
            starW = wi++;
            starS = si;
        }
        else if (wi < w.size() && w[wi] == '?')
        {
            ++wi;
            si += _CharLength(s, si);
        }
        else if (wi < w.size() && w[wi] == s[si])
        {
            ++wi;
            ++si;
        }
        else if (starW != std::string_view::npos)
        {
            // For "aab" against "*ab", the first try matches "a" and fails on the second 'a'. The
            // run then grows to one character and "ab" fits. Earlier stars need no retry, as the
            // last one can absorb whatever they would.
            wi = starW + 1;
            starS += _CharLength(s, starS);
            si = starS;
        }
        else
            return false;
    }
    // The text is used up, so only stars, which may match nothing, can be left over in a matching
    // pattern.
    while (wi < w.size() && w[wi] == '*')
        ++wi;
    return wi == w.size();
}

bool PXHasWildcards(std::string_view text)
{
    return text.find_first_of("*?") != std::string_view::npos;
}
