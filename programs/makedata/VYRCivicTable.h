#pragma once

// A table of the city's own buildings of one kind (police, schools, parks ...), a row a
// building, made into what the city reads of each: the building's exemplar with its budget
// line, the properties its simulator takes and the query window of its kind, its lot, its
// model and its menu icon. The
// first line that is no comment names the columns; each row gives a word a column ("-" for
// none, a quoted word where it holds blanks, values joined by commas for a list).

#include "util/PXTypes.h"

#include <string>
#include <vector>

struct sVYRCivicBuilding
{
    // The row's line in the table.
    unsigned line = 0;
    // The building's exemplar and model instance, its lot's and its icon's.
    Uint32 instance = 0;
    Uint32 lot = 0;
    Uint32 icon = 0;
    std::string exemplarText;
    std::string lotText;
    // A building model's kind (house, farm, shop, factory, block), or "box" for a plain box.
    std::string model;
    Float32 width = 0.0f;
    Float32 depth = 0.0f;
    Float32 height = 0.0f;
    Uint32 colour = 0;
};

struct sVYRCivicTableRefusal
{
    unsigned line = 0;
    std::string why;
};

// The kinds a table may be of, by the name a manifest line gives.
bool VYRIsCivicKind(const std::string& kind);

// False with the first refusal: an unknown kind or column, a row with too few or too many
// words, a value that is no number where one is read, a row without a value its kind must
// have. Every row's building opens the query window of the layout's instance.
bool VYRReadCivicTable(const std::string& kind, Uint32 layout, const std::string& text,
                       std::vector<sVYRCivicBuilding>& out, sVYRCivicTableRefusal& refusal);
