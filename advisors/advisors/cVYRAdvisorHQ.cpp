/*
 * Publishes health and education figures: city averages, best and worst cells, and surveys of the
 * hospitals, clinics, schools, museums and libraries. Init fills shared lists of occupant groups,
 * which the survey helpers pass to the residential simulator to select buildings, so the lists
 * must be filled before any figures are computed. UpdateVariables does the full pass and ends in
 * _UpdateServiceBuildings, which DoMessage also hands over as the work to do for building changes.
 */
#include "advisors/advisors/cVYRAdvisorHQ.h"

#include "advisors/advisors/VYRAdvisorPublishing.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "framework/cIKWMessage.h"
#include "simulation/cIVYRResidentialSimulator.h"

#include <cfloat>
#include <vector>

namespace
{
constexpr Uint32 kHQHealthDepartment = 0x09188f42;
constexpr Uint32 kHQEducationDepartment = 0x09188f4c;

// Shared by every instance: filled by the first Init, emptied by Shutdown.
std::vector<Uint32> gHQElementarySchools;
std::vector<Uint32> gHQHighSchools;
std::vector<Uint32> gHQColleges;
std::vector<Uint32> gHQSchools;
std::vector<Uint32> gHQEducationalBuildings;
std::vector<Uint32> gHQMuseums;
std::vector<Uint32> gHQLibraries;
std::vector<Uint32> gHQHospitals;
std::vector<Uint32> gHQClinics;
std::vector<Uint32> gHQHealthBuildings;

struct sHQGroupList
{
    std::vector<Uint32>* list;
    std::vector<Uint32> groups;
};

// Says which groups go into which list. gHQSchools also takes 0x1514, which has no list of its
// own, so g_num_schools can exceed the elementary, high school and college counts together.
const sHQGroupList kHQGroupLists[] = {
    {&gHQElementarySchools, {0x150f}},
    {&gHQHighSchools, {0x1510}},
    {&gHQColleges, {0x1504}},
    {&gHQSchools, {0x150f, 0x1510, 0x1514, 0x1504}},
    {&gHQEducationalBuildings, {0x150f, 0x1510, 0x1514, 0x1504, 0x1506, 0x1505}},
    {&gHQMuseums, {0x1506}},
    {&gHQLibraries, {0x1505}},
    {&gHQHospitals, {0x1513}},
    {&gHQClinics, {0x1512}},
    {&gHQHealthBuildings, {0x1513, 0x1512}},
};

// One kind of building to survey: its groups, the script names to publish under, and whether the
// education or the health calls of the simulator apply.
struct sHQServiceKind
{
    const std::vector<Uint32>* groups;
    bool education;
    const char* count;
    const char* lowestFunding;
    const char* lowestGrade;
};

// Nothing found leaves these, so the scripts' threshold tests fail.
constexpr Float32 kHQNoneFound = FLT_MAX;

cVYROccupantRefList HQBuildings(cIVYRResidentialSimulator& residential,
                                const std::vector<Uint32>& groups, bool education)
{
    cVYROccupantRefList list;
    if (education)
        residential.GetEducationBuildings(&list, &groups);
    else
        residential.GetHealthBuildings(&list, &groups);
    return list;
}

// Publishes the kind's count and its lowest funded and lowest graded buildings; answers the count.
Uint32 HQSurveyKind(cIVYRResidentialSimulator& residential, const sHQServiceKind& kind)
{
    cVYROccupantRefList list = HQBuildings(residential, *kind.groups, kind.education);
    // Taken before the loop, which empties the list.
    const Uint32 count = static_cast<Uint32>(list.size());
    VYRPublishNumber(kind.count, count);
    Float32 lowestFunding = kHQNoneFound;
    Float32 lowestGrade = kHQNoneFound;
    cKWRefPtr<cIKWUnknown> fundingBuilding;
    cKWRefPtr<cIKWUnknown> gradeBuilding;
    // From the end: of equal buildings the one met first, the later in the list, keeps the place.
    while (!list.empty())
    {
        // Keeps its own reference, since pop_back destroys the one in the list.
        cKWRefPtr<cIVYROccupant> building = list.back();
        list.pop_back();
        if (!building)
            continue;
        Float32 funding = 0.0f;
        Float32 second = 0.0f;
        residential.GetBuildingFunding(building.get(), &funding, &second, kind.education);
        cKWRefPtr<cIKWUnknown> base;
        building->QueryInterface(kKWUnknownIID, base.AsPPVoid());
        // The strict comparison keeps the first building met among equals. Fundings of 0.5, 0.5
        // and 0.8 in list order are met as 0.8, 0.5, 0.5, so the second building is published,
        // with 50.
        if (funding < lowestFunding)
        {
            lowestFunding = funding;
            fundingBuilding = base;
        }
        sVYRServiceBuildingInfo info;
        const bool known = kind.education
                               ? residential.GetEducationBuildingInfo(building.get(), &info)
                               : residential.GetHealthBuildingInfo(building.get(), &info);
        // A building without info can still be the lowest funded, but it takes no part in the
        // grade. The grade is scaled here, before it is compared, while the funding is scaled only
        // when published.
        if (known && info.level * 100.0f < lowestGrade)
        {
            lowestGrade = info.level * 100.0f;
            gradeBuilding = base;
        }
    }
    // Widened before scaling because FLT_MAX times 100 overflows a Float32; in double the value
    // for nothing found stays finite. The object is then null and a nil subject goes out with it.
    VYRPublishWithObject(kind.lowestFunding, static_cast<double>(lowestFunding) * 100.0,
                         fundingBuilding.get());
    VYRPublishWithObject(kind.lowestGrade, lowestGrade, gradeBuilding.get());
    return count;
}

// Divides the summed level by the number of buildings: a total of 1.8 over 3 buildings gives 60.
// No buildings give 0 instead of a division by zero.
double HQAverageGrade(const sVYRServiceBuildingInfo& totals, Uint32 buildings)
{
    return buildings ? static_cast<double>(totals.level) / buildings * 100.0 : 0.0;
}

// The added 1 keeps the divisor above zero in an empty city. A load of 500 with a population of
// 999 gives 50.
double HQCoverage(const sVYRServiceBuildingInfo& totals, Sint32 population)
{
    return static_cast<double>(totals.load) / (static_cast<double>(population) + 1.0) * 100.0;
}

Uint32 HQCount(cIVYRResidentialSimulator& residential, const std::vector<Uint32>& groups)
{
    return static_cast<Uint32>(HQBuildings(residential, groups, true).size());
}
} // namespace

cIKWUnknown* cVYRAdvisorHQ::Create()
{
    return static_cast<cIVYRAdvisor*>(new cVYRAdvisorHQ());
}

// The lists are appended to, so the flag keeps a second Init from entering every group twice.
// Shutdown clears both the lists and the flag, which lets a later Init fill them again.
bool cVYRAdvisorHQ::Init(Uint32 tableIndex)
{
    if (!cVYRAdvisorBase::Init(tableIndex))
        return false;
    if (!mGroupListsFilled)
    {
        mGroupListsFilled = true;
        for (const sHQGroupList& entry : kHQGroupLists)
            entry.list->insert(entry.list->end(), entry.groups.begin(), entry.groups.end());
    }
    return true;
}

bool cVYRAdvisorHQ::Shutdown()
{
    if (mGroupListsFilled)
    {
        mGroupListsFilled = false;
        for (const sHQGroupList& entry : kHQGroupLists)
            entry.list->clear();
    }
    return cVYRAdvisorBase::Shutdown();
}

bool cVYRAdvisorHQ::UpdateVariables()
{
    auto* residential =
        VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator);
    const auto at = [](const char* name, Float32 value, Sint32 x, Sint32 z)
    { VYRPublishAtCell(name, value, static_cast<Float32>(x), static_cast<Float32>(z)); };
    Sint32 lowX = 0, lowZ = 0, highX = 0, highZ = 0;
    Float32 low = 0.0f, high = 0.0f;
    VYRPublishDepartmentFunding("g_health_funding_p", kHQHealthDepartment);
    if (residential)
    {
        VYRPublishNumber("ga_life_exp", residential->GetAverageLifeExpectancy());
        VYRPublishNumber("ga_health", residential->GetAverageHealth());
        VYRPublishNumber("ga_education", residential->GetAverageEducation());
        residential->FindHealthExtremes(&lowX, &lowZ, &highX, &highZ, &low, &high);
        at("l_tract_life_exp_l", low, lowX, lowZ);
        // The same extreme cell goes out under two names, here and for the highest value below.
        at("l_tract_hq_l", low, lowX, lowZ);
        at("l_tract_life_exp_h", high, highX, highZ);
        at("l_tract_hq_h", high, highX, highZ);
        sVYRServiceBuildingInfo health;
        residential->GetHealthTotals(&health, gHQHealthBuildings);
        VYRPublishNumber("g_num_treated_patients", health.load);
        VYRPublishNumber("g_health_capacity", health.capacity);
    }
    VYRPublishDepartmentFunding("g_education_funding_p", kHQEducationDepartment);
    if (residential)
    {
        // Reset so that no health extreme is published as an education one if the call leaves a
        // value unwritten.
        lowX = lowZ = highX = highZ = 0;
        low = high = 0.0f;
        residential->FindEducationExtremes(&lowX, &lowZ, &highX, &highZ, &low, &high);
        at("l_tract_eq_l", low, lowX, lowZ);
        at("l_tract_eq_h", high, highX, highZ);
    }
    _UpdateServiceBuildings();
    return true;
}

// Depends on the group lists filled by Init. It fetches the simulator itself because it also runs
// outside UpdateVariables, and publishes nothing without it.
void cVYRAdvisorHQ::_UpdateServiceBuildings()
{
    auto* residential =
        VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator);
    if (!residential)
        return;
    const Sint32 population = residential->GetPopulation();
    const Uint32 hospitals =
        HQSurveyKind(*residential, {&gHQHospitals, false, "g_num_hospitals", "l_hospital_funding_l",
                                    "l_hospital_grade_l"});
    const Uint32 clinics = HQSurveyKind(*residential, {&gHQClinics, false, "g_num_clinics",
                                                       "l_clinic_funding_l", "l_clinic_grade_l"});
    sVYRServiceBuildingInfo totals;
    residential->GetHealthTotals(&totals, gHQHealthBuildings);
    VYRPublishNumber("g_health_coverage_p", HQCoverage(totals, population));
    // The divisor must cover the same groups as the totals: gHQHealthBuildings holds exactly the
    // hospital and clinic groups, so the two counts are added.
    VYRPublishNumber("ga_health_grade", HQAverageGrade(totals, hospitals + clinics));

    const Uint32 schools = HQSurveyKind(*residential, {&gHQSchools, true, "g_num_schools",
                                                       "l_school_funding_l", "l_school_grade_l"});
    // Kept apart from totals, which the museum and library queries overwrite before the education
    // coverage is computed from the school figures below.
    sVYRServiceBuildingInfo schoolTotals;
    residential->GetEducationTotals(&schoolTotals, gHQSchools);
    VYRPublishNumber("ga_school_grade", HQAverageGrade(schoolTotals, schools));

    const Uint32 museums = HQSurveyKind(*residential, {&gHQMuseums, true, "g_num_museums",
                                                       "l_museum_funding_l", "l_museum_grade_l"});
    residential->GetEducationTotals(&totals, gHQMuseums);
    VYRPublishNumber("g_num_museum_served", totals.load);
    VYRPublishNumber("ga_museum_grade", HQAverageGrade(totals, museums));

    const Uint32 libraries =
        HQSurveyKind(*residential, {&gHQLibraries, true, "g_num_libraries", "l_library_funding_l",
                                    "l_library_grade_l"});
    residential->GetEducationTotals(&totals, gHQLibraries);
    VYRPublishNumber("g_num_library_served", totals.load);
    VYRPublishNumber("ga_library_grade", HQAverageGrade(totals, libraries));

    VYRPublishNumber("g_education_coverage_p", HQCoverage(schoolTotals, population));
    VYRPublishNumber("g_num_educational_buildings", HQCount(*residential, gHQEducationalBuildings));
    VYRPublishNumber("g_num_elem_schools", HQCount(*residential, gHQElementarySchools));
    VYRPublishNumber("g_num_high_schools", HQCount(*residential, gHQHighSchools));
    VYRPublishNumber("g_num_colleges", HQCount(*residential, gHQColleges));
}

// A building change refreshes only the service building figures; the averages and extreme cells
// wait for UpdateVariables. The base sees the message only when DoDeferredWork answers false.
bool cVYRAdvisorHQ::DoMessage(cIKWMessage* message)
{
    return DoDeferredWork(message, 1, {kVYROccupantTypeBuilding},
                          [this] { _UpdateServiceBuildings(); }) ||
           cVYRAdvisorBase::DoMessage(message);
}
