/*
 * Runs a sound program: Start loads the instructions named by register 17 and the channel sound
 * named by register 18, and Update then executes instructions until one sets a wait. Values are
 * read through a chain of register sets, from the track's own to its definition and parents; a
 * write that is not quiet goes on to OnRegisterChanged, which acts on it. Ramps share registers 39
 * to 42. A running track holds a reference to itself, taken in Start and given back in EndRun.
 * Init supplies the definition, and PlayWithParameters then calls Start and Resume.
 */
#include "audio/engine/cSndTrack.h"

#include "audio/cISndCategory.h"
#include "audio/cISndDataSource.h"
#include "audio/cISndDataSourceManager.h"
#include "audio/cISndEngine.h"
#include "audio/cISndEventService.h"
#include "audio/cISndHitList.h"
#include "audio/cISndRegisterMapper.h"
#include "audio/cISndRegisterSet.h"
#include "audio/cISndResource.h"
#include "audio/cISndTrackDataBlock.h"
#include "audio/engine/SndRegisterTable.h"
#include "audio/engine/SndTrackNumbers.h"
#include "audio/engine/cSndAnyValue.h"
#include "audio/engine/cSndEngineService.h"
#include "audio/engine/cSndRegisterSet.h"
#include "framework/KWSystemServices.h"
#include "resdb/cKWPersistResourceKey.h"

#include <cmath>
#include <limits>

std::atomic<Uint32> cSndTrack::sLiveCount{0};

namespace
{
constexpr Uint32 kTrackOwnInstanceRegister = 0xff6f9546;
constexpr Uint32 kTrackPitchFactorRegister = 0xff3071b9;
constexpr Uint32 kTrackUpdateGroup = 20;
constexpr Uint32 kTrackNoteVolume = 1024;
constexpr Uint32 kTrackNoteMode = 1;
// Tracks that play tracks as their channels or children nest their starts; a definition that
// names itself through another would otherwise start tracks until the stack runs out.
constexpr int kTrackMaxPlayDepth = 16;
// One counter per thread, because the nesting uses up that thread's stack; starts of different
// tracks count together.
thread_local int tTrackPlayDepth = 0;

// OnRegisterChanged converts an id that SetRegister has already converted, so the mapping has to
// leave converted ids unchanged.
Uint32 TrackId(Uint32 number)
{
    return SndRegisterId(number);
}

bool TrackIs(Uint32 id, Uint32 number)
{
    return id == SndRegisterId(number);
}

// Raises the depth for the length of a scope, so each way out of PlayWithParameters, an exception
// included, lowers it again. Copying is barred because a copy would lower the count a second time.
struct sTrackPlayDepth
{
    sTrackPlayDepth() { ++tTrackPlayDepth; }
    ~sTrackPlayDepth() { --tTrackPlayDepth; }
    sTrackPlayDepth(const sTrackPlayDepth&) = delete;
    sTrackPlayDepth& operator=(const sTrackPlayDepth&) = delete;
};
} // namespace

cSndTrack::cSndTrack()
{
    KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, mpEvents);
    KWGetSystemService(kSndEngineServiceID, kSndEngineIID, mpEngine);
    KWGetSystemService(kSndDataSourceManagerServiceID, kSndDataSourceManagerIID, mpManager);
    ++sLiveCount;
}

cSndTrack::~cSndTrack()
{
    --sLiveCount;
}

cIKWUnknown* cSndTrack::Create()
{
    return static_cast<cISndTrack*>(new cSndTrack());
}

Uint32 cSndTrack::GetLiveCount()
{
    return sLiveCount.load();
}

bool cSndTrack::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The interface bases can lie at different addresses, so the pointer is cast to the base asked
    // for before it becomes a void*. kKWUnknownIID shares the cISndTrack base, which gives the
    // object one fixed identity.
    switch (iid)
    {
        case kKWUnknownIID:
        case kSndTrackIID:
            *out = static_cast<cISndTrack*>(this);
            break;
        case kSndRegistersIID:
            *out = static_cast<cISndRegisters*>(this);
            break;
        case kSnd3DSoundIID:
            *out = static_cast<cISnd3DSound*>(this);
            break;
        case kSndSoundIID:
            *out = static_cast<cISndSound*>(this);
            break;
        case kSndRefreshableIID:
            *out = static_cast<cISndRefreshable*>(this);
            break;
        case kSndUpdatableIID:
            *out = static_cast<cISndUpdatable*>(this);
            break;
        case kSndTrackIdSetIID:
            *out = static_cast<cISndTrackIdSet*>(this);
            break;
        case kSndNotifyIID:
            *out = static_cast<cISndNotify*>(this);
            break;
        default:
            return false;
    }
    AddRef();
    return true;
}

Uint32 cSndTrack::AddRef()
{
    return ++mRefCount;
}

Uint32 cSndTrack::Release()
{
    // A count of 0 or 1 ends the object here. Methods that call out to other objects therefore
    // hold a reference of their own first, as Update and StopNow do.
    if (mRefCount < 2)
    {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cSndTrack::Report(const char* text)
{
    if (mpEngine)
        mpEngine->ReportError(static_cast<cISndTrack*>(this), text);
}

// Keeps the sign of the value last written; exactly one flag is true afterwards. SetRegister
// passes its value as signed, so 0xffffffff counts as -1 and sets mbLt.
void cSndTrack::SetFlags(Sint64 value)
{
    mbEq = value == 0;
    mbGt = value > 0;
    mbLt = value < 0;
}

cISndRegisterSet* cSndTrack::OwnSet()
{
    // A track written before its Init keeps its values in a set of its own all the same.
    if (!mChain[0])
        mChain[0] = new cSndRegisterSet();
    return mChain[0].get();
}

// Registers

// Children whose definition does not hold the register take the value too.
void cSndTrack::_WriteToChildren(Uint32 id, Uint32 value, bool quiet)
{
    // A child track passes the value on to its own children in SetRegister, so it travels down the
    // tree until a definition holds the id. Children that are not tracks are skipped.
    for (const cKWRefPtr<cISndSound>& child : mChildren)
    {
        cKWRefPtr<cISndTrack> track;
        cKWRefPtr<cISndRegisterSet> definition;
        if (child->QueryInterface(kSndTrackIID, track.AsPPVoid()) &&
            track->QueryDefinition(kSndRegisterSetIID, definition.AsPPVoid()) && definition &&
            !definition->HasValue(id))
            track->GetRegisters()->SetRegister(id, value, quiet);
    }
}

// The value is stored before OnRegisterChanged runs, because that method reads it back through
// GetRegister. A quiet write changes the value and the flags but triggers no action on this track,
// and returns true. For register 17 a normal write returns whether the track was found.
bool cSndTrack::SetRegister(Uint32 id, Uint32 value, bool quiet)
{
    id = TrackId(id);
    SetFlags(static_cast<Sint32>(value));
    OwnSet()->SetValue(id, AnyUint32(value));
    _WriteToChildren(id, value, quiet);
    return quiet || OnRegisterChanged(id);
}

Sint32 cSndTrack::GetRegister(Uint32 id)
{
    id = TrackId(id);
    // The first set that holds the id wins, so the track's own value hides the definition's, and
    // that hides a parent's. An id found nowhere reads as 0, which is why Start takes 0 to mean no
    // fade and no hit list.
    for (const cKWRefPtr<cISndRegisterSet>& set : mChain)
    {
        AnyUint32 value;
        if (set && set->GetValue(id, value))
            return static_cast<Sint32>(value.Get());
    }
    return 0;
}

void cSndTrack::ClearRegister(Uint32 id, bool quiet)
{
    id = TrackId(id);
    for (const cKWRefPtr<cISndSound>& child : mChildren)
    {
        cKWRefPtr<cISndTrack> track;
        if (child->QueryInterface(kSndTrackIID, track.AsPPVoid()))
            track->GetRegisters()->ClearRegister(id, false);
    }
    if (!quiet)
        OnRegisterChanged(id);
}

bool cSndTrack::HasRegister(Uint32 id)
{
    id = TrackId(id);
    // Parents are not asked, so a value that GetRegister inherits from one still counts as absent
    // here. UpdatePitch, for one, then stores the channel's base frequency in register 23.
    return (mChain[0] && mChain[0]->HasValue(id)) || (mChain[1] && mChain[1]->HasValue(id));
}

bool cSndTrack::SetRegisterFloat(Uint32 id, Float32 value, bool quiet)
{
    // NaN compares false with everything, so it leaves all three flags false.
    mbEq = value == 0.0f;
    mbGt = value > 0.0f;
    mbLt = value < 0.0f;
    OwnSet()->SetValue(id, AnyFloat32(value));
    // Children take the value as an integer, while the track's own set keeps the fraction.
    const Uint32 whole = static_cast<Uint32>(SndTrackWhole(value));
    _WriteToChildren(id, whole, quiet);
    return quiet || OnRegisterChanged(id);
}

Float32 cSndTrack::GetRegisterFloat(Uint32 id)
{
    for (const cKWRefPtr<cISndRegisterSet>& set : mChain)
    {
        AnyFloat32 value;
        if (set && set->GetValue(id, value))
            return value.Get();
    }
    return 0.0f;
}

// Carries out the effect of a changed register. The first loop covers registers that act on the
// track itself, the next two groups are forwarded to the channel as integers or as floats, and the
// last group reruns the mapper. Other ids need no action and answer true.
bool cSndTrack::OnRegisterChanged(Uint32 id)
{
    const Uint32 key = TrackId(id);
    const Sint32 v = GetRegister(key);
    for (Uint32 number : {17u, 18u, 23u, 24u, 39u, 47u})
    {
        if (!TrackIs(key, number))
            continue;
        switch (number)
        {
            case 17:
                return LoadTrack(static_cast<Uint32>(v));
            case 18:
                MakeChannel();
                return true;
            case 23:
                UpdatePitch();
                return true;
            case 24:
                if (mpChannel)
                    v != 0 ? mpChannel->Pause(false) : mpChannel->Resume();
                return true;
            case 39:
                // With a nonzero target the ramp no longer ends in silence, so a fade begun by
                // Stop must not end the track. Stop writes its own target of 0 quietly and does
                // not come through here.
                if (v != 0)
                    mbFadeStopPending = false;
                return true;
            case 47:
            {
                // Cleared first, so 0 or an id that matches no child leaves no local target. The
                // search ends at the first child with that sound id.
                mpLocalTarget.Reset();
                if (v == 0)
                    return true;
                for (const cKWRefPtr<cISndSound>& child : mChildren)
                {
                    if (child->GetSoundId() != static_cast<Uint32>(v))
                        continue;
                    if (!child->QueryInterface(kSndRegisterSetIID, mpLocalTarget.AsPPVoid()))
                        Report("Attempt to set target to object with no register interface");
                    break;
                }
                return true;
            }
            default:
                break;
        }
    }
    for (Uint32 number : {19u, 25u, 26u, 38u, 51u, 61u, 62u, 76u, 77u})
        if (TrackIs(key, number))
        {
            if (mpChannelRegisters)
                mpChannelRegisters->SetRegister(key, static_cast<Uint32>(v), false);
            return true;
        }
    if (key == kTrackPitchFactorRegister || TrackIs(key, 74) || TrackIs(key, 75) ||
        TrackIs(key, 78) || TrackIs(key, 79))
    {
        if (mpChannelRegisters)
            mpChannelRegisters->SetRegisterFloat(id, GetRegisterFloat(id), false);
        return true;
    }
    for (Uint32 number :
         {20u, 21u, 22u, 30u, 31u, 32u, 33u, 34u, 56u, 64u, 65u, 66u, 67u, 68u, 69u})
        if (TrackIs(key, number))
        {
            UpdateMapper();
            return true;
        }
    return true;
}

// The channel

void cSndTrack::DropChannel()
{
    mpChannel.Reset();
    mpChannelRegisters.Reset();
}

// Brings the channel in line with register 18. A changed id drops the old channel, the same id
// keeps it. When creation fails mpChannelRegisters stays null, so the next call tries again. An id
// of 0 leaves the track without a channel and still returns true.
bool cSndTrack::MakeChannel()
{
    const Uint32 soundId = static_cast<Uint32>(GetRegister(18));
    const Uint32 own = static_cast<Uint32>(GetRegister(kTrackOwnInstanceRegister));
    // Catches a track that names itself directly; a loop through other tracks is met by the depth
    // limit in PlayWithParameters.
    if (own != 0 && soundId == own)
    {
        Report("Recursive sound id");
        return false;
    }
    if (soundId != mLastSoundId)
    {
        DropChannel();
        mLastSoundId = soundId;
    }
    if (!mpChannelRegisters && soundId != 0)
    {
        cKWRefPtr<cISndRegisters> made;
        if (!mpManager ||
            !mpManager->CreateSound(soundId, 0, 0, kSndRegistersIID, made.AsPPVoid()) || !made)
        {
            Report("Sample file not found");
            return false;
        }
        mpChannelRegisters = made;
    }
    if (mpChannelRegisters)
    {
        // Both channel pointers come from the same object, which is why DropChannel clears them
        // together.
        mpChannelRegisters->QueryInterface(kSndSoundIID, mpChannel.AsPPVoid());
        const Uint32 mapperId = static_cast<Uint32>(GetRegister(57));
        if (mapperId != 0 && mpEngine)
            mpMapper = mpEngine->FindRegisterMapper(mapperId);
        if (mpMapper)
            mpMapper->Attach(static_cast<cISndRegisters*>(this), mpChannelRegisters.get());
        mpChannelRegisters->SetRegister(51, static_cast<Uint32>(GetRegister(51)), false);
    }
    UpdateMapper();
    UpdatePitch();
    return true;
}

bool cSndTrack::UpdateMapper()
{
    if (!mpChannelRegisters || !mpMapper)
        return false;
    mpMapper->Update(static_cast<cISndRegisters*>(this), mpChannelRegisters.get());
    return true;
}

bool cSndTrack::UpdatePitch()
{
    if (!mpChannelRegisters || !mpChannel || !mpChannel->IsLoaded())
        return false;
    // This write is not quiet, so OnRegisterChanged calls UpdatePitch again. The inner call finds
    // register 23 set and runs through, which ends the nesting after one level.
    if (!HasRegister(23))
        SetRegister(23, mpChannel->GetBaseFrequency(), false);
    const Sint32 low = GetRegister(54);
    const Sint32 high = GetRegister(55);
    const Uint32 frequency = static_cast<Uint32>(GetRegister(23));
    Uint32 value = frequency;
    if (low != 0 || high != 0)
    {
        // An offset of 0 leaves its end at the plain frequency: with low 0 and high nonzero the
        // range runs from the frequency to its transposed value. The choice is stored quietly,
        // since a normal write would come back here and choose again.
        const Uint32 lo = low != 0 ? SndTrackTranspose(frequency, low) : frequency;
        const Uint32 hi = high != 0 ? SndTrackTranspose(frequency, high) : frequency;
        value = mpEngine ? mpEngine->RandomRange(hi, lo) : lo;
        SetRegister(23, value, true);
    }
    mpChannelRegisters->SetRegister(TrackId(23), value, false);
    if (HasRegister(kTrackPitchFactorRegister))
        OnRegisterChanged(kTrackPitchFactorRegister);
    if (HasRegister(78))
        OnRegisterChanged(TrackId(78));
    return true;
}

bool cSndTrack::PlayNote()
{
    if (!mpChannelRegisters)
    {
        Report("Attempt to play note with no channel");
        return false;
    }
    MakeChannel();
    if (!mpChannel)
        return false;
    // The local reference keeps the channel alive through Play, even if that call leads back to
    // DropChannel.
    cKWRefPtr<cISndSound> channel(mpChannel);
    const bool played = channel->Play(kTrackNoteVolume, false, kTrackNoteMode);
    UpdateMapper();
    UpdatePitch();
    return played;
}

// The track object

bool cSndTrack::Init(cISndRegisterSet* definition)
{
    // The own set is reused but emptied, so values from before this Init do not carry over into
    // the new definition.
    if (!mChain[0])
        mChain[0] = new cSndRegisterSet();
    else
        mChain[0]->Clear();
    for (size_t k = 1; k < mChain.size(); ++k)
        mChain[k].Reset();
    mChain[1] = definition;
    // Parents come from data: the walk ends when the chain is full or a set comes round again.
    for (size_t k = 1; k + 1 < mChain.size() && mChain[k] && mpManager; ++k)
    {
        AnyUint32 parent;
        if (!mChain[k]->GetValue(kSndParentRegister, parent) || parent.Get() == 0)
            break;
        cKWRefPtr<cISndRegisterSet> loaded;
        if (!mpManager->GetResource({kSndSoundDefinitionType, kSndRegisterGroup, parent.Get()},
                                    kSndRegisterSetIID, loaded.AsPPVoid()) ||
            !loaded)
            break;
        // Definition A with parent B, whose parent is A again, gives the chain own set, A, B: when
        // B names A, the check finds it at entry 1 and the walk ends.
        bool seen = false;
        for (size_t j = 1; j <= k; ++j)
            seen = seen || mChain[j].get() == loaded.get();
        if (seen)
            break;
        mChain[k + 1] = loaded;
    }
    if (const Uint32 trackId = static_cast<Uint32>(GetRegister(17)); trackId != 0)
        LoadTrack(trackId);
    if (const Uint32 mapperId = static_cast<Uint32>(GetRegister(57)); mapperId != 0 && mpEngine)
        mpMapper = mpEngine->FindRegisterMapper(mapperId);
    cKWRefPtr<cISndResource> resource;
    if (definition && definition->QueryInterface(kSndResourceIID, resource.AsPPVoid()) && resource)
        mSoundId = resource->GetInstance();
    return true;
}

bool cSndTrack::QueryDefinition(Uint32 iid, void** out)
{
    return mChain[1] && mChain[1]->QueryInterface(iid, out);
}

bool cSndTrack::SetOwnHitList(cISndHitList* hitList)
{
    mpOwnHitList = hitList;
    return true;
}

bool cSndTrack::QueryHitList(Uint32 iid, void** out)
{
    return mpHitList && mpHitList->QueryInterface(iid, out);
}

// Length in seconds of the channel's data: 176400 bytes at 88200 bytes per second give 2.0. Waits
// in the program are not counted. A missing channel, source or format gives 0, and a byte rate of
// 0 is caught before the division.
Float32 cSndTrack::GetDuration()
{
    cKWRefPtr<cISndSourceAttach> attach;
    if (!mpChannel || !mpChannel->QueryInterface(kSndSourceAttachIID, attach.AsPPVoid()))
        return 0.0f;
    cISndDataSource* source = attach->GetDataSource();
    const cSndFormat* format = source ? source->GetFormat() : nullptr;
    if (!format || format->averageBytesPerSecond == 0)
        return 0.0f;
    return static_cast<Float32>(static_cast<double>(source->GetDataSize()) /
                                static_cast<double>(format->averageBytesPerSecond));
}

bool cSndTrack::ClearRegisters()
{
    if (mChain[0])
        mChain[0]->Clear();
    return true;
}

// A failed lookup leaves the earlier addresses in place and returns false, which Start receives
// from its write to register 17. On success the pointer and the loop address move along with the
// start, so none of the three still points into the old block.
bool cSndTrack::LoadTrack(Uint32 trackId)
{
    cISndTrackDataBlock* block = nullptr;
    Uint32 offset = 0;
    if (!mpEngine || !mpEngine->FindTrackEntry(trackId, &block, &offset) || !block)
        return false;
    // The block stays with the track while it holds it, even when the engine unloads it.
    mStart = {cKWRefPtr<cISndTrackDataBlock>(block), offset};
    mPointer = mStart;
    mLoop = mStart;
    return true;
}

bool cSndTrack::GetInstructionAddress(const Uint8** out)
{
    if (!out)
        return false;
    // A track at rest answers with the place where its program would begin. True with a null
    // address means that there is no block or no data.
    const sCodeAddress& at = IsPlaying() ? mPointer : mStart;
    *out = at.block && at.block->GetData() ? at.block->GetData() + at.offset : nullptr;
    return true;
}

bool cSndTrack::StopChannel()
{
    if (mpChannel && mpChannel->IsPlaying())
        mpChannel->StopNow();
    return true;
}

bool cSndTrack::PlayWithParameters(Uint32 p0, Uint32 p1, Uint32 p2, Uint32 p3)
{
    if (tTrackPlayDepth >= kTrackMaxPlayDepth)
    {
        Report("Recursive sound id");
        return false;
    }
    sTrackPlayDepth depth;
    cKWRefPtr<cISndTrack> keep(static_cast<cISndTrack*>(this));
    // Register 49 decides what a second play does: 0 lets the current run go on and counts as
    // success, any other value stops it and begins anew.
    if (IsPlaying())
    {
        if (GetRegister(49) == 0)
            return true;
        StopNow();
    }
    SetRegister(0, p0, true);
    SetRegister(1, p1, true);
    SetRegister(2, p2, true);
    SetRegister(3, p3, true);
    // Register 16 picks the registers that also receive the parameters. In mode 5, p0 goes to 52
    // and p1 to p3 go to 32, 33 and 34, which GetPosition reads as x, y and z. The writes can be
    // quiet because Start runs the mapper afterwards.
    switch (GetRegister(16))
    {
        case 1:
            SetRegister(21, p0, true);
            SetRegister(22, p1, true);
            break;
        case 2:
            SetRegister(52, p0, true);
            break;
        case 3:
            SetRegister(52, p0, true);
            SetRegister(21, p1, true);
            SetRegister(22, p2, true);
            break;
        case 4:
            SetRegister(32, p0, true);
            SetRegister(33, p1, true);
            SetRegister(34, p2, true);
            break;
        case 5:
            SetRegister(52, p0, true);
            SetRegister(32, p1, true);
            SetRegister(33, p2, true);
            SetRegister(34, p3, true);
            break;
        default:
            break;
    }
    bool ok = Start();
    // The child is started even when Start has failed; Resume is then skipped and the failure
    // returned.
    if (const Uint32 child = static_cast<Uint32>(GetRegister(58)); child != 0)
        StartChild(child);
    if (ok)
        ok = Resume();
    return ok;
}

bool cSndTrack::Start()
{
    cKWRefPtr<cISndTrack> keep(static_cast<cISndTrack*>(this));
    if (const Uint32 category = static_cast<Uint32>(GetRegister(48)); category != 0 && mpEngine)
    {
        // A category at volume 0 counts as success but leaves mbRunning unset. When
        // PlayWithParameters goes on to Resume and no child plays, Update calls StopNow, so the
        // end listener is still told.
        cISndCategory* found = mpEngine->GetCategory(category);
        if (found && found->GetSound() && found->GetSound()->GetVolume() == 0)
            return true;
    }
    if (mbRunning && mbPaused)
        return Resume();
    mbFadeStopPending = false;
    // Register 61 is the fade-in length in milliseconds, 40 names the register to move, 39 holds
    // the target and 41 the rate per second. With 1024 in register 20 and 2000 in 61, the level
    // starts at 0 and the rate is 1024 * 1000 / 2000 = 512.
    if (const Sint32 fadeIn = GetRegister(61); fadeIn != 0)
    {
        // During a ramp register 20 holds a value in between, so the ramp's target is taken as the
        // level to reach.
        if (GetRegister(42) != 0)
            SetRegister(20, static_cast<Uint32>(GetRegister(39)), true);
        SetRegister(40, TrackId(20), true);
        SetRegister(39, static_cast<Uint32>(GetRegister(20)), true);
        SetRegister(20, 0, true);
        const Sint32 rate = SndTrackSaturate(static_cast<Sint64>(GetRegister(39)) * 1000 /
                                             static_cast<Sint64>(fadeIn));
        SetRegister(41, static_cast<Uint32>(rate), true);
        if (rate != 0)
            SetRegister(42, 1, false);
    }
    mbPaused = false;
    // Writing back the same value makes the channel, because the write is not quiet; the write to
    // register 17 below loads the program in the same way. Of the two, only the second can fail
    // the start: OnRegisterChanged answers true for register 18 even when no sample is found.
    SetRegister(18, static_cast<Uint32>(GetRegister(18)), false);
    UpdateMapper();
    if (!SetRegister(17, static_cast<Uint32>(GetRegister(17)), false))
        return false;
    mPointer = mStart;
    mLoop = mStart;
    mpHitList = mpOwnHitList;
    // A hit list named in register 63 replaces the one from SetOwnHitList. If it cannot be found,
    // the start ends before the running reference is taken.
    if (const Uint32 hitList = static_cast<Uint32>(GetRegister(63)); hitList != 0)
    {
        mpHitList.Reset();
        if (!mpEngine || !mpEngine->FindHitList(hitList, 0, mpHitList.AsPPVoid()) || !mpHitList)
            return false;
    }
    mWait = GetRegister(60);
    UpdatePitch();
    // A second start of a running track keeps its one running reference.
    if (!mbRunning)
    {
        mbRunning = true;
        AddRef();
    }
    SetRegister(44, 1, false);
    return true;
}

bool cSndTrack::Resume()
{
    mbPaused = false;
    // Works on a copy of the list, since a call on a child may change mChildren. The copy's
    // references also keep the children alive.
    for (const cKWRefPtr<cISndSound>& child : std::list<cKWRefPtr<cISndSound>>(mChildren))
        child->Resume();
    if (mpChannel && mpChannel->IsPaused())
        mpChannel->Resume();
    // The first pass runs at once with no time elapsed, so the instructions before the first wait
    // are carried out before this call returns. A program that ends in this pass has cleared
    // mbRunning and is not put on the update list.
    Update(0);
    if (mbRunning && mpEvents)
        mpEvents->AddUpdateClient(static_cast<cISndUpdatable*>(this), kTrackUpdateGroup);
    return !mbSuspended;
}

bool cSndTrack::Pause(bool alsoChannel)
{
    mbPaused = true;
    for (const cKWRefPtr<cISndSound>& child : std::list<cKWRefPtr<cISndSound>>(mChildren))
        child->Pause(alsoChannel);
    if (mbRunning)
    {
        if (alsoChannel && mpChannel)
            mpChannel->Pause(true);
        if (mpEvents)
            mpEvents->RemoveUpdateClient(static_cast<cISndUpdatable*>(this));
    }
    return true;
}

bool cSndTrack::Step()
{
    cKWRefPtr<cISndTrack> keep(static_cast<cISndTrack*>(this));
    if (!IsPlaying())
        Start();
    // Pausing takes the track off the update list, so Update does not run further instructions
    // after this one. The track's own channel is left as it is.
    Pause(false);
    ExecuteInstruction();
    return true;
}

// Moves the register named in 40 towards the target in 39. The rate's sign is turned towards the
// target, so a fade down can store a positive rate. At 512 per second, 100 ms add 51. Passing the
// target clamps to it and clears 42; landing exactly on it leaves 42 set until a later step passes
// it and is clamped.
void cSndTrack::StepRamp(Uint32 elapsedMs)
{
    const Uint32 moving = static_cast<Uint32>(GetRegister(40));
    Sint64 value = GetRegister(moving);
    const Sint64 target = GetRegister(39);
    Sint64 rate = GetRegister(41);
    if (rate == 0)
        SetRegister(42, 0, false);
    if ((value < target) != (rate > 0))
        rate = -rate;
    value += rate * static_cast<Sint64>(elapsedMs) / 1000;
    if ((rate > 0 && value > target) || (rate < 0 && value < target))
    {
        value = target;
        SetRegister(42, 0, false);
    }
    SetRegister(moving, static_cast<Uint32>(SndTrackSaturate(value)), false);
}

bool cSndTrack::Update(Uint32 elapsedMs)
{
    if (mbPaused)
        return true;
    cKWRefPtr<cISndTrack> keep(static_cast<cISndTrack*>(this));
    // Finished children go first, because the next test ends the track once its program is over
    // and no child is left.
    mChildren.remove_if([](const cKWRefPtr<cISndSound>& child) { return !child->IsPlaying(); });
    if (!mbRunning && mChildren.empty())
    {
        StopNow();
        return true;
    }
    if (GetRegister(42) != 0)
        StepRamp(elapsedMs);
    // Tested after StepRamp, so a fade-out that finishes in this pass also ends the track in this
    // pass.
    if (mbFadeStopPending && GetRegister(42) == 0)
    {
        mbFadeStopPending = false;
        StopNow();
        return true;
    }
    // Time beyond the end of the wait is dropped: a wait of 30 with 50 elapsed becomes 0, not -20.
    if (mWait != 0)
        mWait = static_cast<Sint32>(std::max<Sint64>(0, Sint64(mWait) - Sint64(elapsedMs)));
    for (int n = 0; !mbPaused && mbRunning && mWait == 0; ++n)
    {
        try
        {
            ExecuteInstruction();
        }
        catch (...)
        {
            // The exception ends here and the loop goes on, so an instruction that keeps failing
            // without a wait meets the limit below.
            Report("Unknown exception while executing instruction");
        }
        // n is tested after the instruction, so one pass runs at most 102 of them, for n = 0 to
        // 101.
        if (n > 100)
        {
            Report("Too many instructions executed without wait (infinite loop?)");
            // A program that never waits would hold the update thread for good.
            break;
        }
    }
    // A negative length from data never ends the note; counting it down would overflow.
    if (mNoteCounter > 0 && --mNoteCounter == 0 && mpChannel)
        cKWRefPtr<cISndSound>(mpChannel)->Stop();
    return true;
}

bool cSndTrack::Stop()
{
    cKWRefPtr<cISndTrack> keep(static_cast<cISndTrack*>(this));
    for (const cKWRefPtr<cISndSound>& child : std::list<cKWRefPtr<cISndSound>>(mChildren))
        child->Stop();
    if (!IsPlaying())
        return true;
    // A fade-out needs a sounding channel, a length in register 62 and no ramp under way. From a
    // level of 1024 over 500 ms the rate is 2048 per second, and Update calls StopNow when the
    // ramp is done. A second Stop during the fade finds 42 set and stops at once.
    if (mpChannel && mpChannel->IsPlaying() && GetRegister(62) != 0 && GetRegister(42) == 0)
    {
        SetRegister(40, TrackId(20), true);
        SetRegister(39, 0, true);
        const Uint64 rate = Uint64(Uint32(GetRegister(20))) * 1000 / Uint32(GetRegister(62));
        const Uint32 saturated =
            static_cast<Uint32>(std::min<Uint64>(rate, std::numeric_limits<Sint32>::max()));
        SetRegister(41, saturated, true);
        // A level of 0 gives a rate of 0 and starts no ramp. Register 42 then stays 0, and the
        // next Update that is not paused ends the track.
        if (saturated != 0)
            SetRegister(42, 1, false);
        mbFadeStopPending = true;
        return true;
    }
    return StopNow();
}

bool cSndTrack::StopNow()
{
    while (!mChildren.empty())
    {
        // The child leaves the list before it is stopped, so a call back into this track no longer
        // finds it there.
        cKWRefPtr<cISndSound> child = mChildren.front();
        mChildren.pop_front();
        child->StopNow();
    }
    if (mpChannel)
    {
        cKWRefPtr<cISndSound> channel(mpChannel);
        // A channel that is itself a track may answer Stop with a fade; StopNow then cuts it off.
        channel->Stop();
        channel->StopNow();
    }
    SetRegister(42, 0, false);
    mbFadeStopPending = false;
    mpLocalTarget.Reset();
    mWait = 0;
    mPointer = mStart;
    // Holds the track through the rest of the method, since the listener may drop its reference
    // and EndRun gives back the one from Start. The Release at the end may delete the object, so
    // no member may be used after it.
    AddRef();
    if (mpEvents)
        mpEvents->RemoveUpdateClient(static_cast<cISndUpdatable*>(this));
    mCallStack.clear();
    if (mpEngine)
        mpEngine->SetDuckLevel(static_cast<cISndSound*>(this), 0);
    if (mpEndListener)
    {
        // A running track still has mbRunning set here, so IsPlaying answers true inside the call.
        // The local reference keeps the listener alive if it replaces itself through
        // SetEndListener.
        cKWRefPtr<cISndEndListener> listener(mpEndListener);
        listener->OnSoundEnded(static_cast<cISndSound*>(this));
    }
    SetRegister(44, 0, false);
    EndRun();
    Release();
    return true;
}

void cSndTrack::EndRun()
{
    if (!mbRunning)
        return;
    // Cleared before Release, which may delete the object. A repeated call finds the flag unset
    // and gives back no second reference.
    mbRunning = false;
    Release();
}

bool cSndTrack::IsPlaying()
{
    if (mbRunning)
        return true;
    // A track whose own program has ended still counts as playing while a child does.
    for (const cKWRefPtr<cISndSound>& child : mChildren)
        if (child->IsPlaying())
            return true;
    return false;
}

bool cSndTrack::Close()
{
    if (mpChannel)
        mpChannel->Close();
    // Register 18 keeps its value, so MakeChannel can build the channel again at the next start.
    DropChannel();
    return true;
}

bool cSndTrack::Prepare()
{
    // Calls nest: the first Prepare and the Unload that brings the count back to 0 reach the
    // channel, those between just count. An Unload at 0 does nothing.
    if (++mLoadCount == 1 && mpChannel)
        mpChannel->Prepare();
    return true;
}

bool cSndTrack::Unload()
{
    if (mLoadCount == 0)
        return true;
    if (--mLoadCount == 0 && mpChannel)
        mpChannel->Unload();
    return true;
}

bool cSndTrack::SetFrequency(Uint32 hertz)
{
    const bool set = SetRegister(23, hertz, false);
    // The write above runs UpdatePitch, which may choose a random value from registers 54 and 55,
    // or do nothing while the channel is not loaded. This second write gives the channel the exact
    // frequency asked for.
    if (mpChannelRegisters)
        mpChannelRegisters->SetRegister(TrackId(23), hertz, false);
    return set;
}

bool cSndTrack::GetName(cIKWString& out)
{
    out.Copy(mName);
    return true;
}

void cSndTrack::GetPosition(Float32* x, Float32* y, Float32* z)
{
    if (x)
        *x = static_cast<Float32>(GetRegister(32));
    if (y)
        *y = static_cast<Float32>(GetRegister(33));
    if (z)
        *z = static_cast<Float32>(GetRegister(34));
}

bool cSndTrack::SetPosition(Float32 x, Float32 y, Float32 z)
{
    // The registers take whole numbers, so GetPosition gives back no fractions. The three writes
    // each rerun the mapper, which sees the new x with the old y and z at first.
    SetRegister(32, static_cast<Uint32>(SndTrackWhole(x)), false);
    SetRegister(33, static_cast<Uint32>(SndTrackWhole(y)), false);
    SetRegister(34, static_cast<Uint32>(SndTrackWhole(z)), false);
    SetRegister(28, 0, false);
    return true;
}

void cSndTrack::StartChild(Uint32 soundId)
{
    cKWRefPtr<cISndSound> child;
    if (!mpManager || !mpManager->CreateSound(soundId, 0, 0, kSndSoundIID, child.AsPPVoid()) ||
        !child)
        return;
    // Listed before it is started, so stopping this track during the child's start reaches the
    // child too.
    mChildren.push_back(child);
    cKWRefPtr<cISndRegisters> registers;
    if (mChain[0] && child->QueryInterface(kSndRegistersIID, registers.AsPPVoid()))
    {
        Uint32 id = 0;
        cSndAnyValue* value = nullptr;
        for (bool more = mChain[0]->First(&id, &value); more; more = mChain[0]->Next(&id, &value))
        {
            const auto* number = dynamic_cast<const cSndAnyNumber*>(value);
            // Values the child already has win; it takes over just the numbers it lacks. The
            // writes are quiet so that they trigger no loading before the child is played.
            if (number && !registers->HasRegister(id))
                registers->SetRegister(id, number->GetBits(), true);
        }
    }
    child->PlayWithParameters(
        static_cast<Uint32>(GetRegister(0)), static_cast<Uint32>(GetRegister(1)),
        static_cast<Uint32>(GetRegister(2)), static_cast<Uint32>(GetRegister(3)));
}

bool cSndTrack::CopyIds(std::set<Uint32>& out)
{
    out = mIds;
    return true;
}

bool cSndTrack::AddId(Uint32 id)
{
    // An id already present leaves the set unchanged, yet IdsChanged runs all the same.
    mIds.insert(id);
    return IdsChanged();
}

bool cSndTrack::RemoveId(Uint32 id)
{
    mIds.erase(id);
    return IdsChanged();
}

bool cSndTrack::ClearIds()
{
    mIds.clear();
    return IdsChanged();
}

// Pointers are copied as references, so the channel, children and register sets are shared, not
// cloned. mbRunning is left out on purpose of the reference count: it stands for a reference the
// source took on itself, and a copied flag would make EndRun release one that this track never
// took.
void cSndTrack::CopyTrackState(const cSndTrack& from)
{
    mName.Copy(from.mName);
    mSoundId = from.mSoundId;
    mLoadCount = from.mLoadCount;
    mWait = from.mWait;
    mNoteCounter = from.mNoteCounter;
    mbPaused = from.mbPaused;
    mLastSoundId = from.mLastSoundId;
    mStart = from.mStart;
    mPointer = from.mPointer;
    mLoop = from.mLoop;
    mCallStack = from.mCallStack;
    mpChannelRegisters = from.mpChannelRegisters;
    mpChannel = from.mpChannel;
    mpLocalTarget = from.mpLocalTarget;
    mpMapper = from.mpMapper;
    mpEngine = from.mpEngine;
    mpEvents = from.mpEvents;
    mpManager = from.mpManager;
    mChildren = from.mChildren;
    mbEq = from.mbEq;
    mbGt = from.mbGt;
    mbLt = from.mbLt;
    mChain = from.mChain;
    mpOwnHitList = from.mpOwnHitList;
    mpHitList = from.mpHitList;
    mIds = from.mIds;
    mpEndListener = from.mpEndListener;
    mbSuspended = from.mbSuspended;
    mbFadeStopPending = from.mbFadeStopPending;
}

bool cSndTrack::SetEndListener(cISndEndListener* listener)
{
    mpEndListener = listener;
    return true;
}
