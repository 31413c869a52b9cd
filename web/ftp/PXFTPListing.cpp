/*
 * Turns the text of a directory listing into names, each marked as a directory or a file.
 * ParseListing cuts the text into lines with GetLine, and ParseListingLine hands each line to the
 * reader for the server's system; a line the reader refuses is left out and the parse goes on.
 * Lines and words are views into the caller's text, and an entry gets its own copy of the name.
 */
#include "web/ftp/PXFTPListing.h"

namespace
{

std::string_view _WithoutLineEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

bool _IsDots(std::string_view name)
{
    return name == "." || name == "..";
}

bool _Entry(cPXFTPListEntry& out, std::string_view name, Uint32 kind)
{
    // Checked before anything is written, so a refused name leaves the entry as it was.
    if (name.empty())
        return false;
    out.name = cPXString(std::string(name));
    out.kind = kind;
    return true;
}

bool _ParseUnix(std::string_view line, cPXFTPListEntry& out)
{
    if (line.empty())
        return false;
    std::string_view name = LastWord(line);
    const char first = line.front();
    if (first == 'd' || first == 'l')
    {
        // A closing slash is no part of the name: "pub/" gives "pub".
        if (!name.empty() && (name.back() == '/' || name.back() == '\\'))
            name.remove_suffix(1);
        if (first == 'l')
        {
            // A link's last word is its target, so the name is taken from before the arrow:
            // "latest -> pub/v2" gives "latest". A link counts as a directory whatever it points
            // to.
            const std::size_t arrow = line.find(" ->");
            if (arrow == std::string_view::npos)
                return false;
            name = LastWord(line.substr(0, arrow));
            return _Entry(out, name, kPXFTPEntryDirectory);
        }
        return !_IsDots(name) && _Entry(out, name, kPXFTPEntryDirectory);
    }
    if (first == '-' || first == 'f')
        return _Entry(out, name, kPXFTPEntryFile);
    // Lines such as "total 12" end here, as their first character marks no entry.
    return false;
}

bool _ParseVMS(std::string_view line, cPXFTPListEntry& out)
{
    if (line.empty() || line.front() == ' ')
        return false;
    // The semicolon before the version number marks an entry; headings without one are refused.
    const std::size_t version = line.find(';');
    if (version == std::string_view::npos)
        return false;
    const std::string_view before = line.substr(0, version);
    // "DOCS.DIR;1" gives the directory "DOCS". The comparison is case-sensitive, and a bare ".DIR"
    // is too short to leave a name.
    if (before.size() > 4 && before.substr(before.size() - 4) == ".DIR")
        return _Entry(out, before.substr(0, before.size() - 4), kPXFTPEntryDirectory);
    // A file keeps its version: "README.TXT;1 12" gives "README.TXT;1". Where no blank or tab is
    // found, substr takes the whole rest.
    std::string_view word = line.substr(0, line.find(' '));
    word = word.substr(0, word.find('\t'));
    return _Entry(out, _WithoutLineEnd(word), kPXFTPEntryFile);
}

bool _ParseWindowsNT(std::string_view line, cPXFTPListEntry& out)
{
    // A mode string such as "drwxr-xr-x" has a dash at index 8, where a line starting with
    // "01-15-99 " has a blank; this tells a Unix layout from the server's own.
    if (line.size() > 8 && line[8] == '-')
        return _ParseUnix(line, out);
    line = _WithoutLineEnd(line);
    const std::size_t dir = line.find("<DIR>");
    if (dir != std::string_view::npos)
    {
        const std::size_t space = line.rfind(' ');
        // With the last blank before the mark, nothing follows "<DIR>" that could be a name.
        if (space == std::string_view::npos || space < dir)
            return false;
        const std::string_view name = line.substr(space + 1);
        return !_IsDots(name) && _Entry(out, name, kPXFTPEntryDirectory);
    }
    const std::size_t space = line.rfind(' ');
    if (space == std::string_view::npos)
        return false;
    return _Entry(out, line.substr(space + 1), kPXFTPEntryFile);
}

bool _ParseWindowsNTL8(std::string_view line, cPXFTPListEntry& out)
{
    line = _WithoutLineEnd(line);
    const bool directory = line.substr(0, 5) == "d    ";
    // The name starts 51 characters after a fixed point: the line's start for a directory, the
    // first run of five blanks for a file. With the run at index 10 it starts at index 61, so a
    // line of 61 characters has no name and is refused.
    const std::size_t run = directory ? 0 : line.find("     ");
    if (run == std::string_view::npos || run + 51 >= line.size())
        return false;
    return _Entry(out, line.substr(run + 51), directory ? kPXFTPEntryDirectory : kPXFTPEntryFile);
}

bool _ParsePC(std::string_view line, cPXFTPListEntry& out)
{
    line = _WithoutLineEnd(line);
    if (line.find("<DIR>") != std::string_view::npos ||
        line.find("<dir>") != std::string_view::npos)
    {
        const std::string_view name = line.substr(0, line.find(' '));
        return !_IsDots(name) && _Entry(out, name, kPXFTPEntryDirectory);
    }
    if (line.empty())
        return false;
    // Name and extension stand in fixed columns, 0 to 7 and 9 to 11: "README   TXT" gives
    // "README.TXT". A blank extension adds no dot.
    std::string_view base = line.substr(0, 8);
    base = base.substr(0, base.find(' '));
    std::string name(base);
    // substr throws when its start lies past the end, so short lines must not get there.
    if (line.size() > 9)
    {
        std::string_view extension = line.substr(9, 3);
        if (extension.find_first_not_of(' ') != std::string_view::npos)
        {
            extension = extension.substr(0, extension.find(' '));
            name += '.';
            name += extension;
        }
    }
    return _Entry(out, name, kPXFTPEntryFile);
}

} // namespace

std::string_view LastWord(std::string_view line)
{
    while (line.size() > 2 && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' ||
                               line.back() == '\t'))
        line.remove_suffix(1);
    // A tab separates words only in a line without blanks; otherwise the last blank decides, and
    // tabs right after it are dropped below.
    std::size_t cut = line.rfind(' ');
    if (cut == std::string_view::npos)
        cut = line.rfind('\t');
    if (cut == std::string_view::npos)
        return line;
    std::string_view word = line.substr(cut + 1);
    while (!word.empty() && (word.front() == ' ' || word.front() == '\t'))
        word.remove_prefix(1);
    return word;
}

bool GetLine(std::string_view text, std::size_t& position, std::string_view& line)
{
    if (position >= text.size())
        return false;
    const std::size_t end = text.find('\n', position);
    // For "a\nb" the first call gives "a\n" and moves to 2, the second gives "b" and moves to 3,
    // and the third returns false.
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    line = text.substr(position, next - position);
    position = next;
    return true;
}

bool ParseListingLine(std::string_view line, cPXFTPListEntry& out, Uint32 systemType)
{
    switch (systemType)
    {
        case kPXFTPSystemMultiNet:
        case kPXFTPSystemVMS:
            return _ParseVMS(line, out);
        case kPXFTPSystemWindowsNT:
            return _ParseWindowsNT(line, out);
        case kPXFTPSystemWindowsNTL8:
            return _ParseWindowsNTL8(line, out);
        case kPXFTPSystemPC:
            return _ParsePC(line, out);
        default:
            // Any system type not named above is read in this layout too.
            return _ParseUnix(_WithoutLineEnd(line), out);
    }
}

bool ParseListing(std::string_view text, Uint32 systemType, std::vector<cPXFTPListEntry>& out)
{
    out.clear();
    std::size_t position = 0;
    std::string_view line;
    while (GetLine(text, position, line))
    {
        cPXFTPListEntry entry;
        if (ParseListingLine(line, entry, systemType))
            out.push_back(entry);
    }
    return true;
}
