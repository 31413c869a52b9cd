/*
 * Holds one ordinance's tuning, read from an exemplar through a property holder, and its state,
 * changed by the setters. Init loads the tuning once, by the key that SetResourceKey stored
 * beforehand; Read restores a saved ordinance and then loads the exemplar again over the saved
 * tuning. Available and on are separate flags, and the ordinance counts as on only while both are
 * set. The current monthly amount is stored: UpdateMonthlyAmount computes it afresh, SetOn shifts
 * it by a fee and SetAvailable clears it.
 */
#include "simulation/ordinances/cVYROrdinanceSimple.h"

#include "city/VYRCityGlobals.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWInheritingPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSimulator.h"

#include <cstdio>
#include <cstdlib>

namespace
{

constexpr Uint32 kOrdinanceIdProperty = 0x28ebbc30;
constexpr Uint32 kOrdinanceNameKeyProperty = 0x6a416b21;
constexpr Uint32 kOrdinanceNameProperty = 0x28ebbc32;
constexpr Uint32 kOrdinanceDescriptionKeyProperty = 0xca416b2a;
constexpr Uint32 kOrdinanceDescriptionProperty = 0x28ebbc34;
constexpr Uint32 kOrdinanceFirstYearProperty = 0x28ebbc35;
constexpr Uint32 kOrdinanceAuxiliaryFactorProperty = 0x28ebbc36;
constexpr Uint32 kOrdinanceEnactFeeProperty = 0x28ebbc37;
constexpr Uint32 kOrdinanceRepealFeeProperty = 0x28ebbc38;
constexpr Uint32 kOrdinanceBaseAmountProperty = 0x28ebbc39;
constexpr Uint32 kOrdinanceFactorProperty = 0x28ebbc3a;
constexpr Uint32 kOrdinanceAuxiliaryValueProperty = 0x28ebbc3b;
constexpr Uint32 kOrdinanceGroupProperty = 0x28ebbc3c;

void OrdinanceIdText(cPXString& out, Uint32 id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", id);
    out = text;
}

// The text of the key the property holds; false when there is none or it is empty.
bool OrdinanceLocalizedText(const cIKWPropertyHolder* set, Uint32 id, cPXString& out)
{
    cKWPersistResourceKey key;
    if (!GetPropertyResourceKey(set, id, key) || key.type == 0)
        return false;
    cVYRLocalizedString text(key, false);
    if (text.Strlen() == 0)
        return false;
    out = text;
    return true;
}

// The text of the key property when its key names a text; when that leaves the text empty, the
// string property, or else the id.
void OrdinanceText(const cIKWPropertyHolder* set, Uint32 keyId, Uint32 stringId, Uint32 id,
                   cPXString& out)
{
    cKWPersistResourceKey key;
    // A text already in out stays when the key property names nothing, so a name restored by Read
    // is not replaced by the string property.
    if (GetPropertyResourceKey(set, keyId, key) && key.type != 0)
        out = cVYRLocalizedString(key, false);
    if (out.Strlen() == 0 && !GetPropertyString(set, stringId, out))
        OrdinanceIdText(out, id);
}

} // namespace

cVYROrdinanceSimple::cVYROrdinanceSimple() : mpProperties(new cKWInheritingPropertyHolder()) {}

cVYROrdinanceSimple::~cVYROrdinanceSimple() = default;

cIKWUnknown* cVYROrdinanceSimple::Create()
{
    return static_cast<cIVYROrdinance*>(new cVYROrdinanceSimple());
}

bool cVYROrdinanceSimple::QueryInterface(Uint32 iid, void** out)
{
    // The two bases are distinct subobjects, so each interface id needs the pointer cast to its
    // own base. Other ids go to the property holder, and that path returns before the AddRef
    // below.
    if (iid == kVYROrdinanceIID || iid == kVYROrdinanceSimpleCID || iid == kKWUnknownIID)
        *out = static_cast<cIVYROrdinance*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return mpProperties->QueryInterface(iid, out);
    AddRef();
    return true;
}

Uint32 cVYROrdinanceSimple::Release()
{
    // The count starts at 0, so a new object belongs to nobody until its first AddRef; a Release
    // at 1 or 0 deletes it.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cVYROrdinanceSimple::Init()
{
    // Read restores mbInitialised too, so Init on an ordinance saved as initialised leaves its
    // tuning and enabled flag alone. The load's result is not passed on: with no exemplar under
    // mKey, Init still returns true and the tuning keeps its values.
    if (!mbInitialised)
    {
        mbInitialised = true;
        mbEnabled = true;
        LoadFromExemplar(mKey);
    }
    return true;
}

bool cVYROrdinanceSimple::Shutdown()
{
    if (mbInitialised)
    {
        mbInitialised = false;
        mbEnabled = false;
    }
    return true;
}

Sint64 cVYROrdinanceSimple::ComputeMonthlyAmount()
{
    Float64 population = 0;
    if (auto* residential = VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(
            kVYRSubsystemResidentialSimulator))
        population = residential->GetPopulation();
    return VYRBudgetTruncate(static_cast<Float64>(mBaseMonthlyAmount) +
                             static_cast<Float64>(mMonthlyFactor) * population);
}

cIKWPropertyHolder* cVYROrdinanceSimple::GetPropertyHolder()
{
    return mpProperties.get();
}

bool cVYROrdinanceSimple::CheckAvailability()
{
    auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    // A disabled ordinance fails whatever the year. The first year itself passes: with mFirstYear
    // 2000, 1999 gives false and 2000 gives true.
    if (!mbEnabled || !driver)
        return false;
    Uint32 year = 0;
    driver->GetDateParts(&year, nullptr, nullptr, nullptr, nullptr);
    return year >= mFirstYear;
}

bool cVYROrdinanceSimple::UpdateMonthlyAmount()
{
    mCurrentMonthlyAmount = ComputeMonthlyAmount();
    return true;
}

bool cVYROrdinanceSimple::SetAvailable(bool available)
{
    // mbOn is left as it was, so an ordinance withdrawn while its on flag is set reports on again
    // as soon as it is made available.
    SetAvailableFlag(available);
    mCurrentMonthlyAmount = 0;
    return true;
}

bool cVYROrdinanceSimple::SetOn(bool on)
{
    // Compares the raw flag, not IsOn, so a repeated call does not apply the fee twice even while
    // the ordinance is unavailable.
    if (mbOn == on)
        return true;
    // The fees' signs come from the exemplars: the month's amount moves by their size.
    const Float64 fee = static_cast<Float64>(on ? mEnactFee : mRepealFee);
    const Float64 amount = static_cast<Float64>(mCurrentMonthlyAmount);
    // From a current amount of 100, an enact fee of -20 gives 120 and a repeal fee of 30 gives 70.
    mCurrentMonthlyAmount = VYRBudgetTruncate(on ? amount + std::abs(fee) : amount - std::abs(fee));
    mbOn = on;
    return true;
}

bool cVYROrdinanceSimple::SetEnabled(bool enabled)
{
    mbEnabled = enabled;
    return true;
}

bool cVYROrdinanceSimple::SetAvailableFlag(bool available)
{
    mbAvailable = available;
    return true;
}

bool cVYROrdinanceSimple::SetOnFlag(bool on)
{
    mbOn = on;
    return true;
}

bool cVYROrdinanceSimple::SetCurrentMonthlyAmount(Sint64 amount)
{
    mCurrentMonthlyAmount = amount;
    return true;
}

bool cVYROrdinanceSimple::SetResourceKey(const cKWPersistResourceKey& key)
{
    mKey = key;
    return true;
}

bool cVYROrdinanceSimple::LoadFromExemplar(const cKWPersistResourceKey& key)
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    // Nothing is changed before the exemplar is found, so a failed load keeps the former key and
    // tuning.
    if (!resources || !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return false;
    SetResourceKey(key);
    mpProperties->SetParent(exemplar);
    const cIKWPropertyHolder* set = mpProperties.get();
    // The id comes before the texts, since they fall back on it.
    GetPropertyUint32(set, kOrdinanceIdProperty, mID);
    OrdinanceText(set, kOrdinanceNameKeyProperty, kOrdinanceNameProperty, mID, mName);
    OrdinanceText(set, kOrdinanceDescriptionKeyProperty, kOrdinanceDescriptionProperty, mID,
                  mDescription);
    GetPropertyUint32(set, kOrdinanceFirstYearProperty, mFirstYear);
    GetPropertyAsFloat(set, kOrdinanceAuxiliaryFactorProperty, mAuxiliaryFactor);
    GetPropertySint64(set, kOrdinanceEnactFeeProperty, mEnactFee);
    GetPropertySint64(set, kOrdinanceRepealFeeProperty, mRepealFee);
    GetPropertySint64(set, kOrdinanceBaseAmountProperty, mBaseMonthlyAmount);
    GetPropertyFloat32(set, kOrdinanceFactorProperty, mMonthlyFactor);
    GetPropertyUint32(set, kOrdinanceAuxiliaryValueProperty, mAuxiliaryValue);
    GetPropertyBool(set, kOrdinanceGroupProperty, mbGroupFlag);
    return true;
}

bool cVYROrdinanceSimple::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    stream.WriteUint8(mbInitialised ? 1 : 0);
    stream.WriteUint32(mID);
    stream.WriteString(mName);
    stream.WriteString(mDescription);
    stream.WriteUint32(mFirstYear);
    stream.WriteFloat32(mAuxiliaryFactor);
    stream.WriteSint64(mEnactFee);
    stream.WriteSint64(mRepealFee);
    stream.WriteSint64(mBaseMonthlyAmount);
    stream.WriteFloat32(mMonthlyFactor);
    stream.WriteUint32(mAuxiliaryValue);
    stream.WriteUint8(mbAvailable ? 1 : 0);
    // The raw flag is saved, not IsOn, so an on flag kept through a withdrawal is still there
    // after loading.
    stream.WriteUint8(mbOn ? 1 : 0);
    stream.WriteUint8(mbEnabled ? 1 : 0);
    stream.WriteSint64(mCurrentMonthlyAmount);
    VYRWriteBool(stream, mbGroupFlag);
    mpProperties->Write(stream);
    return !stream.IsFailed();
}

// Fields are read in the order Write puts them down, and a version above kVersion is refused
// before any member changes.
bool cVYROrdinanceSimple::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version > kVersion)
        return false;
    Uint8 initialised = 0;
    stream.ReadUint8(&initialised);
    mbInitialised = initialised != 0;
    stream.ReadUint32(&mID);
    stream.ReadString(mName);
    stream.ReadString(mDescription);
    stream.ReadUint32(&mFirstYear);
    stream.ReadFloat32(&mAuxiliaryFactor);
    // Before version 4 the factor was kept in percent.
    if (version < 4)
        mAuxiliaryFactor *= 0.01f;
    stream.ReadSint64(&mEnactFee);
    stream.ReadSint64(&mRepealFee);
    stream.ReadSint64(&mBaseMonthlyAmount);
    stream.ReadFloat32(&mMonthlyFactor);
    stream.ReadUint32(&mAuxiliaryValue);
    Uint8 flag = 0;
    stream.ReadUint8(&flag);
    mbAvailable = flag != 0;
    stream.ReadUint8(&flag);
    mbOn = flag != 0;
    stream.ReadUint8(&flag);
    mbEnabled = flag != 0;
    stream.ReadSint64(&mCurrentMonthlyAmount);
    // Versions below 2 have no such flag in the stream, so it is derived from the id; reading one
    // would misplace everything after it.
    if (version < 2)
        mbGroupFlag = mID == kGroupedOrdinanceID;
    else
        VYRReadBool(stream, mbGroupFlag);
    if (stream.IsFailed() || !mpProperties->Read(stream))
        return false;
    OrdinanceLocalizedText(mpProperties.get(), kOrdinanceNameKeyProperty, mName);
    OrdinanceLocalizedText(mpProperties.get(), kOrdinanceDescriptionKeyProperty, mDescription);
    // mKey is not saved by itself, so it is taken from the holder's parent before the exemplar is
    // loaded by it. The load's result is ignored: when the exemplar is gone, the saved tuning
    // stays in force.
    if (cIKWExemplar* parent = mpProperties->GetParent())
        parent->GetKey(mKey);
    LoadFromExemplar(mKey);
    return !stream.IsFailed();
}
