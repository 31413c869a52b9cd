/*
 * Checks the tuning records in one walk and then the job demands as groups. The walk refuses a
 * tuning that lacks a required property or holds a number that is not finite, and notes where each
 * demand definition is. The caps can be summed only after that, since a group's demands may lie
 * anywhere among the records. The first refusal ends the run, so a cap refusal appears only once
 * the walk has found nothing, even if its record comes early.
 */
#include "programs/makedata/VYRTuningChecks.h"

#include "programs/makedata/VYRGrowthRecordChecks.h"

#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "util/PXNumbers.h"

#include <cmath>
#include <map>
#include <sstream>
#include <string>

namespace
{

constexpr Uint32 kExemplarType = 0x6534284a;
constexpr Uint32 kExemplarTypeProperty = 0x10;
constexpr Uint32 kIdProperty = 0x21;
constexpr Uint32 kDemandExemplar = 3;
constexpr Uint32 kDemandLowerCap = 0x47bb3f10;
constexpr Uint32 kDemandUpperCap = 0x47bb3f11;
// The caps a demand keeps without its own.
constexpr Float32 kDefaultUpperCap = 8.5070587e37f;
// Four caps of this size sum to about 3.4028235e38, the greatest finite Float32, and a fifth takes
// the sum to infinity. The three demands of the middle group reach about 2.6e38 without any caps
// of their own and stay finite.
constexpr Float32 kDefaultLowerCap = -8.5070587e37f;

constexpr Uint32 kSimulatorGroup = 0xe7e2c2db;
constexpr Uint32 kTrafficTuning = 0xc9133286;
constexpr Uint32 kUtilityTuning = 0xc911e35b;
constexpr Uint32 kPoliceTuning = 0x28dfcf89;
constexpr Uint32 kFireTuning = 0x68f5524a;
constexpr Uint32 kResidentialTuning = 0x69189c84;
constexpr Uint32 kTerrainGroup = 0x88cd66e9;
constexpr Uint32 kTerrainTuning = 1;
constexpr Uint32 kNeighbourGroup = 0x7a4a8458;
constexpr Uint32 kNeighbourTuning = 0x6a469021;

struct sTuning
{
    Uint32 group;
    Uint32 instance;
};

// The properties a simulator has no value for without them.
struct sRequired
{
    sTuning tuning;
    Uint32 property;
    const char* why;
};
// Presence alone is tested, not the value. A tuning may have several rows, and the first row it
// fails gives the message.
const sRequired kRequired[] = {
    {{kSimulatorGroup, kTrafficTuning},
     0x29136788,
     "the traffic tuning has no volume decay (0x29136788): the traffic would never fade"},
    {{kTerrainGroup, kTerrainTuning},
     0x48cd7b30,
     "the terrain tuning has no texture band scale (0x48cd7b30): the ground's textures would "
     "have no altitude bands"},
    {{kTerrainGroup, kTerrainTuning},
     0x89a312c2,
     "the terrain tuning has no noise periods (0x89a312c2): the ground would have no noise tables "
     "and every cell the first image of its texture"},
    {{kTerrainGroup, kTerrainTuning},
     0x48cd7b20,
     "the terrain tuning has no size values (0x48cd7b20): the terrain's size value would stay 0"},
    {{kTerrainGroup, kTerrainTuning},
     0x48cd7bf1,
     "the terrain tuning has no erosion steps (0x48cd7bf1): the water erosion brush would flow "
     "none"},
    {{kTerrainGroup, kTerrainTuning},
     0x48cd7c00,
     "the terrain tuning has no edge blend curve (0x48cd7c00): the region's edges would blend "
     "nothing"},
    {{kTerrainGroup, kTerrainTuning},
     0x29ab15c5,
     "the terrain tuning has no water tint (0x29ab15c5): tinted water would be black"},
    {{kTerrainGroup, kTerrainTuning},
     0x29ab15c6,
     "the terrain tuning has no strata thickness (0x29ab15c6): the map's edge strata would be 0 "
     "thick"},
    {{kSimulatorGroup, kResidentialTuning},
     0xec43826b,
     "the residential tuning has no school capacity divisors (0xec43826b): a school's capacity "
     "would stay one part, too large for the cells it covers to hold"},
    {{kSimulatorGroup, kResidentialTuning},
     0xac43826d,
     "the residential tuning has no health capacity divisors (0xac43826d): a clinic's capacity "

     "would stay one part, too large for the cells it covers to hold"},
};

// The tunings of figures the month adds up: every number of theirs must be one.
const sTuning kMonthlyTunings[] = {{kSimulatorGroup, kTrafficTuning},
                                   {kSimulatorGroup, kUtilityTuning},
                                   {kSimulatorGroup, kPoliceTuning},
                                   {kSimulatorGroup, kFireTuning},
                                   {kNeighbourGroup, kNeighbourTuning}};

// The job demands whose values and caps the crime cycle sums for the residents of each wealth.
struct sJobGroup
{
    const char* wealth;
    std::vector<Uint32> demands;
};
// The order within a group matters: the first demand here that lacks a cap is the one a refusal
// names, whatever the order of the records.
const sJobGroup kJobGroups[] = {
    {"low", {0x4100, 0x4200, 0x4300, 0x3110, 0x3120}},
    {"middle", {0x4400, 0x3320, 0x3130}},
    {"high", {0x3330}},
};

// All three parts of the key must match, as instance numbers such as the terrain tuning's 1 are
// not distinctive by themselves.
bool _Is(const sVYRGrowthRecord& record, const sTuning& tuning)
{
    return record.key.type == kExemplarType && record.key.group == tuning.group &&
           record.key.instance == tuning.instance;
}

class cTuningChecks
{
public:
    explicit cTuningChecks(const std::vector<sVYRGrowthRecord>& records) : mRecords(records) {}

    bool Run(sVYRGrowthRefusal& out)
    {
        for (size_t at = 0; at < mRecords.size(); ++at)
        {
            const sVYRGrowthRecord& record = mRecords[at];
            // A row is applied only to a record with its key, so a tuning that is not among the
            // records at all is not reported here. A matching record must have its properties set,
            // as they are used without a null test.
            for (const sRequired& required : kRequired)
                if (_Is(record, required.tuning) &&
                    !record.properties->HasProperty(required.property))
                    return _Refuse(out, at, 1, required.why);
            for (const sTuning& tuning : kMonthlyTunings)
                if (_Is(record, tuning) && !_AllFinite(out, at))
                    return false;
            Uint32 type = 0;
            GetPropertyUint32(record.properties, kExemplarTypeProperty, type);
            if (type == kDemandExemplar)
            {
                // The record's instance serves as the demand's id unless the id property gives
                // another.
                Uint32 id = record.key.instance;
                GetPropertyUint32(record.properties, kIdProperty, id);
                // With two records of one id, emplace keeps the first, so the caps of the later
                // one are not summed.
                mDemands.emplace(id, at);
            }
        }
        for (const sJobGroup& group : kJobGroups)
            if (!_CapsSumUp(out, group))
                return false;
        return true;
    }

private:
    // Returns false in every case, so that a check can fill in the refusal and leave in one
    // statement.
    bool _Refuse(sVYRGrowthRefusal& out, size_t record, unsigned line, const std::string& why)
    {
        out.record = record;
        out.line = line;
        out.why = why;
        return false;
    }

    bool _AllFinite(sVYRGrowthRefusal& out, size_t at)
    {
        const sVYRGrowthRecord& record = mRecords[at];
        std::vector<Uint32> ids;
        // The callback captures nothing, which lets it pass as a plain function; the list reaches
        // it through the context pointer.
        record.properties->EnumProperties(
            [](cIKWProperty* property, void* context)
            { static_cast<std::vector<Uint32>*>(context)->push_back(property->GetPropertyID()); },
            &ids);
        for (Uint32 id : ids)
        {
            std::vector<Float32> values;
            Float32 value = 0.0f;
            // A property is read as an array first and as a single number if that gives nothing.
            // One that neither call can read leaves the list empty and passes.
            if (!GetPropertyFloat32Array(record.properties, id, values) || values.empty())
                if (GetPropertyFloat32(record.properties, id, value))
                    values = {value};
            for (Float32 v : values)
                if (!std::isfinite(v))
                    return _Refuse(out, at, VYRPropertyLine(record.text, id),
                                   "a value that is no finite number: the month's figures "
                                   "it enters would be none either");
        }
        return true;
    }

    // The crime cycle's balance of a wealth's jobs is the share of their summed values between
    // their summed caps: a job demand without caps of its own keeps caps so far out that a few
    // of them sum to infinity, and the balance is then no number.
    bool _CapsSumUp(sVYRGrowthRefusal& out, const sJobGroup& group)
    {
        Float32 upper = 0.0f;
        Float32 lower = 0.0f;
        // The number of records is no valid index and stands for "none found yet".
        size_t firstUncapped = mRecords.size();
        for (Uint32 id : group.demands)
        {
            const auto found = mDemands.find(id);
            // A demand that no record defines adds nothing to either sum.
            if (found == mDemands.end())
                continue;
            const cIKWPropertyHolder* set = mRecords[found->second].properties;
            Sint32 cap = 0;
            // One variable serves both reads, so its value is used only when the call just before
            // it succeeded; otherwise the default is added.
            const bool hasLower = GetPropertySint32(set, kDemandLowerCap, cap);
            lower += hasLower ? static_cast<Float32>(cap) : kDefaultLowerCap;
            const bool hasUpper = GetPropertySint32(set, kDemandUpperCap, cap);
            upper += hasUpper ? static_cast<Float32>(cap) : kDefaultUpperCap;
            if ((!hasLower || !hasUpper) && firstUncapped == mRecords.size())
                firstUncapped = found->second;
        }
        // Caps taken from records are 32-bit integers, too small for five of them to overflow a
        // Float32. An infinite sum therefore means that a default went in, and the index below was
        // set.
        if (std::isfinite(upper) && std::isfinite(lower))
            return true;
        const size_t at = firstUncapped < mRecords.size() ? firstUncapped : 0;
        return _Refuse(out, at, 1,
                       std::string("the job demands of ") + group.wealth +
                           " wealth sum their caps to infinity: this one has no lower and "
                           "upper cap (0x47bb3f10, 0x47bb3f11) of its own");
    }

    // Held by reference, so the records must outlive the checker; the function below keeps it for
    // a single call.
    const std::vector<sVYRGrowthRecord>& mRecords;
    // Demand id -> its record.
    std::map<Uint32, size_t> mDemands;
};

} // namespace

bool VYRCheckTuningRecords(const std::vector<sVYRGrowthRecord>& records, sVYRGrowthRefusal& out)
{
    return cTuningChecks(records).Run(out);
}
