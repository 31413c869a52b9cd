// The stored forms of the register-set resources: sound definitions as one line of text or as
// register sets, plain register sets in binary or XML form.
#include "audio/engine/cSndRegisterSet.h"

#include "audio/engine/cSndEngineService.h"
#include "audio/engine/cSndRegisterSetCodecs.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "util/PXNumbers.h"
#include "util/cKWRefPtr.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr Uint32 kSndTKD2Tag = 0x544b4432;
constexpr Uint32 kSndRegisterSetBinaryType = 0xebfee349;
constexpr Uint32 kSndOwnInstanceRegister = 0xff6f9546;
// A definition is one short line; a larger record is refused unread.
constexpr Uint32 kSndTextFormMaxBytes = 0x10000;

struct sSndTextField
{
    Uint32 id;
    bool hex;
    Uint32 fromVersion;
};

// In record order; field 1 is the sample's sound id, 7 the 3D flag and 9 the register mapper.
constexpr sSndTextField kSndTextFields[] = {
    {0xffaec905, true, 0},  {0xff5f15e1, true, 0},  {0xff4dcd0d, false, 0},
    {0xff050a94, false, 0}, {0xffb0333d, false, 0}, {0xff706616, false, 1},
    {0xffcc156f, false, 0}, {0xffcc3b29, false, 0}, {0xff891eaa, true, 0},
    {0xffae9ddb, false, 0}, {0xfff7b8df, false, 0}, {0xff90aac8, false, 0},
    {0xff3c2160, true, 0},  {0xffd7ee4d, true, 0},  {0xff59fdd8, true, 0},
    {0xff2d7cd1, true, 0},  {0xff0246fe, false, 0}, {0xffff4e79, false, 0},
    {0xff595ffd, false, 0}, {0xff8dcfd8, false, 0}, {0xff69510b, false, 0},
    {0xff099db2, false, 2}, {0xff53dbf3, false, 2}, {0xff3ec880, false, 2},
    {0xff47f685, false, 2}, {0xffcaa344, false, 2}, {0xff303b1b, false, 2}};
// These indexes count from zero, one below the field numbers given for the table: the mapper is
// field 9 and index 8. They must move with the rows.
constexpr size_t kSndSampleField = 0;
constexpr size_t kSndVersion1Field = 5;
constexpr size_t kSndThreeDField = 6;
constexpr size_t kSndMapperField = 8;
constexpr size_t kSndLastVersion1Field = 20;

// The characters before the next comma, removed with it; empty, leaving the rest, when no
// comma remains.
std::string SndNextToken(std::string& text)
{
    // A value counts only if a comma follows it. From "12,34" the first call takes "12" and the
    // next returns empty, leaving "34", so the last value of a line needs a comma too, as
    // WriteTextForm gives it.
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return std::string();
    std::string token = text.substr(0, comma);
    text.erase(0, comma + 1);
    return token;
}

// Registers that hold a switch or a level: a definition whose value lies past the largest is
// kept, without that value and without its loop, so that a mistake plays once rather than
// looping for ever or at a level no sound has.
struct sSndRange
{
    Uint32 id;
    // Used for the error message; the lookup goes by id.
    Uint32 number;
    Uint32 largest;
};
constexpr Uint32 kSndLoopRegister = 0xfff7b8df;
constexpr sSndRange kSndRanges[] = {{kSndLoopRegister, 51, 1}, {0xff90aac8, 21, 1024},
                                    {0xff53dbf3, 20, 1024},    {0xff3ec880, 22, 1024},
                                    {0xffcc156f, 28, 1},       {0xffcaa344, 29, 1},
                                    {0xff303b1b, 49, 1}};

void SndHoldToRanges(cSndSoundDefinition& definition, Uint32 instance)
{
    bool once = false;
    for (const sSndRange& range : kSndRanges)
    {
        AnyUint32 value;
        // The comparison is unsigned, so a stored -1 reads as 0xffffffff and is past the limit.
        // For 0xff90aac8, 1024 stays and 1025 is removed.
        if (!definition.GetValue(range.id, value) || value.GetBits() <= range.largest)
            continue;
        KWLogError("Error: cSndSoundDefinition::Read : register %u of sound definition %08x "
                   "holds %u, past its largest %u; the sound plays once\n",
                   range.number, instance, value.GetBits(), range.largest);
        definition.RemoveValue(range.id);
        once = true;
    }
    // Done after the scan because the loop register is itself a row of the table: a loop value of
    // 2 is removed there and comes back here as 0.
    if (once)
        definition.SetValue(kSndLoopRegister, AnyUint32(0));
}

bool SndWriteForType(cIKWWriteStream* stream, cISndRegisterSet* set, Uint32 type)
{
    // The flag passed on is true for the binary type alone; a type outside these three writes
    // nothing and returns false.
    if (type == kSndResourceTypeSound || type == kSndRegisterSetType)
        return WriteRegisterSet(stream, set, false);
    if (type == kSndRegisterSetBinaryType)
        return WriteRegisterSet(stream, set, true);
    return false;
}
} // namespace

bool cSndSoundDefinition::ReadTextForm(cIKWReadStream* stream)
{
    std::string text;
    cKWRefPtr<cIKWDBTypedRecord> record;
    if (stream && KWQuery(stream, kKWDBTypedRecordIID, record.AsOutParam()))
    {
        Uint32 size = record->GetSize();
        if (size > kSndTextFormMaxBytes)
            return false;
        Uint32 word = 0;
        // A record too short for its length word or the tag's header reads as no text.
        bool readable = size >= 4 && record->ReadUint32(&word);
        // The length word is optional. In a 104-byte record that starts with 100, that word is
        // dropped and the next one becomes the header; any other first word is the header itself.
        if (readable && word == size - 4)
        {
            size -= 4;
            readable = size >= 4 && record->ReadUint32(&word);
        }
        if (readable)
        {
            std::vector<char> bytes(size - 4);
            if (!bytes.empty() && !record->ReadBytes(bytes.data(), size - 4))
                bytes.clear();
            size_t start = 0;
            if (word == kSndTKD2Tag)
                start = 8;
            if (start <= bytes.size())
                text.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
        }
    }
    // The header word has taken the first four characters of "TKDT,2,,", so ",2,," remains: an
    // empty token, the version, and another token to discard. With no text at all, the loop below
    // still runs and sets just the mapper.
    SndNextToken(text);
    const Uint32 version = PXStrToUint32(SndNextToken(text).c_str());
    SndNextToken(text);
    Uint32 threeD = 0;
    for (size_t field = 0; field < std::size(kSndTextFields); ++field)
    {
        // Skipped without taking a token, since a version 0 line has no such column and taking one
        // would shift the rest. Version 0 holds 20 values, version 1 holds 21 and version 2 holds
        // 27.
        if (field == kSndVersion1Field && version == 0)
            continue;
        if (field > kSndLastVersion1Field && version <= 1)
            break;
        const std::string token = SndNextToken(text);
        const Uint32 id = kSndTextFields[field].id;
        const Uint32 value = token.empty() ? 0 : PXStrToUint32(token.c_str());
        // A definition that names itself as its sample is refused before any field is stored.
        if (field == kSndSampleField && !token.empty() && value == mKey.instance)
            return false;
        if (field == kSndThreeDField)
            threeD = value;
        if (field == kSndMapperField)
        {
            // The mapper is set even when its column is empty. A 3D flag of 1 with mapper 0 gives
            // the 3D mapper; the flag is known by now because its column comes earlier.
            SetValue(id, AnyUint32(value != 0 ? value
                                   : threeD != 0 ? kSndRegisterMapper3DID
                                                 : kSndRegisterMapper2DID));
            continue;
        }
        // An empty column leaves the register unset, while "0" stores a zero.
        if (!token.empty())
            SetValue(id, AnyUint32(value));
    }
    return true;
}

bool cSndSoundDefinition::WriteTextForm(cIKWWriteStream* stream)
{
    std::string text = "TKDT,2,,";
    for (const sSndTextField& field : kSndTextFields)
    {
        AnyUint32 value;
        if (GetValue(field.id, value))
        {
            // The longest results, "-2147483648" and "0xffffffff", fit with their terminator. Hex
            // values skip the signed cast, which would extend the sign to 16 digits where long has
            // 64 bits.
            char number[16];
            snprintf(number, sizeof number, field.hex ? "0x%08lx" : "%ld",
                     field.hex ? static_cast<long>(value.Get())
                               : static_cast<long>(static_cast<Sint32>(value.Get())));
            text += number;
        }
        text += ',';
    }
    text += "ETKD";
    return stream && stream->WriteBytes(text.data(), static_cast<Uint32>(text.size()));
}

bool cSndSoundDefinition::Read(cIKWReadStream* stream, Uint32, Uint32)
{
    // No text column has this id, so the text form leaves the value standing.
    SetValue(kSndOwnInstanceRegister, AnyUint32(mKey.instance));
    const bool read =
        mKey.type == kSndSoundDefinitionType ? ReadTextForm(stream) : ReadRegisterSet(stream, this);
    if (read)
        SndHoldToRanges(*this, mKey.instance);
    return read;
}

bool cSndSoundDefinition::Write(cIKWWriteStream* stream, Uint32, Uint32)
{
    if (mKey.type == kSndSoundDefinitionType)
        return WriteTextForm(stream);
    return SndWriteForType(stream, this, mKey.type);
}

bool cSndRegisterSetResource::Read(cIKWReadStream* stream, Uint32, Uint32)
{
    // The type is checked here because ReadRegisterSet is not told it; when writing,
    // SndWriteForType refuses the same types.
    if (mKey.type != kSndResourceTypeSound && mKey.type != kSndRegisterSetType &&
        mKey.type != kSndRegisterSetBinaryType)
        return false;
    return ReadRegisterSet(stream, this);
}

bool cSndRegisterSetResource::Write(cIKWWriteStream* stream, Uint32, Uint32)
{
    return SndWriteForType(stream, this, mKey.type);
}
