/*
 * Answers each read and write of a setting by parsing the whole text file anew, so nothing is
 * cached between calls. A read passes through _NormalKey, _ReadFile, _Parse and the two find
 * helpers without a lock, relying on writers to swap the file in one rename. A write takes the
 * lock first, then reads, parses, changes one entry, formats and replaces the file; reading before
 * the lock could lose a value stored by another writer in between. _Parse and _Format have to
 * agree on the line forms, because a write sends the whole file through both.
 */
#include "platform/cPXRegistryStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// A value, or a line of the file that is none (another tool's value form, a comment, a repeated
// name), which a write keeps as it stands.
struct sEntry
{
    std::string name;
    cPXRegistryStore::sValue value;
    // When set, line holds the raw text to write back, while name and value stay unused.
    bool kept = false;
    std::string line;
};

// Entries keep their file order, so a write changes the place of no setting it leaves alone.
struct sKey
{
    // Spelled as first met, since lookups ignore case; empty for the group of lines that stand
    // under no key.
    std::string path;
    std::vector<sEntry> entries;
};

using tKeys = std::vector<sKey>;

// _Parse drops this line and _Format writes it first, so repeated writes don't pile up headers.
constexpr std::string_view kStoreHeader = "; Varnholt 4 settings store";

// Works on ASCII alone and not by locale, so UTF-8 bytes pass unchanged and every process compares
// names alike.
char _Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool _SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (_Lower(a[i]) != _Lower(b[i]))
            return false;
    return true;
}

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
// count as below 0x20.
bool _HasControl(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

// '\' between parts, no empty parts; empty when the path names no key.
std::string _NormalKey(std::string_view path)
{
    std::string key;
    for (const char c : path)
    {
        const bool separator = c == '\\' || c == '/';
        // Skips a leading separator and the second of two in a row: "/Audio//Music/" becomes
        // "Audio\Music\" here, and the last separator goes after the loop.
        if (separator && (key.empty() || key.back() == '\\'))
            continue;
        key += separator ? '\\' : c;
    }
    if (!key.empty() && key.back() == '\\')
        key.pop_back();
    return key;
}

// Writes the form that _ReadQuoted undoes. Line ends have to be escaped because _Parse splits the
// file at '\n' before it looks at quotes.
void _AppendQuoted(std::string& out, std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        switch (c)
        {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Byte 0x07 becomes \x07: the high four bits pick the first digit and the low four
                // the second. Bytes from 0x80 up go out as they are, which keeps UTF-8 readable.
                if (byte < 0x20 || byte == 0x7F)
                {
                    out += "\\x";
                    out += hex[byte >> 4];
                    out += hex[byte & 15];
                }
                else
                    out += c;
        }
    }
    out += '"';
}

// Takes both letter cases, although _Format writes lower case, so hand-edited numbers are read
// too; -1 marks a character that is no digit.
int _HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at pos and moves pos past it.
bool _ReadQuoted(std::string_view line, size_t& pos, std::string& out)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    out.clear();
    // On success pos stands just after the closing quote, where the caller goes on. On failure out
    // may hold part of the text, so it must not be used.
    for (++pos; pos < line.size(); ++pos)
    {
        char c = line[pos];
        if (c == '"')
        {
            ++pos;
            return true;
        }
        if (c == '\\')
        {
            if (++pos >= line.size())
                return false;
            switch (line[pos])
            {
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;
                case 'x':
                {
                    // Both digits have to lie inside the line; pos still stands on the 'x' here.
                    if (pos + 2 >= line.size())
                        return false;
                    const int high = _HexDigit(line[pos + 1]), low = _HexDigit(line[pos + 2]);
                    if (high < 0 || low < 0)
                        return false;
                    c = static_cast<char>(high * 16 + low);
                    // Leaves pos on the second digit, as the loop's own step moves past it.
                    pos += 2;
                    break;
                }
                default:
                    c = line[pos];
            }
        }
        out += c;
    }
    return false;
}

// Accepts a line only when the whole of it fits one of the two value forms. For
// "Volume"=dword:0000002a the name ends with pos at 8, the rest starts at 9, and the eight digits
// give 42. On failure entry may be half filled, and _Parse then discards it.
bool _ParseValue(std::string_view line, sEntry& entry)
{
    size_t pos = 0;
    if (!_ReadQuoted(line, pos, entry.name) || pos >= line.size() || line[pos] != '=')
        return false;
    const std::string_view rest = line.substr(pos + 1);
    if (rest.substr(0, 6) == "dword:")
    {
        const std::string_view digits = rest.substr(6);
        // Exactly eight hex digits fill 32 bits, so the sum below can't overflow.
        if (digits.size() != 8)
            return false;
        std::uint32_t number = 0;
        for (const char c : digits)
        {
            const int digit = _HexDigit(c);
            if (digit < 0)
                return false;
            number = number * 16 + static_cast<std::uint32_t>(digit);
        }
        entry.value = cPXRegistryStore::sValue{cPXRegistryStore::eType::kNumber, {}, number};
        return true;
    }
    size_t textPos = pos + 1;
    entry.value = cPXRegistryStore::sValue{};
    // Text after the closing quote makes the line no value, so _Parse keeps it raw and a write
    // doesn't cut its tail off.
    return _ReadQuoted(line, textPos, entry.value.text) && textPos == line.size();
}

// Expects a path already passed through _NormalKey. The pointer is good until a key is added to
// the vector, which may move its elements.
sKey* _FindKey(tKeys& keys, std::string_view path)
{
    for (sKey& key : keys)
        if (_SameName(key.path, path))
            return &key;
    return nullptr;
}

sEntry* _FindEntry(sKey& key, std::string_view name)
{
    // Kept lines are passed over because their name is empty and would otherwise match a value
    // with an empty name.
    for (sEntry& entry : key.entries)
        if (!entry.kept && _SameName(entry.name, name))
            return &entry;
    return nullptr;
}

// One key per path, in its normal spelling, and one entry per name: where a file holds a path or
// a name twice, the first value is the one that counts, for reading and for writing alike.
tKeys _Parse(const std::string& text)
{
    tKeys keys;
    sKey* current = nullptr;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // A line keeps its bytes as the file holds them; only what it means is read without the
        // one '\r' of a CR LF end, so a kept line means the same when it is read back.
        const std::string_view raw(text.data() + start, end - start);
        // After a last line without '\n' this is one past the size, which ends the loop.
        start = end + 1;
        std::string_view line = raw;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
        {
            const std::string path = _NormalKey(line.substr(1, line.size() - 2));
            // A path met again goes on filling the first key of that path, so its sections are
            // merged on the next write.
            current = path.empty() ? nullptr : _FindKey(keys, path);
            if (!current && !path.empty())
            {
                keys.push_back(sKey{path, {}});
                // Taken after the push, which may have moved the keys that an older pointer led
                // to.
                current = &keys.back();
            }
            if (current)
                continue;
        }
        sEntry entry;
        if (current && _ParseValue(line, entry))
        {
            if (!_FindEntry(*current, entry.name))
                current->entries.push_back(std::move(entry));
            continue;
        }
        // Blank lines aren't kept, so a write removes them.
        if (line.empty() || line == kStoreHeader)
            continue;
        // Lines before the first key or after a key line that names none stay where they were,
        // under a key without a path, which no read or write reaches.
        if (!current)
        {
            keys.push_back(sKey{});
            current = &keys.back();
        }
        // A fresh entry, because the failed parse may have left a name or text in the other one.
        sEntry other;
        other.kept = true;
        other.line = raw;
        current->entries.push_back(std::move(other));
    }
    return keys;
}

// Gives each line a '\n' end. Kept lines still carry their own '\r' where they had one, while
// value lines lose theirs.
std::string _Format(const tKeys& keys)
{
    std::string out = std::string(kStoreHeader) + "\n";
    for (const sKey& key : keys)
    {
        // Lines under no key go out without a key line, so the next parse groups them the same
        // way.
        if (!key.path.empty())
        {
            out += '[';
            out += key.path;
            out += "]\n";
        }
        for (const sEntry& entry : key.entries)
        {
            if (entry.kept)
            {
                out += entry.line;
                out += '\n';
                continue;
            }
            _AppendQuoted(out, entry.name);
            out += '=';
            if (entry.value.type == cPXRegistryStore::eType::kNumber)
            {
                // "dword:", eight digits and the closing null take 15 bytes.
                char digits[16];
                std::snprintf(digits, sizeof digits, "dword:%08x", entry.value.number);
                out += digits;
            }
            else
                _AppendQuoted(out, entry.value.text);
            out += '\n';
        }
    }
    return out;
}

// The whole file, or an empty text when there is none.
bool _ReadFile(const std::string& path, std::string& out)
{
    out.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file counts as an empty store, so the first write can create it. Any other failure
    // must be reported, or _Write would replace an unreadable file with a single value.
    if (fd < 0)
        return errno == ENOENT;
    char buffer[8192];
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            close(fd);
            return n == 0;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
}

// write may take fewer bytes than asked, so this goes on from where it stopped and repeats a call
// that a signal interrupted.
bool _WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// "/a/b" gives "/a", "/b" gives "/", and a bare name gives ".".
std::string _Folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the parents first: "/a/b" tries "/a" and then "/a/b". Starting at 1 skips the empty part
// before a leading '/'. A folder that exists already is no failure, also when another process has
// just made it.
bool _MakeFolders(const std::string& folder)
{
    for (size_t at = 1; at <= folder.size(); ++at)
        if (at == folder.size() || folder[at] == '/')
        {
            const std::string part = folder.substr(0, at);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    return true;
}

// Writes the text beside the file, flushes it to disk and renames it over the file.
bool _ReplaceFile(const std::string& path, const std::string& text)
{
    // Lies in the same folder because rename can't cross file systems. The process id keeps
    // processes apart, and _Write's lock keeps apart the threads of one process.
    const std::string temporary = path + ".tmp." + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The flush comes before the rename, so that after a crash the new name can't lead to contents
    // that hadn't reached the disk.
    const bool written = _WriteAll(fd, text) && fsync(fd) == 0;
    // close stands first so that the descriptor is released on every path; the rename runs only
    // when writing, flushing and closing all succeeded.
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    // Flushes the rename itself. Its failure isn't reported, since the new file is already in
    // place for readers.
    const int folder = open(_Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        fsync(folder);
        close(folder);
    }
    return true;
}

// Holds an exclusive lock on the store's lock file for a scope.
class cFileLock
{
public:
    explicit cFileLock(const std::string& path)
        : mFd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        // Waits for as long as another holder has the lock. A signal only restarts the wait; any
        // other error leaves mFd at -1, which IsHeld reports.
        while (mFd >= 0 && flock(mFd, LOCK_EX) != 0)
            if (errno != EINTR)
            {
                close(mFd);
                mFd = -1;
            }
    }
    ~cFileLock()
    {
        // Closing the descriptor releases the lock; the lock file itself stays for the next
        // writer.
        if (mFd >= 0)
            close(mFd);
    }
    cFileLock(const cFileLock&) = delete;
    cFileLock& operator=(const cFileLock&) = delete;
    bool IsHeld() const { return mFd >= 0; }

private:
    int mFd;
};

} // namespace

std::string cPXRegistryStore::GetDefaultPath()
{
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A relative path is passed over and HOME is tried next, so the store doesn't depend on the
    // current folder.
    if (config && config[0] == '/')
        folder = config;
    else if (home && home[0] == '/')
        folder = std::string(home) + "/.config";
    else
        return {};
    return folder + "/Varnholt 4/registry.txt";
}

// On failure out is left as it was, so a caller can put its default there beforehand; ReadString
// and ReadNumber behave the same.
bool cPXRegistryStore::ReadValue(std::string_view keyPath, std::string_view valueName,
                                 sValue& out) const
{
    const std::string key = _NormalKey(keyPath);
    std::string text;
    if (key.empty() || !_ReadFile(mPath, text))
        return false;
    tKeys keys = _Parse(text);
    sKey* found = _FindKey(keys, key);
    const sEntry* entry = found ? _FindEntry(*found, valueName) : nullptr;
    if (!entry)
        return false;
    out = entry->value;
    return true;
}

bool cPXRegistryStore::ReadString(std::string_view keyPath, std::string_view valueName,
                                  std::string& out) const
{
    sValue value;
    if (!ReadValue(keyPath, valueName, value))
        return false;
    out = value.type == eType::kNumber ? std::to_string(value.number) : value.text;
    return true;
}

bool cPXRegistryStore::ReadNumber(std::string_view keyPath, std::string_view valueName,
                                  std::uint32_t& out) const
{
    sValue value;
    // A string that happens to hold digits isn't converted.
    if (!ReadValue(keyPath, valueName, value) || value.type != eType::kNumber)
        return false;
    out = value.number;
    return true;
}

bool cPXRegistryStore::WriteString(std::string_view keyPath, std::string_view valueName,
                                   std::string_view text) const
{
    return _Write(keyPath, valueName, sValue{eType::kString, std::string(text), 0});
}

bool cPXRegistryStore::WriteNumber(std::string_view keyPath, std::string_view valueName,
                                   std::uint32_t number) const
{
    return _Write(keyPath, valueName, sValue{eType::kNumber, {}, number});
}

bool cPXRegistryStore::_Write(std::string_view keyPath, std::string_view valueName,
                              const sValue& value) const
{
    const std::string key = _NormalKey(keyPath);
    // Key lines are written without escapes, so a '\n' in the path would break the file's lines.
    // Value names need no such check, as they are quoted. The folders come before the lock because
    // the lock file lies in them.
    if (key.empty() || _HasControl(key) || mPath.empty() || !_MakeFolders(_Folder(mPath)))
        return false;
    // A file of its own, because the rename gives the store a new inode and a lock on the old one
    // would no longer exclude anybody. It is held until this method returns, past the replacement.
    const cFileLock lock(mPath + ".lock");
    std::string text;
    if (!lock.IsHeld() || !_ReadFile(mPath, text))
        return false;
    tKeys keys = _Parse(text);
    sKey* target = _FindKey(keys, key);
    if (!target)
    {
        keys.push_back(sKey{key, {}});
        target = &keys.back();
    }
    sEntry* entry = _FindEntry(*target, valueName);
    // An existing entry keeps its place and the spelling of its name; the new value may change its
    // type.
    if (entry)
        entry->value = value;
    else
        target->entries.push_back(sEntry{std::string(valueName), value, false, {}});
    return _ReplaceFile(mPath, _Format(keys));
}
