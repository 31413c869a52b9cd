/*
 * Checks the building records, port tunings and menus of a data set against each other and stops
 * at the first thing that does not fit. The port tunings go first, because they yield the lots
 * that CheckBuilding then holds every port building to. The buildings follow in record order, and
 * last the menus, which must each find a building to list. Inside, a check that fails calls
 * Refuse, which throws sRefused with a property and a reason. VYRCheckCivicRecords catches that
 * and turns it into a record index, a line and a text for its caller.
 */
#include "programs/makedata/VYRCivicRecordChecks.h"

#include "programs/makedata/VYRGrowthRecordChecks.h"

#include "gameui/query/VYRQueryFields.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "util/PXNumbers.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <sstream>

namespace
{

constexpr Uint32 kExemplarTypeProperty = 0x10;
constexpr Uint32 kBuildingExemplarType = 2;
constexpr Uint32 kGroupsProperty = 0xaa1dd396;
constexpr Uint32 kModelKeyProperty = 0x27812820;
constexpr Uint32 kItemLotProperty = 0xea260589;
constexpr Uint32 kDepartmentsProperty = 0xea54d283;
constexpr Uint32 kQueryLayoutProperty = 0x2a499f85;
constexpr Uint32 kUniqueTagProperty = 0xea2e078b;
constexpr Uint32 kPurposesProperty = 0xea54d285;

// What a simulator must find on a building of its groups: all of the properties, or one of
// them where any is.
struct sNeed
{
    // Carrying any one of these groups is enough to bring the need on a building.
    std::vector<Uint32> groups;
    std::vector<Uint32> properties;
    // True when one of the properties will do, false when all of them must be there.
    bool any;
    const char* why;
};

// A building must meet every row that names one of its groups, not just the first. One in 0x1501
// falls under both the police row and the jail row, so it needs 0x48d71ed2 and 0x48d71ee0. Where
// several rows are unmet, the earliest gives the refusal.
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
    {{0x150a}, {0x2781284f}, false, "a landmark draws nobody without its effect"},
    {{0x150b}, {0xea3209f8}, false, "a reward no advice offers is never on its menu"},
};

// The groups of the city's own buildings, each booked on a budget line by its simulator.
const std::vector<Uint32> kCivicGroups = {
    0x1006, 0x1300, 0x1301, 0x1302, 0x130a, 0x1400, 0x1401, 0x1402, 0x1500, 0x1501, 0x1502,
    0x1503, 0x1504, 0x1505, 0x1506, 0x1507, 0x150a, 0x150b, 0x150f, 0x1510, 0x1512, 0x1513};

// The port developers: the group of the buildings each takes as ports, the instance of its
// tuning, and the menu group of its buildings where that is another. A port's upkeep is the one
// its stage gives, booked by the developer.
struct sPortKind
{
    const char* name;
    Uint32 group;
    Uint32 tuning;
    // Equal to group where the developer has no menu group of its own, as for the airport;
    // CheckBuilding's test for a missing group can then never fire.
    Uint32 menuGroup;
};
constexpr sPortKind kPortKinds[] = {{"airport", 0x1508, 0xca270e9d, 0x1508},
                                    {"seaport", 0x1509, 0xea29ad92, 0x1519}};
constexpr Uint32 kPortTuningGroup = 0x67cd5fa1;
constexpr Uint32 kPortStagesProperty = 0x8a270fc3;
constexpr Uint32 kStageLevelCountProperty = 0xca271780;
constexpr Uint32 kStageLotsProperty = 0xca271781;
// The level arrays a stage must give in full, one element a level.
constexpr Uint32 kStageLevelArrays[] = {kStageLotsProperty, 0xca271783, 0xca271784, 0xca271786};

// Thrown by Refuse and caught only in VYRCheckCivicRecords, which alone knows the record's index
// and text. The property tells it which line to point at.
struct sRefused
{
    Uint32 property;
    std::string why;
};

// Never returns, and callers lean on that: the code after a refusal uses the layout or stage just
// looked for without testing it again.
[[noreturn]] void Refuse(Uint32 property, const std::string& why)
{
    throw sRefused{property, why};
}

std::string Hex(Uint32 value)
{
    // Two characters of prefix, eight digits and the closing null take 11 of the 16 bytes. 0x1500
    // comes out as 0x00001500.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// True when the two lists share a value. An empty list on either side gives false, so a building
// without groups falls under no group's rules.
bool AnyOf(const std::vector<Uint32>& groups, const std::vector<Uint32>& of)
{
    return std::any_of(of.begin(), of.end(),
                       [&](Uint32 group)
                       { return std::find(groups.begin(), groups.end(), group) != groups.end(); });
}

// Reads the property as an array first and as a single value only if that fails, so a record may
// write one group either way. With neither, the list is empty.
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

// How many values the array holds, of 32 or of 64 bits.
size_t Elements(const cIKWPropertyHolder* set, Uint32 id)
{
    std::vector<Sint64> wide;
    // The 64-bit reading is tried first; what is not such an array is counted through Values,
    // where a lone 32-bit value counts as one.
    if (GetPropertySint64Array(set, id, wide))
        return wide.size();
    return Values(set, id).size();
}

// Accepts a null set and answers false, so callers can pass a record's properties untested and use
// them once this says true.
bool IsBuilding(const cIKWPropertyHolder* set)
{
    Uint32 type = 0;
    return set && GetPropertyUint32(set, kExemplarTypeProperty, type) &&
           type == kBuildingExemplarType;
}

// The lots each port developer takes as ports: the first levels of its stages.
using tPortLots = std::vector<std::set<Uint32>>;

// The building's query window: a layout of the data set, each of whose fields the building's
// own simulator answers, or every building.
void CheckQueryWindow(const cIKWPropertyHolder* set, const std::vector<Uint32>& groups,
                      const std::vector<sVYRQueryLayout>& layouts)
{
    Uint32 instance = 0;
    // A building that names no query window passes; the property is optional.
    if (!GetPropertyUint32(set, kQueryLayoutProperty, instance))
        return;
    const auto layout =
        std::find_if(layouts.begin(), layouts.end(),
                     [instance](const sVYRQueryLayout& l) { return l.instance == instance; });
    if (layout == layouts.end())
        Refuse(kQueryLayoutProperty,
               "the query window " + Hex(instance) + " is no layout of the data set");
    std::vector<Uint32> served;
    // A field for which the lookup returns false is let through. For the others, one group shared
    // between the building and the field is enough.
    for (Uint32 window : layout->windows)
        if (VYRGetQueryFieldGroups(window, served) && !AnyOf(groups, served))
            Refuse(kQueryLayoutProperty, "the query window " + Hex(instance) + " shows the field " +
                                             Hex(window) +
                                             ", which the simulator of the groups from " +
                                             Hex(served[0]) + " answers, not this building's");
}

// Needs a set that is not null, and portLots with one entry for each of kPortKinds in the same
// order, as CheckPortTunings returns it.
void CheckBuilding(const cIKWPropertyHolder* set, const std::set<cKWPersistResourceKey>& models,
                   const std::vector<sVYRQueryLayout>& layouts, const tPortLots& portLots)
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
        // The refusal points at the groups, since they raise the demand and a property that is
        // absent has no line to show.
        if (!met)
            Refuse(kGroupsProperty, std::string(need.why) + " (" + Hex(need.properties[0]) + ")");
    }
    bool civic = AnyOf(groups, kCivicGroups);
    // Both the departments and the purposes must hold a value. Ports are tested the other way
    // round below, so a building carrying a civic group and a port's group is refused whatever its
    // departments say.
    if (civic &&
        (Values(set, kDepartmentsProperty).empty() || Values(set, kPurposesProperty).empty()))
        Refuse(kGroupsProperty, "a city building is booked on no budget department");
    bool port = false;
    for (size_t k = 0; k < std::size(kPortKinds); ++k)
    {
        const sPortKind& kind = kPortKinds[k];
        const bool taken = AnyOf(groups, {kind.group});
        // A seaport on its menu through 0x1519 but without 0x1509 gets past this test and is
        // refused just below; one with 0x1509 alone goes on to the lot check.
        if (!taken && !AnyOf(groups, {kind.menuGroup}))
            continue;
        port = true;
        if (!taken)
            Refuse(kGroupsProperty, std::string("the ") + kind.name + " developer takes no " +
                                        kind.name + " without the group " + Hex(kind.group));
        Uint32 lot = 0;
        // Without the property the lot stays 0, so a port that has no lot is normally refused
        // here, before the general lot check further down.
        GetPropertyUint32(set, kItemLotProperty, lot);
        if (!portLots[k].count(lot))
            Refuse(kItemLotProperty, std::string("no stage of the ") + kind.name +
                                         " developer's tuning starts with the lot " + Hex(lot));
        if (!Values(set, kDepartmentsProperty).empty())
            Refuse(kDepartmentsProperty, std::string("the ") + kind.name +
                                             " developer books a port's upkeep from its stage");
    }
    // From here ports share the rules of the other city buildings. They could not join sooner,
    // because the department check above would refuse them.
    civic = civic || port;
    if (civic && !set->HasProperty(kItemLotProperty))
        Refuse(kGroupsProperty, "a city building without its lot is never placed");
    if (civic && !set->HasProperty(kModelKeyProperty))
        Refuse(kGroupsProperty, "a city building without its model shows as a stand-in box");
    const std::vector<Uint32> model = Values(set, kModelKeyProperty);
    // The size test guards the three indexes. This check covers any building that names a model,
    // not only the city's own.
    if (model.size() >= 3 && !models.count({model[0], model[1], model[2]}))
        Refuse(kModelKeyProperty, "the model " + Hex(model[2]) + " is not in the data set");
    CheckQueryWindow(set, groups, layouts);
}

// The record of the key among those given, or null.
const sVYRGrowthRecord* FindRecord(const std::vector<sVYRGrowthRecord>& records,
                                   const cKWPersistResourceKey& key, size_t& index)
{
    for (index = 0; index < records.size(); ++index)
        if (records[index].key == key)
            return &records[index];
    return nullptr;
}

// Each port developer's stages, as its tuning lists them: every stage there, with as many lots,
// upkeeps, capacities and growth costs as its levels. Gives the lots of their first levels.
tPortLots CheckPortTunings(const std::vector<sVYRGrowthRecord>& records, size_t& index)
{
    // Sized up front, so that a developer without a tuning keeps an empty set at its own place and
    // the next one's lots do not slide into it.
    tPortLots lots(std::size(kPortKinds));
    for (size_t k = 0; k < std::size(kPortKinds); ++k)
    {
        const sVYRGrowthRecord* tuning =
            FindRecord(records, {kKWExemplarType, kPortTuningGroup, kPortKinds[k].tuning}, index);
        // A missing tuning is no refusal in itself. Its set of lots stays empty, though, so any
        // building of that port kind is refused later in CheckBuilding.
        if (!tuning)
            continue;
        std::vector<Uint32> stages;
        if (!GetPropertyUint32Array(tuning->properties, kPortStagesProperty, stages))
            Refuse(kPortStagesProperty, "a port tuning lists its stages");
        for (Uint32 instance : stages)
        {
            const size_t tuningIndex = index;
            const sVYRGrowthRecord* stage =
                FindRecord(records, {kKWExemplarType, kPortTuningGroup, instance}, index);
            if (!stage)
            {
                index = tuningIndex;
                Refuse(kPortStagesProperty,
                       "the stage " + Hex(instance) + " is not in the data set");
            }
            Uint32 levels = 0;
            // Zero has to be stopped here, because no array can hold fewer than zero elements and
            // the length check below would let it pass.
            if (!GetPropertyUint32(stage->properties, kStageLevelCountProperty, levels) ||
                levels == 0)
                Refuse(kStageLevelCountProperty, "a port stage has one level or more");
            for (Uint32 property : kStageLevelArrays)
                if (Elements(stage->properties, property) < levels)
                    Refuse(stage->properties->HasProperty(property) ? property
                                                                    : kStageLevelCountProperty,
                           "a port stage gives " + Hex(property) + " for each of its " +
                               std::to_string(levels) + " levels");
            // Only the first level's lot is kept, so a building whose lot appears just at a later
            // level is not accepted as a port.
            lots[k].insert(Values(stage->properties, kStageLotsProperty)[0]);
        }
    }
    return lots;
}

} // namespace

bool VYRCheckCivicRecords(const std::vector<sVYRGrowthRecord>& records,
                          const std::set<cKWPersistResourceKey>& models,
                          const std::vector<sVYRQueryLayout>& layouts,
                          const std::vector<sVYRCivicMenu>& menus, sVYRCivicRefusal& out)
{
    tPortLots portLots;
    // Passed by reference so that the index of the record being read outlives the throw.
    size_t tuning = 0;
    try
    {
        portLots = CheckPortTunings(records, tuning);
    }
    catch (const sRefused& refused)
    {
        out.menu = false;
        out.index = tuning;
        out.line = VYRPropertyLine(records[tuning].text, refused.property);
        out.why = refused.why;
        return false;
    }
    // The building that carries each uniqueness tag first.
    std::map<Uint32, size_t> tagged;
    for (size_t i = 0; i < records.size(); ++i)
    {
        const cIKWPropertyHolder* set = records[i].properties;
        if (!IsBuilding(set))
            continue;
        try
        {
            CheckBuilding(set, models, layouts, portLots);
            Uint32 tag = 0;
            // The first building to carry a tag keeps it in the map, and a later one with the same
            // tag is the one refused. A building without the property is not compared.
            if (GetPropertyUint32(set, kUniqueTagProperty, tag) && !tagged.emplace(tag, i).second)
                Refuse(kUniqueTagProperty, "the uniqueness tag " + Hex(tag) +
                                               " is another building's, so placing one would "
                                               "grey them both");
        }
        catch (const sRefused& refused)
        {
            out.menu = false;
            out.index = i;
            out.line = VYRPropertyLine(records[i].text, refused.property);
            out.why = refused.why;
            return false;
        }
    }
    for (size_t m = 0; m < menus.size(); ++m)
    {
        const sVYRCivicMenu& menu = menus[m];
        // An empty include list matches no building, so without this skip such a menu would be
        // refused.
        if (menu.include.empty())
            continue;
        const bool listed =
            std::any_of(records.begin(), records.end(),
                        [&](const sVYRGrowthRecord& record)
                        {
                            // The building test comes first because it also stops null properties
                            // before they are used. A building without a lot does not count as
                            // listed.
                            if (!IsBuilding(record.properties) ||
                                !record.properties->HasProperty(kItemLotProperty))
                                return false;
                            const std::vector<Uint32> groups = Groups(record.properties);
                            // Exclusion wins: with 0x1500 included and 0x1501 excluded, a building
                            // carrying both groups does not fill the menu.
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
