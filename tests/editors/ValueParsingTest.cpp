#include "editors/properties/VYRValueParsing.h"
#include "editors/properties/cVYRIngredConfig.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

TEST(ValueParsing, TypeNamesIgnoreBlanksAndCase)
{
    const struct
    {
        const char* name;
        Uint16 type;
    } cases[] = {
        {" uint16 ", 4}, {"\tBool", 1},   {"sint64", 9}, {"Float32", 10}, {"STRING", 0x800E},
        {"UINT64", 0},   {"FLOAT64", 0}, {"", 0},       {"UINT 8", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VYRParsePropertyTypeName(cPXString(c.name)), c.type) << c.name;
}

} // namespace
