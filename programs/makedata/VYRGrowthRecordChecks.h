#pragma once

// The growth records of the data set as the city's readers take them: demand definitions,
// growth developers, buildings and lot configurations. Those readers skip, drop or mend what
// they cannot use without a word, so each record is read here as they read it and what they
// would not take is named.

#include "resdb/cKWPersistResourceKey.h"

#include <string>
#include <vector>

class cIKWPropertyHolder;

struct sVYRGrowthRecord
{
    cKWPersistResourceKey key;
    const cIKWPropertyHolder* properties = nullptr;
    // The record's text, one property a line, for the line of the property refused.
    std::string text;
};

struct sVYRGrowthRefusal
{
    // The record refused, by its index among those given.
    size_t record = 0;
    // The line of the record's text the refusal is about; 1 for the record as a whole.
    unsigned line = 1;
    std::string why;
};

// The line of a record's text that holds the property; 1 when none does.
unsigned VYRPropertyLine(const std::string& text, Uint32 property);

// False with the first refusal, taking the records in the order given.
bool VYRCheckGrowthRecords(const std::vector<sVYRGrowthRecord>& records, sVYRGrowthRefusal& out);
