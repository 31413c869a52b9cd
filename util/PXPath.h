#pragma once

#include "util/cPXString.h"

#include <string>
#include <string_view>

// Path texts. Both '/' and '\' separate folders on input; a separator this module adds is '/'.
// There are no drive letters, so the drive part of a path is always empty. Every function takes
// its text before writing an output, so an output may be one of the inputs.

// What the file system is given: the path with every '\' turned into '/'.
std::string PXToSystemPath(std::string_view path);
bool PXIsPathSeparator(char c);
// Whether a component of the path, between separators of either kind, is "..": a path that may
// step out of the folder it is taken in.
bool PXHasParentStep(std::string_view path);

// The folder part with its trailing separator, empty for a bare name.
void PXGetPathDirectory(const cPXString& path, cIKWString& out);
// The part after the last separator, without its extension unless asked; true when not empty.
bool PXGetPathFileName(const cPXString& path, cIKWString& out, bool withExtension);
// The name's part from its last '.', the dot included; true when not empty.
bool PXGetPathExtension(const cPXString& path, cIKWString& out);
// A leading separator: the path starts at the root.
bool PXIsAbsolutePath(const cPXString& path);

void PXSplitPathParts(const cPXString& path, cIKWString& drive, cIKWString& folder,
                      cIKWString& name, cIKWString& extension);
// The same into buffers of kPXPathPartSize bytes, each cut on a character boundary to at most
// 255 bytes; a null buffer is skipped.
constexpr Uint32 kPXPathPartSize = 256;
void PXSplitPathParts(const char* path, char* drive, char* folder, char* name, char* extension);
// The folder with its trailing separator and the name with its extension.
void PXSplitPath(const cPXString& path, cIKWString& folder, cIKWString& name);

// Splits a path from its end into at most count pieces, each ending in a separator: piece 0 is
// the last component, piece 1 the one before, and the piece at the limit is the whole remaining
// front of the path (for two pieces, the parent folder). The root of an absolute path is a piece
// of its own. count receives the number of pieces; an empty path, or a component of 255 bytes or
// more, gives 0 and false.
constexpr Uint32 kPXPathPieceSize = 260;
bool PXGetTrailingPathComponents(const char* path, char pieces[][kPXPathPieceSize], Sint32& count);

// An absolute path as it is; a relative one joined to the base folder, or to the current folder
// when the base is empty.
bool PXMakeFullPath(cIKWString& out, const cPXString& path, const cPXString& base);

// The longest name the file system takes, in bytes.
constexpr Uint32 kPXMaxFileNameBytes = 255;
// Keeps the characters that file names allow, cut to kPXMaxFileNameBytes without splitting a
// character.
void PXFilterFileName(const cPXString& text, cIKWString& out);
inline void PXMakeValidFileName(const cPXString& text, cIKWString& out)
{
    PXFilterFileName(text, out);
}
// Whether the text can name a file or folder: not empty, not "." or "..", at most
// kPXMaxFileNameBytes, only allowed characters and no reserved device name.
bool PXIsValidFileName(const cPXString& name);

// '*' matches any run of characters (also none), '?' one character, anything else itself; the
// whole text must be used. Without case sensitivity both are lower-cased first.
bool PXWildcardMatch(const cPXString& text, const cPXString& pattern, bool caseSensitive);
inline bool PXPathQuery(const cPXString& name, const cPXString& pattern, bool caseSensitive)
{
    return PXWildcardMatch(name, pattern, caseSensitive);
}
bool PXHasWildcards(std::string_view text);
