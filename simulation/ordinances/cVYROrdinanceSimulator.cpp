/*
 * Keeps the city's ordinances in a map by id and turns their fees and monthly amounts into the
 * month's income and expenses. The map is filled from the exemplars on init, or by Read. Enacting
 * or repealing through SetOrdinanceOn adds a fee to the pending sum, which the next OnNewMonth
 * books along with the amounts of the enacted ordinances. Availability changes through
 * SetOrdinanceAvailable, which repeals before it withdraws, and both setters post a message on a
 * change. Listings and name searches walk the map in ascending id order, while the property sum
 * and product take in enacted ordinances alone.
 */
#include "simulation/ordinances/cVYROrdinanceSimulator.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/cIVYROrdinance.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/ordinances/cVYROrdinanceSimple.h"
#include "util/cIKWString.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace
{

constexpr Uint32 kOrdinanceEvents[] = {kVYRZurNewMonth};
constexpr Uint32 kOrdinanceZurModes = 2;
constexpr Uint32 kOrdinanceExemplarTypeProperty = 0x10;

std::string OrdinanceLowerName(const cIKWString& name)
{
    // Works byte by byte; the cast to unsigned char is needed because tolower is undefined for the
    // negative values a plain char may have.
    std::string lower(name.ToChar(), name.Strlen());
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// An object of the class through the registry; the plain ordinance is made directly where the
// registry does not know it.
cKWRefPtr<cIVYROrdinance> OrdinanceMake(Uint32 classId)
{
    cKWRefPtr<cIVYROrdinance> made;
    cIKWCOM* com = KWGetCOM();
    if (com && com->GetClassObject(classId, kVYROrdinanceSimpleCID, made.AsPPVoid()) && made)
        return made;
    made.Reset();
    if (classId == kVYROrdinanceSimpleCID)
    {
        // direct owns the new object, whose count starts at 0; QueryInterface adds the reference
        // that made keeps, and direct lets go of its own at the end of the block.
        cKWRefPtr<cIKWUnknown> direct(cVYROrdinanceSimple::Create());
        direct->QueryInterface(kVYROrdinanceSimpleCID, made.AsPPVoid());
    }
    return made;
}

} // namespace

cVYROrdinanceSimulator::cVYROrdinanceSimulator() = default;

cVYROrdinanceSimulator::~cVYROrdinanceSimulator() = default;

cIKWUnknown* cVYROrdinanceSimulator::Create()
{
    return static_cast<cIVYROrdinanceSimulator*>(new cVYROrdinanceSimulator());
}

void cVYROrdinanceSimulator::_OnInit()
{
    mRegistrations.AddZurEvents(kOrdinanceEvents, "cVYROrdinanceSimulator", kOrdinanceZurModes);
    // Read sets mbLoaded, so a loaded city keeps its ordinances, totals and pending fees. The flag
    // is used up here, and an init without another Read goes back to the exemplars.
    if (!mbLoaded)
    {
        mMonthlyExpenses = 0;
        mMonthlyIncome = 0;
        mPendingFees = 0;
        CreateOrdinances();
    }
    mbLoaded = false;
}

void cVYROrdinanceSimulator::CreateOrdinances()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (!resources || !resources->GetResourceKeyListByType(keys.AsOutParam(), kKWExemplarType))
        return;
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey* key = keys->GetKey(i);
        cKWRefPtr<cIKWExemplar> exemplar;
        if (!key || !resources->GetResource(*key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
            !exemplar)
            continue;
        Uint32 type = 0;
        if (!GetPropertyUint32(exemplar->GetPropertySet(), kOrdinanceExemplarTypeProperty, type) ||
            type != kOrdinanceExemplarType)
            continue;
        cKWRefPtr<cIVYROrdinance> ordinance = OrdinanceMake(key->instance);
        if (!ordinance)
            continue;
        // The key has to be set before Init, which loads the exemplar by it, and GetID gives the
        // exemplar's id only after that.
        ordinance->SetResourceKey(*key);
        ordinance->Init();
        // The first exemplar of an id stays.
        mOrdinances.emplace(ordinance->GetID(), ordinance);
    }
}

// Does nothing without a message server. The message that ends the month's run carries this
// simulator alone, the others also the ordinance id and its new state as 1 or 0.
void cVYROrdinanceSimulator::_Post(Uint32 type, Uint32 id, Uint32 value)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    auto* self = static_cast<cIVYROrdinanceSimulator*>(this);
    message->SetDataPointer(1, self);
    if (type != kMessageTypeZurCycleComplete)
    {
        message->SetData(2, id);
        message->SetData(3, value);
    }
    message->SetObject(2, self);
    server->Post(message, false);
}

bool cVYROrdinanceSimulator::AddOrdinance(cIVYROrdinance* ordinance)
{
    if (!ordinance)
        return false;
    // The map may hold the last reference to this very object, and RemoveOrdinance would then
    // destroy it before it is filed again.
    cKWRefPtr<cIVYROrdinance> held(ordinance);
    RemoveOrdinance(ordinance);
    const Uint32 id = ordinance->GetID();
    mOrdinances[id] = held;
    if (ordinance->IsAvailable())
    {
        // SetOrdinanceAvailable returns early when nothing changes, so the flag is cleared first
        // to make the offer run and post its message.
        ordinance->SetAvailable(false);
        SetOrdinanceAvailable(id, true);
    }
    // An enacted ordinance is an available one, which the offer has just enacted again with its
    // fee: enacting it once more would charge the fee twice.
    if (!ordinance->IsAvailable() && ordinance->CheckAvailability())
        SetOrdinanceAvailable(id, true);
    return true;
}

// Acts on whatever is filed under the ordinance's id, which may be another object. The repeal fee
// goes to the pending fees, so it is still booked after the ordinance is gone.
bool cVYROrdinanceSimulator::RemoveOrdinance(cIVYROrdinance* ordinance)
{
    if (!ordinance)
        return false;
    const auto it = mOrdinances.find(ordinance->GetID());
    if (it == mOrdinances.end())
        return false;
    const Uint32 id = it->first;
    if (cIVYROrdinance* filed = it->second.get())
    {
        if (filed->IsOn())
            SetOrdinanceOn(id, false);
        if (filed->IsAvailable())
            SetOrdinanceAvailable(id, false);
    }
    mOrdinances.erase(id);
    return true;
}

cIVYROrdinance* cVYROrdinanceSimulator::GetOrdinance(Uint32 id)
{
    const auto it = mOrdinances.find(id);
    return it == mOrdinances.end() ? nullptr : it->second.get();
}

bool cVYROrdinanceSimulator::IsOrdinanceAvailable(Uint32 id)
{
    cIVYROrdinance* ordinance = GetOrdinance(id);
    return ordinance && ordinance->IsAvailable();
}

bool cVYROrdinanceSimulator::IsOrdinanceOn(Uint32 id)
{
    cIVYROrdinance* ordinance = GetOrdinance(id);
    return ordinance && ordinance->IsOn();
}

bool cVYROrdinanceSimulator::CanEnactOrdinance(Uint32 id)
{
    cIVYROrdinance* ordinance = GetOrdinance(id);
    return ordinance && ordinance->IsAvailable() && !ordinance->IsOn();
}

bool cVYROrdinanceSimulator::SetOrdinanceAvailable(Uint32 id, bool available)
{
    cIVYROrdinance* ordinance = GetOrdinance(id);
    if (!ordinance)
        return false;
    if (ordinance->IsAvailable() == available)
        return true;
    // A withdrawn ordinance is repealed first, and pays its repeal fee.
    if (!available && ordinance->IsOn())
        SetOrdinanceOn(id, false);
    // Comes after the repeal, because IsOn is false once the available flag is cleared, and the
    // fee and message of the repeal would be lost.
    ordinance->SetAvailable(available);
    _Post(kVYRMessageOrdinanceAvailable, id, available ? 1 : 0);
    // An on flag that survived an earlier withdrawal enacts it again.
    if (available && ordinance->IsOn())
    {
        // SetOrdinanceOn returns early for an ordinance that is already on. This direct call
        // switches it off without touching mPendingFees, so only the enact fee becomes pending.
        ordinance->SetOn(false);
        SetOrdinanceOn(id, true);
    }
    return true;
}

bool cVYROrdinanceSimulator::SetOrdinanceOn(Uint32 id, bool on)
{
    cIVYROrdinance* ordinance = GetOrdinance(id);
    if (!ordinance)
        return false;
    if (ordinance->IsOn() == on)
        return true;
    ordinance->SetOn(on);
    // The fee waits with its sign for the next month: from 0, an enact fee of -500 makes -500
    // pending, which OnNewMonth books as 500 of expenses.
    mPendingFees =
        VYRBudgetAdd(mPendingFees, on ? ordinance->GetEnactFee() : ordinance->GetRepealFee());
    _Post(kVYRMessageOrdinanceUpdated, id, ordinance->IsOn() ? 1 : 0);
    return true;
}

// On entry count gives the room in ids, on return the number written, and it must not be null; the
// result is the number that qualify, written or not. With 5 qualifying and room for 3, three ids
// are written, count becomes 3 and 5 is returned. With null ids nothing is written and count
// becomes 0.
Uint32 cVYROrdinanceSimulator::_List(Uint32* ids, Uint32* count,
                                     const std::function<bool(cIVYROrdinance&)>& qualifies) const
{
    const Uint32 capacity = ids ? *count : 0;
    Uint32 written = 0;
    Uint32 qualifying = 0;
    for (const auto& [id, ordinance] : mOrdinances)
    {
        if (!ordinance || !qualifies(*ordinance))
            continue;
        ++qualifying;
        if (written < capacity)
            ids[written++] = id;
    }
    *count = written;
    return qualifying;
}

Uint32 cVYROrdinanceSimulator::GetAvailableOrdinanceCount()
{
    Uint32 none = 0;
    return _List(nullptr, &none, [](cIVYROrdinance& o) { return o.IsAvailable(); });
}

Uint32 cVYROrdinanceSimulator::GetAvailableOrdinances(Uint32* ids, Uint32* count)
{
    return _List(ids, count, [](cIVYROrdinance& o) { return o.IsAvailable(); });
}

Uint32 cVYROrdinanceSimulator::GetOnOrdinanceCount()
{
    Uint32 none = 0;
    return _List(nullptr, &none, [](cIVYROrdinance& o) { return o.IsOn(); });
}

Uint32 cVYROrdinanceSimulator::GetOnOrdinances(Uint32* ids, Uint32* count)
{
    return _List(ids, count, [](cIVYROrdinance& o) { return o.IsOn(); });
}

Uint32 cVYROrdinanceSimulator::GetAllOrdinances(Uint32* ids, Uint32* count)
{
    // Every entry counts; only those with an ordinance are written.
    const Uint32 capacity = ids ? *count : 0;
    Uint32 written = 0;
    for (const auto& [id, ordinance] : mOrdinances)
        if (ordinance && written < capacity)
            ids[written++] = id;
    *count = written;
    return static_cast<Uint32>(mOrdinances.size());
}

bool cVYROrdinanceSimulator::IsOrdinanceEnabled(Uint32 id)
{
    cIVYROrdinance* ordinance = GetOrdinance(id);
    return ordinance && ordinance->IsEnabled();
}

bool cVYROrdinanceSimulator::SetOrdinanceEnabled(Uint32 id, bool enabled)
{
    cIVYROrdinance* ordinance = GetOrdinance(id);
    if (!ordinance)
        return false;
    ordinance->SetEnabled(enabled);
    return true;
}

// Case is ignored. When several ordinances share the name the lowest id wins, and the pointer
// comes without a reference of its own.
cIVYROrdinance* cVYROrdinanceSimulator::FindOrdinanceByName(const cIKWString& name)
{
    const std::string wanted = OrdinanceLowerName(name);
    for (const auto& [id, ordinance] : mOrdinances)
    {
        const cIKWString* own = ordinance ? ordinance->GetName() : nullptr;
        if (own && OrdinanceLowerName(*own) == wanted)
            return ordinance.get();
    }
    return nullptr;
}

Uint32 cVYROrdinanceSimulator::GetOrdinanceIDByName(const cIKWString& name)
{
    cIVYROrdinance* ordinance = FindOrdinanceByName(name);
    return ordinance ? ordinance->GetID() : 0;
}

// Null for an ordinance that is off or withdrawn, has no property holder or lacks the property;
// the sum and the product then leave it out.
const cKWVariant* cVYROrdinanceSimulator::_EnactedValue(cIVYROrdinance* ordinance,
                                                        Uint32 propertyId)
{
    if (!ordinance || !ordinance->IsOn())
        return nullptr;
    const cIKWPropertyHolder* set = ordinance->GetPropertyHolder();
    const cIKWProperty* property = set ? set->GetProperty(propertyId) : nullptr;
    return property ? property->GetPropertyValue() : nullptr;
}

Sint32 cVYROrdinanceSimulator::SumOrdinanceProperty(Uint32 propertyId, Uint32 index)
{
    // Added as 32-bit words, wrapping as a 32-bit sum does.
    Uint32 sum = 0;
    for (const auto& [id, ordinance] : mOrdinances)
    {
        const cKWVariant* value = _EnactedValue(ordinance.get(), propertyId);
        if (!value)
            continue;
        // A single value counts whatever the index; an array gives its element at index, or 0 when
        // it is too short, and other types give 0. At index 1, a single 5 and an array of 2 and 7
        // add up to 12.
        const Uint16 type = value->GetType();
        const bool array = type == (cKWVariant::kTypeUint32 | cKWVariant::kTypeArray) ||
                           type == (cKWVariant::kTypeSint32 | cKWVariant::kTypeArray);
        Uint32 word = 0;
        if (type == cKWVariant::kTypeUint32 || type == cKWVariant::kTypeSint32)
            value->GetUint32(word);
        else if (array && index < value->GetCount())
            std::memcpy(&word, static_cast<const Uint8*>(value->GetArrayData()) + 4 * index, 4);
        // Signed and unsigned words can be mixed here: 0xffffffff, which is -1, plus 2 wraps to 1.
        sum += word;
    }
    return static_cast<Sint32>(sum);
}

Float32 cVYROrdinanceSimulator::MultiplyOrdinanceProperty(Uint32 propertyId, Uint32 index)
{
    // 1 is the neutral value: it is the result with nothing enacted, and the factor for another
    // type or an array too short for index. Factors 0.5 and 1.5 give 0.75.
    Float32 product = 1.0f;
    for (const auto& [id, ordinance] : mOrdinances)
    {
        const cKWVariant* value = _EnactedValue(ordinance.get(), propertyId);
        if (!value)
            continue;
        Float32 factor = 1.0f;
        if (value->GetType() == cKWVariant::kTypeFloat32)
            value->GetFloat32(factor);
        else if (value->GetType() == (cKWVariant::kTypeFloat32 | cKWVariant::kTypeArray) &&
                 index < value->GetCount())
            std::memcpy(&factor, static_cast<const Uint8*>(value->GetArrayData()) + 4 * index, 4);
        product *= factor;
    }
    return product;
}

void cVYROrdinanceSimulator::_Offer(Uint32 id, cIVYROrdinance& ordinance)
{
    // Acts only when the test and the flag disagree, so an unchanged ordinance causes no fee or
    // message. A failed test withdraws an enacted ordinance, which also repeals it.
    const bool holds = ordinance.CheckAvailability();
    if (ordinance.IsAvailable() && !holds)
        SetOrdinanceAvailable(id, false);
    else if (!ordinance.IsAvailable() && holds)
        SetOrdinanceAvailable(id, true);
}

// Both totals grow upwards: an amount of 200 adds 200 to the income, one of -300 adds 300 to the
// expenses, and 0 changes neither.
void cVYROrdinanceSimulator::_Book(Sint64 amount)
{
    if (amount > 0)
        mMonthlyIncome = VYRBudgetAdd(mMonthlyIncome, amount);
    else
        mMonthlyExpenses = VYRBudgetSubtract(mMonthlyExpenses, amount);
}

std::vector<Uint32> cVYROrdinanceSimulator::_Ids() const
{
    // A change of availability may change what the map holds: callers walk a copy of the ids.
    std::vector<Uint32> ids;
    for (const auto& entry : mOrdinances)
        ids.push_back(entry.first);
    return ids;
}

void cVYROrdinanceSimulator::OnNewMonth()
{
    mMonthlyExpenses = 0;
    mMonthlyIncome = 0;
    // Fees are booked as one net sum: -500 for an enactment and 200 for a repeal raise the
    // expenses by 300.
    _Book(mPendingFees);
    // Cleared before the loop, because _Offer can add repeal or enact fees there; those wait for
    // the next month.
    mPendingFees = 0;
    for (Uint32 id : _Ids())
    {
        cKWRefPtr<cIVYROrdinance> ordinance(GetOrdinance(id));
        if (!ordinance)
            continue;
        if (ordinance->IsOn())
        {
            // In the plain ordinance, computing afresh replaces the fee that SetOn worked into the
            // stored amount; the fee itself is booked through mPendingFees.
            ordinance->UpdateMonthlyAmount();
            _Book(ordinance->GetCurrentMonthlyAmount());
        }
        // Comes after the booking, so an ordinance withdrawn now still counts for this month, and
        // one enacted again here is first booked later.
        _Offer(id, *ordinance);
    }
    _Post(kMessageTypeZurCycleComplete, 0, 0);
}

// Rebuilds the totals from the stored amounts without computing them again, and leaves the pending
// fees for the next month. Here the offer comes first, so an ordinance it withdraws is not booked.
void cVYROrdinanceSimulator::OnBegin()
{
    mMonthlyExpenses = 0;
    mMonthlyIncome = 0;
    for (Uint32 id : _Ids())
    {
        cKWRefPtr<cIVYROrdinance> ordinance(GetOrdinance(id));
        if (!ordinance)
            continue;
        _Offer(id, *ordinance);
        if (ordinance->IsOn())
            _Book(ordinance->GetCurrentMonthlyAmount());
    }
}

bool cVYROrdinanceSimulator::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    if (message->GetType() == kVYRMessageZurBegin)
        OnBegin();
    else if (message->GetType() == kVYRMessageZurNewMonth)
        OnNewMonth();
    return true;
}

bool cVYROrdinanceSimulator::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    stream.WriteSint64(mMonthlyExpenses);
    stream.WriteSint64(mMonthlyIncome);
    stream.WriteUint32(static_cast<Uint32>(mOrdinances.size()));
    // Entries without an ordinance are written too, so that the number of references matches the
    // count before them.
    for (const auto& [id, ordinance] : mOrdinances)
        VYRWriteObjectRef(stream, ordinance.get());
    stream.WriteSint64(mPendingFees);
    return !stream.IsFailed();
}

bool cVYROrdinanceSimulator::Read(cIKWReadStream& stream)
{
    // An object reference is a 32-bit index into the record's table.
    constexpr Uint32 kReferenceBytes = 4;
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    Sint64 expenses = 0;
    Sint64 income = 0;
    stream.ReadSint64(&expenses);
    stream.ReadSint64(&income);
    Uint32 count = 0;
    if (stream.IsFailed() ||
        !VYRReadRecordCount(stream, count, kReferenceBytes, "cVYROrdinanceSimulator::Read"))
        return false;
    // Everything is read into locals and moved into the members after the last check of the
    // stream, so a failed read leaves the simulator's map and totals as they were.
    std::map<Uint32, cKWRefPtr<cIVYROrdinance>> read;
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        cKWRefPtr<cIKWSerializableObject> object;
        if (!VYRReadObjectRef(stream, kKWSerializableObjectIID, object.AsPPVoid(), false) ||
            !object)
            continue;
        cKWRefPtr<cIVYROrdinance> ordinance;
        // Filed by the ordinance's id: the plain ordinances share one class id, and by that
        // key all but the last of them would be lost.
        if (object->QueryInterface(kVYROrdinanceIID, ordinance.AsPPVoid()) && ordinance)
            read[ordinance->GetID()] = ordinance;
    }
    Sint64 pending = 0;
    stream.ReadSint64(&pending);
    if (stream.IsFailed())
        return false;
    mMonthlyExpenses = expenses;
    mMonthlyIncome = income;
    mPendingFees = pending;
    mOrdinances = std::move(read);
    mbLoaded = true;
    return true;
}
