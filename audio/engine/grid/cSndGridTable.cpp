/*
 * Turns grid text into header values and an array of cells. Both loaders copy their source into a
 * string and hand it to Parse, which reads a version line, passes over one line, reads the header
 * numbers, passes over another line and then takes one line per cell, row by row. Reading is
 * lenient: a field or line that cannot be read leaves the default in place and does not fail the
 * load. The line and field readers only hold views, so the text has to outlive them.
 */
#include "audio/engine/grid/cSndGridTable.h"

#include "audio/engine/grid/cSndGridCell.h"
#include "resdb/cIKWDBRecord.h"
#include "util/cPXFile.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <new>
#include <string>

namespace
{
// Reads one line of a grid text at a time: a line counts only up to its newline, so text after
// the last newline is never read.
class cSndGridLines
{
public:
    explicit cSndGridLines(std::string_view text) : mText(text) {}
    bool Next(std::string_view& line)
    {
        // Without a further newline the caller's line keeps its previous content, so the result
        // has to be checked before the line is used.
        const std::size_t end = mText.find('\n', mPos);
        if (end == std::string_view::npos)
            return false;
        line = mText.substr(mPos, end - mPos);
        // A carriage return before the newline stays in the line; the field readers treat it as
        // white space.
        mPos = end + 1;
        return true;
    }

private:
    std::string_view mText;
    std::size_t mPos = 0;
};

bool SndGridIsSpace(char c)
{
    // The cast is needed because std::isspace is undefined for negative values, which bytes above
    // 127 have where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Numbers of a line read one after another as "%ld" would, white space before each allowed;
// values past 32 bits saturate at their limits.
class cSndGridFields
{
public:
    explicit cSndGridFields(std::string_view line) : mLine(line) {}

    bool ReadNumber(Sint32& out)
    {
        SkipSpace();
        // Reads ahead on a copy, so a field that is not a number stays in place for the next read;
        // only the white space before it is consumed.
        std::size_t at = mPos;
        bool negative = false;
        if (at < mLine.size() && (mLine[at] == '-' || mLine[at] == '+'))
            negative = mLine[at++] == '-';
        const std::size_t digits = at;
        Sint64 value = 0;
        while (at < mLine.size() && std::isdigit(static_cast<unsigned char>(mLine[at])))
        {
            // The cap in each step keeps the product inside 64 bits however many digits follow.
            // Since 2^32 lies beyond both limits, 99999999999 still ends at 2147483647 and
            // -99999999999 at -2147483648.
            value = std::min<Sint64>(value * 10 + (mLine[at] - '0'), Sint64(1) << 32);
            ++at;
        }
        if (at == digits)
            return false;
        mPos = at;
        value = negative ? -value : value;
        out = static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                     std::numeric_limits<Sint32>::max()));
        return true;
    }
    bool ReadFlag(bool& out)
    {
        Sint32 value = 0;
        if (!ReadNumber(value))
            return false;
        // Any number other than 0 counts as true, so 2 and -1 do as well.
        out = value != 0;
        return true;
    }
    // One word without white space, cut at the longest name a cell keeps.
    bool ReadWord(std::string_view& out)
    {
        SkipSpace();
        std::size_t end = mPos;
        while (end < mLine.size() && !SndGridIsSpace(mLine[end]))
            ++end;
        if (end == mPos)
            return false;
        out = mLine.substr(mPos, std::min<std::size_t>(end - mPos, cSndGridCell::kMaxNameLength));
        // Moves past the whole word even when the name was cut, so the rest is not taken for
        // another field.
        mPos = end;
        return true;
    }

private:
    void SkipSpace()
    {
        while (mPos < mLine.size() && SndGridIsSpace(mLine[mPos]))
            ++mPos;
    }

    std::string_view mLine;
    std::size_t mPos = 0;
};

bool SndGridIsHexLetter(char c)
{
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The version after the word: decimal, or hexadecimal with a 0x prefix or a letter a-f among the
// leading digits.
Uint32 SndGridReadVersion(std::string_view rest)
{
    std::size_t at = 0;
    while (at < rest.size() && SndGridIsSpace(rest[at]))
        ++at;
    int base = 10;
    if (at + 1 < rest.size() && rest[at] == '0' && (rest[at + 1] == 'x' || rest[at + 1] == 'X'))
    {
        base = 16;
        at += 2;
    }
    std::size_t end = at;
    // The base is settled over the whole run before any digit is converted, so a late letter
    // changes the digits before it too: "10" gives 10, "1a" gives 26 and "0x10" gives 16.
    while (end < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[end])))
    {
        if (SndGridIsHexLetter(rest[end]))
            base = 16;
        ++end;
    }
    Uint64 value = 0;
    for (std::size_t i = at; i < end; ++i)
    {
        const char c = rest[i];
        const Uint32 digit = std::isdigit(static_cast<unsigned char>(c))
                                 ? Uint32(c - '0')
                                 : Uint32(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        // Holds at 0xFFFFFFFF instead of wrapping, so an overlong number cannot turn into a
        // version that Parse accepts.
        value = std::min<Uint64>(value * Uint64(base) + digit, 0xFFFFFFFFu);
    }
    return static_cast<Uint32>(value);
}

// Pairs "(column,row)" after the name: the line is cut at its first "(", and the list goes on
// while at least one character stands between a ")" and the next "(".
void SndGridReadExcluded(std::string_view line, cSndGridCell& cell)
{
    std::size_t open = line.find('(');
    if (open == std::string_view::npos || open == 0)
        return;
    while (open != std::string_view::npos)
    {
        const std::size_t close = line.find(')', open + 1);
        if (close == std::string_view::npos)
            return;
        sSndGridCellPair excluded;
        const std::string_view inner = line.substr(open + 1, close - open - 1);
        // "%ld,%ld": the comma must follow the first number directly.
        cSndGridFields first(inner);
        if (first.ReadNumber(excluded.column))
        {
            // numberEnd steps over the same space, sign and digits that ReadNumber took, which
            // shows whether the comma comes right after them. For "3,5" both are 1; for "3 ,5" the
            // comma is at 2 and the pair is dropped. With no comma at all, npos never equals
            // numberEnd.
            const std::size_t comma = inner.find(',');
            std::size_t numberEnd = 0;
            while (numberEnd < inner.size() && SndGridIsSpace(inner[numberEnd]))
                ++numberEnd;
            if (numberEnd < inner.size() && (inner[numberEnd] == '-' || inner[numberEnd] == '+'))
                ++numberEnd;
            while (numberEnd < inner.size() &&
                   std::isdigit(static_cast<unsigned char>(inner[numberEnd])))
                ++numberEnd;
            if (comma == numberEnd)
            {
                // White space before the second number is allowed, and whatever follows it is
                // ignored.
                cSndGridFields second(inner.substr(comma + 1));
                if (second.ReadNumber(excluded.row))
                    cell.ExcludedCells().push_back(excluded);
            }
        }
        // "(1,2) (3,4)" gives two pairs, while "(1,2)(3,4)" ends after the first. A malformed pair
        // is left out without ending the list.
        const std::size_t next = line.find('(', close + 1);
        if (next == std::string_view::npos || next == close + 1)
            return;
        open = next;
    }
}

void SndGridReadCell(std::string_view line, Sint32 version, cSndGridCell& cell)
{
    // The order of the reads is the order of the fields in the line, so moving one shifts the
    // meaning of everything after it. A setter that returns false ends the chain just like a
    // missing number, and the cell keeps what was set up to then.
    cSndGridFields fields(line);
    Sint32 number = 0;
    bool flag = false;
    // Each field is read only while the ones before it were.
    bool ok = fields.ReadNumber(number) && cell.SetVolume(number);
    ok = ok && fields.ReadFlag(flag) && cell.SetRandomVolume(flag);
    ok = ok && fields.ReadNumber(number) && cell.SetPanX(number);
    ok = ok && fields.ReadNumber(number) && cell.SetPanZ(number);
    ok = ok && fields.ReadFlag(flag) && cell.SetRandomDirection(flag);
    ok = ok && fields.ReadNumber(number) && cell.SetFadeIn(number);
    ok = ok && fields.ReadNumber(number) && cell.SetFadeTime(number);
    ok = ok && fields.ReadNumber(number) && cell.SetValue1(number);
    ok = ok && fields.ReadFlag(flag) && cell.SetFlag2(flag);
    ok = ok && fields.ReadNumber(number) && cell.SetLoopBeats(number);
    ok = ok && fields.ReadFlag(flag) && cell.SetLoop(flag);
    ok = ok && fields.ReadNumber(number) && cell.SetValue2(number);
    ok = ok && fields.ReadNumber(number) && cell.SetWeightClass(number);
    // Offsets beyond an octave have no frequency ratio.
    ok = ok && fields.ReadNumber(number) && cell.SetPitchMin(std::clamp(number, -12, 12));
    ok = ok && fields.ReadNumber(number) && cell.SetPitchMax(std::clamp(number, -12, 12));
    ok = ok && fields.ReadFlag(flag) && cell.SetFlag1(flag);
    ok = ok && fields.ReadNumber(number) && cell.SetGroup(number);
    // Version 7 has one more flag in front of the name. Reading it from an older line would run
    // into the name, fail and leave the cell without one.
    if (version == 7)
        ok = ok && fields.ReadFlag(flag) && cell.SetFlag3(flag);
    std::string_view name;
    if (ok && fields.ReadWord(name))
        cell.AssignName(name.data(), static_cast<Uint32>(name.size()));
    // Runs even when the chain above broke off, because the pairs are found by their brackets and
    // not by field position.
    SndGridReadExcluded(line, cell);
}

bool SndGridIsNone(const cPXString& name)
{
    const std::string_view text = name.view();
    static constexpr std::string_view kNone = "NONE";
    // The sizes have to match first, since std::equal reads as many characters from kNone as the
    // name has. Only the name is raised to upper case, so "none" and "None" match as well.
    return text.size() == kNone.size() &&
           std::equal(text.begin(), text.end(), kNone.begin(),
                      [](char a, char b)
                      { return std::toupper(static_cast<unsigned char>(a)) == b; });
}
} // namespace

cSndGridTable::~cSndGridTable()
{
    for (auto& row : mCells)
        for (cSndGridCell*& cell : row)
        {
            delete cell;
            cell = nullptr;
        }
}

cIKWUnknown* cSndGridTable::Create()
{
    return new (std::nothrow) cSndGridTable();
}

bool cSndGridTable::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    AddRef();
    return true;
}

Uint32 cSndGridTable::Release()
{
    if (mRefCount < 2)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

cSndGridCell* cSndGridTable::GetCell(Sint32 row, Sint32 column) const
{
    // Checks against the array and not against rows and columns; an entry beyond the table's own
    // size is simply null.
    if (row < 0 || column < 0 || row >= kMaxSize || column >= kMaxSize)
        return nullptr;
    return mCells[row][column];
}

void cSndGridTable::SetCell(Sint32 row, Sint32 column, cSndGridCell* cell)
{
    // The table takes over the cell and frees the one it replaces, so the stored cell must not be
    // passed in again. There is no range check; Parse stays within bounds by clamping rows and
    // columns.
    delete mCells[row][column];
    mCells[row][column] = cell;
}

bool cSndGridTable::LoadFromStream(cIKWDBRecord& record)
{
    const Uint32 size = record.GetSize();
    if (size == 0)
        return false;
    // Sized in 64 bits: size + 1 must not wrap for a record of 0xFFFFFFFF bytes.
    std::string text;
    try
    {
        text.resize(std::size_t(size));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    if (!record.Read(text.data(), size))
        text.clear();
    return Parse(text);
}

bool cSndGridTable::LoadFromFile(const cIKWString& path)
{
    cPXFile file;
    file.SetPath(path);
    if (!file.Open(1, 2, 1))
        return false;
    const Uint32 size = file.GetSize();
    if (size == 0 || size == 0xFFFFFFFFu)
        return false;
    std::string text;
    try
    {
        text.resize(std::size_t(size));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Goes in as the room in the buffer and comes back as the amount read. The std::min below
    // keeps the resize from growing the text.
    Uint32 read = size;
    if (!file.Read(text.data(), read))
        read = 0;
    file.Close();
    // Only what was actually read is grid text.
    text.resize(std::min(read, size));
    return Parse(text);
}

bool cSndGridTable::Parse(std::string_view text)
{
    static constexpr std::string_view kWord = "version";
    // Text that does not start with this word still counts as loaded: the header defaults stay and
    // each entry is null, because cells are made only further down.
    if (text.substr(0, kWord.size()) != kWord)
        return true;
    cSndGridLines lines(text);
    std::string_view line;
    if (!lines.Next(line))
        return true;
    const Uint32 number = SndGridReadVersion(line.substr(kWord.size()));
    // Any other number leaves version at 0, which tells such a table from a parsed one.
    if (number < 5 || number > 7)
        return true;
    version = static_cast<Sint32>(number);
    // The line after the version is passed over without looking at it.
    lines.Next(line);
    if (lines.Next(line))
    {
        cSndGridFields fields(line);
        // This is the order of the numbers in the text, which differs from the order of the
        // members. The first one that cannot be read ends the loop and the rest keep their
        // defaults.
        Sint32* const header[] = {
            &volume,    &zoned,     &densityBase,      &voiceLimit,   &rows,
            &columns,   &tempo,     &beatsPerCycle,    &columnRadius, &rowRadius,
            &reserved1, &reserved2, &densityPerColumn, &densityPerRow};
        for (Sint32* value : header)
            if (!fields.ReadNumber(*value))
                break;
    }
    // The cell arrays hold 64 x 64, and a window wider than the table means nothing.
    rows = std::clamp(rows, 1, kMaxSize);
    // A count of 0 becomes 1 and 200 becomes 64, so the loops below make at least one cell and
    // never index outside mCells.
    columns = std::clamp(columns, 1, kMaxSize);
    rowRadius = std::clamp(rowRadius, 0, kMaxSize);
    columnRadius = std::clamp(columnRadius, 0, kMaxSize);
    // Passes over the line between the header and the cells. If it is missing, no cell line is
    // read either.
    bool more = lines.Next(line);
    for (Sint32 row = 0; row < rows; ++row)
        for (Sint32 column = 0; column < columns; ++column)
        {
            cSndGridCell* cell = new cSndGridCell();
            // Once a line is missing this stays false, and the remaining cells keep the values of
            // their constructor.
            more = more && lines.Next(line);
            if (more)
                SndGridReadCell(line, version, *cell);
            // A cell named NONE is stored as null, which is how GetCell reports an empty entry.
            if (SndGridIsNone(cell->GetName()))
            {
                delete cell;
                cell = nullptr;
            }
            SetCell(row, column, cell);
        }
    return true;
}
