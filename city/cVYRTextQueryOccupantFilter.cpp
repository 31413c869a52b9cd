/*
 * Turns a line of words into a query for occupants of the city. SetSpecification splits the text,
 * _Parse clears the old query, and _ParseWord sorts each word into the box or into the lists of
 * types, groups and levels. IsOccupantIncluded tests the lists alone; the box takes effect in
 * GetMatchingOccupants, which hands it to the occupant manager together with this filter. Values
 * in one list are alternatives, while the separate lists must all be met.
 */
#include "city/cVYRTextQueryOccupantFilter.h"

#include "city/VYRCityGlobals.h"
#include "city/VYROccupantRules.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "framework/cIKWWriteStream.h"
#include "util/PXFields.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace
{

// The largest finite value serves as "no limit", so the box corners stay ordinary numbers.
constexpr Float32 kUnbounded = std::numeric_limits<Float32>::max();
constexpr Float32 kCellSize = 16.0f;

struct sName
{
    const char* name;
    Uint32 value;
};

// In the order of testing: the first name that a word begins with counts.
constexpr sName kTypeNames[] = {
    {"Network", kVYROccupantTypeNetwork},
    {"PowerPole", kVYROccupantTypePowerPole},
    {"PowerLine", kVYROccupantTypePowerLine},
    {"Building", kVYROccupantTypeBuilding},
    {"Ferny", kVYROccupantTypeFlora},
    {"Prop", kVYROccupantTypeProp},
    {"Vehicle", kVYROccupantTypeVehicle},
    {"Pedestrian", kVYROccupantTypePedestrian},
    {"Aircraft", kVYROccupantTypeAircraft},
    {"Watercraft", kVYROccupantTypeWatercraft},
    {"Pylon", kVYROccupantTypePylon},
    {"Fire", kVYROccupantTypeFire},
    {"Automaton", kVYROccupantTypeAutomaton},
    {"Construction", kVYROccupantTypeConstruction},
    {"Foundation", kVYROccupantTypeFoundation},
    {"LotBaseTexture", kVYROccupantTypeLotBaseTexture},
    {"LotRetainingWall", kVYROccupantTypeLotRetainingWall},
};

constexpr sName kLevelNames[] = {
    {"SurfaceLevel", kVYRViewLevelSurface},
    {"SubwayLevel", kVYRViewLevelSubway},
    {"PlumbingLevel", kVYRViewLevelPlumbing},
};

enum eBoxKind
{
    kPosition,
    kRect,
    kBBox,
    kCell,
    kCellRect,
};

// The count says how many numbers _Numbers reads for the keyword; the rest of the six stay 0.
struct sBoxKeyword
{
    const char* keyword;
    eBoxKind kind;
    Uint32 numbers;
};

// The colon is part of the match: it keeps "Cell:" from claiming a word that begins with
// "CellRect:".
constexpr sBoxKeyword kBoxKeywords[] = {
    {"Position:", kPosition, 2}, {"Rect:", kRect, 4},         {"BBox:", kBBox, 6},
    {"Cell:", kCell, 2},         {"CellRect:", kCellRect, 4},
};

// Letter case is ignored. The casts to unsigned char are needed because tolower is undefined for
// negative values, which a plain char may hold.
bool _BeginsWith(const std::string& word, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    if (word.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(word[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// A decimal integer at the start of the text, as far as digits go; false when it overflows.
bool _Decimal(const std::string& text, Sint32& value)
{
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        ++at;
    // The sum is kept in 64 bits and checked after each digit, so it cannot itself overflow. The
    // limit is one higher for negative numbers, which admits -2147483648. Text without digits
    // gives 0 and succeeds.
    Sint64 magnitude = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
    {
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > Sint64(std::numeric_limits<Sint32>::max()) + (negative ? 1 : 0))
            return false;
    }
    value = static_cast<Sint32>(negative ? -magnitude : magnitude);
    return true;
}

// Each number is the text up to the next space, which is consumed; without a space it is 0.
bool _Numbers(const std::string& rest, Uint32 count, Sint32* values)
{
    // For "5 7 " the first space is at 1, giving 5, and the search goes on from 2 to the space at
    // 3, giving 7. Two spaces in a row enclose an empty text, which counts as 0.
    size_t at = 0;
    for (Uint32 i = 0; i < count; ++i)
    {
        values[i] = 0;
        const size_t space = at < rest.size() ? rest.find(' ', at) : std::string::npos;
        if (space == std::string::npos)
        {
            // Moving to the end makes all the remaining numbers 0 as well.
            at = rest.size();
            continue;
        }
        if (!_Decimal(rest.substr(at, space - at), values[i]))
            return false;
        at = space + 1;
    }
    return true;
}

} // namespace

cVYRStringSpecificationOccupantFilter::cVYRStringSpecificationOccupantFilter()
{
    _Parse({});
}

cVYRStringSpecificationOccupantFilter::cVYRStringSpecificationOccupantFilter(
    const std::vector<std::string>& words)
{
    _Parse(words);
}

cIKWUnknown* cVYRStringSpecificationOccupantFilter::Create()
{
    cVYRStringSpecificationOccupantFilter* filter = new cVYRStringSpecificationOccupantFilter();
    filter->SetSpecification("");
    return static_cast<cIVYROccupantFilter*>(filter);
}

// A null text is treated as an empty one, and each call replaces the earlier query entirely.
void cVYRStringSpecificationOccupantFilter::SetSpecification(const char* text)
{
    cPXString fields[kMaxWords];
    // Goes in as the room in the array and is used afterwards as the number of fields found.
    Uint32 count = kMaxWords;
    // Words beyond the last field are dropped.
    PXSplitQuotedFields(text ? text : "", text ? static_cast<Uint32>(std::strlen(text)) : 0, ' ',
                        fields, count);
    std::vector<std::string> words;
    for (Uint32 i = 0; i < count; ++i)
        words.push_back(fields[i].str());
    _Parse(words);
}

void cVYRStringSpecificationOccupantFilter::_Parse(const std::vector<std::string>& words)
{
    // Both corners start at the same far point, and a box word replaces them. With several box
    // words the last one counts, whereas types, groups and levels add up.
    for (int axis = 0; axis < 3; ++axis)
        mMinimum[axis] = mMaximum[axis] = -kUnbounded;
    mTypes.clear();
    mGroups.clear();
    mLevels.clear();
    for (const std::string& word : words)
        _ParseWord(word);
}

void cVYRStringSpecificationOccupantFilter::_ParseWord(const std::string& word)
{
    // A word with a box keyword is finished here. Words that match nothing below are ignored
    // without an error.
    if (_ParseBox(word))
        return;
    for (const sName& type : kTypeNames)
        if (_BeginsWith(word, type.name))
        {
            // Only the beginning has to match, so "Props" or "prop12" also selects the Prop type.
            mTypes.push_back(type.value);
            break;
        }
    if (_BeginsWith(word, "0x"))
    {
        // Eight hex digits at most are kept, so the value fits in 32 bits.
        const std::string digits = word.substr(2, 8);
        // When all the characters are hex digits the search returns npos and the minimum picks the
        // size. For "0x12G4" the length is 2 and the group is 0x12.
        const size_t length =
            std::min(digits.size(), digits.find_first_not_of("0123456789abcdefABCDEF"));
        // stoul throws when it is given no digits, so a bare "0x" must not reach it.
        if (length > 0)
            mGroups.push_back(
                static_cast<Uint32>(std::stoul(digits.substr(0, length), nullptr, 16)));
    }
    for (const sName& level : kLevelNames)
        if (_BeginsWith(word, level.name))
            mLevels.push_back(level.value);
}

// True means that the word began with a box keyword, not that a box was set: if a number
// overflows, the earlier box is kept and the word is still used up.
bool cVYRStringSpecificationOccupantFilter::_ParseBox(const std::string& word)
{
    for (const sBoxKeyword& keyword : kBoxKeywords)
    {
        if (!_BeginsWith(word, keyword.keyword))
            continue;
        Sint32 n[6] = {};
        if (!_Numbers(word.substr(std::strlen(keyword.keyword)), keyword.numbers, n))
            return true;
        // Cell numbers are scaled to world units: "Cell:2 3 " becomes x = 32 and z = 48.
        const Float32 scale = keyword.kind == kCell || keyword.kind == kCellRect ? kCellSize : 1;
        Float32 v[6];
        for (int i = 0; i < 6; ++i)
            v[i] = static_cast<Float32>(n[i]) * scale;
        switch (keyword.kind)
        {
            case kPosition:
            case kCell:
                // A single point becomes a box whose two corners are equal, then takes the same
                // path as a rectangle.
                v[2] = v[0];
                v[3] = v[1];
                [[fallthrough]];
            case kRect:
            case kCellRect:
                // The four numbers are x and z of the minimum, then x and z of the maximum, so
                // v[1] belongs to axis 2. Height is left without limits. "CellRect:1 2 3 4 " spans
                // x 16 to 48 and z 32 to 64.
                mMinimum[0] = v[0];
                mMinimum[1] = -kUnbounded;
                mMinimum[2] = v[1];
                mMaximum[0] = v[2];
                mMaximum[1] = kUnbounded;
                mMaximum[2] = v[3];
                break;
            case kBBox:
                // Here all six numbers are used, height included: the minimum corner's x, y and z,
                // then the maximum's.
                std::copy_n(v, 3, mMinimum);
                std::copy_n(v + 3, 3, mMaximum);
                break;
        }
        return true;
    }
    return false;
}

// An empty list sets no condition, so a filter without types, groups or levels accepts every
// occupant. For groups, membership in one of those listed is enough. The occupant must not be
// null.
bool cVYRStringSpecificationOccupantFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    const auto holds = [](const std::vector<Uint32>& list, Uint32 value)
    { return std::find(list.begin(), list.end(), value) != list.end(); };
    if (!mTypes.empty() && !holds(mTypes, occupant->GetOccupantType()))
        return false;
    if (!mGroups.empty() && std::none_of(mGroups.begin(), mGroups.end(),
                                         [&](Uint32 group) { return occupant->IsInGroup(group); }))
        return false;
    return mLevels.empty() || holds(mLevels, VYRGetOccupantViewLevel(occupant));
}

bool cVYRStringSpecificationOccupantFilter::GetMatchingOccupants(cVYROccupantRefList& list,
                                                                 Uint32 maxCount)
{
    cIVYROccupantManager* manager =
        static_cast<cIVYROccupantManager*>(VYRGetCachedCitySubsystem(kVYRSubsystemOccupantManager));
    // Without an occupant manager the result is false and the list is left untouched.
    return manager && manager->GetOccupants(list, mMinimum, mMaximum, this, maxCount);
}

// The record consists of the version alone; the box and the lists are not stored.
bool cVYRStringSpecificationOccupantFilter::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    return !stream.IsFailed();
}

bool cVYRStringSpecificationOccupantFilter::Read(cIKWReadStream& stream)
{
    return ReadVersion(stream, kVersion);
}
