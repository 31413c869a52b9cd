/*
 * Keeps several grid players under ids and now and then plays one voice out of their windows.
 * Rebuild flattens the window voices of the enabled grids into one numbered map with a summed
 * weight, and Update draws from that map on a timer. Whatever moves a window or switches a grid
 * therefore has to end in Rebuild. Init must come before Start, because Start registers for
 * updates only once the event service pointer is set. The voice and table pointers held here are
 * borrowed from the players in mPlayers.
 */
#include "audio/engine/grid/cSndGridScatter.h"

#include "audio/cISndEventService.h"
#include "audio/engine/grid/cSndGridCell.h"
#include "audio/engine/grid/cSndGridTable.h"
#include "audio/engine/grid/cSndGridVoice.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"

#include <algorithm>
#include <new>

namespace
{
constexpr Uint32 kSndGridScatterUpdateGroup = 250;
constexpr std::size_t kSndGridScatterMaxVoices = 4;
} // namespace

cSndGridScatter::cSndGridScatter() = default;

cSndGridScatter::~cSndGridScatter()
{
    // Unregistering comes first so the event service no longer holds this object. The borrowed
    // voice and table pointers are then dropped before the players they came from.
    Stop();
    mActive.clear();
    mWindowVoices.clear();
    mTables.clear();
    mPlayers.clear();
}

cIKWUnknown* cSndGridScatter::Create()
{
    cSndGridScatter* scatter = new (std::nothrow) cSndGridScatter();
    // The cast picks one base: cISndGridScatter and the player interface each bring their own
    // cIKWUnknown, so a direct conversion would be ambiguous. The count is still 0, so the
    // receiver takes the first reference.
    return scatter ? static_cast<cISndGridPlayer*>(scatter) : nullptr;
}

bool cSndGridScatter::QueryInterface(Uint32 iid, void** out)
{
    // An id that matches nothing leaves *out untouched and takes no reference.
    if (iid == kKWUnknownIID || iid == kSndGridScatterIID)
        *out = static_cast<cISndGridScatter*>(this);
    else if (iid == kSndGridPlayerIID)
        *out = static_cast<cISndGridPlayer*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cSndGridScatter::Release()
{
    // A count of 0 or 1 both end here, so releasing an object nobody referenced yet destroys it
    // too.
    if (mRefCount < 2)
    {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cSndGridScatter::IsTestOutput() const
{
    // Before Init there is no service, which counts as normal output.
    return mpEvents && mpEvents->IsTestOutputMode();
}

bool cSndGridScatter::LoadFromResource(const cKWPersistResourceKey&)
{
    return false;
}

bool cSndGridScatter::Init()
{
    cISndEventService* events = KWGetCachedService23CECBA0();
    mpEvents = events;
    return events != nullptr;
}

bool cSndGridScatter::LoadFromFile(const cIKWString& path, Uint32 gridId)
{
    return AddGrid(path, gridId);
}

bool cSndGridScatter::AddGrid(const cIKWString& path, Uint32 gridId)
{
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cISndGridPlayer> player;
    if (!com || !com->GetClassObject(kSndGridPlayerClassID, kSndGridPlayerIID, player.AsPPVoid()) ||
        !player)
        return false;
    // The maps are touched only after the load worked, so a bad file leaves the grid already
    // stored under this id in place.
    if (!player->LoadFromFile(path))
        return false;
    // Voices of a replaced grid may still be listed here.
    if (mPlayers.count(gridId))
    {
        // The old player must still be in mPlayers here, since SetGridEnabled looks it up to stop
        // its voices and Rebuild then drops them from the window map.
        SetGridEnabled(gridId, false);
        mActive.clear();
    }
    mPlayers[gridId] = player;
    mTables[gridId] = player->GetTable();
    // A new grid starts disabled and stays silent until SetGridEnabled turns it on. The values
    // passed on below therefore need no further Rebuild.
    SetGridEnabled(gridId, false);
    player->SetVolume(mVolume);
    player->SetColumnPermille(mColumnPermille);
    player->SetRowPermille(mRowPermille);
    player->SetTagValue(mTagValue);
    return true;
}

cSndGridTable* cSndGridScatter::GetTable(Uint32 gridId)
{
    for (const auto& [id, table] : mTables)
        if (id == gridId)
            return table;
    return nullptr;
}

bool cSndGridScatter::SetGridEnabled(Uint32 gridId, bool enabled)
{
    mEnabled[gridId] = enabled;
    const auto found = mPlayers.find(gridId);
    if (!enabled && found != mPlayers.end())
    {
        cISndGridPlayer* player = found->second.get();
        for (Sint32 row = player->GetWindowFirstRow(); row <= player->GetWindowLastRow(); ++row)
            for (Sint32 column = player->GetWindowFirstColumn();
                 column <= player->GetWindowLastColumn(); ++column)
                if (cSndGridVoice* voice = player->GetVoice(row, column))
                    voice->Stop();
    }
    Rebuild();
    return true;
}

void cSndGridScatter::Rebuild()
{
    // The map and the counters keep their last values in this mode; Update returns early as well.
    if (IsTestOutput())
        return;
    mWindowVoices.clear();
    mWindowVoiceCount = mTotalWeight = mEnabledGridCount = 0;
    for (const auto& [id, player] : mPlayers)
    {
        const auto enabled = mEnabled.find(id);
        // A grid stored under id 0 never contributes voices, though GetTable still finds it. An id
        // without an entry in mEnabled counts as disabled.
        if (id == 0 || enabled == mEnabled.end() || !enabled->second)
            continue;
        ++mEnabledGridCount;
        for (Sint32 row = player->GetWindowFirstRow(); row <= player->GetWindowLastRow(); ++row)
            for (Sint32 column = player->GetWindowFirstColumn();
                 column <= player->GetWindowLastColumn(); ++column)
                if (cSndGridVoice* voice = player->GetVoice(row, column))
                {
                    // The running count doubles as the key, so keys go from 0 to mWindowVoiceCount
                    // - 1 without gaps.
                    mWindowVoices[mWindowVoiceCount] = voice;
                    // A negative weight counts as 0, and the sum is formed in 64 bits and held at
                    // the largest Sint32. A voice without a cell takes a key but adds no weight.
                    if (cSndGridCell* cell = voice->GetCell())
                        mTotalWeight = Sint32(std::min<Sint64>(
                            Sint64(mTotalWeight) + std::max(0, cell->GetWeightClass()),
                            0x7fffffff));
                    ++mWindowVoiceCount;
                }
    }
}

bool cSndGridScatter::Start()
{
    // A second Start must not register the object twice.
    if (mbStarted)
        return true;
    if (mpEvents)
        mpEvents->AddUpdateClient(static_cast<cISndUpdatable*>(this), kSndGridScatterUpdateGroup);
    mClock.Reset();
    mClock.Start();
    // Taken right after the reset, so the first voice comes one full interval after Start.
    mLastTrigger = mClock.GetElapsedTime();
    mbStarted = true;
    return true;
}

bool cSndGridScatter::Stop()
{
    if (!mbStarted)
        return true;
    if (mpEvents)
        mpEvents->RemoveUpdateClient(static_cast<cISndUpdatable*>(this));
    // Only the updates end here; voices already sounding are not stopped.
    mbStarted = false;
    return true;
}

bool cSndGridScatter::SetVolume(Sint32 volume)
{
    mVolume = volume;
    for (cSndGridVoice* voice : mActive)
        voice->SetVolume(volume);
    return true;
}

bool cSndGridScatter::FadeTo(Uint32, Sint32, bool stopWhenDone)
{
    mbFadeRequested = true;
    mbStopWhenFaded = stopWhenDone;
    return true;
}

bool cSndGridScatter::SetRowPermille(Sint32 permille)
{
    mRowPermille = permille;
    for (auto& [id, player] : mPlayers)
        player->SetRowPermille(permille);
    // The new row can move the players' windows, so the collected voices have to be gathered
    // again.
    Rebuild();
    return true;
}

bool cSndGridScatter::SetColumnPermille(Sint32 permille)
{
    mColumnPermille = permille;
    for (auto& [id, player] : mPlayers)
        player->SetColumnPermille(permille);
    Rebuild();
    return true;
}

bool cSndGridScatter::SetTagValue(Sint32 value)
{
    mTagValue = value;
    for (auto& [id, player] : mPlayers)
        player->SetTagValue(value);
    Rebuild();
    return true;
}

bool cSndGridScatter::SetIntensity(Sint32 percent)
{
    mIntensity = percent;
    Rebuild();
    return true;
}

bool cSndGridScatter::SetHold(bool hold)
{
    mbHold = hold;
    return true;
}

bool cSndGridScatter::SetScatterValue(Sint32 value)
{
    mScatterValue = value;
    return true;
}

bool cSndGridScatter::Reseed(Uint32 seed)
{
    for (auto& [id, player] : mPlayers)
        player->Reseed(seed);
    if (!mPlayers.empty())
        mRandom.Seed(seed);
    Rebuild();
    return true;
}

void cSndGridScatter::SetResourceKey(const cKWPersistResourceKey* key)
{
    if (key)
        mKey = *key;
}

bool cSndGridScatter::Update(Uint32)
{
    if (IsTestOutput())
        return true;
    // Erasing invalidates the iterator, so one finished voice at most leaves per update and the
    // others follow on later ones.
    for (auto it = mActive.begin(); it != mActive.end(); ++it)
        if (!(*it)->IsPlaying())
        {
            mActive.erase(it);
            break;
        }
    // Seconds between triggers shrink as grids are enabled: one grid gives 6, three give 4, five
    // or more give 2.
    const Uint32 interval = Uint32(std::max(2, 7 - mEnabledGridCount));
    if (mVolume != 0 && mClock.GetElapsedTime() - mLastTrigger > interval * 1000)
    {
        if (mActive.size() < kSndGridScatterMaxVoices && mWindowVoiceCount > 0)
        {
            // Walks the running sum until it reaches the draw. With weights 1 and 3, a draw of 1
            // takes the first voice and a draw of 2 or 3 the second.
            const Uint32 r = mRandom.Uniform(Uint32(std::max(0, mTotalWeight)));
            Sint64 sum = 0;
            for (const auto& [index, voice] : mWindowVoices)
            {
                if (cSndGridCell* cell = voice->GetCell())
                    sum += std::max(0, cell->GetWeightClass());
                if (Sint64(r) <= sum)
                {
                    mActive.push_back(voice);
                    // Play hands the stored volume factor and position to the sound it starts, so
                    // both have to be settled before it.
                    voice->SetVolume(mVolume);
                    // With every position disabled the voice plays where it played last.
                    mEmitters.Pick(*voice, mRandom);
                    voice->Play();
                    break;
                }
            }
        }
        // The timer restarts even when four voices were sounding or the window was empty; a missed
        // trigger is not made up.
        mClock.Reset();
        mClock.Start();
        mLastTrigger = 0;
    }
    // OnBeat brings a finished one-shot voice back to idle, and Play refuses a voice in any other
    // state.
    for (cSndGridVoice* voice : mActive)
        voice->OnBeat();
    return true;
}
