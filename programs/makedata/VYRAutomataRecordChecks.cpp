/*
 * Runs over the records twice: a first pass gathers the groups that automaton templates carry, and
 * a second tests each record and stops at the first that fails. Because of the first pass, a
 * station may stand before the automata that serve it. In the second pass a record is tested for
 * its dispatch groups, then, if its exemplar type is a template's, for its model, its ground paths
 * and its track. A failure leaves through one helper that fills in the refusal, so the caller's
 * refusal stays untouched when everything passes.
 */
#include "programs/makedata/VYRAutomataRecordChecks.h"

#include "automata/ground/VYRGroundKinds.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/dispatch/VYRDispatchGroups.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{

constexpr Uint32 kExemplarTypeProperty = 0x10;
constexpr Uint32 kGroupsProperty = 0xaa1dd396;
constexpr Uint32 kAutomatonModelProperty = 0x09c80416;
// The exemplar types of the automaton templates: vehicles, pedestrians, aircraft, watercraft.
constexpr Uint32 kAutomatonExemplarTypes[] = {0x16, 0x17, 0x18, 0x19};
// The paths the ground kinds follow over the networks: road vehicles the car lanes, walkers the
// walkways; aircraft fly and boats find their way over the water.
struct sGroundPaths
{
    Uint32 exemplarType;
    Uint32 pathType;
    const char* what;
};
// An exemplar type without a row here has no ground path check, so 0x18 and 0x19 pass it.
constexpr sGroundPaths kGroundPaths[] = {{0x16, 1, "car lanes"}, {0x17, 2, "walkways"}};
// The model type a template may name that the automata load from the common model type.
constexpr Uint32 kModelType = 0x5ad0e817;
// This is the type as the template's key names it; the lookup then goes to kModelType.
constexpr Uint32 kFallbackModelType = 0x29a5d1ec;

// Four digits are the least, not the most: 0x16 gives 0x0016, while a full 32-bit value prints all
// eight and still fits the buffer.
std::string Hex(Uint32 value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

// A null set or one without an exemplar type is no template, so ServedGroups can pass a record's
// properties unchecked.
bool IsAutomatonTemplate(const cIKWPropertyHolder* set)
{
    Uint32 type = 0;
    return set && GetPropertyUint32(set, kExemplarTypeProperty, type) &&
           std::find(std::begin(kAutomatonExemplarTypes), std::end(kAutomatonExemplarTypes),
                     type) != std::end(kAutomatonExemplarTypes);
}

// Only templates count: a group carried by another kind of record does not make it served.
std::set<Uint32> ServedGroups(const std::vector<sVYRGrowthRecord>& records)
{
    std::set<Uint32> served;
    for (const sVYRGrowthRecord& record : records)
    {
        std::vector<Uint32> groups;
        if (IsAutomatonTemplate(record.properties) &&
            GetPropertyUint32Array(record.properties, kGroupsProperty, groups))
            served.insert(groups.begin(), groups.end());
    }
    return served;
}

// The result is false in every case, so that a check can fill in the refusal and leave in one
// return statement.
bool Refused(size_t record, const sVYRGrowthRecord& at, Uint32 property, const std::string& why,
             sVYRGrowthRefusal& out)
{
    out.record = record;
    out.line = VYRPropertyLine(at.text, property);
    out.why = why;
    return false;
}

} // namespace

bool VYRCheckAutomataRecords(const std::vector<sVYRGrowthRecord>& records,
                             const std::set<cKWPersistResourceKey>& models,
                             const std::set<Uint32>& pathTypes, sVYRGrowthRefusal& out)
{
    const std::set<Uint32> served = ServedGroups(records);
    for (size_t i = 0; i < records.size(); ++i)
    {
        const sVYRGrowthRecord& record = records[i];
        const cIKWPropertyHolder* set = record.properties;
        if (!set)
            continue;
        // This stands before the template test, which skips the other records, stations among
        // them.
        for (const sVYRDispatchUnitKind& kind : kVYRDispatchUnitKinds)
        {
            Uint32 count = 0;
            if (!GetPropertyUint32(set, kind.countProperty, count) || count == 0)
                continue;
            // A zero is an empty slot; every other group of the kind must be served, not just one
            // of them.
            for (const Uint32 group : kind.groups)
                if (group != 0 && !served.count(group))
                    return Refused(i, record, kind.countProperty,
                                   std::string("the station's ") + kind.name +
                                       " go out as automata group " + Hex(group) +
                                       ", which no automaton of the data set serves: a dispatch "
                                       "of them would send nothing",
                                   out);
        }
        if (!IsAutomatonTemplate(set))
            continue;
        std::vector<Uint32> key;
        // Exactly three values are required, which the indexing of key below relies on.
        if (!GetPropertyUint32Array(set, kAutomatonModelProperty, key) || key.size() != 3)
            return Refused(i, record, kAutomatonModelProperty,
                           "the automaton has no model (0x09c80416, type, group and instance): "
                           "it would move unseen",
                           out);
        // The substitution goes one way. A key {0x29a5d1ec, 5, 7} also passes if the models hold
        // {0x5ad0e817, 5, 7}, but a key naming 0x5ad0e817 must be there as it stands.
        const bool found =
            models.count({key[0], key[1], key[2]}) != 0 ||
            (key[0] == kFallbackModelType && models.count({kModelType, key[1], key[2]}) != 0);
        if (!found)
            return Refused(i, record, kAutomatonModelProperty,
                           "the automaton's model " + Hex(key[1]) + "/" + Hex(key[2]) +
                               " is not in the data set: it would move unseen",
                           out);
        Uint32 type = 0;
        // The result needs no test, as IsAutomatonTemplate has already read this property from the
        // same set.
        GetPropertyUint32(set, kExemplarTypeProperty, type);
        for (const sGroundPaths& ground : kGroundPaths)
            if (type == ground.exemplarType && !pathTypes.count(ground.pathType))
                return Refused(i, record, kExemplarTypeProperty,
                               std::string("no path set of the data set has ") + ground.what +
                                   " (paths of transport type " + std::to_string(ground.pathType) +
                                   "): the automaton would never set out",
                               out);
        // A train runs on its track's paths, whose transport type is its kind's category.
        std::vector<Uint32> groups;
        GetPropertyUint32Array(set, kGroupsProperty, groups);
        // A category of zero marks a group that needs no track; each other one needs its own path
        // type.
        for (const Uint32 group : groups)
            if (const Uint32 track = TrackCategory(group); track != 0 && !pathTypes.count(track))
                return Refused(i, record, kGroupsProperty,
                               "the automaton runs on track (group " + Hex(group) +
                                   "), and no path set of the data set has its track (paths of "
                                   "transport type " +
                                   std::to_string(track) + "): it would never set out",
                               out);
    }
    return true;
}
