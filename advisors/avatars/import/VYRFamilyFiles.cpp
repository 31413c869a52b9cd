/*
 * Turns the raw bytes and text of a family import into structs, and cuts portraits out of face
 * pictures. An export file is unscrambled into a new file, whose INI text then yields the family
 * and its members; a member's name and guid give the picture name. The "MyPells.dat" entries have
 * a writer and a reader here that must agree byte for byte. No state is kept between calls, and
 * sizes and counts taken from the input are checked before they are used for indexing or looping.
 */
#include "advisors/avatars/import/VYRFamilyFiles.h"

#include "util/cPXFile.h"
#include "util/cPXIniFile.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr Uint32 kFamilyTrailerBytes = 4;
constexpr Uint32 kFamilyAccessRead = 1;
constexpr Uint32 kFamilyAccessWrite = 2;
constexpr Uint32 kFamilyCreateNew = 1;
constexpr Uint32 kFamilyOpenExisting = 2;
constexpr Uint32 kFamilyShare = 1;
// Each member needs four keys of at least this many bytes, so a count beyond what the text can
// hold is cut to that.
constexpr size_t kFamilyMinMemberBytes = 4 * sizeof("pells_familymember1_name");
constexpr Sint32 kFamilyFlatTolerance = 10;
constexpr Sint32 kFamilyPortraitLeft = 5;
constexpr Sint32 kFamilyPortraitTop = 2;
constexpr Uint32 kFamilyKeyColour = 0x00ff00ff;
// Three pixels at each corner as x, y in portrait coordinates. They are tied to the 36 by 41 size,
// with {35, 40} the last pixel, so a change of that size must change them too.
constexpr Sint32 kFamilyKeyedCorners[12][2] = {
    {0, 0},  {1, 0},  {0, 1},  {34, 0},  {35, 0},  {35, 1},
    {0, 39}, {0, 40}, {1, 40}, {35, 39}, {35, 40}, {34, 40},
};

bool _FamilyIniValue(cPXIniFile& ini, const char* section, const cPXString& key, cPXString& out)
{
    return ini.GetValue(cPXString(section), key, out);
}

bool _FamilyIsNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-' || c == '_';
}

// The components are made signed before subtracting, so 0x10 against 0x20 gives a gap of 16
// instead of wrapping around.
Sint32 _FamilyComponentGap(Uint32 a, Uint32 b, int shift)
{
    return std::abs(static_cast<Sint32>((a >> shift) & 0xff) -
                    static_cast<Sint32>((b >> shift) & 0xff));
}
} // namespace

void VYRUnscrambleFamilyBytes(std::vector<Uint8>& bytes)
{
    Uint8 previous = kVYRFamilyExportSeed;
    for (Uint8& byte : bytes)
    {
        // Saved before it is overwritten, because the next byte is keyed by the scrambled value
        // and not by the plain one. With the seed 0xa7, the bytes e1 c2 become 46 and then 23.
        const Uint8 scrambled = byte;
        byte = static_cast<Uint8>(scrambled ^ previous);
        previous = scrambled;
    }
}

bool VYRUnscrambleExportFile(const cPXString& source, const cPXString& destination)
{
    cPXFile in(source);
    if (!in.Open(kFamilyAccessRead, kFamilyOpenExisting, kFamilyShare))
        return false;
    const Uint32 size = in.GetSize();
    // Tested before the subtraction below, which would wrap for a shorter file. A file of exactly
    // four bytes passes and produces an empty destination.
    if (size < kFamilyTrailerBytes)
    {
        in.Close();
        return false;
    }
    std::vector<Uint8> bytes(size - kFamilyTrailerBytes);
    const bool read =
        bytes.empty() || in.ReadExact(bytes.data(), static_cast<Uint32>(bytes.size()));
    in.Close();
    if (!read)
        return false;
    VYRUnscrambleFamilyBytes(bytes);
    // Opened only after the source has been read in full, so a source that can't be read creates
    // no destination.
    cPXFile out(destination);
    if (!out.Open(kFamilyAccessWrite, kFamilyCreateNew, kFamilyShare))
        return false;
    const bool written =
        bytes.empty() || out.WriteExact(bytes.data(), static_cast<Uint32>(bytes.size()));
    out.Close();
    return written;
}

sVYRFamilyText VYRReadFamilyText(const cPXString& text)
{
    sVYRFamilyText family;
    cPXIniFile ini;
    ini.SetText(text);
    family.hasWebPages =
        _FamilyIniValue(ini, "FamilyDescription", cPXString("WebPages"), family.webPages);
    // The test also guards the size() - 1 against an empty value. One slash is removed, not a run
    // of them.
    if (family.webPages.EndsWith("/"))
        family.webPages.Resize(family.webPages.size() - 1);
    cPXString value;
    Sint64 count = 0;
    // A missing key or text that isn't a number leaves the count at 0, and a negative count skips
    // the loop, so the family then has no members.
    if (_FamilyIniValue(ini, "FamilyInfo", cPXString("pells_family_nummembers"), value))
        count = std::strtoll(value.c_str(), nullptr, 10);
    _FamilyIniValue(ini, "FamilyInfo", cPXString("pells_family_name"), family.familyName);
    // The key literal is 25 bytes with its terminator, so a member takes at least 100 bytes. A
    // text of 1050 bytes claiming a million members is cut to 10 rounds.
    const Sint64 most = static_cast<Sint64>(text.size() / kFamilyMinMemberBytes);
    count = std::min(count, most);
    cPXString key;
    for (Sint64 m = 1; m <= count; ++m)
    {
        sVYRFamilyMember member;
        cPXString guid;
        const int n = static_cast<int>(m);
        key.Sprintf("pells_familymember%d_name", n);
        bool complete = _FamilyIniValue(ini, "FamilyInfo", key, member.name);
        key.Sprintf("pells_familymember%d_gender", n);
        complete = _FamilyIniValue(ini, "FamilyInfo", key, member.gender) && complete;
        key.Sprintf("pells_familymember%d_zodiac", n);
        complete = _FamilyIniValue(ini, "FamilyInfo", key, member.zodiac) && complete;
        key.Sprintf("pells_familymember%d_guid", n);
        complete = _FamilyIniValue(ini, "FamilyInfo", key, guid) && complete;
        // One missing key drops the member but not its number: if member 2 is incomplete, members
        // 1 and 3 keep the numbers 1 and 3, and their face pictures still match.
        if (!complete)
            continue;
        member.zodiac.MakeLower();
        member.number = static_cast<Uint32>(m);
        member.guid = static_cast<Uint32>(std::strtoul(guid.c_str(), nullptr, 10));
        family.members.push_back(member);
    }
    return family;
}

// Works byte by byte, so a letter of two bytes in UTF-8 becomes two underscores: "Zoé" gives
// "Zo__" and "A/B" gives "A_B".
cPXString VYRFamilyFileName(const cPXString& firstName)
{
    cPXString name;
    for (Uint32 i = 0; i < firstName.size(); ++i)
    {
        const char c = firstName.c_str()[i];
        name.Append(_FamilyIsNameByte(c) ? c : '_');
    }
    return name;
}

// The guid is written in hexadecimal, so "Anna" with guid 255 gives "Anna_ff". It also separates
// members whose names turn into the same file name.
cPXString VYRFamilyPictureName(const cPXString& firstName, Uint32 guid)
{
    cPXString name;
    name.Sprintf("%s_%x", VYRFamilyFileName(firstName).c_str(), guid);
    return name;
}

void VYRAppendMyPellsEntry(std::vector<Uint8>& bytes, const cPXString& name, Uint8 gender,
                           Uint8 zodiac, const cPXString& pictureName)
{
    // A string is one length byte followed by its bytes without a terminator: "Bo" is 02 42 6f.
    // The length has a single byte, hence the cut at 255.
    const auto field = [&bytes](const cPXString& text)
    {
        const Uint8 length = static_cast<Uint8>(std::min<Uint32>(text.size(), 255));
        bytes.push_back(length);
        bytes.insert(bytes.end(), text.c_str(), text.c_str() + length);
    };
    field(name);
    bytes.push_back(gender);
    bytes.push_back(zodiac);
    field(pictureName);
}

void VYRReadMyPellsData(const Uint8* data, size_t size, std::vector<cVYRMyPellCandidate>& out)
{
    // Returns before data is touched, so an empty buffer may come with a null pointer.
    if (size < 4)
        return;
    // Put together low byte first, so the file starts aa e4 32 4a whatever the byte order of the
    // machine.
    const Uint32 magic = static_cast<Uint32>(data[0]) | static_cast<Uint32>(data[1]) << 8 |
                         static_cast<Uint32>(data[2]) << 16 | static_cast<Uint32>(data[3]) << 24;
    if (magic != kVYRMyPellsMagic)
        return;
    size_t at = 4;
    const auto text = [&](cPXString& into) -> bool
    {
        if (at >= size)
            return false;
        const size_t length = data[at++];
        // Compared with what is left rather than by adding to the position, so the test can't
        // overflow.
        if (length > size - at)
            return false;
        into.FromChar(reinterpret_cast<const char*>(data + at), static_cast<Uint32>(length));
        at += length;
        return true;
    };
    while (at < size)
    {
        cVYRMyPellCandidate candidate;
        // Two bytes must remain for the gender and the zodiac. Stopping here keeps the entries
        // already appended.
        if (!text(candidate.displayName) || size - at < 2)
            return;
        candidate.gender = data[at++] != 0 ? 1 : 0;
        candidate.zodiac = data[at++];
        if (!text(candidate.pictureFile))
            return;
        // Entries store the picture name without its extension, so it is added here.
        candidate.pictureFile.Append(".bmp");
        out.push_back(candidate);
    }
}

bool VYRIsFlatFace(const sVYRFacePicture& face)
{
    // A picture with too few pixels for its size counts as flat, which keeps the loops below and
    // the portrait cut from indexing past the buffer.
    if (face.width <= 0 || face.height <= 0 ||
        face.pixels.size() < static_cast<size_t>(face.width) * static_cast<size_t>(face.height))
        return true;
    // Each pixel is held against this one and not against its neighbour, so a slow gradient is
    // still seen as a picture. With a corner red of 100, a red of 110 passes as flat and 111 does
    // not.
    const Uint32 corner = face.pixels[0];
    for (Sint32 x = 0; x < face.width; ++x)
        for (Sint32 y = 0; y < face.height; ++y)
        {
            const Uint32 pixel = face.pixels[static_cast<size_t>(y) * face.width + x];
            for (const int shift : {16, 8, 0})
                if (_FamilyComponentGap(pixel, corner, shift) > kFamilyFlatTolerance)
                    return false;
        }
    return true;
}

// The smallest usable face is 41 by 43 pixels, from 5 + 36 and 2 + 41. The portrait is left
// untouched when the result is false.
bool VYRCutFacePortrait(const sVYRFacePicture& face, sVYRFacePicture& portrait)
{
    // The block must lie inside the face, which the picture's own header does not promise.
    if (face.width < kFamilyPortraitLeft + kVYRPortraitWidth ||
        face.height < kFamilyPortraitTop + kVYRPortraitHeight || VYRIsFlatFace(face))
        return false;
    portrait.width = kVYRPortraitWidth;
    portrait.height = kVYRPortraitHeight;
    portrait.pixels.assign(static_cast<size_t>(kVYRPortraitWidth) * kVYRPortraitHeight, 0);
    for (Sint32 y = 0; y < kVYRPortraitHeight; ++y)
        for (Sint32 x = 0; x < kVYRPortraitWidth; ++x)
            portrait.pixels[static_cast<size_t>(y) * kVYRPortraitWidth + x] =
                face.pixels[static_cast<size_t>(y + kFamilyPortraitTop) * face.width + x +
                            kFamilyPortraitLeft];
    // Must follow the copy, which would otherwise overwrite the key colour with face pixels.
    for (const auto& corner : kFamilyKeyedCorners)
        portrait.pixels[static_cast<size_t>(corner[1]) * kVYRPortraitWidth + corner[0]] =
            kFamilyKeyColour;
    return true;
}
