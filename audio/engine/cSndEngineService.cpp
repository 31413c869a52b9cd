/*
 * Keeps the shared state of the object sound engine: track data blocks, register mappers, default
 * register templates, samples, categories and duck levels. Init registers the two embedded mappers
 * and builds the templates; before that, global registers read as 0 and duck levels are ignored.
 * Track data arrives by resource key or by path, and both routes end in LoadTrackDataFile, which
 * puts the new block at the front of the list that FindTrackEntry searches. Duck levels are
 * reduced to one global register, after which the event service's clients are refreshed. Several
 * lookups hand out borrowed pointers, valid only while something still holds the object.
 */
#include "audio/engine/cSndEngineService.h"

#include "audio/cISndEventService.h"
#include "audio/cISndRefreshable.h"
#include "audio/cISndRegisterSet.h"
#include "audio/cISndSound.h"
#include "audio/cISndTrack.h"
#include "audio/cISndTrackDataService.h"
#include "audio/cISndUpdatable.h"
#include "audio/engine/cSndAnyValue.h"
#include "audio/engine/cSndCategory.h"
#include "audio/engine/cSndRegisterSet.h"
#include "audio/engine/cSndTrackDataBlock.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWStreamAdapter.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cPXFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <string>

namespace
{
struct sSndRegisterPair
{
    Uint32 id;
    Uint32 value;
};

// What every sound definition inherits last, in the order written: a later pair of an id
// replaces an earlier one.
constexpr sSndRegisterPair kSndSoundDefaultPairs[] = {
    {0xff4c97be, 0},
    {0xff1cdf6a, 0xfffa9106},
    {0xff5f15e1, 0x492106eb},
    {0xffaec905, 0},
    {0xff4dcd0d, 0},
    {0xff050a94, 32},
    {0xffb0333d, 0},
    {0xff706616, 0},
    {0xff303b1b, 0},
    {0xffcc156f, 0},
    {0xffcc3b29, 4},
    {0xff891eaa, kSndRegisterMapper2DID},
    {0xffae9ddb, 32},
    {0xfff7b8df, 0},
    {0xffb4335c, 0xbaadb0de},
    {0xff90aac8, 1024},
    {0xff53dbf3, 1024},
    {0xff3c2160, 0},
    {0xffd7ee4d, 0},
    {0xff59fdd8, 0},
    {0xff2d7cd1, 0},
    {0xff0246fe, 0},
    {0xff8dcfd8, 0},
    {0xff69510b, 0},
    {0xff3ec880, 512},
    {0xffff4e79, 0},
    {0xff595ffd, 0},
    {0xff47f685, 0xff53dbf3},
    {0xff2d16f2, 0},
    {0xffd1c82f, 10},
    {0xff0ad592, 0},
    {0xffcaa344, 0},
    {0xffcc156f, 0},
    {0xffa6a614, 1000000},
    {0xffaab623, 1000000},
    {0xffcc4d2d, 0},
    {0xff4a01d6, 0},
    {0xff469820, 0},
    {0xff444c9a, 0},
    {0xffc20061, 0},
    {0xffce9997, 0},
    {0xffc6b36d, 0},
    {0xff40ff96, 0},
    {0xff4c6660, 0},
    {0xffc6e666, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
};

// What samples inherit, written after their Parent of 0.
constexpr sSndRegisterPair kSndSampleDefaultPairs[] = {
    {0xffaab623, 100},  {0xffaab623, 10000}, {0xff050a94, 32}, {0xff53dbf3, 1024},
    {0xff90aac8, 1024}, {0xff3ec880, 512},   {0xffb36659, 0},  {0xffae9ddb, 0},
    {0xffcc156f, 0},    {0xffcaa344, 0},     {0xffcc4d2d, 0},  {0xff4a01d6, 0},
    {0xff469820, 0},    {0xff706616, 0},     {0xff2d16f2, 0},  {0xff47f685, 0xff53dbf3},
    {0xffd1c82f, 0},    {0xfff7b8df, 0},     {0xff0ad592, 0},  {0xffff4e79, 0},
    {0xff595ffd, 0},    {0xff3c2160, 0},     {0xff444c9a, 0},  {0xffc20061, 0},
    {0xffce9997, 0},    {0xffc6b36d, 0},     {0xff40ff96, 0},  {0xff4c6660, 0},
    {0xffaec905, 0},
};

// Writes the pairs strictly in order, which the tables rely on: the sample table gives 0xffaab623
// first 100 and then 10000, so 10000 is what remains. Sorting a table or dropping its later
// duplicate would change the inherited value.
void SndWritePairs(cISndRegisterSet& set, const sSndRegisterPair* first,
                   const sSndRegisterPair* last)
{
    for (; first != last; ++first)
        set.SetValue(first->id, AnyUint32(first->value));
}

// Until the game sets its own, a track that reports an error stops and is marked suspended.
void SndDefaultErrorHandler(cIKWUnknown* object, const char*)
{
    cKWRefPtr<cISndTrack> track;
    if (!object || !object->QueryInterface(kSndTrackIID, track.AsPPVoid()) || !track)
        return;
    track->GetSound()->StopNow();
    track->SetSuspendFlag(true);
}

// Visitor for RefreshSounds. A client without the refreshable interface is passed over and still
// counts as a success, so true comes back for every client; the two extra words are unused.
bool SndRefreshClient(cISndUpdatable* client, std::uintptr_t, std::uintptr_t)
{
    cKWRefPtr<cISndRefreshable> refreshable;
    if (client && client->QueryInterface(kSndRefreshableIID, refreshable.AsPPVoid()))
        refreshable->Refresh();
    return true;
}
} // namespace

cSndEngineService::cSndEngineService()
    : cKWSystemService(kSndEngineServiceID, kSndEngineServicePriority,
                       kSndEngineServiceIdlePriority),
      mErrorHandler(SndDefaultErrorHandler)
{
}

cSndEngineService::~cSndEngineService()
{
    // The registry may still hold the embedded mappers, which go before it as members.
    mMappers.clear();
}

// The cast names the base through which the new object becomes a cIKWUnknown, since the class also
// inherits from cISndEngine.
cIKWUnknown* cSndEngineService::Create()
{
    return static_cast<cIKWSystemService*>(new cSndEngineService());
}

bool cSndEngineService::QueryInterface(Uint32 iid, void** out)
{
    // The unknown and engine interfaces both resolve to the cISndEngine base, so a caller that
    // asks for either gets the same address. Other ids, and a null out, are left to the base
    // class.
    if (out && (iid == kKWUnknownIID || iid == kSndEngineIID))
    {
        *out = static_cast<cISndEngine*>(this);
        AddRef();
        return true;
    }
    return cKWSystemService::QueryInterface(iid, out);
}

// The resource pointer and the register pointer are two faces of one object, and each holds its
// own reference. The template is defined here because Init, its one user, is in the same file.
template <class tSet>
bool cSndEngineService::MakeTemplate(Uint32 type, Uint32 instance,
                                     cKWRefPtr<cIKWPersistResource>& resource,
                                     cKWRefPtr<cISndRegisterSet>& registers)
{
    cKWRefPtr<tSet> made(new tSet());
    const cKWPersistResourceKey key(type, kSndRegisterGroup, instance);
    // The key has to be set before AddResource, which receives only the object and no key. Without
    // a resource manager the template is still built and kept, just not cached, and the call
    // succeeds.
    made->SetKey(key);
    resource = cKWRefPtr<cIKWPersistResource>(static_cast<cIKWPersistResource*>(made.get()));
    registers = cKWRefPtr<cISndRegisterSet>(static_cast<cISndRegisterSet*>(made.get()));
    cKWPersistResourceManagerPtr resources;
    if (resources)
    {
        // A template of an earlier start may still be cached: the new one takes its place.
        resources->RemoveResource(key);
        resources->AddResource(resource.get());
    }
    return true;
}

bool cSndEngineService::Init()
{
    // A second call changes nothing, so values written to the global registers since the first one
    // survive. After Shutdown a new call builds fresh templates.
    if (mbInitialised)
        return true;
    AddRegisterMapper(&mMapper2D);
    AddRegisterMapper(&mMapper3D);
    {
        // A missing event service does not fail Init: the pointer stays null and RefreshSounds
        // then returns false.
        cKWRefPtr<cISndEventService> events;
        KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, events);
        // The framework's own reference keeps the event service alive.
        mpEventService = events.get();
    }
    MakeTemplate<cSndRegisterSetResource>(kSndRegisterSetType, kSndGlobalRegistersInstance,
                                          mpGlobalTemplate, mpGlobalRegisters);
    MakeTemplate<cSndSoundDefinition>(kSndSoundDefinitionType, kSndSoundDefaultsInstance,
                                      mpSoundDefaults, mpSoundDefaultsRegisters);
    SndWritePairs(*mpSoundDefaultsRegisters, std::begin(kSndSoundDefaultPairs),
                  std::end(kSndSoundDefaultPairs));
    // Built as a sound definition but filed under the register-set type, so a lookup of the sample
    // defaults must use kSndRegisterSetType and not kSndSoundDefinitionType.
    MakeTemplate<cSndSoundDefinition>(kSndRegisterSetType, kSndSampleDefaultsInstance,
                                      mpSampleDefaults, mpSampleDefaultsRegisters);
    // The sample table has no pair for the parent register, so it is written here. The sound table
    // carries it as its own first pair, 0xff4c97be.
    mpSampleDefaultsRegisters->SetValue(kSndParentRegister, AnyUint32(0));
    SndWritePairs(*mpSampleDefaultsRegisters, std::begin(kSndSampleDefaultPairs),
                  std::end(kSndSampleDefaultPairs));
    mbInitialised = true;
    return true;
}

bool cSndEngineService::Shutdown()
{
    // Shutdown without a preceding Init is a successful no-op.
    if (!mbInitialised)
        return true;
    mNamedObjects.clear();
    // Init does not restore the type groups, so after a restart FindHitList fails until
    // AddTypeGroup has been called again for the hit list type.
    mTypeGroups.clear();
    mpSoundDefaults.Reset();
    mpSampleDefaults.Reset();
    mpAppDataProvider.Reset();
    mMappers.clear();
    mTrackDataBlocks.clear();
    mNamedObjects.clear();
    mSegments.clear();
    mbInitialised = false;
    return true;
}

bool cSndEngineService::RefreshSounds()
{
    // Returns false when no event service was found, and before the first Init. The two zeros are
    // the words that SndRefreshClient ignores.
    return mpEventService && mpEventService->VisitUpdateClients(SndRefreshClient, 0, 0);
}

// Drops the duck levels only. Loaded track data, mappers, named objects and other global registers
// stay as they are.
bool cSndEngineService::Reset()
{
    ClearDuckLevels();
    return true;
}

// Slides through the text one character at a time until eight hexadecimal digits stand together,
// three times over, so prefixes and separators need no special handling. In "0x12345678" the tries
// at 0 and 1 fail on the 'x' and the run is found at 2. The out key is written only on success.
bool cSndEngineService::ParseResourceKeyText(const cIKWString& text, cKWPersistResourceKey& out)
{
    const char* chars = text.ToChar();
    const size_t length = text.Strlen();
    Uint32 numbers[3] = {};
    size_t from = 0;
    for (Uint32& number : numbers)
    {
        // The next run may begin on the last digit of the one before.
        size_t at = from;
        // The bound keeps the digit test inside the text, since a run is tried only where eight
        // characters remain. A text shorter than eight characters fails at once.
        for (; at + 8 <= length; ++at)
        {
            size_t digits = 0;
            // The cast matters: isxdigit is undefined for a negative char, which a path with
            // non-ASCII characters could otherwise pass in.
            while (digits < 8 && std::isxdigit(static_cast<unsigned char>(chars[at + digits])))
                ++digits;
            if (digits == 8)
                break;
        }
        if (at + 8 > length)
            return false;
        // Copying exactly eight characters stops strtoul from reading on into digits that follow
        // the run.
        number = static_cast<Uint32>(std::strtoul(std::string(chars + at, 8).c_str(), nullptr, 16));
        // After a separator the shared last digit can't start a new run, so this has no effect
        // there. In unbroken digits the runs overlap by one: the first covers 0 to 7, the second 7
        // to 14, the third 14 to 21, so 22 digits are enough.
        from = at + 7;
    }
    if (numbers[0] == 0 || numbers[1] == 0 || numbers[2] == 0)
        return false;
    out = cKWPersistResourceKey(numbers[0], numbers[1], numbers[2]);
    return true;
}

// Tries three steps in turn: a block already held under this name, a resource key, a file path. A
// text that parses as a key but whose resource cannot be loaded is still tried as a path.
bool cSndEngineService::LoadTrackData(const cIKWString& pathOrKey)
{
    for (const auto& block : mTrackDataBlocks)
    {
        cPXString name;
        block->GetName(name);
        if (name.IsEqual(pathOrKey, true))
            return true;
    }
    cKWPersistResourceKey key;
    if (ParseResourceKeyText(pathOrKey, key) && LoadTrackDataResource(key))
        return true;
    cKWRefPtr<cPXFile> file(cPXFile::Create());
    file->SetPath(pathOrKey);
    if (!file->Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
        return false;
    const bool loaded = LoadTrackDataFile(*file);
    // The file is closed whether or not loading worked; the block owns its bytes by then and no
    // longer needs it.
    file->Close();
    return loaded;
}

// Finds the database segment that holds the key, opens the record for reading and wraps it in a
// stream adapter, so that LoadTrackDataFile can treat it like any file.
bool cSndEngineService::LoadTrackDataResource(const cKWPersistResourceKey& key)
{
    cKWPersistResourceManagerPtr resources;
    cIKWCOM* com = KWGetCOM();
    if (!resources || !com)
        return false;
    cKWRefPtr<cIKWDBSegment> segment;
    {
        cIKWDBSegment* raw = nullptr;
        if (!resources->FindSegmentForKey(key, &raw) || !raw)
            return false;
        // Attach takes over the reference that came with the raw pointer, so the segment is
        // released on each return below.
        segment.Attach(raw);
    }
    cIKWDBRecord* record = nullptr;
    if (!segment->OpenRecord(key, &record, kKWDBRecordModeRead) || !record)
        return false;
    cKWRefPtr<cIKWDBTypedRecord> typed;
    cKWRefPtr<cIKWStreamAdapter> adapter;
    bool loaded = false;
    // The steps depend on one another: the adapter can attach only to the typed face of the
    // record. If any of them fails, control falls through to CloseRecord.
    if (record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()) &&
        com->GetClassObject(kKWObjectFileAdapterCID, kKWStreamAdapterIID, adapter.AsPPVoid()) &&
        adapter && adapter->Attach(typed.get()))
    {
        if (cIPXFile* file = adapter->GetFile())
        {
            loaded = LoadTrackDataFile(*file);
            // Closing the adapter's file closes the record.
            file->Close();
            // On this path the record is already closed through the file, so only its reference is
            // given back. CloseRecord below serves the other path, and using both would close the
            // record twice.
            record->Release();
            return loaded;
        }
    }
    segment->CloseRecord(record);
    return loaded;
}

// Reads the whole file into a new block and registers it under the file's own path, not under the
// text the caller passed. An empty file is accepted and gives a block without bytes.
bool cSndEngineService::LoadTrackDataFile(cIPXFile& file)
{
    cPXString name;
    file.GetPath(name);
    const Uint32 size = file.GetSize();
    if (size == kPXFileInvalidPosition)
        return false;
    std::vector<Uint8> bytes(size);
    // A file that cannot be read whole adds nothing: a block of partly read bytes would run
    // whatever the buffer held.
    file.SeekToStart();
    if (size != 0 && !file.ReadExact(bytes.data(), size))
        return false;

    cKWRefPtr<cSndTrackDataBlock> block(new cSndTrackDataBlock());
    block->SetName(name);
    // The vector is moved into the block, so the local one must not be used from here on; the
    // source line service below therefore gets its data from the block. ReadEntryPoints has to
    // come after this, as it works on the adopted bytes.
    block->AdoptData(std::move(bytes));
    AddTrackDataBlock(static_cast<cISndTrackDataBlock*>(block.get()));
    block->ReadEntryPoints();

    cKWRefPtr<cISndTrackDataService> lines;
    // Source lines are an extra: without the service, the load still succeeds.
    if (KWGetSystemService(kSndTrackDataServiceID, kSndTrackDataServiceIID, lines))
        lines->LoadSourceLines(name, block->GetData(), block->GetSize());
    return true;
}

// Brings the path into the form NormaliseName gives before comparing it with the held names. At
// most one block goes, the most recently added of that name, and the result is true even if none
// matched.
bool cSndEngineService::UnloadTrackData(const cIKWString& path)
{
    cPXString data;
    KWCopyFileSystemPath7(data);
    const cPXString name = cSndTrackDataBlock::NormaliseName(path, data);
    for (auto entry = mTrackDataBlocks.begin(); entry != mTrackDataBlocks.end(); ++entry)
    {
        cPXString held;
        (*entry)->GetName(held);
        if (held == name)
        {
            // The bytes go with the block's last reference, so a running track keeps them.
            mTrackDataBlocks.erase(entry);
            // The loop must end here because erase has invalidated the iterator.
            break;
        }
    }
    return true;
}

bool cSndEngineService::AddTrackDataBlock(cIKWUnknown* block)
{
    cKWRefPtr<cISndTrackDataBlock> held;
    if (!block || !block->QueryInterface(kSndTrackDataBlockIID, held.AsPPVoid()) || !held)
        return false;
    // Removing first keeps a block from being listed twice; adding it again just moves it to the
    // front. The local reference keeps it alive in between.
    RemoveTrackDataBlock(held.get());
    mTrackDataBlocks.push_front(held);
    return true;
}

// Matches by address, not by name, and never dereferences the argument. A block that is not listed
// is no error.
bool cSndEngineService::RemoveTrackDataBlock(cISndTrackDataBlock* block)
{
    mTrackDataBlocks.remove_if([block](const cKWRefPtr<cISndTrackDataBlock>& entry)
                               { return entry.get() == block; });
    return true;
}

// The front block is asked first, so when two blocks define the same track id, the later added one
// wins. Either out pointer may be null, and both are cleared before the search. The block is
// returned without a reference.
bool cSndEngineService::FindTrackEntry(Uint32 trackId, cISndTrackDataBlock** block, Uint32* offset)
{
    if (block)
        *block = nullptr;
    if (offset)
        *offset = 0;
    for (const auto& entry : mTrackDataBlocks)
    {
        Uint32 found = 0;
        if (entry->FindEntryPoint(trackId, &found))
        {
            if (block)
                *block = entry.get();
            if (offset)
                *offset = found;
            return true;
        }
    }
    return false;
}

// The pointer leads into the block's own bytes, so it is valid only while the block lives. A
// caller that must survive UnloadTrackData needs a reference to the block, which FindTrackEntry
// can supply the pointer for.
const Uint8* cSndEngineService::GetTrackCode(Uint32 trackId)
{
    cISndTrackDataBlock* block = nullptr;
    Uint32 offset = 0;
    if (!FindTrackEntry(trackId, &block, &offset) || !block->GetData())
        return nullptr;
    return block->GetData() + offset;
}

bool cSndEngineService::CreateTrack(Uint32 iid, void** out)
{
    cIKWCOM* com = KWGetCOM();
    return com && com->GetClassObject(kSndTrackClassID, iid, out);
}

// Asks the resource manager for the hit list in each group registered for its type, in the order
// AddTypeGroup received them, and stops at the first that has it. With no group registered nothing
// is found.
bool cSndEngineService::FindHitList(Uint32 hitListId, Uint32, void** out)
{
    auto groups = mTypeGroups.find(kSndHitListType);
    if (groups == mTypeGroups.end())
        return false;
    cKWPersistResourceManagerPtr resources;
    if (!resources)
        return false;
    for (Uint32 group : groups->second)
    {
        if (resources->GetResource({kSndHitListType, group, hitListId}, kSndHitListIID, out, 0, 0))
            return true;
    }
    return false;
}

bool cSndEngineService::CreateSample(Uint32, cISndSound** out)
{
    if (!out)
        return false;
    *out = nullptr;
    cIKWCOM* com = KWGetCOM();
    void* sound = nullptr;
    if (!com || !com->GetClassObject(kSndSampleClassID, kSndSoundIID, &sound) || !sound)
        return false;
    *out = static_cast<cISndSound*>(sound);
    // The list notes the bare address and takes no reference of its own. The one GetClassObject
    // supplied is given back by ReleaseSample.
    mSamples.push_back(*out);
    return true;
}

void cSndEngineService::ReleaseSample(cISndSound* sound)
{
    // Only sounds made by CreateSample and not yet released are accepted. A second call for the
    // same address finds no entry and does nothing, so the reference is dropped once.
    auto recorded = std::find(mSamples.begin(), mSamples.end(), sound);
    if (recorded == mSamples.end())
        return;
    // Taken off the list before Release, which may destroy the sound, so no dead address stays
    // recorded.
    mSamples.erase(recorded);
    sound->Release();
}

bool cSndEngineService::AddRegisterMapper(cISndRegisterMapper* mapper)
{
    if (!mapper)
        return false;
    const Uint32 id = mapper->GetID();
    // A mapper with an ID already in use replaces the earlier one and drops the registry's
    // reference to it.
    mMappers[id] = cKWRefPtr<cISndRegisterMapper>(mapper);
    return id != 0;
}

bool cSndEngineService::RemoveRegisterMapper(Uint32 id)
{
    return mMappers.erase(id) != 0;
}

// This takes out the embedded 2D and 3D mappers too. Init won't add them again while the service
// is initialised.
bool cSndEngineService::RemoveAllRegisterMappers()
{
    mMappers.clear();
    return true;
}

cISndRegisterMapper* cSndEngineService::FindRegisterMapper(Uint32 id)
{
    auto found = mMappers.find(id);
    return found == mMappers.end() ? nullptr : found->second.get();
}

bool cSndEngineService::GetRegisterMapper(Uint32 id, Uint32 iid, void** out)
{
    cISndRegisterMapper* mapper = FindRegisterMapper(id);
    return mapper && mapper->QueryInterface(iid, out);
}

// The index follows ascending mapper ID, not the order of registration, and shifts when mappers
// are added or removed. The returned pointer is borrowed.
cISndRegisterMapper* cSndEngineService::GetRegisterMapperAt(Uint32 index)
{
    if (index >= mMappers.size())
        return nullptr;
    return std::next(mMappers.begin(), index)->second.get();
}

// The upper value comes first: RandomRange(10, 4) is 4 plus Uniform(6). The subtraction is
// unsigned, so high must not be below low; swapped, 4 - 10 wraps to 4294967290.
Uint32 cSndEngineService::RandomRange(Uint32 high, Uint32 low)
{
    return low + mRandom.Uniform(high - low);
}

void cSndEngineService::ReportError(cIKWUnknown* object, const char* text)
{
    if (mErrorHandler)
        mErrorHandler(object, text);
}

bool cSndEngineService::SetGlobalRegister(Uint32 id, Uint32 value)
{
    if (mpGlobalRegisters)
        mpGlobalRegisters->SetValue(id, AnyUint32(value));
    return true;
}

// A register that was never set reads as 0, the same as one that holds 0.
Uint32 cSndEngineService::GetGlobalRegister(Uint32 id)
{
    AnyUint32 value;
    if (!mpGlobalRegisters || !mpGlobalRegisters->GetValue(id, value))
        return 0;
    return value.Get();
}

bool cSndEngineService::GetAppData(Uint32, Uint32, Uint32*)
{
    // No game object answers as the provider, nor is its request operation named: no data.
    return false;
}

bool cSndEngineService::SetAppDataProvider(cIKWUnknown* provider)
{
    mpAppDataProvider = cKWRefPtr<cIKWUnknown>(provider);
    return true;
}

// Makes the category on first request, so the result is never null and AddToCategory can use it
// directly. Nothing removes categories, so the borrowed pointer stays good for the life of the
// service.
cISndCategory* cSndEngineService::GetCategory(Uint32 id)
{
    cKWRefPtr<cSndCategory>& category = mCategories[id];
    if (!category)
        category = cKWRefPtr<cSndCategory>(new cSndCategory(id));
    return category.get();
}

bool cSndEngineService::AddToCategory(Uint32 id, Uint32 member)
{
    GetCategory(id)->AddMember(member);
    return true;
}

void cSndEngineService::SetNamedObject(Uint32 key, cIKWUnknown* object)
{
    mNamedObjects[key] = cKWRefPtr<cIKWUnknown>(object);
}

// An entry set to null counts as absent: both give a null pointer and false. No reference is added
// for the caller.
bool cSndEngineService::GetNamedObject(Uint32 key, cIKWUnknown** out)
{
    if (!out)
        return false;
    auto found = mNamedObjects.find(key);
    *out = found == mNamedObjects.end() ? nullptr : found->second.get();
    return *out != nullptr;
}

// Level 0 removes the sound's entry. With sounds at 3 and 5 the register holds 5; clearing the
// second brings it down to 3. Setting the level a sound already has returns early and spares a
// refresh of all clients.
void cSndEngineService::SetDuckLevel(cISndSound* sound, Sint32 level)
{
    if (!mbInitialised)
        return;
    // The address serves only as a key and keeps no reference, so a sound's level has to be set
    // back to 0 before the sound goes away, or it still counts towards the maximum.
    const auto key = reinterpret_cast<std::uintptr_t>(sound);
    bool changed = false;
    if (level != 0)
    {
        auto found = mDuckLevels.find(key);
        changed = found == mDuckLevels.end() || found->second != level;
        mDuckLevels[key] = level;
    }
    else
    {
        changed = mDuckLevels.erase(key) != 0;
    }
    if (!changed)
        return;
    // Written before the refresh, so that clients which read the register while refreshing see the
    // new level.
    SetGlobalRegister(kSndDuckLevelRegister, static_cast<Uint32>(GetMaxDuckLevel()));
    RefreshSounds();
}

Sint32 cSndEngineService::GetDuckLevel(cISndSound* sound)
{
    auto found = mDuckLevels.find(reinterpret_cast<std::uintptr_t>(sound));
    return found == mDuckLevels.end() ? 0 : found->second;
}

Sint32 cSndEngineService::GetMaxDuckLevel()
{
    // Starting from 0 means negative levels never lower the result: with -2 as the only entry it
    // is 0.
    Sint32 highest = 0;
    for (const auto& entry : mDuckLevels)
        highest = std::max(highest, entry.second);
    return highest;
}

void cSndEngineService::ClearDuckLevels()
{
    mDuckLevels.clear();
    SetGlobalRegister(kSndDuckLevelRegister, 0);
    RefreshSounds();
}

void cSndEngineService::SetSegment(Uint32 group, cIKWUnknown* segment)
{
    mSegments[group] = cKWRefPtr<cIKWUnknown>(segment);
}

bool cSndEngineService::GetSegment(Uint32 group, Uint32 iid, void** out)
{
    auto found = mSegments.find(group);
    // A group without a segment and one set to null both give false. On success the caller gets
    // its pointer through QueryInterface.
    return found != mSegments.end() && found->second && found->second->QueryInterface(iid, out);
}

void cSndEngineService::RemoveSegment(Uint32 group)
{
    mSegments.erase(group);
}

// Returns a copy, so a caller may go on iterating while groups are added.
std::vector<Uint32> cSndEngineService::GetTypeGroups(Uint32 type) const
{
    const auto found = mTypeGroups.find(type);
    return found == mTypeGroups.end() ? std::vector<Uint32>() : found->second;
}

bool cSndEngineService::AddTypeGroup(Uint32 type, Uint32 group)
{
    std::vector<Uint32>& groups = mTypeGroups[type];
    // A repeated group keeps its first place: adding 5, 9 and 5 leaves 5, 9. That order decides
    // which group FindHitList tries first.
    if (std::find(groups.begin(), groups.end(), group) == groups.end())
        groups.push_back(group);
    return true;
}
