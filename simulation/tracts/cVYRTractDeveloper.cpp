/*
 * Starts and stops the tract developer, reads its tuning and keeps the city's building styles.
 * Init reads the tuning, takes the subsystems, registers for the new month and year and gets the
 * message server, in that order; Shutdown lets go of all but the tuning and the styles. The active
 * style is an index into a list: the new year moves it on once enough years have passed, and Write
 * and Read carry both along with the year counts. The list can be changed from outside, so the
 * index is checked against its size before the list is read.
 */
#include "simulation/tracts/cVYRTractDeveloper.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYRLotConfigurationFilter.h"
#include "city/cIVYRZoneManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/VYRTakeSubsystem.h"

#include <algorithm>
#include <limits>

namespace
{

// The tuning exemplar, shared with the lot developer and the building development simulator.
constexpr Uint32 kTractTuningGroup = 0xe7e2c2db;
constexpr Uint32 kTractTuningInstance = 0xe8da7677;
constexpr Uint32 kTractDemandOvershootProperty = 0x47e2c500;
constexpr Uint32 kTractRefurbishShareProperty = 0x47e2c501;
constexpr Uint32 kTractCapacityWeightsProperty = 0x47e2c510;
constexpr Uint32 kTractPenaltiesProperty = 0x47e2c511;
constexpr Uint32 kTractOccupancyJitterProperty = 0x47e2c530;
constexpr Uint32 kTractFullOccupancyGapProperty = 0x47e2c531;
constexpr Uint32 kTractWealthierTakeOverProperty = 0x47e2c540;
constexpr Uint32 kTractDefaultStylesProperty = 0x47e2c550;
constexpr Uint32 kTractStyleYearsProperty = 0x47e2c551;
// Used when no years were set before and the exemplar does not give them either.
constexpr Sint32 kTractDefaultStyleYears = 40;

constexpr Uint32 kTractEvents[] = {kVYRZurNewMonth, kVYRZurNewYear};
// The styles of a city saved before it kept its own list.
constexpr Uint32 kTractFirstStyles[] = {0x2000, 0x2001, 0x2002};

// The first two elements of a Float32 array property, each only when present.
void _TractReadPair(const cIKWPropertyHolder* exemplar, Uint32 id, Float32& first,
                    Float32& second)
{
    // Without the property both values stay as the caller set them. An array holding just 0.3
    // changes the first and leaves the second at its default.
    std::vector<Float32> values;
    if (!GetPropertyFloat32Array(exemplar, id, values))
        return;
    if (!values.empty())
        first = values[0];
    if (values.size() > 1)
        second = values[1];
}

// An index that does not name a style of the list names the first.
Sint32 _TractBoundIndex(Sint32 index, size_t size)
{
    // For three styles, -1 and 3 both become 0. An empty list gives 0 as well, which then names
    // nothing, so readers of the list still have to check.
    return index >= 0 && static_cast<size_t>(index) < size ? index : 0;
}

} // namespace

cVYRTractDeveloper::cVYRTractDeveloper() : mRegistrations(static_cast<cIKWMessageTarget*>(this))
{
}

cVYRTractDeveloper::~cVYRTractDeveloper()
{
    // Shutdown returns at once when Init never finished, so the registrations are removed here in
    // either case.
    Shutdown();
    mRegistrations.RemoveAll();
}

cIKWUnknown* cVYRTractDeveloper::Create()
{
    // Goes through the same base that QueryInterface answers for kKWUnknownIID. The object starts
    // with a count of 0: the caller has to take the first reference.
    return static_cast<cIVYRTractDeveloper*>(new cVYRTractDeveloper());
}

bool cVYRTractDeveloper::QueryInterface(Uint32 iid, void** out)
{
    // The bases lie at different places in the object, so the pointer must be cast to the right
    // one before it becomes a void pointer. An unknown id leaves out untouched and adds no
    // reference.
    if (iid == kVYRTractDeveloperIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRTractDeveloper*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRTractDeveloper::Release()
{
    // A release at 1 goes on to the teardown, and so does one at 0, on an object nobody took a
    // reference to.
    if (mRefCount > 1)
        return --mRefCount;
    // Shutting down may let go of references to this object: they only count down now.
    mRefCount = 2;
    // Done while the object is still whole. A release coming back from here finds 2, takes the
    // branch above to 1 and does not delete a second time. The Shutdown in the destructor then has
    // nothing left to do.
    Shutdown();
    delete this;
    return 0;
}

// ---- Life

bool cVYRTractDeveloper::Init()
{
    if (mbInitialised)
        return true;
    // Comes first and cannot fail Init: the tuning and styles are set even when a subsystem is
    // missing below.
    _ReadTuningExemplar();
    if (!_TakeSubsystems())
        return false;
    if (!mRegistrations.AddZurEvents(kTractEvents, "cVYRTractDeveloper", kVYRZurModeEstablished))
        return false;
    // A server held from an earlier attempt is kept.
    if (!mpMessageServer && !GetMessageServer(mpMessageServer))
        return false;
    // Set last, so a failed Init can be tried again and Shutdown ignores it.
    mbInitialised = true;
    return true;
}

bool cVYRTractDeveloper::_TakeSubsystems()
{
    if (!mpCity)
        mpCity = VYRGetCity();
    // In this order, stopping at the first one missing: what was taken stays held.
    const auto take = [](auto& member, eVYRCitySubsystem which)
    {
        VYRTakeSubsystem(member, which);
        return static_cast<bool>(member);
    };
    // The && chain does the stopping: a null member makes its take false and the rest are not
    // asked for.
    return mpCity && take(mpDevelopment, kVYRSubsystemBuildingDevelopmentSimulator) &&
           take(mpLandValue, kVYRSubsystemLandValueSimulator) &&
           take(mpLotDeveloper, kVYRSubsystemLotDeveloper) &&
           take(mpConfigurations, kVYRSubsystemLotConfigurationManager) &&
           take(mpLotMap, kVYRSubsystemLotManager) &&
           take(mpPlumbing, kVYRSubsystemPlumbingSimulator) &&
           take(mpPower, kVYRSubsystemPowerSimulator) &&
           take(mpTraffic, kVYRSubsystemTrafficSimulator) &&
           take(mpZoneManager, kVYRSubsystemZoneManager);
}

bool cVYRTractDeveloper::Shutdown()
{
    if (!mbInitialised)
        return true;
    // Cleared before anything is released, so a Shutdown called again from one of the steps below
    // returns at once.
    mbInitialised = false;
    mpMessageServer.Reset();
    mRegistrations.RemoveZurEvents();
    _ReleaseFilters();
    // The request holds bare pointers to its candidates, so they go back to the pool before the
    // request is reset, or the records would be lost. Clear comes after, to destroy the returned
    // ones too.
    cVYRTractCandidatePool::Get().Return(mRequest.candidates);
    cVYRTractCandidatePool::Get().Clear();
    // Drops the borrowed developer and the references to lots and configurations while the
    // subsystems are still held.
    mRequest = sRequest();
    mLog = sVYRTractRequestLog();
    mLogs.clear();
    _ReleaseSubsystems();
    return true;
}

void cVYRTractDeveloper::_ReleaseSubsystems()
{
    mpCity.Reset();
    mpDevelopment.Reset();
    mpLandValue.Reset();
    mpLotDeveloper.Reset();
    mpConfigurations.Reset();
    mpLotMap.Reset();
    mpPlumbing.Reset();
    mpPower.Reset();
    mpTraffic.Reset();
    mpZoneManager.Reset();
}

// ---- Tuning

void cVYRTractDeveloper::_ReadTuningExemplar()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cKWPersistResourceKey key(kKWExemplarType, kTractTuningGroup, kTractTuningInstance);
    // Without the exemplar everything keeps what it has, the styles too.
    if (!resources || !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    ReadTuning(exemplar->GetPropertySet(), mTuning, mYearsBetweenStyleChanges);
    // What a saved city or a caller set wins over the tuning.
    if (mActiveStyles.empty())
    {
        // An empty list counts as not set, whoever emptied it.
        mActiveStyles = mTuning.defaultStyles;
        mActiveStyleIndex = 0;
    }
    // The default list may be empty too; the index is then 0 and GetActiveStyle answers 0.
    mActiveStyleIndex = _TractBoundIndex(mActiveStyleIndex, mActiveStyles.size());
}

void cVYRTractDeveloper::ReadTuning(const cIKWPropertyHolder* exemplar, sTuning& tuning,
                                    Sint32& yearsBetweenStyleChanges)
{
    if (!exemplar)
        return;
    // Starting from the defaults keeps values of an earlier reading from surviving where this
    // exemplar lacks a property.
    tuning = sTuning();
    // With an exemplar the lower bound falls back to 0.01, not to the 0.1 of the struct.
    tuning.fullOccupancyGap[0] = 0.01f;
    GetPropertyFloat32(exemplar, kTractDemandOvershootProperty, tuning.demandOvershoot);
    _TractReadPair(exemplar, kTractRefurbishShareProperty, tuning.refurbishShare[0],
                   tuning.refurbishShare[1]);
    _TractReadPair(exemplar, kTractCapacityWeightsProperty, tuning.existingCapacityWeight,
                   tuning.abandonedCapacityWeight);
    _TractReadPair(exemplar, kTractPenaltiesProperty, tuning.aggregatePenalty,
                   tuning.subdividePenalty);
    GetPropertyFloat32(exemplar, kTractOccupancyJitterProperty, tuning.occupancyJitter);
    _TractReadPair(exemplar, kTractFullOccupancyGapProperty, tuning.fullOccupancyGap[0],
                   tuning.fullOccupancyGap[1]);
    GetPropertyBool(exemplar, kTractWealthierTakeOverProperty, tuning.allowWealthierTakeOver);
    GetPropertyUint32Array(exemplar, kTractDefaultStylesProperty, tuning.defaultStyles);
    // 0 stands for not set yet. Years from a save or a caller are kept, and the default goes in
    // first in case the property is missing.
    if (yearsBetweenStyleChanges == 0)
    {
        yearsBetweenStyleChanges = kTractDefaultStyleYears;
        GetPropertySint32(exemplar, kTractStyleYearsProperty, yearsBetweenStyleChanges);
    }
}

// ---- Styles

Uint32 cVYRTractDeveloper::GetActiveStyle() const
{
    // The list is handed out to be changed: the index may no longer fall inside it.
    if (mActiveStyleIndex < 0 || static_cast<size_t>(mActiveStyleIndex) >= mActiveStyles.size())
        return 0;
    return mActiveStyles[static_cast<size_t>(mActiveStyleIndex)];
}

void cVYRTractDeveloper::SetStyles(const std::vector<Uint32>& styles)
{
    // The fallback when the active style is not in the new list: the same position, or the first
    // if that is out of range.
    Sint32 index = _TractBoundIndex(mActiveStyleIndex, styles.size());
    if (mActiveStyleIndex >= 0 && static_cast<size_t>(mActiveStyleIndex) < mActiveStyles.size())
    {
        // The style stays active rather than its position. With 0x2001 active at index 1, a new
        // list of 0x2001, 0x2002 gives index 0. Where the style is listed twice, the last place
        // wins.
        const Uint32 current = mActiveStyles[static_cast<size_t>(mActiveStyleIndex)];
        for (size_t i = 0; i < styles.size(); ++i)
            if (styles[i] == current)
                index = static_cast<Sint32>(i);
    }
    // Replaced after the search, which needs the old list.
    mActiveStyles = styles;
    mActiveStyleIndex = index;
}

void cVYRTractDeveloper::_OnNewYear()
{
    // A count read from a save may stand at the top of its range.
    if (mYearsSinceStyleChange < std::numeric_limits<Sint32>::max())
        ++mYearsSinceStyleChange;
    // With 40 years between changes, the count going from 39 to 40 brings the change. With 0 or
    // less, the style changes every year.
    if (mYearsSinceStyleChange < mYearsBetweenStyleChanges)
        return;
    mYearsSinceStyleChange = 0;
    // Of three styles, index 2 goes to 3 and wraps to 0; on an empty list it comes back to 0.
    ++mActiveStyleIndex;
    if (mActiveStyleIndex < 0 || static_cast<size_t>(mActiveStyleIndex) >= mActiveStyles.size())
        mActiveStyleIndex = 0;
}

// ---- Messages

bool cVYRTractDeveloper::DoMessage(cIKWMessage* message)
{
    // The new month comes as well and is not acted on.
    if (message && message->GetType() == kVYRMessageZurNewYear)
        _OnNewYear();
    return true;
}

// ---- Record

bool cVYRTractDeveloper::Write(cIKWWriteStream& stream)
{
    // Read takes the fields in this same order, so a new field goes at the end and with a new
    // version.
    stream.WriteUint16(kVYRTractDeveloperVersion);
    stream.WriteSint32(mActiveStyleIndex);
    stream.WriteSint32(mYearsSinceStyleChange);
    stream.WriteUint8(mbRotateStyles ? 1 : 0);
    // The count goes before the styles, since Read needs it to know where they end.
    stream.WriteUint32(static_cast<Uint32>(mActiveStyles.size()));
    for (Uint32 style : mActiveStyles)
        stream.WriteUint32(style);
    stream.WriteSint32(mYearsBetweenStyleChanges);
    return !stream.IsFailed();
}

bool cVYRTractDeveloper::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // A record newer than this code is refused, as its layout is unknown here.
    if (!stream.ReadUint16(&version) || version > kVYRTractDeveloperVersion)
        return false;
    // All is read into locals and the members change after the last check, so a failed Read leaves
    // the developer as it was.
    Sint32 index = 0;
    Sint32 yearsSince = 0;
    stream.ReadSint32(&index);
    stream.ReadSint32(&yearsSince);
    // What an older record lacks: version 1 gets rotation and the first styles, and versions 1 and
    // 2 keep the years between changes already set.
    bool rotate = true;
    std::vector<Uint32> styles(std::begin(kTractFirstStyles), std::end(kTractFirstStyles));
    Sint32 yearsBetween = mYearsBetweenStyleChanges;
    if (version >= 2)
    {
        Uint8 rotation = 1;
        Uint32 count = 0;
        stream.ReadUint8(&rotation);
        stream.ReadUint32(&count);
        // Each style takes four bytes: a count beyond what is left is damage. Where the stream
        // cannot tell, the styles are taken one by one until it runs out.
        Uint64 left = 0;
        // With 16 bytes left a count of 5 is refused, as 16 / 4 is 4. Dividing what is left avoids
        // count * 4, which could overflow 32 bits.
        if (stream.IsFailed() || (VYRGetBytesLeft(stream, left) && count > left / 4))
            return false;
        rotate = rotation != 0;
        styles.clear();
        // Stops at the first failure, so a huge count does not keep the loop running; the check
        // below then refuses the record.
        for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
        {
            Uint32 style = 0;
            if (stream.ReadUint32(&style))
                styles.push_back(style);
        }
    }
    if (version >= 3)
        stream.ReadSint32(&yearsBetween);
    if (stream.IsFailed())
        return false;
    mActiveStyles.swap(styles);
    // The index is checked against the list just taken over, so the swap has to come first.
    mActiveStyleIndex = _TractBoundIndex(index, mActiveStyles.size());
    mYearsSinceStyleChange = yearsSince;
    mbRotateStyles = rotate;
    mYearsBetweenStyleChanges = yearsBetween;
    return true;
}
