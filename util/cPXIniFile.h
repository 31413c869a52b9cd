#pragma once

#include "util/cIPXFile.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <vector>

// An INI file: sections opened by a "[name]" line, entries of the form "key = value". It reads
// its text from a path, from a file object it keeps (not a copy), or from text in memory, and
// only on the first query; a missing file is a file without sections. A line whose first
// non-blank character is ";" is a comment; an entry splits at its first "=", and key and value
// lose their surrounding blanks; a section runs to the next "[" line. Section and key names
// compare without regard to case; the first of repeated sections or keys is the one read and
// set, and walks see every line of a section. Setters only change the text in memory and mark it
// modified; Save, Close, SetPath and the destructor write it back, a path through a new file
// renamed over the old one so that a failed write never leaves a damaged file. A file that
// exists but could not be read is never written, so its contents cannot be lost. Every line not
// set keeps its bytes, the order of everything and the file's encoding (UTF-8 with or without
// its mark, UTF-16 of either byte order) are kept; set entries are written as "key = value".
class cPXIniFile
{
public:
    using tEntryCallback = void (*)(const cPXString& key, const cPXString& value, void* context);
    // The scratch string is the callback's to use.
    using tSectionCallback = void (*)(const cPXString& section, cPXString& scratch, void* context);

    cPXIniFile() = default;
    explicit cPXIniFile(const cPXString& path);
    explicit cPXIniFile(cIPXFile* file);
    virtual ~cPXIniFile();
    cPXIniFile(const cPXIniFile&) = delete;
    cPXIniFile& operator=(const cPXIniFile&) = delete;

    // Writes the previous file first when it was modified; false when that write failed.
    bool SetPath(const cPXString& path);
    void GetPath(cIKWString& out) const;
    // Takes the text as the whole file, with no file behind it: saving keeps the new text in
    // memory.
    bool SetText(const cPXString& text);

    bool HasSection(const cPXString& section);
    // False when the file is there but cannot be read, or when its text is no INI text: a line
    // that is no section header, entry, comment or blank, or a NUL byte. A missing file is an
    // empty INI file.
    bool IsWellFormed();

    // The value of a key; false when the section or the key is missing.
    bool GetValue(const cPXString& section, const cPXString& key, cIKWString& out);
    bool GetValueString(const cPXString& section, const cPXString& key, cIKWString& out)
    {
        return GetValue(section, key, out);
    }
    bool GetString(const cPXString& section, const cPXString& key, cIKWString& out)
    {
        return GetValue(section, key, out);
    }
    bool ReadValue(const cPXString& section, const cPXString& key, cIKWString& out)
    {
        return GetValue(section, key, out);
    }
    // The decimal number the value starts with (what follows it is ignored); false when it
    // starts with none or the number does not fit.
    bool GetValueInt(const cPXString& section, const cPXString& key, Sint32& out);
    bool GetInteger(const cPXString& section, const cPXString& key, Sint32& out)
    {
        return GetValueInt(section, key, out);
    }
    bool GetInt(const cPXString& section, const cPXString& key, Sint32& out)
    {
        return GetValueInt(section, key, out);
    }
    bool GetValueFloat(const cPXString& section, const cPXString& key, Float32& out);
    // The same reads with a default for a missing or unreadable value.
    cPXString ReadString(const cPXString& section, const cPXString& key,
                         const cPXString& defaultValue);
    Sint32 ReadInt(const cPXString& section, const cPXString& key, Sint32 defaultValue);
    Float32 ReadFloat(const cPXString& section, const cPXString& key, Float32 defaultValue);
    // Bytes stored as upper-case hexadecimal: the count decoded into the buffer, at most size;
    // 0 when the key is missing.
    Uint32 GetBinary(const cPXString& section, const cPXString& key, void* buffer, Uint32 size);

    // Adds the section and the key when missing. False for an empty section or key, and for
    // names or values that would not read back as written: a line end anywhere, "]" in a
    // section name, "=" in a key or a key that begins with "[" or ";".
    bool SetValue(const cPXString& section, const cPXString& key, const cPXString& value);
    bool SetValueString(const cPXString& section, const cPXString& key, const cPXString& value)
    {
        return SetValue(section, key, value);
    }
    bool SetString(const cPXString& section, const cPXString& key, const cPXString& value)
    {
        return SetValue(section, key, value);
    }
    bool SetValueInt(const cPXString& section, const cPXString& key, Sint32 value);
    bool SetInt(const cPXString& section, const cPXString& key, Sint32 value)
    {
        return SetValueInt(section, key, value);
    }
    bool SetBinary(const cPXString& section, const cPXString& key, const void* bytes,
                   Uint32 length);

    // Every line of the section but blanks and comments, in file order, empty keys and values
    // included (a line without "=" is a key with an empty value); false, with no call, when the
    // section is missing or the file cannot be read.
    bool ForEachEntry(const cPXString& section, tEntryCallback callback, void* context);
    bool Load(const cPXString& section, tEntryCallback callback, void* context)
    {
        return ForEachEntry(section, callback, context);
    }
    bool EnumSection(const cPXString& section, tEntryCallback callback, void* context)
    {
        return ForEachEntry(section, callback, context);
    }
    bool EnumerateSection(const cPXString& section, tEntryCallback callback, void* context)
    {
        return ForEachEntry(section, callback, context);
    }
    bool ForEachKeyInSection(const cPXString& section, tEntryCallback callback, void* context)
    {
        return ForEachEntry(section, callback, context);
    }
    // One call per section name, in ascending order of the names compared without regard to
    // case, with the name as first written; false when the file cannot be read.
    bool ForEachSection(tSectionCallback callback, void* context);

    // Writes the text when it was modified; true when nothing needed writing.
    bool Save();
    // Sets the value and writes the file at once.
    bool Save(const cPXString& section, const cPXString& key, const cPXString& value);
    bool IsModified() const { return mbModified; }
    // Writes a modified text, then forgets the sections; the next query reads the file again.
    // False when the write failed. A file object given at construction stays open and held.
    bool Close();

private:
    enum class eLineKind
    {
        Blank,
        Comment,
        Entry,
        Other
    };
    struct sLine
    {
        eLineKind kind = eLineKind::Other;
        // The line as read, without its line end.
        std::string text;
        cPXString key;
        cPXString value;
        // Set since the file was read: written from key and value rather than as read.
        bool bSet = false;
    };
    struct sSection
    {
        cPXString name;
        std::vector<sLine> lines;
    };

    enum class eEncoding
    {
        UTF8,
        UTF8Marked,
        UTF16LE,
        UTF16BE
    };

    std::string _Decoded(std::string_view bytes);
    std::string _Encoded(const std::string& text) const;
    bool _EnsureLoaded();
    bool _ReadSource(std::string& text);
    void _Parse(const std::string& text);
    sSection* _FindSection(const cPXString& name);
    const sLine* _FindEntry(const cPXString& section, const cPXString& key);
    std::string _Compose() const;
    bool _Write();
    void _Forget();

    cPXString mPath;
    cKWRefPtr<cIPXFile> mpFile;
    bool mbHasText = false;
    std::string mText;

    eEncoding mEncoding = eEncoding::UTF8;
    bool mbLoaded = false;
    bool mbUnreadable = false;
    bool mbModified = false;
    std::vector<sLine> mPreamble;
    std::vector<sSection> mSections;
};
