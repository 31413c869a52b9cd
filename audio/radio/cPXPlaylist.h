#pragma once

#include "util/cPXString.h"

#include <cstddef>
#include <vector>

// One entry of a playlist: its title, its file resolved against the playlist's folder (with '\'
// separators; the file system gets '/' only when the file is opened) and the length the list
// gives, as written.
struct cPXPlaylistEntry
{
    cPXString title;
    cPXString file;
    Sint32 length = 0;
};

// Reads a playlist file in one of three text forms, told apart by the first line only:
// "#EXTM3U" (extended M3U), "[playlist]" (PLS) and anything else (plain M3U, a path a line).
// A reader is used for one file. Playlists come from outside the game: the file's size and the
// number of entries are bounded, and numbers saturate instead of overflowing.
class cPXPlaylist
{
public:
    static constexpr Uint32 kMaxFileBytes = 1u << 20;
    static constexpr Uint32 kMaxEntries = 4096;

    // True when the file was read and its form parsed; entries appended before a failure stay
    // but mean nothing then.
    bool Read(const cPXString& path);
    // The same on bytes already read, the playlist's folder given with either separator.
    bool ReadText(const char* bytes, std::size_t size, const cPXString& folder);

    const std::vector<cPXPlaylistEntry>& GetEntries() const { return mEntries; }
    const cPXString& GetPath() const { return mPath; }
    const cPXString& GetFolder() const { return mFolder; }

    // A relative entry path taken from base, both with '\' separators: ".." goes up a folder,
    // each further dot one more, a drive ("C:\") or server ("\\host\") root replaces the base.
    static cPXString ResolvePath(const cPXString& base, const cPXString& path);
    // Leading blanks, a sign and digits, as the C library reads them, held to the Sint32 range.
    static Sint32 ReadNumber(const cPXString& text);

private:
    bool _NextLine(cPXString& line);
    bool _Append(const cPXString& title, const cPXString& path, Sint32 length);
    bool _ParseExtendedM3U();
    bool _ParsePlainM3U();
    bool _ParsePLS();

    std::vector<cPXPlaylistEntry> mEntries;
    cPXString mPath;
    cPXString mFolder;
    cPXString mText;
    Uint32 mAt = 0;
};
