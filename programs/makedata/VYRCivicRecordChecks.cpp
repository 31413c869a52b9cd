#include "programs/makedata/VYRCivicRecordChecks.h"

#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "util/PXNumbers.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace
{

constexpr Uint32 kExemplarTypeProperty = 0x10;
constexpr Uint32 kBuildingExemplarType = 2;
constexpr Uint32 kGroupsProperty = 0xaa1dd396;
constexpr Uint32 kModelKeyProperty = 0x27812820;
constexpr Uint32 kItemLotProperty = 0xea260589;
constexpr Uint32 kDepartmentsProperty = 0xea54d283;
constexpr Uint32 kPurposesProperty = 0xea54d285;

// What a simulator must find on a building of its groups: all of the properties, or one of
// them where any is.
struct sNeed
{
    std::vector<Uint32> groups;
    std::vector<Uint32> properties;
    bool any;
    const char* why;
};

const sNeed kNeeds[] = {
    {{0x1500, 0x1501},
     {0x48d71ed2},
     false,
     "a police building covers no ground without its radius"},
    {{0x1501}, {0x48d71ee0}, false, "a jail holds nobody without its capacity"},
    {{0x1502}, {0x08f55dc2}, false, "a fire station covers no ground without its radius"},
    {{0x1502}, {0x08f55dc5}, false, "a fire station dispatches nothing without its engines"},
    {{0x1507, 0x1512, 0x1513, 0x151c},
     {0x69220415, 0x091b42a2},
     false,
     "a health building serves nobody without its capacity and radius"},
    {{0x1503, 0x1504, 0x1505, 0x1506, 0x150f, 0x1510, 0x1514, 0x151b},
     {0x8922041b, 0x691b42b3},
     false,
     "a school serves nobody without its capacity and radius"},
    {{0x1006}, {0x27812850}, false, "a park makes no land better without its effect"},
    {{0x1400}, {0x27812852}, false, "a power plant gives no power without its capacity"},
    {{0x1401}, {0x88ed3303}, false, "a water building gives no water without its capacity"},
    {{0x1402},
     {0xa8ebcf0c, 0x48ebd0b1, 0x68ed1736},
     true,
     "a garbage building takes no garbage without its capacity"},
    {{0x1300, 0x1301, 0x1302},
     {0xe90e25a1, 0xe90e25a3},
     false,
     "a transit stop takes no riders without its transfer points and capacity"},
};

// The groups of the city's own buildings, each booked on a budget line by its simulator.
const std::vector<Uint32> kCivicGroups = {
    0x1006, 0x1300, 0x1301, 0x1302, 0x130a, 0x1400, 0x1401, 0x1402, 0x1500, 0x1501, 0x1502, 0x1503,
    0x1504, 0x1505, 0x1506, 0x1507, 0x1508, 0x150a, 0x150b, 0x150f, 0x1510, 0x1512, 0x1513, 0x1519};

struct sRefused
{
    Uint32 property;
    std::string why;
};

[[noreturn]] void Refuse(Uint32 property, const std::string& why)
{
    throw sRefused{property, why};
}

std::string Hex(Uint32 value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

unsigned LineOf(const std::string& text, Uint32 property)
{
    std::istringstream in(text);
    std::string line;
    for (unsigned number = 1; std::getline(in, line); ++number)
    {
        const size_t colon = line.find(':');
        if (colon != std::string::npos && line.compare(0, 2, "0x") == 0 &&
            PXStrToUint32(line.substr(0, colon).c_str()) == property)
            return number;
    }
    return 1;
}

bool AnyOf(const std::vector<Uint32>& groups, const std::vector<Uint32>& of)
{
    return std::any_of(of.begin(), of.end(),
                       [&](Uint32 group)
                       { return std::find(groups.begin(), groups.end(), group) != groups.end(); });
}

std::vector<Uint32> Groups(const cIKWPropertyHolder* set)
{
    std::vector<Uint32> groups;
    Uint32 one = 0;
    if (!GetPropertyUint32Array(set, kGroupsProperty, groups) &&
        GetPropertyUint32(set, kGroupsProperty, one))
        groups.push_back(one);
    return groups;
}

std::vector<Uint32> Values(const cIKWPropertyHolder* set, Uint32 id)
{
    std::vector<Uint32> values;
    Uint32 one = 0;
    if (!GetPropertyUint32Array(set, id, values) && GetPropertyUint32(set, id, one))
        values.push_back(one);
    return values;
}

bool IsBuilding(const cIKWPropertyHolder* set)
{
    Uint32 type = 0;
    return set && GetPropertyUint32(set, kExemplarTypeProperty, type) &&
           type == kBuildingExemplarType;
}

void CheckBuilding(const cIKWPropertyHolder* set, const std::set<cKWPersistResourceKey>& models)
{
    const std::vector<Uint32> groups = Groups(set);
    for (const sNeed& need : kNeeds)
    {
        if (!AnyOf(groups, need.groups))
            continue;
        const auto has = [set](Uint32 id) { return set->HasProperty(id); };
        const bool met = need.any
                             ? std::any_of(need.properties.begin(), need.properties.end(), has)
                             : std::all_of(need.properties.begin(), need.properties.end(), has);
        if (!met)
            Refuse(kGroupsProperty, std::string(need.why) + " (" + Hex(need.properties[0]) + ")");
    }
    const bool civic = AnyOf(groups, kCivicGroups);
    if (civic &&
        (Values(set, kDepartmentsProperty).empty() || Values(set, kPurposesProperty).empty()))
        Refuse(kGroupsProperty, "a city building is booked on no budget department");
    if (civic && !set->HasProperty(kItemLotProperty))
        Refuse(kGroupsProperty, "a city building without its lot is never placed");
    if (civic && !set->HasProperty(kModelKeyProperty))
        Refuse(kGroupsProperty, "a city building without its model shows as a stand-in box");
    const std::vector<Uint32> model = Values(set, kModelKeyProperty);
    if (model.size() >= 3 && !models.count({model[0], model[1], model[2]}))
        Refuse(kModelKeyProperty, "the model " + Hex(model[2]) + " is not in the data set");
}

} // namespace

bool VYRCheckCivicRecords(const std::vector<sVYRGrowthRecord>& records,
                          const std::set<cKWPersistResourceKey>& models,
                          const std::vector<sVYRCivicMenu>& menus, sVYRCivicRefusal& out)
{
    for (size_t i = 0; i < records.size(); ++i)
    {
        const cIKWPropertyHolder* set = records[i].properties;
        if (!IsBuilding(set))
            continue;
        try
        {
            CheckBuilding(set, models);
        }
        catch (const sRefused& refused)
        {
            out.menu = false;
            out.index = i;
            out.line = LineOf(records[i].text, refused.property);
            out.why = refused.why;
            return false;
        }
    }
    for (size_t m = 0; m < menus.size(); ++m)
    {
        const sVYRCivicMenu& menu = menus[m];
        if (menu.include.empty())
            continue;
        const bool listed =
            std::any_of(records.begin(), records.end(),
                        [&](const sVYRGrowthRecord& record)
                        {
                            if (!IsBuilding(record.properties) ||
                                !record.properties->HasProperty(kItemLotProperty))
                                return false;
                            const std::vector<Uint32> groups = Groups(record.properties);
                            return AnyOf(groups, menu.include) && !AnyOf(groups, menu.exclude);
                        });
        if (!listed)
        {
            out.menu = true;
            out.index = m;
            out.line = 1;
            out.why = "the menu of the button " + Hex(menu.button) + " lists the groups from " +
                      Hex(menu.include[0]) + ", which no building of the data set carries";
            return false;
        }
    }
    return true;
}
