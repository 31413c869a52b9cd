/*
 * Holds the growth records (demands, developers, buildings, lots and tuning curves) against one
 * another and against what their readers accept. A first pass indexes the records by id, a second
 * checks each one with those indexes, and a third asks whether the homes' wealths have jobs. The
 * order matters, since a record may refer to one further down the list. A check that fails throws,
 * and the guard around each step turns that into the record's index, a line of its text and the
 * reason. The run ends at the first refusal.
 */
#include "programs/makedata/VYRGrowthRecordChecks.h"

#include "city/cVYRLotConfiguration.h"
#include "city/cVYRLotObject.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/development/VYRBuildingTypes.h"
#include "util/PXNumbers.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace
{

constexpr Uint32 kExemplarTypeProperty = 0x10;
constexpr Uint32 kBuildingExemplar = 2;
constexpr Uint32 kDemandExemplar = 3;
constexpr Uint32 kDeveloperExemplar = 4;
constexpr Uint32 kIdProperty = 0x21;

// Demand definitions.
constexpr Uint32 kDemandLowerCap = 0x47bb3f10;
constexpr Uint32 kDemandUpperCap = 0x47bb3f11;
constexpr Uint32 kDemandPairRelations[] = {0x47bb3f30, 0x47bb3f31, 0x47bb3f32};
constexpr Uint32 kDemandListRelations[] = {0x47bb3f41, 0x47bb3f50};
// A developer's demand key is not itself the demand's id: key 0x1010 needs a definition of demand
// 0x21010.
constexpr Uint32 kGrowthDemandOffset = 0x20000;

// Growth developers.
constexpr Uint32 kDeveloperDemandKey = 0x87cd6301;
constexpr Uint32 kDeveloperTractSize = 0x87cd6310;
constexpr Uint32 kDeveloperWealth = 0x87cd6330;
constexpr Uint32 kDeveloperPurpose = 0x87cd6332;
constexpr Uint32 kDeveloperStageCount = 0x87cd6360;
constexpr Uint32 kDeveloperFirstStageCurve = 0x87cd6361;
constexpr Uint32 kDeveloperLevelFactors = 0x87cd6380;
// The desirability effects' curves.
constexpr Uint32 kDeveloperEffectCurves[] = {
    0x87cd6340, 0x87cd6398, 0x87cd6343, 0x87cd6344, 0x87cd6345, 0x87cd6391, 0x87cd6392,
    0x87cd6341, 0x87cd634b, 0x87cd634c, 0x87cd634d, 0x87cd634e, 0x87cd6348, 0x87cd6349,
    0x87cd634a, 0x87cd6347, 0x87cd6346, 0x87cd6399, 0x87cd6397};
constexpr Uint32 kResidentialPurpose = 1;
constexpr Uint32 kLastJobPurpose = 8;
// A job demand is its developer's id + 1; it wants workers of wealth w from 0x2000 + 16 w.
constexpr Uint32 kJobDemandOffset = 1;
constexpr Uint32 kWorkforceDemandBase = 0x2000;
// The same property as the first of kDemandPairRelations: _Index takes the hires from it, and
// _CheckDemand later checks its length and its ids.
constexpr Uint32 kDemandSupplyToNeed = 0x47bb3f30;

// The simulators' tuning exemplars whose curves and figures the growth turns on: the land
// value's, the demand's, the budget's (the tax on land value) and the crime's.
constexpr Uint32 kTuningGroup = 0xe7e2c2db;
// A tuning exemplar, found by its instance within kTuningGroup, and those of its properties that
// must have the shape of a curve. An absent curve passes.
struct sTuningCurves
{
    Uint32 instance;
    std::vector<Uint32> curves;
};
const sTuningCurves kTuningCurves[] = {
    {0xe7e2c8d8, {0x47e2c320, 0x47e2c332}},
    {0x4a1f3ce6, {0x4a1f38b5, 0x4a1f38b6}},
    {0x0bff6824, {0x4ac519b8}},
    {0xc8e8f6c5,
     {0x49a34301, 0x8a0cbaa4, 0x8a0cbaa5, 0x8a0cbaa6, 0x8a0cbaa7, 0x8a0cbaa8, 0x8a0cbaa9,
      0x8a0cbaaa, 0x8a0cbaab}},
};

// Buildings.
constexpr Uint32 kBuildingContributions[] = {0x27812840, 0x27812841};
constexpr Uint32 kBuildingModelKey = 0x27812820;
constexpr Uint32 kBuildingItemLot = 0xea260589;

// Lot configurations.
constexpr Uint32 kLotGroup = 0xa8fbd372;
constexpr Uint32 kLotVersion = 0x88edc789;
constexpr Uint8 kLotWrittenVersion = 2;
constexpr Uint32 kLotSize = 0x88edc790;
constexpr Uint32 kLotKindLists[] = {0x88edc793, 0x88edc795, 0x88edc796};
constexpr Uint32 kLotEdges = 0x4a4a88f0;
constexpr Uint32 kLotFirstObject = 0x88edc900;
// The objects' properties run without a break from kLotFirstObject to kLotFirstObject + 1279, one
// object to a property.
constexpr Uint32 kLotObjectCount = 1280;
constexpr size_t kLotObjectElements = 10;
constexpr Float32 kLotCellMetres = 16.0f;
// A building may reach this far past its lot's edge and still count as on it.
constexpr Float32 kLotFootprintTolerance = 0.001f;

// Thrown by _Refuse and caught in cGrowthChecks::_Guard. The property serves to find the line to
// blame; 0 is given where there is no property to point at.
struct sRefused
{
    Uint32 property;
    std::string why;
};

// Leaves the running check at once, so code after a call may count on the condition having held.
// Call it only inside a step run by _Guard, or the exception escapes.
[[noreturn]] void _Refuse(Uint32 property, const std::string& why)
{
    throw sRefused{property, why};
}

std::string _Hex(Uint32 value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// The array the reader takes; absent is an empty array. An array of another element type is
// one the reader's accessor gives nothing for.
template <typename T>
std::vector<T> _Array(const cIKWPropertyHolder* set, Uint32 id,
                      bool (*get)(const cIKWPropertyHolder*, Uint32, std::vector<T>&),
                      const char* type)
{
    // T is deduced from the accessor, so the type name passed beside it must agree or the message
    // misleads.
    std::vector<T> values;
    if (set->HasProperty(id) && !get(set, id, values))
        _Refuse(id, std::string("the reader takes only an array of ") + type + " here");
    return values;
}

// An absent property gives the fallback, while one that is present but cannot be read as a Uint32
// is refused.
Uint32 _Uint32(const cIKWPropertyHolder* set, Uint32 id, Uint32 fallback)
{
    Uint32 value = fallback;
    if (set->HasProperty(id) && !GetPropertyUint32(set, id, value))
        _Refuse(id, "the reader takes a number here");
    return value;
}

// Every number of every Float32 property of the record is a number the curves and weights can
// take: a NaN or an infinity would spread through every tract it reaches.
void _NeedFinite(const cIKWPropertyHolder* set, const std::vector<Uint32>& ids)
{
    for (Uint32 id : ids)
    {
        // The array is tried first, then the single number. A property that reads as neither is
        // passed over, so ids of other types may be handed in.
        std::vector<Float32> values;
        Float32 value = 0.0f;
        if (GetPropertyFloat32Array(set, id, values) && !values.empty())
        {
            for (Float32 v : values)
                if (!std::isfinite(v))
                    _Refuse(id, "a value that is no finite number");
        }
        else if (GetPropertyFloat32(set, id, value) && !std::isfinite(value))
            _Refuse(id, "a value that is no finite number");
    }
}

// A curve is pairs of (x, y) with x rising from point to point; the reader drops a point that
// goes back, so the curve would not be the one written.
void _NeedCurve(const cIKWPropertyHolder* set, Uint32 id)
{
    // Absence is no fault here; a caller that cannot do without the curve has to test for it, as
    // _CheckDeveloper does for its stages.
    if (!set->HasProperty(id))
        return;
    const std::vector<Float32> points = _Array(set, id, &GetPropertyFloat32Array, "Float32");
    // One point, two numbers, is the least a curve can have.
    if (points.size() < 2 || points.size() % 2 != 0)
        _Refuse(id, "a curve is pairs of x and y");
    // Done before the order test, which a NaN would fail too, but with a misleading reason.
    _NeedFinite(set, {id});
    // Compares x values only, at the even places. For 0, 5, 10, 7, 10, 9 the step i = 4 finds 10
    // not above 10 and refuses, so equal x values are out as well.
    for (size_t i = 2; i < points.size(); i += 2)
        if (!(points[i] > points[i - 2]))
            _Refuse(id, "the curve's points are out of order: each x must be above the one "
                        "before it");
}

// Serves a single Run: the indexes are not cleared, so a second Run would take the first demand
// for a duplicate. It keeps a reference to the records, which must outlive it.
class cGrowthChecks
{
public:
    explicit cGrowthChecks(const std::vector<sVYRGrowthRecord>& records) : mRecords(records) {}

    // Fills out only when it returns false; after success out is as the caller left it.
    bool Run(sVYRGrowthRefusal& out)
    {
        for (mAt = 0; mAt < mRecords.size(); ++mAt)
            if (!_Guard(out, [this] { _Index(mRecords[mAt]); }))
                return false;
        // Needs the whole index, so it cannot be merged with the loop above.
        for (mAt = 0; mAt < mRecords.size(); ++mAt)
            if (!_Guard(out, [this] { _Check(mRecords[mAt]); }))
                return false;
        // Goes through the wealths in rising order, so the lowest one without jobs is reported.
        for (const auto& [wealth, at] : mHomeWealths)
        {
            // Points back at the first developer of that wealth, because _Guard blames whatever
            // record mAt names.
            mAt = at;
            if (!_Guard(out, [this, wealth = wealth] { _NeedJobsFor(wealth); }))
                return false;
        }
        return true;
    }

private:
    // Runs one step and turns its refusal into the report. mAt must already name the record at
    // fault. Exceptions other than sRefused pass through to the caller of Run.
    template <typename tStep>
    bool _Guard(sVYRGrowthRefusal& out, tStep step)
    {
        try
        {
            step();
            return true;
        }
        catch (const sRefused& refused)
        {
            out.record = mAt;
            out.line = VYRPropertyLine(mRecords[mAt].text, refused.property);
            out.why = refused.why;
            return false;
        }
    }

    // Starts from 0, which is none of the exemplar kinds the two switches handle.
    static Uint32 _Type(const sVYRGrowthRecord& record)
    {
        Uint32 type = 0;
        GetPropertyUint32(record.properties, kExemplarTypeProperty, type);
        return type;
    }

    // Gathers what _Check and _NeedJobsFor look up later. It refuses only what would spoil the
    // index itself: a demand defined twice, or an id or family list of the wrong type.
    void _Index(const sVYRGrowthRecord& record)
    {
        const cIKWPropertyHolder* set = record.properties;
        // A lot is known by its group alone, whatever its exemplar type says.
        if (record.key.group == kLotGroup)
            mLots.insert(record.key.instance);
        switch (_Type(record))
        {
            case kDemandExemplar:
            {
                // A demand without the id property goes by its record's instance.
                const Uint32 id = _Uint32(set, kIdProperty, record.key.instance);
                std::vector<Uint32> pairs;
                GetPropertyUint32Array(set, kDemandSupplyToNeed, pairs);
                // Pairs of demand and weight. A weight of 0 hires nobody: 0x2000, 40, 0x2010, 0
                // records 0x2000 alone. The bound i + 1 skips an odd last number, which
                // _CheckDemand refuses in the next pass.
                for (size_t i = 0; i + 1 < pairs.size(); i += 2)
                    if (pairs[i + 1] > 0)
                        mHires[id].insert(pairs[i]);
                if (!mDemands.emplace(id, mAt).second)
                    _Refuse(kIdProperty, "the demand " + _Hex(id) +
                                             " is defined twice; the second reads its relations "
                                             "again");
                break;
            }
            case kDeveloperExemplar:
            {
                Uint8 purpose = 0;
                Uint8 wealth = 0;
                GetPropertyUint8(set, kDeveloperPurpose, purpose);
                GetPropertyUint8(set, kDeveloperWealth, wealth);
                // Purpose 1 is homes and 2 to 8 are jobs; a developer of another purpose enters
                // neither index.
                if (purpose == kResidentialPurpose)
                    mHomeWealths.emplace(wealth, mAt);
                else if (purpose > kResidentialPurpose && purpose <= kLastJobPurpose)
                    mJobDemands.insert(_Uint32(set, kIdProperty, 0) + kJobDemandOffset);
                break;
            }
            case kBuildingExemplar:
            {
                // A later building of the same instance takes the earlier one's place.
                mBuildings[record.key.instance] = set;
                for (Uint32 family :
                     _Array(set, kVYRBuildingFamiliesProperty, &GetPropertyUint32Array, "Uint32"))
                    mFamilies[family].push_back(record.key.instance);
                break;
            }
            default:
                break;
        }
    }

    // Relies on a finished index. A lot is done after its own check, whereas a tuning record still
    // goes on to the switch by type.
    void _Check(const sVYRGrowthRecord& record)
    {
        if (record.key.group == kLotGroup)
        {
            _CheckLot(record);
            return;
        }
        if (record.key.group == kTuningGroup)
            for (const sTuningCurves& tuning : kTuningCurves)
                if (tuning.instance == record.key.instance)
                    _CheckTuning(record.properties, tuning.curves);
        switch (_Type(record))
        {
            case kDemandExemplar:
                _CheckDemand(record.properties);
                break;
            case kDeveloperExemplar:
                _CheckDeveloper(record.properties);
                break;
            case kBuildingExemplar:
                _CheckBuilding(record.properties);
                break;
            default:
                break;
        }
    }

    // Looks in mDemands, which is complete only after the index pass; called earlier, it would
    // refuse demands defined further down.
    void _NeedDemand(Uint32 property, Uint32 id, const char* what)
    {
        if (!mDemands.count(id))
            _Refuse(property, std::string(what) + " " + _Hex(id) +
                                  " has no definition; the demand simulator skips it");
    }

    void _CheckDemand(const cIKWPropertyHolder* set)
    {
        Sint32 lower = 0;
        Sint32 upper = 0;
        // Compared only when both caps are present and readable; equal caps pass.
        if (GetPropertySint32(set, kDemandLowerCap, lower) &&
            GetPropertySint32(set, kDemandUpperCap, upper) && upper < lower)
            _Refuse(kDemandUpperCap, "the upper cap lies below the lower; both would be the lower");
        for (Uint32 relation : kDemandPairRelations)
        {
            const std::vector<Uint32> pairs =
                _Array(set, relation, &GetPropertyUint32Array, "Uint32");
            if (pairs.size() % 2 != 0)
                _Refuse(relation, "a last demand without its weight is no relation");
            // Steps over the weights: the even places hold the demand ids, and only those are
            // looked up.
            for (size_t i = 0; i < pairs.size(); i += 2)
                _NeedDemand(relation, pairs[i], "the related demand");
        }
        for (Uint32 relation : kDemandListRelations)
            for (Uint32 id : _Array(set, relation, &GetPropertyUint32Array, "Uint32"))
                _NeedDemand(relation, id, "the related demand");
    }

    void _CheckDeveloper(const cIKWPropertyHolder* set)
    {
        // The fallback 0 lets one test catch both an absent id and an id written as 0.
        const Uint32 id = _Uint32(set, kIdProperty, 0);
        if (id == 0)
            _Refuse(kIdProperty, "a growth developer without its id is never registered");
        for (Uint32 curve : kDeveloperEffectCurves)
            _NeedCurve(set, curve);
        Uint8 stages = 0;
        GetPropertyUint8(set, kDeveloperStageCount, stages);
        // Three stages use the properties kDeveloperFirstStageCurve + 0 to + 2. This loop checks
        // only the shape of curves that exist; the last loop of the method demands that they do.
        for (Uint32 i = 0; i < stages; ++i)
            _NeedCurve(set, kDeveloperFirstStageCurve + i);
        _NeedFinite(set, {kDeveloperLevelFactors});
        Uint8 size = 64;
        // A power of two shares no bit with the number below it: 64 & 63 is 0 and passes, 48 & 47
        // is 32 and is refused. Zero would slip through that test, so it is ruled out on its own.
        if (set->HasProperty(kDeveloperTractSize) &&
            (!GetPropertyUint8(set, kDeveloperTractSize, size) || size == 0 ||
             (size & (size - 1)) != 0))
            _Refuse(kDeveloperTractSize, "a tract side is a power of two");
        // Property 0 is passed because the missing key has no line of its own to point at.
        if (!set->HasProperty(kDeveloperDemandKey))
            _Refuse(0, "a growth developer without its demand never grows");
        _NeedDemand(kDeveloperDemandKey, _Uint32(set, kDeveloperDemandKey, 0) + kGrowthDemandOffset,
                    "the growth demand");
        Uint8 purpose = 0;
        Uint8 wealth = 0;
        GetPropertyUint8(set, kDeveloperPurpose, purpose);
        GetPropertyUint8(set, kDeveloperWealth, wealth);
        // Lots count their capacity for the developer under its id.
        if (VYRDemandIdOf(purpose, wealth) != id)
            _Refuse(kIdProperty, "the developer's purpose and wealth serve the demand " +
                                     _Hex(VYRDemandIdOf(purpose, wealth)) + ", not its id");
        if (stages == 0)
            _Refuse(kDeveloperStageCount, "without a growth stage no site is ever offered a lot");
        for (Uint32 i = 0; i < stages; ++i)
        {
            // An absent curve reads as an empty array and fails the size test, which _NeedCurve
            // had let pass. The blame then goes to the stage count, as the absent curve has no
            // line in the text.
            const std::vector<Float32> curve =
                _Array(set, kDeveloperFirstStageCurve + i, &GetPropertyFloat32Array, "Float32");
            if (curve.size() < 2 || curve.size() % 2 != 0)
                _Refuse(set->HasProperty(kDeveloperFirstStageCurve + i)
                            ? kDeveloperFirstStageCurve + i
                            : kDeveloperStageCount,
                        "each growth stage has a curve of points");
        }
    }

    // Checks the listed curves for shape first, then every property of the record for finite
    // numbers, so a weight outside the curves is covered too.
    static void _CheckTuning(const cIKWPropertyHolder* set, const std::vector<Uint32>& curves)
    {
        for (Uint32 curve : curves)
            _NeedCurve(set, curve);
        std::vector<Uint32> ids;
        // The lambda captures nothing and reaches the vector through the context argument, so the
        // two types must stay in step.
        set->EnumProperties(
            [](cIKWProperty* property, void* context)
            { static_cast<std::vector<Uint32>*>(context)->push_back(property->GetPropertyID()); },
            &ids);
        _NeedFinite(set, ids);
    }

    // The homes of a wealth need a job kind that hires that wealth, or their residents' trips
    // find no work and the homes are left for their commute.
    void _NeedJobsFor(Uint8 wealth)
    {
        // Wealth 2 gives the workforce demand 0x2020.
        const Uint32 workforce = kWorkforceDemandBase + 0x10u * wealth;
        // One job demand that hires the wealth is enough. The lookup uses find, so a job demand
        // without hires is passed over and adds no entry.
        for (Uint32 jobs : mJobDemands)
            if (const auto hires = mHires.find(jobs);
                hires != mHires.end() && hires->second.count(workforce))
                return;
        _Refuse(kDeveloperWealth, "no job kind hires the homes' wealth: no job demand gives the "
                                  "workforce demand " +
                                      _Hex(workforce) + " its need");
    }

    void _CheckBuilding(const cIKWPropertyHolder* set)
    {
        Uint8 wealth = 0;
        // Wealths 0 to 3 pass, and so does a building without the property.
        if (GetPropertyUint8(set, kVYRBuildingWealthProperty, wealth) && wealth >= 4)
            _Refuse(kVYRBuildingWealthProperty, "no demand has such a wealth");
        const std::vector<Uint32> capacities =
            _Array(set, kVYRBuildingCapacityProperty, &GetPropertyUint32Array, "Uint32");
        if (capacities.size() % 2 != 0)
            _Refuse(kVYRBuildingCapacityProperty, "a last demand without its capacity");
        for (size_t i = 0; i < capacities.size(); i += 2)
            _NeedDemand(kVYRBuildingCapacityProperty, capacities[i], "the capacity's demand");
        sVYRBuildingRecord record;
        VYRReadBuildingRecord(set, "", record);
        // A purpose and wealth that map to demand 0 mark a building that does not grow, which
        // needs no capacity. For the others a capacity list that leaves out their own demand is
        // refused too, not just a missing list.
        if (VYRDemandIdOf(record.purpose, record.wealth) != 0 && record.ownCapacity == 0)
            _Refuse(set->HasProperty(kVYRBuildingCapacityProperty) ? kVYRBuildingCapacityProperty
                                                                   : kVYRBuildingPurposeProperty,
                    "a growing building gives capacity for its own demand " +
                        _Hex(VYRDemandIdOf(record.purpose, record.wealth)));
        for (Uint32 contribution : kBuildingContributions)
        {
            const std::vector<Uint32> pairs =
                _Array(set, contribution, &GetPropertyUint32Array, "Uint32");
            if (pairs.size() % 2 != 0)
                _Refuse(contribution, "a last demand without its amount");
            for (size_t i = 0; i < pairs.size(); i += 2)
                _NeedDemand(contribution, pairs[i], "the contribution's demand");
        }
        if (set->HasProperty(kBuildingModelKey) &&
            _Array(set, kBuildingModelKey, &GetPropertyUint32Array, "Uint32").size() < 3)
            _Refuse(kBuildingModelKey, "a model key is a type, a group and an instance");
        // mLots holds the lots of the whole record list, so the lot may come after the building.
        if (set->HasProperty(kBuildingItemLot) && !mLots.count(_Uint32(set, kBuildingItemLot, 0)))
            _Refuse(kBuildingItemLot,
                    "the menu item's lot is no lot configuration of the data set");
    }

    void _CheckLot(const sVYRGrowthRecord& record)
    {
        const cIKWPropertyHolder* set = record.properties;
        Uint8 version = 0;
        if (!GetPropertyUint8(set, kLotVersion, version) || version != kLotWrittenVersion)
            _Refuse(kLotVersion, "a lot configuration is written in version 2");
        // Counted in cells along x and z; a zero on either side would leave a lot without area.
        const std::vector<Uint8> size = _Array(set, kLotSize, &GetPropertyUint8Array, "Uint8");
        if (size.size() < 2 || size[0] == 0 || size[1] == 0)
            _Refuse(kLotSize, "the reader skips a lot configuration without its size");
        // The arrays themselves are not needed: the call is made for its refusal of a wrong
        // element type.
        for (Uint32 list : kLotKindLists)
            _Array(set, list, &GetPropertyUint8Array, "Uint8");
        Uint8 edges = cVYRLotConfiguration::kSouthEdge;
        // An absent property passes; one that is present must have the south bit, and the other
        // bits are left unchecked.
        if (set->HasProperty(kLotEdges) && (!GetPropertyUint8(set, kLotEdges, edges) ||
                                            !(edges & cVYRLotConfiguration::kSouthEdge)))
            _Refuse(kLotEdges, "the reader adds the road on the south edge the lot leaves out");
        // The reader stops at the first number without an object: any after it is lost.
        Uint32 count = 0;
        while (count < kLotObjectCount && set->HasProperty(kLotFirstObject + count))
            ++count;
        // Starts at count + 1, since count itself is known to be absent. With objects 0, 1 and 3
        // the count is 2 and object 3 is refused.
        for (Uint32 n = count + 1; n < kLotObjectCount; ++n)
            if (set->HasProperty(kLotFirstObject + n))
                _Refuse(kLotFirstObject + n,
                        "the lot object follows a gap; the reader never reaches it");
        // The loops below take objects[n] for the property kLotFirstObject + n. An object the
        // reader skipped would shift the rest and put the blame on the wrong one, so short objects
        // have to be refused first.
        for (Uint32 n = 0; n < count; ++n)
            if (_Array(set, kLotFirstObject + n, &GetPropertyUint32Array, "Uint32").size() <
                kLotObjectElements)
                _Refuse(kLotFirstObject + n,
                        "the reader skips an object of fewer than ten numbers");
        std::vector<cVYRLotObject> objects;
        ReadLotObjects(set, objects, version);
        // The correction works on a copy, so that comparing it with the untouched list shows which
        // object was moved.
        std::vector<cVYRLotObject> kept = objects;
        // A size of 3 by 2 cells gives 48 by 32 metres.
        const Float32 extentX = size[0] * kLotCellMetres;
        const Float32 extentZ = size[1] * kLotCellMetres;
        if (KeepObjectsInsideLot(&kept, {extentX, extentZ, 0.0f, 0.0f}))
            for (Uint32 n = 0; n < count; ++n)
                if (!(kept[n] == objects[n]))
                    _Refuse(kLotFirstObject + n,
                            "the object stands outside the lot; the reader moves it");
        for (Uint32 n = 0; n < count; ++n)
            if (objects[n].type == kVYRLotObjectBuilding)
                _CheckLotBuilding(objects[n], kLotFirstObject + n, extentX, extentZ);
    }

    // Resolves every id the object names to buildings, then tests each one's footprint, turned as
    // the object is, against the lot. For a family, every member has to fit.
    void _CheckLotBuilding(const cVYRLotObject& object, Uint32 property, Float32 extentX,
                           Float32 extentZ)
    {
        if (object.ids.empty())
            _Refuse(property, "a building object names no building");
        for (Uint32 id : object.ids)
        {
            std::vector<Uint32> members;
            // The family is looked up first, so an id that is both a family and a building stands
            // for the family's members.
            if (const auto family = mFamilies.find(id); family != mFamilies.end())
                members = family->second;
            else if (mBuildings.count(id))
                members.push_back(id);
            else
                _Refuse(property, "the building " + _Hex(id) +
                                      " is no building or family of the data set; the city drops "
                                      "it from the lot");
            for (Uint32 member : members)
            {
                sVYRBuildingRecord record;
                // The member is in mBuildings, because _Index enters a building there before it
                // adds it to a family.
                VYRReadBuildingRecord(mBuildings[member], "", record);
                Float32 width = record.size[0];
                Float32 depth = record.size[2];
                // An odd quarter turn lays the building's width along z and its depth along x.
                if (object.rotation == 1 || object.rotation == 3)
                    std::swap(width, depth);
                // The object's position is the footprint's centre. On a lot 16 metres wide, a
                // width of 16 fits at x = 8, spanning 0 to 16; at x = 8.5 it would end at 16.5,
                // past 16.001, and is refused.
                if (object.x - width * 0.5f < -kLotFootprintTolerance ||
                    object.x + width * 0.5f > extentX + kLotFootprintTolerance ||
                    object.z - depth * 0.5f < -kLotFootprintTolerance ||
                    object.z + depth * 0.5f > extentZ + kLotFootprintTolerance)
                    _Refuse(property, "the building " + _Hex(member) +
                                          " does not fit on the lot where the object stands");
            }
        }
    }

    const std::vector<sVYRGrowthRecord>& mRecords;
    // Index of the record being worked on, shared by the loops of Run, _Index and _Guard.
    size_t mAt = 0;
    std::map<Uint32, size_t> mDemands;
    // Building instance to its properties. The pointers belong to the records and are not freed
    // here.
    std::map<Uint32, const cIKWPropertyHolder*> mBuildings;
    // Family id to the instances of its member buildings.
    std::map<Uint32, std::vector<Uint32>> mFamilies;
    std::set<Uint32> mLots;
    // The wealths of the homes' developers, each with the first record that grows it.
    std::map<Uint8, size_t> mHomeWealths;
    // The demand ids of the job developers, already raised by kJobDemandOffset.
    std::set<Uint32> mJobDemands;
    // Demand id -> the demands whose need its supply feeds.
    std::map<Uint32, std::set<Uint32>> mHires;
};

} // namespace

bool VYRCheckGrowthRecords(const std::vector<sVYRGrowthRecord>& records, sVYRGrowthRefusal& out)
{
    return cGrowthChecks(records).Run(out);
}

// Gives the number, counted from 1, of the first line that starts with 0x and whose number before
// the colon is the property. A property that is not in the text gives 1, so a refusal has a line
// to show in any case.
unsigned VYRPropertyLine(const std::string& text, Uint32 property)
{
    std::istringstream in(text);
    std::string line;
    for (unsigned number = 1; std::getline(in, line); ++number)
    {
        const size_t colon = line.find(':');
        // The colon is tested first, as the substr needs its position; the 0x test keeps other
        // lines that contain a colon from being read as numbers.
        if (colon != std::string::npos && line.compare(0, 2, "0x") == 0 &&
            PXStrToUint32(line.substr(0, colon).c_str()) == property)
            return number;
    }
    return 1;
}
