/*
 * Keeps a city's money: its funds, tax groups, bonds and department budgets, and the budget item
 * arrays stored on occupants. DoMessage drives it: a new day records the tax rates, and a new
 * month runs _MonthlyAccounting, which taxes the lots, adds the other incomes, takes off expenses
 * and bond payments and posts the new funds. Departments report funding changes back, and their
 * budget group is then totalled again. Read has to come before _OnInit, which sets starting
 * figures unless a save was loaded. Most tuning is read from one exemplar, with defaults behind
 * it.
 */
#include "simulation/budget/cVYRBudgetSimulator.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRLot.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWMessage.h"
#include "gameui/VYRBudgetDialogs.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWProperty.h"
#include "resdb/cVYRLocalizedString.h"
#include "script/VYRLuaExtensionObjects.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/VYRKeptInRange.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "util/cKWVariant.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>
#include <typeinfo>

namespace
{

const cKWPersistResourceKey kBudgetTuningKey{0x6534284a, 0xe7e2c2db, 0x0bff6824};
constexpr Uint32 kBudgetStartingFundsProperty = 0x6a9c7718;
constexpr Uint32 kBudgetSecondRateProperty = 0x890e0a99;
constexpr Uint32 kBudgetBankruptcyProperty = 0x090e0a9f;
constexpr Uint32 kBudgetBondUnitProperty = 0x490e0aa6;
constexpr Uint32 kBudgetBondCountProperty = 0x090e0aac;
constexpr Uint32 kBudgetBondAmountProperty = 0x890e0ab4;
constexpr Uint32 kBudgetBondRateProperty = 0x8a3fb98d;
constexpr Uint32 kBudgetBondTermProperty = 0x0a3fb9a8;
// One weight property for each tax group, in group order: _ReadTuningValues reads entry g into
// mGroupWeights[g], so the order has to match the group numbers in kBudgetTaxGroupTable.
constexpr Uint32 kBudgetGroupWeightProperties[kVYRTaxGroupCount] = {
    0xa9188ef5, 0xe918c920, 0x4918c925, 0xa918c929, 0x4918c92c, 0x4918c930,
    0x8918c937, 0x4918c93a, 0x69a36e40, 0xa918c942, 0x8918c93e, 0xa9a36e47};
constexpr Uint32 kBudgetWealthStepProperty = 0x8a480df7;
constexpr Uint32 kBudgetTaxScaleProperty = 0xebff69e7;
constexpr Uint32 kBudgetDefaultRateProperty = 0x0c032488;
constexpr Uint32 kBudgetLandValueCurveProperty = 0x4ac519b8;
constexpr Uint32 kBudgetBuildingValueProperty = 0xe91a0b5f;

// The first of a row of series keys, one for each tax group. Group g records under this key plus
// g, so group 11 uses 0xaabaaaaa, and these keys must stay free for the rates.
constexpr Uint32 kBudgetRateSeries = 0xaabaaa9f;
constexpr Uint32 kBudgetIncomeSeries = 0x6a51178b;
constexpr Uint32 kBudgetExpenseSeries = 0xca5ba3fb;
constexpr Uint32 kBudgetFundsSeries = 0x4a5ba3d0;
// The limit set on each rate series when no save was loaded. _RecordDailyRates adds one value to a
// series for each new-day event.
constexpr Uint32 kBudgetRateSeriesDays = 365;

constexpr Uint32 kBudgetDialogOpen = 0x892230f2;
constexpr Uint32 kBudgetDialogClosed = 0xc92230ee;

constexpr Uint32 kBudgetCheatBoldDollar = 0xffa82050;
constexpr Uint32 kBudgetCheatCopperRivets = 0x8ec62013;
constexpr Uint32 kBudgetCheatBucksy = 0x745e0ca8;
constexpr Sint64 kBudgetBoldDollarAmount = 10000;
constexpr Sint64 kBudgetCopperRivetsAmount = 1000;

constexpr Uint32 kBudgetGroupNameGroup = 0x6a3ff01c;

// Cheat code messages are not in this list: _RegisterCheatCodes subscribes to those with the cheat
// code manager, and they reach the same DoMessage.
constexpr Uint32 kBudgetMessages[] = {kVYRMessageCityEstablished, kVYRMessageToggleBudgetDialog,
                                      kMessageTypeIdealMonthlyFundingChanged,
                                      kMessageTypeFundingPercentageChanged};
// DoMessage meets these events under the message ids that start at kVYRMessageZurBegin, so an
// event added here also needs its case there.
constexpr Uint32 kBudgetEvents[] = {kVYRZurBegin, kVYRZurNewMonth, kVYRZurNewDay};

// Purpose x 4 + wealth to the tax group; -1 is not taxed.
constexpr Sint16 kBudgetTaxGroupTable[36] = {-1, -1, -1, -1, -1, 0,  1,  2,  -1, 3,  4,  5,
                                             -1, -1, 6,  7,  -1, 3,  4,  5,  -1, 8,  8,  8,
                                             -1, 9,  9,  9,  -1, 10, 10, 10, -1, 11, 11, 11};
// The last row of the table. Purpose 8 with wealth 3 gives 8 x 4 + 3 = 35, the last of its 36
// entries, so a larger purpose must be turned away before the lookup.
constexpr Uint32 kBudgetHighestPurpose = 8;
// The number of lots taxed together.
constexpr std::size_t kBudgetTaxRun = 16;

// A lot that pays, between the steps of its run: its building, held by the occupant manager,
// the building's value property once found, the land part of its base and its step and group.
struct sBudgetTaxedLot
{
    cIVYROccupant* building;
    cIKWProperty* value;
    Sint64 landPart;
    Float32 stepFactor;
    Sint16 group;
};
// What a lot of a building type pays at each wealth: its tax group, -1 for none, and its
// wealth step factor. A pass keeps those of the types it met, by the type's low bits.
struct sBudgetTypeTerms
{
    Uint32 type;
    std::array<Sint16, 4> groups;
    std::array<Float32, 4> stepFactors;
};
// A type's slot is the type modulo 16. Two types with the same low four bits share a slot and push
// each other out, which costs a new lookup but gives no wrong terms, since the stored type is
// compared before use.
constexpr std::size_t kBudgetKeptTypes = 16;
// The land part kept for a land value is for this lot size (width x 256 + depth); none yet.
constexpr Uint32 kBudgetNoLandSize = 0x10000;
constexpr Uint32 kBudgetHighestWealth = 3;

// A bond record and each department entry take at least these many bytes in a save.
constexpr Uint32 kBudgetBondBytes = 56;
constexpr Uint32 kBudgetDepartmentBytes = 8;
// The fixed fields of a group take 4 + 4 + 8 + 8 + 4 = 28 bytes, which leaves 4 for the name.
constexpr Uint32 kBudgetGroupBytes = 32;

// False when there is no resource manager, when the exemplar is not found or when the pointer
// stays empty. _ReadTuningValues then stays with its defaults.
bool BudgetLoadTuning(cKWRefPtr<cIKWExemplar>& out)
{
    cKWPersistResourceManagerPtr resources;
    return resources &&
           resources->GetResource(kBudgetTuningKey, kKWExemplarIID, out.AsPPVoid(), 0, 0) && out;
}

// The difficulty is used directly as the index: an array of three values answers levels 0 to 2,
// and level 3 gets the fallback and a line in the log.
template <typename T>
T BudgetByDifficulty(const std::vector<T>& values, Uint32 difficulty, T fallback, const char* what)
{
    if (difficulty < values.size())
        return values[difficulty];
    // The tuning must give every level; a short array is logged and answered with the fallback.
    KWLogError("Error: cVYRBudgetSimulator::_ReadTuningValues : No %s for the difficulty (%08x)\n",
               what, difficulty);
    return fallback;
}

// The low 32 bits of a monthly figure, at most 0xffffffff.
Sint32 BudgetHistoryWord(Sint64 value)
{
    // Without the cap a large figure would wrap to a small one: 5,000,000,000 is recorded as
    // 0xffffffff. Figures above 0x7fffffff come back as a negative Sint32 with the same bits, so
    // 3,000,000,000 becomes -1,294,967,296 and reads correctly as unsigned.
    const Sint64 capped = std::min<Sint64>(value, 0xffffffffLL);
    return static_cast<Sint32>(static_cast<Uint32>(static_cast<Uint64>(capped)));
}

// The script function deposit_funds. A call without an argument succeeds and does nothing, and
// false means that the argument could not be converted. A negative amount withdraws through
// AddFunds, which leaves the funds unchanged when they do not cover it.
bool BudgetDepositFunds(cIKWUnknown* context, cKWCommandParameters& input, cKWCommandParameters&)
{
    if (input.GetParameterCount() == 0)
        return true;
    Sint64 amount = 0;
    if (!VYRLuaValueToSint64(input.GetParameter(0), amount))
        return false;
    static_cast<cIVYRBudgetSimulator*>(context)->AddFunds(amount);
    return true;
}

// Serves both reading and assigning total_funds from a script. An assignment goes through
// SetTotalFunds, so it sets the confirmed funds too and posts the change like any other.
bool BudgetTotalFundsAccessor(void* variable, cKWVariant& value, bool write)
{
    auto* simulator = static_cast<cIVYRBudgetSimulator*>(variable);
    if (!write)
    {
        value.SetSint64(simulator->GetTotalFunds());
        return true;
    }
    Sint64 funds = 0;
    if (!VYRLuaValueToSint64(value, funds))
        return false;
    simulator->SetTotalFunds(funds);
    return true;
}

// The second word of the typed text as a whole number; false without one.
bool BudgetSecondWord(const char* text, Sint64& out)
{
    std::string words[2];
    size_t count = 0;
    for (const char* p = text; *p && count < 2;)
    {
        // The cast matters: isspace is undefined for negative values other than EOF, which the
        // bytes of non-ASCII text can be where char is signed.
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        const char* start = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        // Trailing blanks end in an empty word, which is not counted, so a cheat name followed by
        // a space still has one word and gives false.
        if (p > start)
            words[count++].assign(start, p);
    }
    if (count < 2)
        return false;
    // strtoll reports overflow through errno, so it is cleared first. The whole word must be
    // digits with an optional sign: 500 gives 500, while 5k or a number beyond 64 bits gives 0,
    // and the function still returns true because a second word was there.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(words[1].c_str(), &end, 10);
    out = errno == 0 && end && *end == '\0' ? static_cast<Sint64>(value) : 0;
    return true;
}

// The property's array of the element type, read in place; null with a count of 0 when it is
// absent or of another type.
template <typename T>
const T* BudgetArray(const cIKWPropertyHolder* set, Uint32 id, Uint16 elementType, Uint32& count)
{
    count = 0;
    const cIKWProperty* property = set ? set->GetProperty(id) : nullptr;
    const cKWVariant* value = property ? property->GetPropertyValue() : nullptr;
    // The type must match exactly because the data is cast to T without conversion. An array of
    // another element type is treated as absent.
    if (!value || value->GetType() != (cKWVariant::kTypeArray | elementType))
        return nullptr;
    count = value->GetCount();
    // The pointer leads into the property, so it must not be used after that property is replaced,
    // as BudgetRewriteArray does.
    return static_cast<const T*>(value->GetArrayData());
}

// Puts a new property of the id holding the array into the set, in place of the set's own: a
// set that inherits the array from its exemplar must not change the exemplar, which all the
// occupants of its kind share and which is not saved with the occupant.
template <typename T>
void BudgetRewriteArray(cIKWPropertyHolder* set, Uint32 id, Uint16 elementType,
                        const std::vector<T>& values)
{
    cKWRefPtr<cIKWProperty> property(new cKWProperty(id));
    // The property joins the set after the array was stored in it, so a failure leaves the set
    // with what it had.
    if (property->GetPropertyValue()->SetArray(cKWVariant::kTypeArray | elementType, values.data(),
                                               static_cast<Uint32>(values.size())))
        set->AddProperty(property, false);
}

// An occupant's five budget item arrays; shorter arrays give 0 and 100 percent beyond their end.
struct sBudgetItemArrays
{
    // The department array alone sets the number of items; the other four are read as far as they
    // reach. With three departments and two costs, the third item has cost 0. The pointers are
    // borrowed from the set, so this struct is for short use while the set does not change.
    explicit sBudgetItemArrays(const cIKWPropertyHolder* set)
    {
        departments =
            BudgetArray<Uint32>(set, kVYRBudgetItemDepartments, cKWVariant::kTypeUint32, count);
        lineItems = BudgetArray<Uint32>(set, kVYRBudgetItemLineItems, cKWVariant::kTypeUint32,
                                        lineItemCount);
        purposes =
            BudgetArray<Uint32>(set, kVYRBudgetItemPurposes, cKWVariant::kTypeUint32, purposeCount);
        costs = BudgetArray<Sint64>(set, kVYRBudgetItemCosts, cKWVariant::kTypeSint64, costCount);
        percentages = BudgetArray<Float32>(set, kVYRBudgetItemPercentages, cKWVariant::kTypeFloat32,
                                           percentageCount);
    }
    Uint32 Purpose(Uint32 i) const { return i < purposeCount ? purposes[i] : 0; }
    sVYRBudgetItem Item(Uint32 i) const
    {
        sVYRBudgetItem item;
        // This index is not checked, unlike the others, so callers keep i below count.
        item.departmentId = departments[i];
        item.lineItemId = i < lineItemCount ? lineItems[i] : 0;
        item.purposeId = Purpose(i);
        item.cost = i < costCount ? costs[i] : 0;
        item.index = i;
        // Properties hold percent and items a fraction: 75 becomes 0.75, and an item beyond the
        // percentage array gets 100, which is full funding.
        item.fraction = (i < percentageCount ? percentages[i] : 100.0f) * 0.01f;
        return item;
    }

    const Uint32* departments = nullptr;
    const Uint32* lineItems = nullptr;
    const Uint32* purposes = nullptr;
    const Sint64* costs = nullptr;
    const Float32* percentages = nullptr;
    Uint32 count = 0;
    Uint32 lineItemCount = 0;
    Uint32 purposeCount = 0;
    Uint32 costCount = 0;
    Uint32 percentageCount = 0;
};

} // namespace

// The same straight line that _ReadTuningValues starts from, so the curve can be evaluated before
// any tuning is read. Land value 51 gives 2.
cVYRBudgetSimulator::cVYRBudgetSimulator()
{
    mLandValueCurve.SetPoints({{0.0f, 0.0f}, {255.0f, 10.0f}});
}

// Departments are reference counted and may be held elsewhere, so they are shut down here instead
// of being left to their last release. After _OnShutdown the map is empty and this loop does
// nothing.
cVYRBudgetSimulator::~cVYRBudgetSimulator()
{
    for (auto& [id, department] : mDepartments)
        department->Shutdown();
}

// The class has several interface bases, so the cast names the one through which the cIKWUnknown
// pointer is returned.
cIKWUnknown* cVYRBudgetSimulator::Create()
{
    return static_cast<cIVYRBudgetSimulator*>(new cVYRBudgetSimulator());
}

// ---- Life

void cVYRBudgetSimulator::_OnInit()
{
    // The tuning has to come first: the starting funds, the default rate and the second rate used
    // below are taken from it.
    _ReadTuningValues();
    mRegistrations.AddZurEvents(kBudgetEvents, "cVYRBudgetSimulator", kVYRZurModeEstablished);
    if (!mpMessageServer)
        GetMessageServer(mpMessageServer);
    mRegistrations.AddMessages(kBudgetMessages);
    if (!mpCity)
        mpCity = VYRGetCity();
    if (!mpLandValue)
        mpLandValue =
            VYRGetCachedCitySubsystemAs<cIVYRLandValueSimulator>(kVYRSubsystemLandValueSimulator);
    if (!mpOrdinances)
        mpOrdinances =
            VYRGetCachedCitySubsystemAs<cIVYROrdinanceSimulator>(kVYRSubsystemOrdinanceSimulator);
    _RegisterCheatCodes();
    // Starting figures for a city without a save. The city and the message server must be fetched
    // by now: the funds and the rate depend on the city's difficulty, and _Post sends nothing
    // without a server.
    if (!mbLoaded)
    {
        mFunds = mConfirmedFunds = _StartingFunds();
        _Post(kVYRMessageFundsChanged);
        const Float32 rate = _DefaultTaxRate();
        for (sTaxGroup& group : mTaxGroups)
        {
            // Clears the whole group, including its tax base, its income and its monthly figures,
            // before the two rates are set.
            group = {};
            group.rate = rate;
            group.secondRate = mTuning.groupSecondRate;
        }
        if (auto* history =
                VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
            for (Uint32 g = 0; g < kVYRTaxGroupCount; ++g)
                history->SetSeriesLimit(kBudgetRateSeries + g, kBudgetRateSeriesDays);
        // The funds series is kept in thousands, cut toward zero: 250,999 is recorded as 250.
        // _MonthlyAccounting uses the same unit.
        _RecordHistory(kBudgetFundsSeries, static_cast<Sint32>(mFunds / 1000));
    }
    // Read raises this flag for a version 4 save whose group 8 rate is 0. The rate is replaced
    // here because the default depends on the tuning and on the city's difficulty, both in place
    // by now.
    if (mbFixResourceRate)
        mTaxGroups[8].rate = _DefaultTaxRate();
    // The occupants are in the city by now: a department keeps only those that are.
    if (mbLoaded)
    {
        auto* occupants =
            VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
        for (const auto& [id, department] : mDepartments)
            department->ForgetGoneOccupants(occupants);
    }
    _PublishLuaTable();
}

void cVYRBudgetSimulator::_OnShutdown()
{
    _UnregisterCheatCodes();
    mpCity.Reset();
    mpMessageServer.Reset();
    mpLandValue.Reset();
    mpOrdinances.Reset();
    std::map<Uint32, cKWRefPtr<cVYRDepartmentBudget>> departments;
    // The map is emptied before any department is shut down, so a call back into the simulator
    // finds no department and cannot change the map during the loop. The local map keeps the
    // references until the loop is done.
    departments.swap(mDepartments);
    for (auto& [id, department] : departments)
        department->Shutdown();
}

void cVYRBudgetSimulator::_ReadTuningValues()
{
    // Everything goes back to its default before the exemplar is looked for, so a missing exemplar
    // leaves a complete set of values and a second call keeps nothing from the first.
    mTuning = {};
    std::fill(std::begin(mGroupWeights), std::end(mGroupWeights), 1.0f);
    mLandValueCurve.SetPoints({{0.0f, 0.0f}, {255.0f, 10.0f}});
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!BudgetLoadTuning(exemplar))
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    GetPropertySint64Array(set, kBudgetStartingFundsProperty, mTuning.startingFunds);
    GetPropertyFloat32(set, kBudgetSecondRateProperty, mTuning.groupSecondRate);
    GetPropertySint64(set, kBudgetBankruptcyProperty, mTuning.bankruptcyLimit);
    Sint64 unit = 0;
    // A unit that is not positive would divide by zero when bonds are rounded to it.
    if (GetPropertySint64(set, kBudgetBondUnitProperty, unit))
    {
        if (unit > 0)
            mTuning.bondUnit = unit;
        else
            KWLogError("Error: cVYRBudgetSimulator::_ReadTuningValues : Bond unit is not "
                       "positive (%08x)\n",
                       static_cast<Uint32>(unit));
    }
    GetPropertySint32(set, kBudgetBondCountProperty, mTuning.maximumBondCount);
    GetPropertySint64(set, kBudgetBondAmountProperty, mTuning.maximumBondAmount);
    // The property holds percent and the simulator works with a fraction: 6 becomes 0.06. Scaling
    // depends on the read succeeding, so a default in mTuning is a fraction already and is not
    // divided again.
    if (GetPropertyFloat32(set, kBudgetBondRateProperty, mTuning.bondInterestRate))
        mTuning.bondInterestRate *= 0.01f;
    GetPropertyUint32(set, kBudgetBondTermProperty, mTuning.bondTerm);
    for (Uint32 g = 0; g < kVYRTaxGroupCount; ++g)
        GetPropertyFloat32(set, kBudgetGroupWeightProperties[g], mGroupWeights[g]);
    GetPropertyFloat32Array(set, kBudgetWealthStepProperty, mTuning.wealthStepFactors);
    GetPropertyFloat32Array(set, kBudgetTaxScaleProperty, mTuning.taxScale);
    GetPropertyFloat32Array(set, kBudgetDefaultRateProperty, mTuning.defaultTaxRate);
    // Read into a local curve and copied on success, so an absent or unusable property leaves the
    // straight line set above.
    cVYRPiecewiseLinearCurve curve;
    if (curve.SetFromProperty(set->GetProperty(kBudgetLandValueCurveProperty)))
        mLandValueCurve = curve;
}

void cVYRBudgetSimulator::_RegisterCheatCodes()
{
    cIVYRCheatCodeManager* manager = VYRGetCachedCheatCodeManager();
    if (!manager || mbCheatCodesRegistered)
        return;
    // The manager gets the message target base of this object. _UnregisterCheatCodes has to pass
    // the same pointer to be recognised as the same target.
    auto* target = static_cast<cIKWMessageTarget*>(this);
    manager->RegisterCheatCode(kBudgetCheatBoldDollar, cPXString("BoldDollar"));
    manager->AddNotificationTarget(target, kBudgetCheatBoldDollar);
    manager->RegisterCheatCode(kBudgetCheatCopperRivets, cPXString("CopperRivets"));
    manager->AddNotificationTarget(target, kBudgetCheatCopperRivets);
    mbCheatCodesRegistered = true;
    // Bucksy is registered for developers alone. The answer is kept in a member, so unregistering
    // goes by what was registered and not by what the flag says later.
    cIVYRApp* app = VYRGetCachedApp();
    mbDeveloperCheatRegistered = app && app->GetDeveloperFlag();
    if (mbDeveloperCheatRegistered)
    {
        manager->RegisterCheatCode(kBudgetCheatBucksy, cPXString("Bucksy"));
        manager->AddNotificationTarget(target, kBudgetCheatBucksy);
    }
}

void cVYRBudgetSimulator::_UnregisterCheatCodes()
{
    cIVYRCheatCodeManager* manager = VYRGetCachedCheatCodeManager();
    if (!manager || !mbCheatCodesRegistered)
        return;
    auto* target = static_cast<cIKWMessageTarget*>(this);
    for (Uint32 code : {kBudgetCheatBoldDollar, kBudgetCheatCopperRivets, kBudgetCheatBucksy})
    {
        if (code == kBudgetCheatBucksy && !mbDeveloperCheatRegistered)
            continue;
        // Undone in reverse: first this target leaves the code, then the code itself goes.
        manager->RemoveNotificationTarget(target, code);
        manager->UnregisterCheatCode(code);
    }
    mbCheatCodesRegistered = mbDeveloperCheatRegistered = false;
}

void cVYRBudgetSimulator::_PublishLuaTable()
{
    // The accessor receives this pointer as void* and casts it back to cIVYRBudgetSimulator*. It
    // must be bound as that type, because with several bases the address of another base can
    // differ.
    auto* self = static_cast<cIVYRBudgetSimulator*>(this);
    if (!mRegistrations.PublishLuaTable(self, "budget"))
        return;
    mRegistrations.BindLuaVariable(self, "total_funds", BudgetTotalFundsAccessor);
    mRegistrations.BindLuaFunction(BudgetDepositFunds, "deposit_funds", self);
}

// ---- Funds

void cVYRBudgetSimulator::SetTotalFunds(Sint64 funds)
{
    // Setting the same amount posts nothing. Otherwise both copies of the funds move together,
    // since _MonthlyAccounting goes back to the confirmed one when they differ. Funds below 0 are
    // accepted here, which the monthly books rely on.
    if (funds == mFunds)
        return;
    mFunds = mConfirmedFunds = funds;
    _Post(kVYRMessageFundsChanged);
}

// A negative amount is passed on as spending, so it can fail: with funds of 500, adding -600
// returns false and changes nothing. AddFunds and SpendFunds pass each other positive amounts, so
// the detour ends after one step.
bool cVYRBudgetSimulator::AddFunds(Sint64 amount)
{
    if (amount < 0)
        // The most negative amount has no positive counterpart; no funds cover it.
        return amount != std::numeric_limits<Sint64>::min() && SpendFunds(-amount);
    if (amount == 0)
        return true;
    // A sum beyond the 64-bit range stays at the largest value, and the call still succeeds.
    mFunds = VYRBudgetAdd(mFunds, amount);
    mConfirmedFunds = mFunds;
    _Post(kVYRMessageFundsChanged);
    return true;
}

// A negative amount is a deposit. The lowest Sint64 cannot be negated, so the largest one takes
// its place.
bool cVYRBudgetSimulator::SpendFunds(Sint64 amount)
{
    if (amount < 0)
        return AddFunds(amount == std::numeric_limits<Sint64>::min()
                            ? std::numeric_limits<Sint64>::max()
                            : -amount);
    if (amount == 0)
        return true;
    // The funds may be spent down to exactly 0: 500 of 500 passes and 501 does not. Funds below 0
    // refuse every positive amount. The check also keeps the subtraction below from overflowing.
    if (amount > mFunds)
        return false;
    mFunds -= amount;
    mConfirmedFunds = mFunds;
    _Post(kVYRMessageFundsChanged);
    return true;
}

// Asks without changing anything. Funds below 0 count as 0, so an amount of 0 passes even in debt,
// in step with SpendFunds.
bool cVYRBudgetSimulator::CanSpendFunds(Sint64 amount) const
{
    if (amount < 0)
        return amount != std::numeric_limits<Sint64>::min();
    return amount <= std::max<Sint64>(mFunds, 0);
}

// ---- Estimates

Sint64 cVYRBudgetSimulator::GetProjectedYearIncome() const
{
    // These values stand when there is no simulator to ask. 13 minus the month is the number of
    // monthly books still to come for this year: in October, 13 - 10 = 3, for October, November
    // and December, added to what the year has booked so far.
    Uint32 month = 1;
    Uint32 year = 0;
    _CurrentDate(month, year);
    return VYRBudgetAdd(mYearIncome,
                        VYRBudgetMultiply(GetEstimatedMonthlyIncome(), 13 - Sint64(month)));
}

Sint64 cVYRBudgetSimulator::GetProjectedYearExpense() const
{
    // Counts months as the income does. The bond payments in the estimate are the present ones, so
    // a bond that ends during the year is still counted for all the months left.
    Uint32 month = 1;
    Uint32 year = 0;
    _CurrentDate(month, year);
    return VYRBudgetAdd(mYearExpense,
                        VYRBudgetMultiply(GetEstimatedMonthlyExpense(), 13 - Sint64(month)));
}

// Combines the base left by the last _ComputeTaxes with the present rate, so a new rate shows at
// once and a new lot after the next monthly books. The rate is a yearly percentage, hence the
// division by 1200: a base of 1,200,000 at scale 1 and rate 9 gives about 9,000 a month.
Sint64 cVYRBudgetSimulator::GetEstimatedTaxIncome(Uint32 group) const
{
    if (group >= kVYRTaxGroupCount)
        return 0;
    const sTaxGroup& g = mTaxGroups[group];
    return VYRBudgetTruncate(static_cast<Float64>(g.taxBase) * _TaxScale() * g.rate *
                             static_cast<Float64>(kVYRBudgetTwelveHundredth));
}

// Adds the same sources as _MonthlyAccounting: taxes, ordinances, neighbors and departments. A
// source added in one place belongs in the other, or estimates and books drift apart.
Sint64 cVYRBudgetSimulator::GetEstimatedMonthlyIncome() const
{
    Sint64 income = 0;
    for (Uint32 g = 0; g < kVYRTaxGroupCount; ++g)
        income = VYRBudgetAdd(income, GetEstimatedTaxIncome(g));
    if (mpOrdinances)
        income = VYRBudgetAdd(income, mpOrdinances->GetMonthlyIncome());
    if (auto* neighbors =
            VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator))
        income = VYRBudgetAdd(income, neighbors->GetMonthlyIncome());
    for (const auto& [id, department] : mDepartments)
        income = VYRBudgetAdd(income, department->GetMonthlyIncome());
    return income;
}

// Matches the expense side of _MonthlyAccounting, with the bonds' payments at the end. Departments
// are asked as they stand, without the ReconcileFunding call the books make first.
Sint64 cVYRBudgetSimulator::GetEstimatedMonthlyExpense() const
{
    Sint64 expense = 0;
    if (mpOrdinances)
        expense = VYRBudgetAdd(expense, mpOrdinances->GetMonthlyExpense());
    if (auto* neighbors =
            VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator))
        expense = VYRBudgetAdd(expense, neighbors->GetMonthlyExpense());
    for (const auto& [id, department] : mDepartments)
        expense = VYRBudgetAdd(expense, department->GetMonthlyExpense());
    return VYRBudgetAdd(expense, GetMonthlyBondPayments());
}

// The window comes from a maker function held in a slot. While the slot is empty, nothing opens.
void cVYRBudgetSimulator::OpenBudgetWindow()
{
    // The expenses page while the dialog is open, else the income page; its window holds it.
    if (const tVYRBudgetDialogMaker maker = VYRBudgetDialogMakerSlot())
        maker(mbBudgetDialogOpen);
}

// ---- Tax groups

Float32 cVYRBudgetSimulator::GetTaxRate(Uint32 group) const
{
    return group < kVYRTaxGroupCount ? mTaxGroups[group].rate : 0.0f;
}

// Posts no message and leaves the tax base alone. The new rate counts in the next estimate and the
// next monthly books. A group beyond the count is ignored.
void cVYRBudgetSimulator::SetTaxRate(Uint32 group, Float32 rate)
{
    if (group < kVYRTaxGroupCount)
        mTaxGroups[group].rate = rate;
}

Sint64 cVYRBudgetSimulator::GetTaxBase(Uint32 group) const
{
    return group < kVYRTaxGroupCount ? mTaxGroups[group].taxBase : 0;
}

// Goes over the lots once, rebuilds each group's tax base and adds up the taxes unrounded. The
// total and the groups' incomes are cut to whole numbers separately at the end, so they need not
// agree: three groups of 10.5 each show 10, while the total is 31.
Sint64 cVYRBudgetSimulator::_ComputeTaxes()
{
    Float64 accumulators[kVYRTaxGroupCount] = {};
    Float64 total = 0.0;
    // Cleared before the subsystems are looked up, so with one of them missing the bases are 0 and
    // the tax is 0.
    for (sTaxGroup& group : mTaxGroups)
        group.taxBase = 0;
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    auto* development = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    // Made when all three subsystems are there, so the loop below can use them without asking
    // again. A null iterator skips the loop.
    cIVYRLotListIterator* iterator =
        lots && development && occupants ? lots->NewLotIterator() : nullptr;
    const Float64 scale = iterator ? _TaxScale() : 0.0;
    // The land value curve at each land value, worked out when first met, and the land part
    // of the last lot size met at it.
    std::array<Float32, 256> landCurve;
    std::array<bool, 256> landCurveKnown = {};
    std::array<Uint32, 256> landPartSize;
    // Width and depth are one byte each, so a packed size is at most 0xffff and cannot equal the
    // mark. The first lot met at each land value therefore works out its land part.
    landPartSize.fill(kBudgetNoLandSize);
    std::array<Sint64, 256> landPart;
    // The terms of the types last met: nothing changes the development records or the tuning
    // during the pass. The type 0 stands for none and pays nothing.
    std::array<sBudgetTypeTerms, kBudgetKeptTypes> typeTerms;
    // A real type differs from 0, so its first lot misses and fills the slot. A lot of type 0
    // finds slot 0, where each group is -1, unless another type has taken that slot; then termsOf
    // gives the same answer.
    typeTerms.fill({0, {-1, -1, -1, -1}, {}});
    const auto termsOf = [&](Uint32 type)
    {
        sBudgetTypeTerms terms = {type, {-1, -1, -1, -1}, {}};
        const sVYRBuildingRecord* record = type ? development->FindBuildingRecord(type) : nullptr;
        // Purposes beyond the table and steps beyond the factors pay nothing.
        if (!record || record->purpose > kBudgetHighestPurpose)
            return terms;
        for (Uint32 wealth = 0; wealth <= kBudgetHighestWealth; ++wealth)
        {
            // For example, purpose 1 with wealth 2 is entry 6, which is group 1. Several purposes
            // may share groups: purposes 2 and 4 both lead to groups 3 to 5.
            const Sint16 group = kBudgetTaxGroupTable[record->purpose * 4 + wealth];
            // The factor goes by how far the building's wealth lies above the lot's: a building of
            // wealth 3 on a lot of wealth 1 takes factor 2. A lot wealthier than its building
            // gives a negative step and pays nothing. The signed type is needed for that test.
            const Sint64 stepIndex = Sint64(record->wealth) - Sint64(wealth);
            if (group < 0 || stepIndex < 0 ||
                stepIndex >= static_cast<Sint64>(mTuning.wealthStepFactors.size()))
                continue;
            terms.groups[wealth] = group;
            terms.stepFactors[wealth] = mTuning.wealthStepFactors[static_cast<size_t>(stepIndex)];
        }
        return terms;
    };
    // Lots go in runs, each step taken for the whole run before the next: a lot, its building
    // and the building's value lie apart in memory, and the waits for a run's lots overlap
    // where one lot at a time waits for each in turn. The lots are still added up in order.
    std::array<cIVYRLot*, kBudgetTaxRun> run;
    std::array<sBudgetTaxedLot, kBudgetTaxRun> taxed;
    for (bool more = iterator != nullptr; more;)
    {
        std::size_t count = 0;
        // The room is tested before Next, so a full run does not swallow a lot. A null lot leaves
        // count as it is, and the next one overwrites its slot. When the iterator ends, more
        // becomes false, but the lots already gathered still pass through the steps below.
        while (count < run.size() && (more = iterator->Next(run[count])))
            if (run[count])
                __builtin_prefetch(run[count++]);
        std::size_t kept = 0;
        const auto take = [&](const auto* lot)
        {
            // The cheap questions first: most lots of a city are skipped by them. A lot without
            // a building type of its own has no building.
            if (lot->GetState() != kVYRLotStateOccupied)
                return;
            const Uint32 wealth = lot->GetLevel();
            // Wealths beyond the table pay nothing.
            if (wealth > kBudgetHighestWealth)
                return;
            const Uint32 type = lot->GetBuildingTypeId(false);
            sBudgetTypeTerms& terms = typeTerms[type % kBudgetKeptTypes];
            if (terms.type != type)
                terms = termsOf(type);
            const Sint16 group = terms.groups[wealth];
            if (group < 0)
                return;
            Sint32 x1 = 0, z1 = 0, x2 = 0, z2 = 0;
            lot->GetCellRect(x1, z1, x2, z2);
            // The lot's building as the lot finds it, asked of the occupant manager directly:
            // only its properties are read, and the building interface would take and drop a
            // reference for every lot. None is counted here either: the manager holds the
            // building, and nothing is filed or removed while taxes are worked out.
            const Sint32 minimum[2] = {x1, z1};
            const Sint32 maximum[2] = {x2, z2};
            cIVYROccupant* const building =
                occupants->FindOccupantInCellRectOfType(minimum, maximum, kVYROccupantTypeBuilding);
            if (!building)
                return;
            __builtin_prefetch(building);
            Uint8 width = 0, depth = 0;
            lot->GetSize(width, depth);
            // The land value of the rectangle's first corner stands for the whole lot, and 0 is
            // used without a land value simulator. As a byte it fits the 256 entries of the tables
            // it indexes.
            const Uint8 landValue = mpLandValue ? mpLandValue->GetLandValue(x1, z1) : 0;
            // A lot of width 3 and depth 2 packs to 0x302. The turned lot packs to 0x203 and is
            // worked out again, which costs a multiplication and gives the same land part.
            const Uint32 size = Uint32(width) << 8 | depth;
            if (landPartSize[landValue] != size)
            {
                // The curve depends on the land value alone, so a new lot size at a known value
                // needs no second evaluation.
                if (!landCurveKnown[landValue])
                {
                    landCurve[landValue] = mLandValueCurve.Evaluate(landValue);
                    landCurveKnown[landValue] = true;
                }
                // Rounded for each lot before it is added to the building's value. At land value
                // 51 the default curve gives 2, so a lot of 3 by 2 has a land part of 12. In the
                // usual rounding mode a half goes to the even number, 2.5 to 2.
                landPart[landValue] = VYRBudgetTruncate(
                    std::nearbyint(static_cast<Float64>(landCurve[landValue]) * width * depth));
                landPartSize[landValue] = size;
            }
            // At most one entry for each lot of the run, so the array of the same size cannot
            // overflow.
            taxed[kept++] = {building, nullptr, landPart[landValue], terms.stepFactors[wealth],
                             group};
        };
        // The city's own lots are read without a virtual call for each question; any other
        // lot through its interface, by the same steps.
        for (const cIVYRLot* lot : std::span(run.data(), count))
            if (typeid(*lot) == typeid(cVYRLot))
                take(static_cast<const cVYRLot*>(lot));
            else
                take(lot);
        // The typeid test accepts the exact class. A class derived from it goes through the
        // interface, where its own overrides are called.
        for (sBudgetTaxedLot& lot : std::span(taxed.data(), kept))
        {
            // The city's own buildings are asked without a virtual call to reach their set.
            if (typeid(*lot.building) == typeid(cVYRBuildingOccupant))
                lot.value = static_cast<const cVYRBuildingOccupant*>(lot.building)
                                ->FindProperty(kBudgetBuildingValueProperty);
            else if (const cIKWPropertyHolder* properties = lot.building->GetPropertyHolder())
                lot.value = properties->GetProperty(kBudgetBuildingValueProperty);
            else
                lot.value = nullptr;
            if (lot.value)
                __builtin_prefetch(lot.value);
        }
        for (const sBudgetTaxedLot& lot : std::span(taxed.data(), kept))
        {
            // The building's value as GetPropertySint64 reads it, 0 when it has none. A value
            // stored as a Sint64, as the city's own are, is read in place.
            Sint64 value = 0;
            const cKWVariant* variant = lot.value ? lot.value->GetPropertyValue() : nullptr;
            if (variant && variant->GetType() == cKWVariant::kTypeSint64)
                value = *variant->GetSint64Address();
            else if (Sint64 converted = 0; variant && variant->GetSint64(converted))
                value = converted;
            const Sint64 base = VYRBudgetAdd(value, lot.landPart);
            // The land part and the building's value are scaled together. A value of 1,000 and a
            // land part of 12, with step factor 0.5 and group weight 1, give a base of 506.
            const Sint64 lotBase = VYRBudgetTruncate(static_cast<Float64>(base) * lot.stepFactor *
                                                     mGroupWeights[lot.group]);
            sTaxGroup& taxGroup = mTaxGroups[lot.group];
            taxGroup.taxBase = VYRBudgetAdd(taxGroup.taxBase, lotBase);
            // The base is a whole number for each lot, but the tax keeps its fraction, so small
            // lots are not each cut to 0. The rate is the group's at this moment.
            const Float64 lotTax = VYRBudgetLotTax(lotBase, scale, taxGroup.rate);
            total += lotTax;
            accumulators[lot.group] += lotTax;
        }
    }
    // The iterator was made for this pass and is given back through its own method; it is null
    // when a subsystem was missing.
    if (iterator)
        iterator->Destroy();
    for (Uint32 g = 0; g < kVYRTaxGroupCount; ++g)
        mTaxGroups[g].taxIncome = VYRBudgetTruncate(accumulators[g]);
    return VYRBudgetTruncate(total);
}

// ---- Monthly books

void cVYRBudgetSimulator::_MonthlyAccounting()
{
    // The month is booked on the confirmed funds. If the two figures differ, which two separately
    // loaded values can, the other one is dropped.
    if (mFunds != mConfirmedFunds)
        mFunds = mConfirmedFunds;
    Uint32 month = 1;
    Uint32 year = 0;
    _CurrentDate(month, year);
    // The slot of the month that has just ended, counted from 0. The event arrives in the new
    // month, so February closes January in slot 0 and January closes December in slot 11.
    const Uint32 index = month >= 2 && month <= 12 ? month - 2 : 11;
    const Sint64 taxes = _ComputeTaxes();
    mYearTaxIncome = VYRBudgetAdd(mYearTaxIncome, taxes);
    mLastMonthTax = taxes;
    auto* neighbors =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    const Sint64 ordinanceIncome = mpOrdinances ? mpOrdinances->GetMonthlyIncome() : 0;
    // Overwrites the entry of a year ago, so the arrays keep the last twelve closed months.
    mOrdinanceIncome[index] = ordinanceIncome;
    mYearOrdinanceIncome = VYRBudgetAdd(mYearOrdinanceIncome, ordinanceIncome);
    Sint64 income = VYRBudgetAdd(taxes, ordinanceIncome);
    if (neighbors)
        income = VYRBudgetAdd(income, neighbors->GetMonthlyIncome());
    for (const auto& [id, department] : mDepartments)
        income = VYRBudgetAdd(income, department->GetMonthlyIncome());
    const Sint64 ordinanceExpense = mpOrdinances ? mpOrdinances->GetMonthlyExpense() : 0;
    mOrdinanceExpense[index] = ordinanceExpense;
    mYearOrdinanceExpense = VYRBudgetAdd(mYearOrdinanceExpense, ordinanceExpense);
    Sint64 expense = ordinanceExpense;
    if (neighbors)
        expense = VYRBudgetAdd(expense, neighbors->GetMonthlyExpense());
    for (const auto& [id, department] : mDepartments)
    {
        // Has to come before the expense is read, so that the books take the figure that holds
        // after reconciling.
        department->ReconcileFunding();
        const Sint64 spent = department->GetMonthlyExpense();
        department->SetYearSpending(VYRBudgetAdd(department->GetYearSpending(), spent));
        expense = VYRBudgetAdd(expense, spent);
    }
    // Adds the bonds' payments to the expense, which is passed by reference, so it must run before
    // the funds and the year's expense are worked out.
    _PayBonds(expense, month, year);
    // Goes past SpendFunds on purpose of the books: a month's costs cannot be refused, and the
    // funds may fall below 0. Funds of 1,000 with income 300 and expense 1,500 end at -200. An
    // unchanged balance posts no message.
    SetTotalFunds(VYRBudgetAdd(mFunds, VYRBudgetSubtract(income, expense)));
    mYearIncome = VYRBudgetAdd(mYearIncome, income);
    mYearExpense = VYRBudgetAdd(mYearExpense, expense);
    mLastMonthIncome = income;
    mLastMonthExpense = expense;
    _RecordHistory(kBudgetIncomeSeries, BudgetHistoryWord(income));
    _RecordHistory(kBudgetExpenseSeries, BudgetHistoryWord(expense));
    _RecordHistory(kBudgetFundsSeries, static_cast<Sint32>(mFunds / 1000));
    mConfirmedFunds = mFunds;
    // December is closed, so the year's sums start again. They are cleared after December was
    // booked into them. The last month's figures and the twelve monthly slots stay.
    if (index == 11)
    {
        mYearTaxIncome = mYearOrdinanceIncome = mYearOrdinanceExpense = 0;
        std::fill(std::begin(mReserved), std::end(mReserved), 0);
        mYearIncome = mYearExpense = mYearBondPayments = 0;
        for (const auto& [id, department] : mDepartments)
            department->SetYearSpending(0);
    }
    // Tested on the balance after the whole month is booked. Reaching the limit exactly is enough,
    // and the message is posted again each month while the funds stay there.
    if (mFunds <= mTuning.bankruptcyLimit)
    {
        cKWRefPtr<cIKWMessageServer> server;
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageEndGameForBudgetFailure);
        if (GetMessageServer(server) && message)
            server->MessagePost(message.get(), false);
    }
}

// ---- Bonds

Sint64 cVYRBudgetSimulator::GetMaximumBondDebt() const
{
    // Five bonds of at most 50,000 each would allow a debt of 250,000. IssueBond holds the sum of
    // the principals against this figure.
    return VYRBudgetMultiply(mTuning.maximumBondCount, mTuning.maximumBondAmount);
}

Sint64 cVYRBudgetSimulator::GetMonthlyBondPayments() const
{
    Sint64 sum = 0;
    for (const sBond& bond : mBonds)
        sum = VYRBudgetAdd(sum, bond.monthlyPayment);
    return sum;
}

// The same payment each month over the whole term, cut to a whole number. For example, 10,000 at a
// yearly rate of 0.12 over 12 months gives 888. A term of 0 gives 0.
Sint64 cVYRBudgetSimulator::GetBondMonthlyPayment(Sint64 amount) const
{
    return VYRBudgetAnnuity(amount, mTuning.bondInterestRate, mTuning.bondTerm);
}

// Built from the payment already cut to a whole number: 12 payments of 888 give 10,656.
Sint64 cVYRBudgetSimulator::GetBondTotalRepayment(Sint64 amount) const
{
    return VYRBudgetMultiply(GetBondMonthlyPayment(amount), mTuning.bondTerm);
}

// Returns false with nothing changed when a limit stands in the way. The checks run first, and the
// bond, the debt and the funds change together after them, so no return may be added between those
// steps.
bool cVYRBudgetSimulator::IssueBond(Uint32 amount)
{
    // A term of 0 months has no payments to spread the bond over.
    if (amount == 0 || mTuning.bondTerm == 0 ||
        static_cast<Sint64>(mBonds.size()) >= mTuning.maximumBondCount)
        return false;
    const Sint64 unit = mTuning.bondUnit;
    // Rounds down to whole units, but to no less than one: with a unit of 1,000, a request for
    // 2,700 raises 2,000 and one for 400 raises 1,000. _ReadTuningValues takes a unit from the
    // tuning only when it is above 0, which this division needs.
    Sint64 raised = (Sint64(amount) / unit) * unit;
    if (raised == 0)
        raised = unit;
    // The debt holds each running bond's full principal until its last payment, so paying a bond
    // down makes no room for another. The limits apply to the rounded amount.
    if (raised > mTuning.maximumBondAmount ||
        VYRBudgetAdd(mBondDebt, raised) > GetMaximumBondDebt())
        return false;
    Uint32 month = 1;
    Uint32 year = 0;
    _CurrentDate(month, year);
    sBond bond;
    bond.principal = bond.outstandingPrincipal = raised;
    bond.totalRepayment = bond.remainingRepayment = GetBondTotalRepayment(raised);
    bond.monthlyPayment = GetBondMonthlyPayment(raised);
    // The end date is the month of the last payment. A term of 30 months from month 10 of year 5
    // gives month 16 of year 7, carried over to month 4 of year 8. Payments start with the next
    // new month, so the thirtieth falls on that date.
    bond.endMonth = static_cast<Sint32>(month + mTuning.bondTerm % 12);
    bond.endYear = static_cast<Sint32>(year + mTuning.bondTerm / 12);
    if (bond.endMonth > 12)
    {
        bond.endMonth -= 12;
        bond.endYear += 1;
    }
    mBonds.push_back(bond);
    _Post(kVYRMessageBondIssued);
    mBondDebt = VYRBudgetAdd(mBondDebt, raised);
    AddFunds(raised);
    return true;
}

// Books one payment for each bond, moves its principal on and removes it at its end date. It
// changes the expense and the year's sum but not the funds, which _MonthlyAccounting sets
// afterwards.
void cVYRBudgetSimulator::_PayBonds(Sint64& expense, Uint32 month, Uint32 year)
{
    const Float64 monthlyRate = static_cast<Float64>(mTuning.bondInterestRate * kVYRBudgetTwelfth);
    for (auto it = mBonds.begin(); it != mBonds.end();)
    {
        // The reference dies with erase, so the principal is taken off the debt before that, and
        // the loop goes on from the iterator erase returns.
        sBond& bond = *it;
        expense = VYRBudgetAdd(expense, bond.monthlyPayment);
        mYearBondPayments = VYRBudgetAdd(mYearBondPayments, bond.monthlyPayment);
        bond.remainingRepayment = VYRBudgetSubtract(bond.remainingRepayment, bond.monthlyPayment);
        bond.paid = VYRBudgetAdd(bond.paid, bond.monthlyPayment);
        Sint32 monthsLeft = 0;
        Sint32 yearsLeft = 0;
        VYRBudgetTimeLeft(bond.endMonth, bond.endYear, month, year, monthsLeft, yearsLeft);
        if (yearsLeft == 0 && monthsLeft == 0)
        {
            // The debt fell by nothing during the term and now drops by the whole principal, the
            // amount IssueBond added.
            mBondDebt -= bond.principal;
            it = mBonds.erase(it);
            _Post(kVYRMessageBondFinished);
            continue;
        }
        // One month's interest on what is still owed, cut to a whole number.
        const Sint64 interest =
            VYRBudgetTruncate(static_cast<Float64>(bond.outstandingPrincipal) * monthlyRate);
        // What is owed grows by the interest and shrinks by the payment: 10,000 with interest 100
        // and payment 888 leaves 9,212.
        bond.outstandingPrincipal = VYRBudgetAdd(bond.outstandingPrincipal,
                                                 VYRBudgetSubtract(interest, bond.monthlyPayment));
        // One month before the end, the final payment becomes exactly what is still owed. The
        // amounts lost or gained by cutting payments and interest to whole numbers are settled
        // there.
        if (yearsLeft == 0 && monthsLeft == 1)
            bond.monthlyPayment = bond.outstandingPrincipal;
        ++it;
    }
}

void cVYRBudgetSimulator::GetBonds(std::vector<sVYRBondInfo>& out) const
{
    // The list is replaced, in the order of issue. The time left is worked out for the present
    // date: a bond ending in month 4 of year 8, seen in month 10 of year 5, has 2 years and 6
    // months left.
    out.clear();
    Uint32 month = 1;
    Uint32 year = 0;
    _CurrentDate(month, year);
    for (const sBond& bond : mBonds)
    {
        sVYRBondInfo info;
        VYRBudgetTimeLeft(bond.endMonth, bond.endYear, month, year, info.monthsLeft,
                          info.yearsLeft);
        info.principal = bond.principal;
        info.outstandingPrincipal = bond.outstandingPrincipal;
        info.monthlyPayment = bond.monthlyPayment;
        out.push_back(info);
    }
}

// ---- Messages

void cVYRBudgetSimulator::_RecordDailyRates()
{
    auto* history =
        VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse);
    if (!history)
        return;
    // Rates are recorded in tenths of a percent: 9.5 becomes 95. They are rounded and not cut,
    // because a float times 10 can land just below the whole number.
    for (Uint32 g = 0; g < kVYRTaxGroupCount; ++g)
        history->RecordValue(kBudgetRateSeries + g,
                             static_cast<Sint32>(std::nearbyint(mTaxGroups[g].rate * 10.0f)));
}

void cVYRBudgetSimulator::_ResetForNewCity()
{
    // Repeats the part of _OnInit that depends on the difficulty, so a level changed since then
    // counts from here. It sets the funds and the group rates; bonds, departments and the groups'
    // other fields are left alone.
    mFunds = mConfirmedFunds = _StartingFunds();
    _Post(kVYRMessageFundsChanged);
    const Float32 rate = _DefaultTaxRate();
    for (sTaxGroup& group : mTaxGroups)
        group.rate = rate;
}

// Data word 1 holds the cheat's id. Two cheats are done inside the switch and work at any time;
// BoldDollar breaks out to the code below and needs an established city. False means an unknown
// id, or Bucksy without a second word.
bool cVYRBudgetSimulator::_OnCheatCode(cIKWMessage* message)
{
    switch (message->GetData1())
    {
        case kBudgetCheatCopperRivets:
            SetTotalFunds(VYRBudgetAdd(GetTotalFunds(), kBudgetCopperRivetsAmount));
            return true;
        case kBudgetCheatBucksy:
        {
            const auto* text = message->GetDataAs<cIKWString>(2);
            Sint64 funds = 0;
            if (!text || !BudgetSecondWord(text->ToChar(), funds))
                return false;
            SetTotalFunds(funds);
            return true;
        }
        case kBudgetCheatBoldDollar:
            break;
        default:
            return false;
    }
    if (!mpCity || !mpCity->IsEstablished())
        return true;
    AddFunds(kBudgetBoldDollarAmount);
    ++mExtraFundsCount;
    cPXRandom& random = PXGetRandom();
    const Float64 r = random.NextDouble();
    // The chance of a disaster grows with each use since the last one: 1 - 1/1.2, about 17
    // percent, for the first and 1 - 1/2, or 50 percent, for the fifth. The money has been paid by
    // now, whatever the draw.
    if (1.0f - 1.0f / (static_cast<Float32>(mExtraFundsCount) * 0.2f + 1.0f) <= r)
        return true;
    auto* layer = static_cast<cIVYRDisasterLayer*>(mpCity->GetDisasterLayer());
    cKWRefPtr<cIVYRDisasterManager> disaster;
    if (layer)
        disaster.Attach(layer->GetDisasterManager(kVYRDisasterKindBudgetCheat));
    if (!disaster)
        return true;
    const Float64 sizeX = mpCity->GetCityWidth();
    const Float64 sizeZ = mpCity->GetCityDepth();
    const Float64 r1 = random.NextDouble();
    const Float64 r2 = random.NextDouble();
    // Picks a point in the middle quarter of each side, from 0.375 to 0.625 of its length. With a
    // width of 1,024 that is 384 to 640.
    const auto x = static_cast<Sint32>(sizeX * r1 * 0.25 + sizeX * 0.125 * 3.0);
    const auto z = static_cast<Sint32>(sizeZ * r2 * 0.25 + sizeZ * 0.125 * 3.0);
    // The count starts again once a disaster has begun. If it could not start, the next use has a
    // higher chance.
    if (disaster->StartDisasterAt(x, z))
        mExtraFundsCount = 0;
    return true;
}

// The entry point for events, messages and cheat codes. Types without a case are answered with
// true as well; a cheat code passes on the answer of _OnCheatCode.
bool cVYRBudgetSimulator::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageZurBegin:
            _Post(kVYRMessageFundsChanged);
            break;
        case kVYRMessageZurNewDay:
            _RecordDailyRates();
            break;
        case kVYRMessageZurNewMonth:
            _MonthlyAccounting();
            break;
        case kVYRMessageCityEstablished:
            _ResetForNewCity();
            break;
        case kVYRMessageToggleBudgetDialog:
            // The flag has to be set before OpenBudgetWindow, which hands it to the window maker.
            // Another data word leaves both the flag and the window alone.
            if (message->GetData1() == kBudgetDialogOpen)
                mbBudgetDialogOpen = true;
            else if (message->GetData1() == kBudgetDialogClosed)
                mbBudgetDialogOpen = false;
            else
                break;
            OpenBudgetWindow();
            break;
        case kVYRMessageCheatCode:
            return _OnCheatCode(message);
        default:
            break;
    }
    return true;
}

// ---- Helpers

void cVYRBudgetSimulator::_Post(Uint32 type) const
{
    // _OnShutdown drops the server, so later calls end here without a message.
    if (!mpMessageServer)
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    if (!message)
        return;
    // The message carries a plain pointer, so the const is cast away. Going through
    // cIVYRBudgetSimulator fixes which base address listeners find in data word 1.
    auto* self = const_cast<cIVYRBudgetSimulator*>(static_cast<const cIVYRBudgetSimulator*>(this));
    message->SetDataPointer(1, self);
    message->SetObject2(self);
    mpMessageServer->MessagePost(message.get(), false);
}

void cVYRBudgetSimulator::_RecordHistory(Uint32 series, Sint32 value) const
{
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
        history->RecordValue(series, value);
}

// Without a simulator the caller's values stay, so callers preset month 1 and year 0. The clamp
// gives a month from 1 to 12 in every case, which the counts of months left and the bonds' end
// dates rely on.
void cVYRBudgetSimulator::_CurrentDate(Uint32& month, Uint32& year) const
{
    if (auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator))
        driver->GetDateParts(&year, &month, nullptr, nullptr, nullptr);
    month = std::clamp<Uint32>(month, 1, 12);
}

// A missing city counts as difficulty 0, and a level the tuning does not cover starts with
// nothing.
Sint64 cVYRBudgetSimulator::_StartingFunds() const
{
    return BudgetByDifficulty<Sint64>(
        mTuning.startingFunds, mpCity ? mpCity->GetDifficultyLevel() : 0, 0, "starting funds");
}

Float32 cVYRBudgetSimulator::_DefaultTaxRate() const
{
    return BudgetByDifficulty<Float32>(mTuning.defaultTaxRate,
                                       mpCity ? mpCity->GetDifficultyLevel() : 0, 0.0f,
                                       "default tax rate");
}

Float32 cVYRBudgetSimulator::_TaxScale() const
{
    return BudgetByDifficulty<Float32>(mTuning.taxScale, mpCity ? mpCity->GetDifficultyLevel() : 0,
                                       100000.0f, "tax scale");
}

// ---- Records

bool cVYRBudgetSimulator::Write(cIKWWriteStream& stream)
{
    if (stream.IsFailed())
        return false;
    // Read takes the fields in exactly this order and without tags. A field added here needs a
    // higher version number and a branch in Read for saves that lack it.
    stream.WriteUint16(kVYRBudgetSimulatorVersion);
    for (Sint64 value : {mFunds, mConfirmedFunds, mBondDebt, mLastMonthTax})
        stream.WriteSint64(value);
    stream.WriteUint32(static_cast<Uint32>(mDepartments.size()));
    for (const auto& [id, department] : mDepartments)
    {
        stream.WriteUint32(id);
        // Stores a reference and not the department's own figures. Read drops an entry whose
        // object is not in the file.
        VYRWriteObjectRef(stream, department.get());
    }
    // No count is written for the groups, so their number is part of the format, as are the
    // lengths of the fixed arrays below.
    for (const sTaxGroup& group : mTaxGroups)
    {
        stream.WriteFloat32(group.rate);
        stream.WriteFloat32(group.secondRate);
        for (Sint64 value : group.monthly)
            stream.WriteSint64(value);
        for (Sint64 value : {group.reserved, group.taxBase, group.taxIncome})
            stream.WriteSint64(value);
    }
    stream.WriteSint64(mYearOrdinanceExpense);
    stream.WriteSint64(mYearOrdinanceIncome);
    for (Sint64 value : mOrdinanceExpense)
        stream.WriteSint64(value);
    for (Sint64 value : mOrdinanceIncome)
        stream.WriteSint64(value);
    stream.WriteSint64(mYearTaxIncome);
    for (Sint64 value : mReserved)
        stream.WriteSint64(value);
    stream.WriteUint32(static_cast<Uint32>(mBonds.size()));
    for (const sBond& bond : mBonds)
    {
        stream.WriteSint32(bond.endMonth);
        stream.WriteSint32(bond.endYear);
        for (Sint64 value : {bond.principal, bond.totalRepayment, bond.remainingRepayment,
                             bond.paid, bond.monthlyPayment, bond.outstandingPrincipal})
            stream.WriteSint64(value);
    }
    for (Sint64 value :
         {mYearBondPayments, mLastMonthIncome, mAuxiliaryA, mLastMonthExpense, mAuxiliaryB})
        stream.WriteSint64(value);
    stream.WriteUint32(static_cast<Uint32>(mBudgetGroups.size()));
    for (const auto& [id, group] : mBudgetGroups)
    {
        stream.WriteUint32(id);
        stream.WriteUint32(group.groupId);
        stream.WriteString(group.name);
        stream.WriteSint64(group.expense);
        stream.WriteSint64(group.income);
        stream.WriteUint32(static_cast<Uint32>(group.departments.size()));
        for (Uint32 department : group.departments)
            stream.WriteUint32(department);
    }
    return !stream.IsFailed();
}

// Accepts versions 4 up to the current one. After a false return the object may hold a mix of
// loaded and earlier values, since the fields are read straight into the members.
bool cVYRBudgetSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (stream.IsFailed() || !stream.ReadUint16(&version) || version < 4 ||
        version > kVYRBudgetSimulatorVersion)
        return false;
    // From here on _OnInit keeps the loaded figures and sets no starting ones.
    mbLoaded = true;
    for (Sint64* value : {&mFunds, &mConfirmedFunds, &mBondDebt, &mLastMonthTax})
        stream.ReadSint64(value);
    Uint32 count = 0;
    if (!VYRReadRecordCount(stream, count, kBudgetDepartmentBytes, "cVYRBudgetSimulator::Read"))
        return false;
    // Others may hold references to the present departments, so these are shut down before the map
    // lets them go.
    for (auto& [id, department] : mDepartments)
        department->Shutdown();
    mDepartments.clear();
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 id = 0;
        void* raw = nullptr;
        // There are two outcomes besides success: a failed read ends the load, while a null object
        // drops just this department, and the loop goes on with the next entry.
        if (!stream.ReadUint32(&id) ||
            !VYRReadObjectRef(stream, kVYRDepartmentBudgetCID, &raw, false))
            return false;
        if (!raw)
        {
            KWLogWarning("Warning: cVYRBudgetSimulator::Read : The department %08x is not in the "
                         "file and is dropped\n",
                         id);
            continue;
        }
        cKWRefPtr<cVYRDepartmentBudget> department;
        department.Attach(static_cast<cVYRDepartmentBudget*>(raw));
        department->SetBudgetSimulator(this);
        mDepartments[id] = department;
    }
    for (sTaxGroup& group : mTaxGroups)
    {
        stream.ReadFloat32(&group.rate);
        stream.ReadFloat32(&group.secondRate);
        // A saved rate that is no number would make every month's taxes none: it is kept to a
        // percentage, and a NaN taken as the default rate.
        for (Float32* rate : {&group.rate, &group.secondRate})
            *rate = VYRKeptInRange(
                *rate, 0.0f, 100.0f, std::isnan(*rate) ? _DefaultTaxRate() : *rate,
                "cVYRBudgetSimulator::Read", static_cast<Uint32>(&group - mTaxGroups));
        for (Sint64& value : group.monthly)
            stream.ReadSint64(&value);
        for (Sint64* value : {&group.reserved, &group.taxBase, &group.taxIncome})
            stream.ReadSint64(value);
    }
    // The rate is not replaced here but in _OnInit. In later versions a rate of 0 is kept as it
    // is.
    mbFixResourceRate = version == 4 && mTaxGroups[8].rate == 0.0f;
    stream.ReadSint64(&mYearOrdinanceExpense);
    stream.ReadSint64(&mYearOrdinanceIncome);
    for (Sint64& value : mOrdinanceExpense)
        stream.ReadSint64(&value);
    for (Sint64& value : mOrdinanceIncome)
        stream.ReadSint64(&value);
    stream.ReadSint64(&mYearTaxIncome);
    for (Sint64& value : mReserved)
        stream.ReadSint64(&value);
    // A bond takes two 4-byte and six 8-byte fields, 2 x 4 + 6 x 8 = 56 bytes, the size the count
    // is read with.
    if (!VYRReadRecordCount(stream, count, kBudgetBondBytes, "cVYRBudgetSimulator::Read"))
        return false;
    mBonds.clear();
    for (Uint32 i = 0; i < count; ++i)
    {
        sBond bond;
        stream.ReadSint32(&bond.endMonth);
        stream.ReadSint32(&bond.endYear);
        for (Sint64* value : {&bond.principal, &bond.totalRepayment, &bond.remainingRepayment,
                              &bond.paid, &bond.monthlyPayment, &bond.outstandingPrincipal})
            stream.ReadSint64(value);
        // A stream that cannot tell its length lets the count run far past the data.
        if (stream.IsFailed())
            return false;
        mBonds.push_back(bond);
    }
    for (Sint64* value :
         {&mYearBondPayments, &mLastMonthIncome, &mAuxiliaryA, &mLastMonthExpense, &mAuxiliaryB})
        stream.ReadSint64(value);
    if (!VYRReadRecordCount(stream, count, kBudgetGroupBytes, "cVYRBudgetSimulator::Read"))
        return false;
    mBudgetGroups.clear();
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 key = 0;
        sBudgetGroup group;
        stream.ReadUint32(&key);
        stream.ReadUint32(&group.groupId);
        stream.ReadString(group.name);
        stream.ReadSint64(&group.expense);
        stream.ReadSint64(&group.income);
        Uint32 departments = 0;
        if (!VYRReadRecordCount(stream, departments, 4, "cVYRBudgetSimulator::Read"))
            return false;
        for (Uint32 d = 0; d < departments; ++d)
        {
            Uint32 id = 0;
            if (!stream.ReadUint32(&id))
                return false;
            group.departments.insert(id);
        }
        if (stream.IsFailed())
            return false;
        // The stored name is read to move past it and then replaced by the localized text for the
        // group's id. A name given through SetBudgetGroupName therefore lasts until the next load.
        group.name = cVYRLocalizedString(kBudgetGroupNameGroup, group.groupId, false);
        mBudgetGroups[key] = std::move(group);
    }
    return !stream.IsFailed();
}

// ---- Departments and budget groups

cVYRDepartmentBudget* cVYRBudgetSimulator::GetOrCreateDepartmentBudget(Uint32 departmentId,
                                                                       Uint32 groupId)
{
    // A department that exists is returned as it is, and the group asked for is then ignored.
    if (cVYRDepartmentBudget* existing = GetDepartmentBudget(departmentId))
        return existing;
    cKWRefPtr<cVYRDepartmentBudget> department(new cVYRDepartmentBudget());
    department->SetActive(true);
    department->SetBudgetSimulator(this);
    // Filed in the map before the group is totalled, because _UpdateBudgetGroup looks its
    // departments up there by id and passes over one it does not find.
    mDepartments[departmentId] = department;
    department->SetID(departmentId);
    const Float32 full = 1.0f;
    department->SetFundingFraction(&full, 0);
    _GetOrCreateBudgetGroup(groupId).departments.insert(departmentId);
    department->SetGroupID(groupId);
    _UpdateBudgetGroup(groupId);
    // The map holds the reference, and none is added for the caller. The pointer needs a reference
    // of its own if it is to outlast RemoveDepartmentBudget.
    return department.get();
}

bool cVYRBudgetSimulator::RemoveDepartmentBudget(Uint32 departmentId)
{
    const auto it = mDepartments.find(departmentId);
    if (it == mDepartments.end())
        return false;
    // Keeps the department alive after its map entry is gone, so it can be shut down last. It
    // leaves the group and the map before the group is totalled again, so the new totals no longer
    // contain it.
    cKWRefPtr<cVYRDepartmentBudget> department = it->second;
    const auto group = mBudgetGroups.find(department->GetGroupID());
    if (group != mBudgetGroups.end())
        group->second.departments.erase(departmentId);
    mDepartments.erase(it);
    if (group != mBudgetGroups.end())
        _UpdateBudgetGroup(group->first);
    department->Shutdown();
    return true;
}

// Compares without regard to case and accepts the start of a name, so wat finds Water. The first
// match in the map's order wins. An empty name matches the first department that has a name, and
// nameless ones are skipped.
cVYRDepartmentBudget* cVYRBudgetSimulator::FindDepartmentBudget(const cIKWString& name) const
{
    std::string wanted = name.ToChar();
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [id, department] : mDepartments)
    {
        cPXString text;
        department->GetName(text);
        std::string own = text.ToChar();
        if (own.empty())
            continue;
        std::transform(own.begin(), own.end(), own.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (own.compare(0, wanted.size(), wanted) == 0)
            return department.get();
    }
    return nullptr;
}

cVYRDepartmentBudget* cVYRBudgetSimulator::GetDepartmentBudget(Uint32 departmentId) const
{
    const auto it = mDepartments.find(departmentId);
    return it == mDepartments.end() ? nullptr : it->second.get();
}

void cVYRBudgetSimulator::GetBudgetGroups(std::vector<sVYRBudgetGroupInfo>& out) const
{
    out.clear();
    for (const auto& [id, group] : mBudgetGroups)
        out.push_back({group.groupId, group.name, group.expense, group.income});
}

// Makes the group when it does not exist yet, so a name can be set before its first department
// arrives.
void cVYRBudgetSimulator::SetBudgetGroupName(Uint32 groupId, const cIKWString& name)
{
    _GetOrCreateBudgetGroup(groupId).name = name.ToChar();
}

void cVYRBudgetSimulator::GetDepartmentsOfGroup(Uint32 groupId,
                                                std::vector<cVYRDepartmentBudget*>& out) const
{
    out.clear();
    const auto group = mBudgetGroups.find(groupId);
    if (group == mBudgetGroups.end())
        return;
    // Each pointer in the list carries a reference of its own, which the caller has to release.
    // Ids without a department are passed over.
    for (Uint32 id : group->second.departments)
        if (cVYRDepartmentBudget* department = GetDepartmentBudget(id))
        {
            department->AddRef();
            out.push_back(department);
        }
}

// Totals the department's group again, which posts a message if the sums have changed. A null
// department is ignored.
void cVYRBudgetSimulator::OnDepartmentIdealFundingChanged(cVYRDepartmentBudget* department)
{
    if (department)
        _UpdateBudgetGroup(department->GetGroupID());
}

void cVYRBudgetSimulator::OnDepartmentFundingChanged(cVYRDepartmentBudget* department)
{
    OnDepartmentIdealFundingChanged(department);
}

cVYRBudgetSimulator::sBudgetGroup& cVYRBudgetSimulator::_GetOrCreateBudgetGroup(Uint32 groupId)
{
    // The localized name is looked up for a new group alone, so a name set earlier is not
    // overwritten by later calls.
    auto [it, created] = mBudgetGroups.try_emplace(groupId);
    if (created)
    {
        it->second.groupId = groupId;
        it->second.name = cVYRLocalizedString(kBudgetGroupNameGroup, groupId, false);
    }
    return it->second;
}

void cVYRBudgetSimulator::_UpdateBudgetGroup(Uint32 groupId)
{
    const auto it = mBudgetGroups.find(groupId);
    if (it == mBudgetGroups.end())
        return;
    sBudgetGroup& group = it->second;
    Sint64 expense = 0;
    Sint64 income = 0;
    for (Uint32 id : group.departments)
        if (const cVYRDepartmentBudget* department = GetDepartmentBudget(id))
        {
            expense = VYRBudgetAdd(expense, department->GetMonthlyExpense());
            income = VYRBudgetAdd(income, department->GetMonthlyIncome());
        }
    // Equal totals end here without a message, so repeated funding reports from departments stay
    // quiet until a sum moves.
    if (expense == group.expense && income == group.income)
        return;
    // Stored before the server is asked for, so the totals are right even when no message can be
    // sent.
    group.expense = expense;
    group.income = income;
    cKWRefPtr<cIKWMessageServer> server;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageBudgetGroupChanged);
    if (!GetMessageServer(server) || !message)
        return;
    message->SetData1(groupId);
    // The data words carry the low 32 bits: an expense of 5,000,000,000 arrives as 705,032,704.
    // GetBudgetGroups gives the full figures.
    message->SetData2(static_cast<Uint32>(static_cast<Uint64>(expense)));
    message->SetData3(static_cast<Uint32>(static_cast<Uint64>(income)));
    server->MessagePost(message.get(), false);
}

// ---- Occupant budget items

bool cVYRBudgetSimulator::GetOccupantBudgetItems(const cIKWPropertyHolder* holder,
                                                 std::vector<sVYRBudgetItem>& out) const
{
    // Without a department array, which includes a null holder, the answer is false and the
    // caller's list is left as it was.
    const sBudgetItemArrays arrays(holder);
    if (arrays.count == 0)
        return false;
    out.clear();
    out.resize(arrays.count);
    for (Uint32 i = 0; i < arrays.count; ++i)
        out[i] = arrays.Item(i);
    return true;
}

bool cVYRBudgetSimulator::FindOccupantBudgetItem(const cIKWPropertyHolder* holder, Uint32 purposeId,
                                                 sVYRBudgetItem& out) const
{
    const sBudgetItemArrays arrays(holder);
    // The first item with the purpose wins. Items beyond the end of the purpose array count as
    // purpose 0, so a search for 0 can find them.
    for (Uint32 i = 0; i < arrays.count; ++i)
        if (arrays.Purpose(i) == purposeId)
        {
            out = arrays.Item(i);
            return true;
        }
    return false;
}

// Changes an entry the line item array already has. An index beyond it, or a missing array, leaves
// the holder unchanged and reports nothing.
void cVYRBudgetSimulator::SetOccupantBudgetLineItem(cIKWPropertyHolder* holder, Uint32 index,
                                                    Uint32 lineItemId)
{
    std::vector<Uint32> values;
    if (holder && GetPropertyUint32Array(holder, kVYRBudgetItemLineItems, values) &&
        index < values.size())
    {
        values[index] = lineItemId;
        BudgetRewriteArray(holder, kVYRBudgetItemLineItems, cKWVariant::kTypeUint32, values);
    }
}

// Changes the stored cost and not the line item's ideal cost. If the item is applied, revoke it
// before and apply it after: applying 100, setting 150 and then revoking would take off 150 and
// leave the line at -50.
void cVYRBudgetSimulator::SetOccupantBudgetCost(cIKWPropertyHolder* holder, Uint32 index,
                                                Sint64 cost)
{
    std::vector<Sint64> values;
    if (holder && GetPropertySint64Array(holder, kVYRBudgetItemCosts, values) &&
        index < values.size())
    {
        values[index] = cost;
        BudgetRewriteArray(holder, kVYRBudgetItemCosts, cKWVariant::kTypeSint64, values);
    }
}

// Unlike the line item and the cost, a percentage may be new: the array is made or lengthened when
// the department array has the index. A null fraction changes nothing.
void cVYRBudgetSimulator::SetOccupantBudgetPercent(cIKWPropertyHolder* holder, Uint32 index,
                                                   const Float32* fraction)
{
    // Only items the department array declares have a percentage to keep.
    if (!holder || !fraction || index >= sBudgetItemArrays(holder).count)
        return;
    std::vector<Float32> values;
    GetPropertyFloat32Array(holder, kVYRBudgetItemPercentages, values);
    if (values.size() <= index)
        values.resize(index + 1, 0.0f);
    // Turned back into percent, the unit of the property: 0.5 is stored as 50, and
    // sBudgetItemArrays multiplies it by 0.01 again.
    values[index] = *fraction * 100.0f;
    BudgetRewriteArray(holder, kVYRBudgetItemPercentages, cKWVariant::kTypeFloat32, values);
}

// Adds the item's stored cost to the ideal cost of its line item, or takes it off again. A missing
// item, department or line item makes the call do nothing.
void cVYRBudgetSimulator::_ShiftOccupantBudgetCost(cIKWPropertyHolder* holder, Uint32 index,
                                                   bool apply)
{
    std::vector<sVYRBudgetItem> items;
    if (!GetOccupantBudgetItems(holder, items) || index >= items.size())
        return;
    const sVYRBudgetItem& item = items[index];
    const cVYRDepartmentBudget* department = GetDepartmentBudget(item.departmentId);
    // Subtracts from 0 instead of negating, because the lowest Sint64 has no positive counterpart;
    // the helper stops at the largest value.
    if (cVYRLineItem* line = department ? department->GetLineItem(item.lineItemId) : nullptr)
        line->AddIdealCost(apply ? item.cost : VYRBudgetSubtract(0, item.cost));
}

// Nothing records that an item is applied, so a second call counts its cost twice. Each call needs
// one matching RevokeOccupantBudgetItem.
void cVYRBudgetSimulator::ApplyOccupantBudgetItem(cIKWPropertyHolder* holder, Uint32 index)
{
    _ShiftOccupantBudgetCost(holder, index, true);
}

void cVYRBudgetSimulator::RevokeOccupantBudgetItem(cIKWPropertyHolder* holder, Uint32 index)
{
    _ShiftOccupantBudgetCost(holder, index, false);
}

// Takes two ids in a row, the department's and then the line item's, so the array must hold both.
// Null ids or an unknown department give null.
cVYRLineItem* cVYRBudgetSimulator::GetLineItem(const Uint32* ids) const
{
    const cVYRDepartmentBudget* department = ids ? GetDepartmentBudget(ids[0]) : nullptr;
    return department ? department->GetLineItem(ids[1]) : nullptr;
}

// Copies the arrays the source has and leaves the destination's others alone. The copies become
// the destination's own properties, even where the source inherited them. No line item's ideal
// cost changes here; ApplyOccupantBudgetItem does that.
void cVYRBudgetSimulator::CopyOccupantBudgetProperties(const cIKWPropertyHolder* source,
                                                       cIKWPropertyHolder* destination)
{
    if (!source || !destination)
        return;
    std::vector<Uint32> words;
    for (Uint32 id : {kVYRBudgetItemDepartments, kVYRBudgetItemLineItems, kVYRBudgetItemPurposes})
        if (GetPropertyUint32Array(source, id, words))
            BudgetRewriteArray(destination, id, cKWVariant::kTypeUint32, words);
    std::vector<Sint64> costs;
    if (GetPropertySint64Array(source, kVYRBudgetItemCosts, costs))
        BudgetRewriteArray(destination, kVYRBudgetItemCosts, cKWVariant::kTypeSint64, costs);
    std::vector<Float32> percentages;
    if (GetPropertyFloat32Array(source, kVYRBudgetItemPercentages, percentages))
        BudgetRewriteArray(destination, kVYRBudgetItemPercentages, cKWVariant::kTypeFloat32,
                           percentages);
}
