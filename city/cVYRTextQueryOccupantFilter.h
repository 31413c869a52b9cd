#pragma once

#include "city/cVYROccupantFilter.h"
#include "resdb/VYRStreamHelpers.h"

#include <string>
#include <vector>

constexpr Uint32 kVYRStringSpecificationOccupantFilterCID = 0x0bceb6c2;

// A filter configured by words: a box of the city ("Position:", "Rect:", "BBox:", "Cell:",
// "CellRect:"), occupant type names, group ids in hexadecimal and view levels. The box limits
// GetMatchingOccupants; the rest is the filter's test. "Cell:" and "CellRect:" take cell
// indices, whose world coordinate is the index times 16.
class cVYRStringSpecificationOccupantFilter : public cVYROccupantFilter
{
public:
    static constexpr Uint16 kVersion = 1;
    static constexpr Uint32 kMaxWords = 64;

    cVYRStringSpecificationOccupantFilter();
    explicit cVYRStringSpecificationOccupantFilter(const std::vector<std::string>& words);

    static cIKWUnknown* Create();

    // Splits the text into words, double quotes grouping, and parses the first kMaxWords.
    void SetSpecification(const char* text);
    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    // The city's occupants in the box that the filter accepts; false without an occupant
    // manager.
    bool GetMatchingOccupants(cVYROccupantRefList& list, Uint32 maxCount);

    const Float32 (&GetMinimum() const)[3] { return mMinimum; }
    const Float32 (&GetMaximum() const)[3] { return mMaximum; }
    const std::vector<Uint32>& GetTypes() const { return mTypes; }
    const std::vector<Uint32>& GetGroups() const { return mGroups; }
    const std::vector<Uint32>& GetLevels() const { return mLevels; }

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRStringSpecificationOccupantFilterCID; }

private:
    void _Parse(const std::vector<std::string>& words);
    void _ParseWord(const std::string& word);
    // A box word; one whose numbers overflow is ignored.
    bool _ParseBox(const std::string& word);

    Float32 mMinimum[3];
    Float32 mMaximum[3];
    std::vector<Uint32> mTypes;
    std::vector<Uint32> mGroups;
    std::vector<Uint32> mLevels;
};
