/*
 * Looks after a city's flora through a monthly pass over blocks of cells, a daily step for burnt
 * plants, and reactions to occupants, terrain, commands and cheats. DoMessage is the hub that
 * hands each of these to its method. Block and planting counts derive from the city's size, so
 * _OnInit takes the size before it reads the tuning. Write and Read carry the running state,
 * random generator included, in one fixed order, while ExportFlora and ImportFlora exchange the
 * plants themselves through numbered database records.
 */
#include "simulation/flora/cVYRFloraSimulator.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRFloraOccupant.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWCommandParameters.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRWeatherSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/VYRTakeSubsystem.h"
#include "terrain/cITRNTerrain.h"
#include "util/PXNumbers.h"
#include "util/cIKWString.h"
#include "util/cPXCommandLine.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace
{

// Kept apart from the messages below because these events are registered with a name and a mask of
// run modes.
constexpr Uint32 kFloraEvents[] = {kVYRZurNewDay, kVYRZurNewMonth};
constexpr Uint32 kFloraMessages[] = {kVYRMessageTerrainHeightsChanged,
                                     kVYRMessageInsertOccupant,
                                     kVYRMessageRemoveOccupant,
                                     kKWMessageExemplarChanged,
                                     kVYRMessageCityEstablished,
                                     kVYRMessageCityObliterated,
                                     kVYRCommandPlaceFlora};
// Both run modes: flora keeps living while the city is not yet established.
constexpr Uint32 kFloraZurModes = 3;
// DoMessage compares a changed exemplar's instance with the same kTuningInstance, so an edit to
// this exemplar is read again while the city runs.
const cKWPersistResourceKey kFloraTuningKey(kKWExemplarType, 0x7a4a8458,
                                            cVYRFloraSimulator::kTuningInstance);
constexpr Uint32 kFloraRemovalDaysProperty = 0xc9dbdd00;
constexpr Uint32 kFloraRemovalsProperty = 0xc9dbdd01;
constexpr Uint32 kFloraPassPeriodProperty = 0x8761abd0;
constexpr Uint32 kFloraPlantingsProperty = 0x085489c7;
constexpr Uint32 kFloraBandRangeProperty = 0xc9dbdd02;

constexpr Uint32 kFloraRecordType = 0xc9bb3fc6;
constexpr Uint32 kFloraRecordGroup = 0x4a664f83;
// One record holds the number of flora; the plants follow under kFloraRecordGroup, with 0, 1, 2
// and so on as the instance.
const cKWPersistResourceKey kFloraCountKey(kFloraRecordType, 0xc9bb3fc7, 1);

// Opens a record and returns its typed interface, or an empty reference if any step fails. The
// caller must pass the result to FloraCloseRecord, since dropping the reference alone does not
// call CloseRecord on the segment.
cKWRefPtr<cIKWDBTypedRecord> FloraOpenRecord(cIKWDBSegment& segment,
                                             const cKWPersistResourceKey& key, bool write)
{
    cIKWDBRecord* opened = nullptr;
    cKWRefPtr<cIKWDBTypedRecord> typed;
    if (!segment.OpenRecord(key, &opened, write ? kKWDBRecordModeWrite : kKWDBRecordModeRead) ||
        !opened)
        return typed;
    if (!opened->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()))
    {
        // The caller gets nothing it could close the record with, so it is closed here, while the
        // opened pointer is still held.
        typed.Reset();
        segment.CloseRecord(*opened);
    }
    // The typed reference holds the record by now, so the one that came from OpenRecord is given
    // back.
    opened->Release();
    return typed;
}

// Accepts an empty reference, so callers can close without first asking whether the open
// succeeded. The reference is emptied as well, so a second call does nothing.
void FloraCloseRecord(cIKWDBSegment& segment, cKWRefPtr<cIKWDBTypedRecord>& record)
{
    if (record)
        segment.CloseRecord(*record->GetRecord());
    record.Reset();
}

std::string FloraLowerWord(const cPXCommandLine& words, Uint32 index)
{
    std::string word(words.GetArgument(index).view());
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for letters beyond ASCII.
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

} // namespace

cVYRFloraSimulator::cVYRFloraSimulator() = default;

cVYRFloraSimulator::~cVYRFloraSimulator() = default;

cIKWUnknown* cVYRFloraSimulator::Create()
{
    return static_cast<cIVYRFloraSimulator*>(new cVYRFloraSimulator());
}

void cVYRFloraSimulator::_OnInit()
{
    // Flora types outlive a single simulator: the first init loads them and later ones find them
    // loaded. That is why the application's shutdown callback unloads them and _OnShutdown leaves
    // them alone.
    if (!AreFloraTypesLoaded())
    {
        _MarkFloraTypesLoaded();
        if (cIVYRApp* app = VYRGetCachedApp())
            app->AddShutdownCallback([](void* context) { UnloadFloraTypes(context); }, nullptr);
        LoadFloraTypes();
    }
    mRegistrations.AddMessages(kFloraMessages);
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        commands->RegisterCommand(kVYRCommandPlaceFlora, "PlaceFlora",
                                  "flora:uint x:float z:float");
    mRegistrations.AddZurEvents(kFloraEvents, "cVYRFloraSimulator", kFloraZurModes);
    VYRTakeSubsystem(mpOccupantManager, kVYRSubsystemOccupantManager);
    VYRTakeSubsystem(mpWeather, kVYRSubsystemWeatherSimulator);
    VYRTakeSubsystem(mpTerrain, kVYRSubsystemTerrain);
    VYRTakeSubsystem(mpDriver, kVYRSubsystemSimulator);
    VYRTakeSubsystem(mpLotManager, kVYRSubsystemLotManager);
    if (!mpBlocking)
        mpBlocking = new cVYRFloraBlockingFilter();
    cIVYRCity* city = VYRGetCity();
    if (city)
    {
        mCityWidth = city->GetCityWidth();
        mCityDepth = city->GetCityDepth();
        mCellsX = city->GetCellCountX();
        mCellsZ = city->GetCellCountZ();
        // Gives a block count from the current period even if _ReadTuning below finds no exemplar
        // and returns early.
        _ComputeBlocksPerMonth();
    }
    // A block is 2 x 2 cells and the rectangle includes its last index, so 64 cells across give
    // blocks 0 to 31. A non-zero mIteratorKept, which Read restores, leaves the block list and its
    // place in the pass as they are.
    if (mIteratorKept == 0)
    {
        mBlocks.SetRect(0, 0, mCellsX / 2 - 1, mCellsZ / 2 - 1);
        mBlocks.mode = cVYRRandomCellIterator::kModeList;
        mBlocks.rebuild = 1;
        mBlocks.Reset(true);
    }
    _EnsureDefaultFloraType();
    // Must follow the city block above, because the planting count is scaled by the city's width
    // and depth.
    _ReadTuning();
    // The same rule as in DoMessage: flora propagates until the city is established, and after
    // that only when forced by the cheat.
    mbPropagationActive = !(city && city->IsEstablished()) || mbPropagationForced;
    if (cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager())
    {
        cheats->RegisterCheatCode(kCheatCode, cPXString("Ferny"));
        cheats->AddNotificationTarget(static_cast<cIKWMessageTarget*>(this), kCheatCode);
    }
    // The application keeps no city-import segment, so no flora is imported.
}

void cVYRFloraSimulator::_OnShutdown()
{
    // The burnt list goes back through the occupant manager, so this must come before
    // mpOccupantManager is reset below.
    if (!mBurnt.empty())
    {
        if (mpOccupantManager)
            mpOccupantManager->ReleaseOccupantList(mBurnt);
        mBurnt.clear();
    }
    if (cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager())
    {
        cheats->RemoveNotificationTarget(static_cast<cIKWMessageTarget*>(this), kCheatCode);
        cheats->UnregisterCheatCode(kCheatCode);
    }
    mpBlocking.Reset();
    mpTerrain.Reset();
    mpLotManager.Reset();
    mpOccupantManager.Reset();
    mpWeather.Reset();
    mpDriver.Reset();
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        commands->UnregisterCommand(kVYRCommandPlaceFlora);
}

// Spreads all blocks over mPassPeriod months; the shift by 2 turns cells into blocks of four. With
// 256 x 256 cells and a period of 12, 65536 / 12 is 5461, and a quarter of that is 1365 blocks a
// month. Both steps round down.
void cVYRFloraSimulator::_ComputeBlocksPerMonth()
{
    // A tuning period of 0 was refused when read.
    const Uint32 cells = static_cast<Uint32>(mCellsX) * static_cast<Uint32>(mCellsZ);
    mBlocksPerMonth = (cells / mPassPeriod) >> 2;
}

// Properties that are absent leave their members as they were. Runs at init and again whenever the
// tuning exemplar changes.
void cVYRFloraSimulator::_ReadTuning()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource(kFloraTuningKey, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar || !exemplar->GetPropertySet())
        return;
    const cIKWPropertyHolder* tuning = exemplar->GetPropertySet();
    Float32 value = 0;
    // Stored as a reciprocal: 4 days become a step of 0.25.
    if (GetPropertyFloat32(tuning, kFloraRemovalDaysProperty, value))
        mRemovalClockStep = 1.0f / value;
    GetPropertyFloat32(tuning, kFloraRemovalsProperty, mRemovalsPerStep);
    Sint32 count = 0;
    // A period of 0 would divide by zero: the period stays.
    if (GetPropertySint32(tuning, kFloraPassPeriodProperty, count) && count != 0)
        mPassPeriod = static_cast<Uint32>(count);
    if (GetPropertySint32(tuning, kFloraPlantingsProperty, count))
        mRandomPlantingsPerMonth = static_cast<Uint32>(count);
    // Also stored inverted: a range of 64 gives a scale of 0.25.
    if (GetPropertyFloat32(tuning, kFloraBandRangeProperty, value))
        mBandScale = 16.0f / value;
    // The period may have just changed, and the monthly block count depends on it.
    _ComputeBlocksPerMonth();
    // Unsigned products wrap as the counts are meant to; float-to-unsigned must stay in range.
    const auto truncate = [](Float64 v)
    { return v >= 0 && v < 4294967296.0 ? static_cast<Uint32>(v) : 0u; };
    // The tuning value is meant per 1024 x 1024 units of city area, hence the shift by 20. A value
    // of 100 in a city of 2048 x 2048 gives 204800, then 419430400, and finally 400 plantings a
    // month.
    const Uint32 t1 = truncate(Float64(mRandomPlantingsPerMonth) * mCityWidth);
    const Uint32 t2 = truncate(Float64(t1) * mCityDepth);
    mRandomPlantingsPerMonth = t2 >> 20;
}

// Reads the count, then tries each numbered record in turn. A missing or unreadable one is skipped
// and does not end the import, so the rest of the flora still arrives.
void cVYRFloraSimulator::ImportFlora(cIKWDBSegment* segment)
{
    if (!segment)
        return;
    Uint32 count = 0;
    {
        cKWRefPtr<cIKWDBTypedRecord> record = FloraOpenRecord(*segment, kFloraCountKey, false);
        // A count that cannot be read is set back to 0, so that nothing is imported on the
        // strength of a half-read number.
        if (record && !record->ReadUint32(&count))
            count = 0;
        FloraCloseRecord(*segment, record);
    }
    if (!mpOccupantManager)
        return;
    // Every flora has a record of its own: a count beyond the segment's records is damage.
    count = std::min(count, segment->GetRecordCount(nullptr));
    for (Uint32 i = 0; i < count; ++i)
    {
        const cKWPersistResourceKey key(kFloraRecordType, kFloraRecordGroup, i);
        if (!segment->DoesRecordExist(key))
            continue;
        cKWRefPtr<cIKWDBTypedRecord> record = FloraOpenRecord(*segment, key, false);
        cKWRefPtr<cIKWReadStream> stream;
        cKWRefPtr<cVYRFloraOccupant> plant(new cVYRFloraOccupant());
        Float32 position[3] = {};
        // A flora that does not read whole, or stands at no number, stays out of the city.
        const bool read = record && record->QueryInterface(kKWReadStreamIID, stream.AsPPVoid()) &&
                          stream &&
                          static_cast<cIKWSerializableObject*>(plant.get())->Read(*stream);
        // Closed before the checks below, so that no continue can leave the record open.
        FloraCloseRecord(*segment, record);
        plant->GetPosition(position);
        if (!read || !std::isfinite(position[0]) || !std::isfinite(position[1]) ||
            !std::isfinite(position[2]))
            continue;
        // The plant is new to this city, so it must not arrive marked as filed already. The type
        // record is set before Init and the insertion; a plant whose type is unknown goes in
        // without one.
        plant->ClearFlags(kVYROccupantFlagFiled);
        if (cVYRFloraType* type = GetFloraType(plant->GetTypeID()))
            plant->SetTypeRecord(type);
        plant->Init();
        mpOccupantManager->InsertOccupant(plant.get(), 0);
    }
}

// Writes the layout ImportFlora reads. The result is true in every case, also without a segment or
// manager and when a record cannot be opened, so it does not tell whether anything was written.
bool cVYRFloraSimulator::ExportFlora(cIKWDBSegment* segment)
{
    if (!segment || !mpOccupantManager)
        return true;
    cVYROccupantRefList all;
    mpOccupantManager->GetOccupantsInCellRectOfType(all, nullptr, nullptr, kVYROccupantTypeFlora,
                                                    kAllOccupants);
    {
        // The count comes from the same list the loop below walks, so the numbers 0 to count - 1
        // cover every record written.
        cKWRefPtr<cIKWDBTypedRecord> record = FloraOpenRecord(*segment, kFloraCountKey, true);
        if (record)
            record->WriteUint32(static_cast<Uint32>(all.size()));
        FloraCloseRecord(*segment, record);
    }
    Uint32 i = 0;
    for (const cKWRefPtr<cIVYROccupant>& occupant : all)
    {
        // The number advances even if this record cannot be opened, which leaves a gap that
        // ImportFlora steps over.
        const cKWPersistResourceKey key(kFloraRecordType, kFloraRecordGroup, i++);
        cKWRefPtr<cIKWDBTypedRecord> record = FloraOpenRecord(*segment, key, true);
        cKWRefPtr<cIKWWriteStream> stream;
        cKWRefPtr<cIKWSerializableObject> persist;
        if (record && record->QueryInterface(kKWWriteStreamIID, stream.AsPPVoid()) && stream &&
            occupant->QueryInterface(kKWSerializableObjectIID, persist.AsPPVoid()) && persist)
        {
            // The record is of a flora not yet in the city that reads it.
            occupant->ClearFlags(kVYROccupantFlagFiled);
            persist->Write(*stream);
            // Set back at once, because the occupant itself still stands in this city; only the
            // written copy goes without the flag.
            occupant->SetFlags(kVYROccupantFlagFiled);
        }
        FloraCloseRecord(*segment, record);
    }
    mpOccupantManager->ReleaseOccupantList(all);
    return true;
}

// Clearing flora is free, whichever occupant is asked about.
Sint64 cVYRFloraSimulator::GetFloraDemolitionCost(cIVYROccupant*) const
{
    return 0;
}

// Returns true for every message, including types it does not handle.
bool cVYRFloraSimulator::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageCityEstablished:
            // An established city stops propagating unless the cheat forced it; obliterating the
            // city starts it again regardless.
            mbPropagationActive = mbPropagationForced;
            break;
        case kVYRMessageCityObliterated:
            mbPropagationActive = true;
            break;
        case kVYRMessageCheatCode:
            if (message->GetData(1) == kCheatCode)
                if (const cIKWString* text = message->GetDataAs<cIKWString>(2))
                    DoCheat(text->ToChar());
            break;
        case kVYRMessageZurNewMonth:
            // The day is stored first, so that the monthly pass already runs with the new date.
            mCurrentDay = message->GetData(1);
            RunMonthlyPass();
            break;
        case kVYRMessageZurNewDay:
            AdvanceBurntRemoval();
            break;
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
        {
            cKWRefPtr<cIVYROccupant> occupant;
            if (!message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) || !occupant)
                break;
            // A placement preview is no occupant of the city yet.
            const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
            // Applies to removal as well as insertion: a preview was never counted when it
            // appeared, so it must not be counted out when it goes.
            if (properties && properties->HasProperty(kPreviewProperty))
                break;
            if (message->GetType() == kVYRMessageInsertOccupant)
                _OnOccupantInserted(occupant.get());
            else
                _OnOccupantRemoved(occupant.get());
            break;
        }
        case kVYRCommandPlaceFlora:
            _OnPlaceFloraCommand(*message);
            break;
        case kVYRMessageTerrainHeightsChanged:
            _OnTerrainHeightsChanged(*message);
            break;
        case kKWMessageExemplarChanged:
        {
            // One changed flora type reloads the whole set. The tuning check stands on its own,
            // since an instance that is no flora type may still be the tuning exemplar.
            const Uint32 instance = message->GetData(2);
            if (GetFloraType(instance))
            {
                _ClearFloraTypes(true);
                LoadFloraTypes();
            }
            if (instance == kTuningInstance)
                _ReadTuning();
            break;
        }
        default:
            break;
    }
    return true;
}

// Word 0 is the cheat's name, word 1 the command and word 2 its argument, all compared in lower
// case. Unknown commands do nothing.
void cVYRFloraSimulator::DoCheat(const char* text)
{
    const cPXCommandLine words(text ? text : "");
    if (words.GetArgumentCount() < 2)
        return;
    const std::string command = FloraLowerWord(words, 1);
    const bool off = FloraLowerWord(words, 2) == "off";
    if (command == "on")
        mbSimulationOn = true;
    else if (command == "off")
        SetSimulationOn(false);
    else if (command == "preserve")
        mbPreserve = !off;
    else if (command == "propogation")
        mbPropagationForced = mbPropagationActive = !off;
    else if (command == "blast")
    {
        // A missing number reads as 0.
        const auto number = [&words](Uint32 index)
        {
            return index < words.GetArgumentCount()
                       ? PXStrToUint32(std::string(words.GetArgument(index).view()).c_str())
                       : 0u;
        };
        // The text "ferny blast 3 50 20" picks 3 centres and tries 50 plants around each with a
        // spread of 20.
        _Blast(number(2), number(3), number(4));
    }
}

// Centres are spread evenly over the city, and the attempts gather around each with a Gaussian
// offset scaled by the radius. A radius of 0 puts every attempt on the centre itself. The draws
// come from mRandom, whose state is saved, so changing their number or order changes what follows.
void cVYRFloraSimulator::_Blast(Uint32 clusters, Uint32 attempts, Uint32 radius)
{
    const Float64 r = radius;
    for (Uint32 i = 0; i < clusters; ++i)
    {
        const Float64 cx = mRandom.NextDouble() * mCityWidth;
        const Float64 cz = mRandom.NextDouble() * mCityDepth;
        for (Uint32 j = 0; j < attempts; ++j)
        {
            // Narrowed to Float32 before the range test, so that the value tested is exactly the
            // value planted.
            const Float32 x = static_cast<Float32>(cx + mRandom.Gaussian() * r);
            const Float32 z = static_cast<Float32>(cz + mRandom.Gaussian() * r);
            // An attempt outside the city is dropped and not repeated, so clusters near the edge
            // come out thinner.
            if (!(0.0f <= x && x < mCityWidth && 0.0f <= z && z < mCityDepth))
                continue;
            Float32 suitability = 0.0f;
            TryPlantFlora(ChooseFloraType(x, z, suitability), x, z);
        }
    }
}

// The parameters are read in the order registered in _OnInit: flora, x, z. If one does not
// convert, nothing is placed. The negated range test also turns away NaN.
void cVYRFloraSimulator::_OnPlaceFloraCommand(cIKWMessage& message)
{
    const auto* input = message.GetDataAs<cKWCommandParameters>(1);
    if (!input)
        return;
    Uint32 id = 0;
    Float32 x = 0.0f;
    Float32 z = 0.0f;
    // A script's numbers reach the terrain and the cell conversions: only places in the city.
    if (!input->GetParameter(0).GetUint32(id) || !input->GetParameter(1).GetFloat32(x) ||
        !input->GetParameter(2).GetFloat32(z) ||
        !(0.0f <= x && x < mCityWidth && 0.0f <= z && z < mCityDepth))
        return;
    Float32 position[3] = {x, -1.0f, z};
    PlaceFlora(id, position, false);
}

// Each word packs a range, with the first index in the high half and the last in the low half. The
// rectangle is widened by one at the low end and clipped to the city: 0x000A0014 means 10 to 20
// and becomes 9 to 20. Its order is first x, first z, last x, last z.
void cVYRFloraSimulator::_OnTerrainHeightsChanged(cIKWMessage& message)
{
    if (!mpTerrain || !mpTerrain->IsInitialized())
        return;
    const Uint32 xs = message.GetData(1);
    const Uint32 zs = message.GetData(2);
    const Sint32 rect[4] = {
        std::max(static_cast<Sint32>(xs >> 16) - 1, 0),
        std::max(static_cast<Sint32>(zs >> 16) - 1, 0),
        std::min(static_cast<Sint32>(xs & 0xffff), mCellsX - 1),
        std::min(static_cast<Sint32>(zs & 0xffff), mCellsZ - 1),
    };
    OnTerrainChanged(rect);
}

// Order and widths must match Read exactly; a change to either needs a new kVersion, as Read
// accepts no other.
bool cVYRFloraSimulator::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    for (bool flag : {mbSimulationOn, mbPropagationActive, mbPropagationForced, mbPreserve})
        stream.WriteUint8(flag ? 1 : 0);
    stream.WriteFloat32(mCityWidth);
    stream.WriteFloat32(mCityDepth);
    stream.WriteSint32(mCellsX);
    stream.WriteSint32(mCellsZ);
    for (Uint32 value : {mCurrentDay, mPassPeriod, mBlocksPerMonth, mRandomPlantingsPerMonth})
        stream.WriteUint32(value);
    stream.WriteUint8(mIteratorKept);
    VYRWriteRandomCellIterator(stream, mBlocks);
    // The generator's full state goes along, the spare value included, so that the random sequence
    // continues after loading where it stopped.
    const cPXRandom::sState& random = mRandom.GetState();
    stream.WriteUint32(random.integerState);
    stream.WriteUint32(random.floatState);
    stream.WriteSint32(random.hasSpare);
    stream.WriteFloat64(random.spare);
    VYRWriteList(stream, mBurnt);
    stream.WriteFloat32(mRemovalClock);
    stream.WriteFloat32(mRemovalCredit);
    return !stream.IsFailed();
}

// Everything is read into locals and the members change only after the last check, so a refused
// record leaves the simulator as it was.
bool cVYRFloraSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    Uint8 flags[4] = {};
    for (Uint8& flag : flags)
        stream.ReadUint8(&flag);
    Float32 width = 0;
    Float32 depth = 0;
    Sint32 cellsX = 0;
    Sint32 cellsZ = 0;
    Uint32 counts[4] = {};
    Uint8 kept = 0;
    stream.ReadFloat32(&width);
    stream.ReadFloat32(&depth);
    stream.ReadSint32(&cellsX);
    stream.ReadSint32(&cellsZ);
    for (Uint32& value : counts)
        stream.ReadUint32(&value);
    stream.ReadUint8(&kept);
    // The cell list is bounded by the record and by what a rectangle can pack.
    cVYRRandomCellIterator blocks;
    if (stream.IsFailed() || !VYRReadRandomCellIterator(stream, blocks))
        return false;
    // The list holds the blocks of 2 x 2 cells of the record's city, never more.
    const Uint64 cityBlocks =
        static_cast<Uint64>(std::max(cellsX / 2, 0)) * static_cast<Uint64>(std::max(cellsZ / 2, 0));
    if (blocks.cells.size() > cityBlocks)
        return false;
    cPXRandom::sState random;
    stream.ReadUint32(&random.integerState);
    stream.ReadUint32(&random.floatState);
    stream.ReadSint32(&random.hasSpare);
    stream.ReadFloat64(&random.spare);
    cVYROccupantRefList burnt;
    VYRReadOccupantRefList(stream, burnt);
    Float32 clock = 0;
    Float32 credit = 0;
    stream.ReadFloat32(&clock);
    stream.ReadFloat32(&credit);
    if (stream.IsFailed())
        return false;
    mbSimulationOn = flags[0] != 0;
    mbPropagationActive = flags[1] != 0;
    mbPropagationForced = flags[2] != 0;
    mbPreserve = flags[3] != 0;
    mCityWidth = width;
    mCityDepth = depth;
    mCellsX = cellsX;
    mCellsZ = cellsZ;
    mCurrentDay = counts[0];
    // A damaged period of 0 would divide the next block count by zero.
    if (counts[1] != 0)
        mPassPeriod = counts[1];
    mBlocksPerMonth = counts[2];
    mRandomPlantingsPerMonth = counts[3];
    mIteratorKept = kept;
    mBlocks = std::move(blocks);
    mRandom.SetState(random);
    // The old list must go back to the manager before the loaded one replaces it.
    if (mpOccupantManager && !mBurnt.empty())
        mpOccupantManager->ReleaseOccupantList(mBurnt);
    mBurnt = std::move(burnt);
    mRemovalClock = clock;
    mRemovalCredit = credit;
    return true;
}
