/*
 * Turns a table of sound cells into a running mix: a beat clock decides when, a movable window
 * over rows and columns decides where, and weighted draws decide which cell starts or retires.
 * Loading supplies the table, Init makes a voice per cell, Start sets the clock and joins the
 * event service, and Update works off due beats through ProcessBeat. Fades run on their own timer.
 * One lock is shared by all players; the fade timer and Update only try it, because its holder may
 * be waiting for them.
 */
#include "audio/engine/grid/cSndGridPlayer.h"

#include "audio/cISndEventService.h"
#include "audio/engine/grid/cSndGridCell.h"
#include "audio/engine/grid/cSndGridTable.h"
#include "audio/engine/grid/cSndGridVoice.h"
#include "framework/KWSystemServices.h"
#include "framework/cKWCallbackClient.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXPathParts.h"
#include "util/cPXTimer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <set>
#include <vector>

namespace
{
constexpr Uint32 kSndGridPlayerUpdateGroup = 250;
constexpr Uint32 kSndGridDayMs = 86400000;
// A tempo far beyond music would otherwise make one update walk millions of beats; the beats
// still due come with the next updates.
constexpr Sint32 kSndGridMaxBeatsPerUpdate = 64;

// Acceptance of a cell by its weight class.
constexpr Sint32 kSndGridAcceptance[21] = {
    0,     600,   1500,  3000,  7500,  12000,  15000,  18000,  21000,    25500,   32767,
    36000, 45000, 58000, 67500, 90000, 120000, 210000, 300000, 40000000, 40000000};

// Saturates instead of wrapping: 3000000000 becomes 2147483647, where a plain cast would turn
// negative. Sums and products in the player are formed in 64 bits first and then brought back
// through here.
Sint32 SndGridClampToInt(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}
} // namespace

cPXCriticalSection& SndGridPlayerLock()
{
    // The holder may take it again, as FadeTo does when it calls SetVolume, so the lock has to
    // stay recursive.
    static cPXCriticalSection lock;
    return lock;
}

sSndGridEmitters::sSndGridEmitters()
{
    // Switches on the four places beside the centre. Rows spread along x and columns along z: row
    // 0, column 1 lies at x -100, z 0, and row 1, column 0 at x 0, z 100.
    enabled[0][1] = enabled[1][0] = enabled[1][2] = enabled[2][1] = true;
    for (Sint32 row = 0; row < 3; ++row)
        for (Sint32 column = 0; column < 3; ++column)
        {
            x[row][column] = 100 * (row - 1);
            z[row][column] = 100 * (1 - column);
        }
}

bool sSndGridEmitters::SetLastRowIndex(Uint32 index)
{
    // The index is inclusive, so 2 is the highest and makes Pick scan all three rows.
    if (index >= 3)
        return false;
    lastRowIndex = index;
    return true;
}

bool sSndGridEmitters::SetLastColumnIndex(Uint32 index)
{
    if (index >= 3)
        return false;
    lastColumnIndex = index;
    return true;
}

bool sSndGridEmitters::SetEnabled(Uint32 row, Uint32 column, bool on)
{
    if (row >= 3 || column >= 3)
        return false;
    enabled[row][column] = on;
    return true;
}

bool sSndGridEmitters::SetPosition(Uint32 row, Uint32 column, Sint32 atX, Sint32 atY, Sint32 atZ)
{
    if (row >= 3 || column >= 3)
        return false;
    x[row][column] = atX;
    y[row][column] = atY;
    z[row][column] = atZ;
    return true;
}

bool sSndGridEmitters::Pick(cSndGridVoice& voice, cPXRandom& random)
{
    Uint32 count = 0;
    for (Uint32 row = 0; row <= lastRowIndex; ++row)
        for (Uint32 column = 0; column <= lastColumnIndex; ++column)
            count += enabled[row][column] ? 1 : 0;
    // With no emitter enabled in the scanned area the voice is left untouched and false is
    // returned.
    if (count == 0)
        return false;
    // Each enabled emitter gets a share of 1000. The last one used is skipped below but still
    // counted here, so its share means staying put: with 4 enabled, a draw of 1500 takes the
    // second of the other three, and 3500 outlasts them all and keeps the last.
    Uint32 r = random.Uniform(count * 1000);
    bool taken = false;
    for (Uint32 row = 0; row <= lastRowIndex && !taken; ++row)
        for (Uint32 column = 0; column <= lastColumnIndex && !taken; ++column)
        {
            if (!enabled[row][column] || (row == lastRow && column == lastColumn))
                continue;
            if (r < 1000)
            {
                lastRow = row;
                lastColumn = column;
                taken = true;
            }
            else
                r -= 1000;
        }
    voice.SetHeadRelative(headRelative);
    voice.SetDistances(minDistance, maxDistance);
    // Reads the remembered place, which is either the one just taken or the previous one.
    voice.SetPosition(x[lastRow][lastColumn], y[lastRow][lastColumn], z[lastRow][lastColumn]);
    return true;
}

cSndGridPlayer::cSndGridPlayer() = default;

cSndGridPlayer::~cSndGridPlayer()
{
    Shutdown();
}

cIKWUnknown* cSndGridPlayer::Create()
{
    cSndGridPlayer* player = new (std::nothrow) cSndGridPlayer();
    // The cast picks one of the player's bases to stand for the object.
    return player ? static_cast<cISndUpdatable*>(player) : nullptr;
}

bool cSndGridPlayer::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kSndGridPlayerIID)
        return false;
    *out = static_cast<cISndGridPlayer*>(this);
    AddRef();
    return true;
}

Uint32 cSndGridPlayer::Release()
{
    // A count of 0 or 1 ends the player; its destructor runs Shutdown, which frees voices and
    // tables.
    if (mRefCount <= 1)
    {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

Sint32 cSndGridPlayer::TableVolume() const
{
    return mpTable ? mpTable->volume : 1024;
}

// Loading

bool cSndGridPlayer::LoadFromResource(const cKWPersistResourceKey& key)
{
    // The key is stored first, so it stays set even if the load fails.
    SetResourceKey(&key);
    cKWPersistResourceManagerPtr resources;
    if (!resources)
        return false;
    cKWRefPtr<cIKWDBSegment> segment;
    {
        cIKWDBSegment* raw = nullptr;
        if (!resources->FindSegmentForKey(key, &raw) || !raw)
            return false;
        segment.Attach(raw);
    }
    cIKWDBRecord* record = nullptr;
    if (!segment->OpenRecord(key, &record, kKWDBRecordModeRead) || !record)
        return false;
    cSndGridTable* table = new (std::nothrow) cSndGridTable();
    const bool loaded = table && table->LoadFromStream(*record);
    // Closed before the allocation is checked, so the record doesn't stay open on the failing
    // path.
    segment->CloseRecord(record);
    if (!table)
        return false;
    {
        cPXCriticalSectionLock hold(SndGridPlayerLock());
        // The replaced table is kept rather than deleted, as voices may still point into its
        // cells.
        if (mpTable)
            mKeptTables.push_back(mpTable);
        mpTable = table;
    }
    // A table that failed to load is still attached, but Init is not run for it.
    return loaded && Init();
}

bool cSndGridPlayer::LoadFromFile(const cIKWString& path, Uint32)
{
    return LoadFromPath(cPXString(path));
}

bool cSndGridPlayer::LoadFromPath(const cPXString& path)
{
    // Split so that the file name alone can become the player's name in Attach.
    const cPXPathParts parts(path);
    return Load(parts.GetDirectory(), parts.GetNameAndExtension());
}

bool cSndGridPlayer::Load(const cPXString& directory, const cPXString& fileName)
{
    cSndGridTable* table = new (std::nothrow) cSndGridTable();
    if (!table)
        return false;
    // Joined without adding a separator, so the directory has to end in its own.
    cPXString path(directory);
    path.Append(fileName.c_str());
    // An unreadable file still gives a player, with a table of defaults that never sounds.
    table->LoadFromFile(path);
    // Attach takes over the table; Shutdown deletes it.
    return Attach(table, fileName);
}

bool cSndGridPlayer::Attach(cSndGridTable* table, const cPXString& name)
{
    cPXCriticalSectionLock hold(SndGridPlayerLock());
    // The voices of an earlier table point into its cells: it lives until Shutdown.
    if (mpTable && mpTable != table)
        mKeptTables.push_back(mpTable);
    mpTable = table;
    mName = name;
    return Init();
}

cSndGridTable* cSndGridPlayer::GetTable(Uint32)
{
    return mpTable;
}

bool cSndGridPlayer::Init()
{
    cPXCriticalSectionLock hold(SndGridPlayerLock());
    // A second call changes nothing until Shutdown has cleared the flag.
    if (mbInitialised)
        return true;
    // A player that never loaded anything gets a table of defaults, so the code after Init can
    // rely on mpTable.
    if (!mpTable)
        mpTable = new cSndGridTable();
    // Minus one matches no cell, so IsLastHandled rules out nothing at first.
    mLastHandledRow = mLastHandledColumn = -1;
    mLastStartedRow = mLastStartedColumn = -1;
    mVolume = mpTable->volume;
    mColumn = mRow = mSpare1 = 1;
    mColumnRadius = mpTable->columnRadius;
    mRowRadius = mpTable->rowRadius;
    for (Sint32 row = 0; row < mpTable->rows; ++row)
        for (Sint32 column = 0; column < mpTable->columns; ++column)
            if (cSndGridCell* cell = mpTable->GetCell(row, column))
            {
                // Positions without a cell keep a null voice, which is why each walk over mVoices
                // tests the pointer.
                cSndGridVoice* voice = new cSndGridVoice(this);
                voice->SetCell(cell);
                mVoices[row][column] = voice;
            }
    // Needs the position and radii set above. It counts positions, empty ones included;
    // CountWindow, which Start calls, replaces this with a count of real cells.
    mCellsInWindow = 0;
    for (Sint32 row = 0; row < mpTable->rows; ++row)
        for (Sint32 column = 0; column < mpTable->columns; ++column)
            mCellsInWindow += IsInWindow(row, column) ? 1 : 0;
    mbInitialised = true;
    return true;
}

// Control

bool cSndGridPlayer::Start()
{
    cPXCriticalSectionLock hold(SndGridPlayerLock());
    if (!mbInitialised)
        return true;
    // Comes before the test for a started player, so calling Start during a fade-out cancels the
    // stop that would have followed. The volume stays where the fade left it.
    StopFade();
    if (mbStarted)
        return true;
    mbHold = false;
    mTempo = mpTable->tempo;
    const Sint32 beats = mpTable->beatsPerCycle;
    // Begins one beat before the cycle's end, which ProcessBeat treats as a starting beat. With 16
    // beats all three counters become 15 and BeatToMs(15) is 0, so the first Update can start a
    // cell at once.
    mBaseBeat = beats > 2 ? beats - 1 : beats;
    mBeatInCycle = mNextBeat = mBaseBeat;
    CountWindow();
    mpClock = std::make_unique<cPXTimer>(cPXTimer::kMilliseconds);
    mpClock->Start();
    // Needs mbInitialised but not mbStarted. Both position setters recount the window, so the
    // counts fit the table's start position before the first beat.
    SetColumnPermille(mpTable->startColumnPermille);
    SetRowPermille(mpTable->startRowPermille);
    mbStarted = true;
    // Joined last, when the clock and counters are ready for Update.
    if (cISndEventService* events = KWGetCachedService23CECBA0())
        events->AddUpdateClient(static_cast<cISndUpdatable*>(this), kSndGridPlayerUpdateGroup);
    return true;
}

bool cSndGridPlayer::Stop()
{
    cPXCriticalSectionLock hold(SndGridPlayerLock());
    return StopNow();
}

// The body of Stop without the locking; FadeStep calls it with the lock already held.
bool cSndGridPlayer::StopNow()
{
    if (!mbInitialised || !mbStarted)
        return true;
    if (cISndEventService* events = KWGetCachedService23CECBA0())
        events->RemoveUpdateClient(static_cast<cISndUpdatable*>(this));
    // Returns at once when FadeStep has already ended the fade, so the timer client making that
    // call is not destroyed under it.
    StopFade();
    // Update checks for a null clock, and Start makes a new one.
    mpClock.reset();
    for (Sint32 row = 0; row < mpTable->rows; ++row)
        for (Sint32 column = 0; column < mpTable->columns; ++column)
            if (cSndGridVoice* voice = mVoices[row][column]; voice && voice->IsActive())
                voice->Stop();
    mbStarted = false;
    return true;
}

void cSndGridPlayer::DestroyVoices()
{
    for (auto& row : mVoices)
        for (cSndGridVoice*& voice : row)
        {
            delete voice;
            voice = nullptr;
        }
}

bool cSndGridPlayer::Shutdown()
{
    // Done before taking the lock, so the timer is stopped without this thread holding what
    // FadeStep tries to take.
    StopFade();
    cPXCriticalSectionLock hold(SndGridPlayerLock());
    // Has to come before the deletes below, as stopping walks the voices by the table's size.
    if (mbInitialised)
        Stop();
    // Voices first: they point into the tables' cells.
    DestroyVoices();
    delete mpTable;
    mpTable = nullptr;
    for (cSndGridTable* table : mKeptTables)
        delete table;
    mKeptTables.clear();
    // With the flags cleared a later Init can build the player anew.
    mbInitialised = mbStarted = false;
    mpSink.Reset();
    mpSpentFadeClient.reset();
    return true;
}

bool cSndGridPlayer::SetVolume(Sint32 volume)
{
    cPXCriticalSectionLock hold(SndGridPlayerLock());
    return SetVolumeNow(volume);
}

bool cSndGridPlayer::SetVolumeNow(Sint32 volume)
{
    // Before Init the call is accepted but the volume is not kept; Init takes it from the table.
    if (!mbInitialised)
        return true;
    mVolume = volume;
    for (Sint32 row = 0; row < mpTable->rows; ++row)
        for (Sint32 column = 0; column < mpTable->columns; ++column)
            if (cSndGridVoice* voice = mVoices[row][column])
                voice->SetVolume(volume);
    return true;
}

void cSndGridPlayer::SetVolumeAndStart(Sint32 volume)
{
    SetVolume(volume);
    Start();
}

bool cSndGridPlayer::FadeTo(Uint32 durationMs, Sint32 target, bool stopWhenDone)
{
    cPXCriticalSectionLock hold(SndGridPlayerLock());
    if (!mbInitialised || !mbStarted)
        return true;
    // A fade is planned as 20 steps, with the division dropping the remainder. From 1024 to 0 the
    // step is -51; 20 steps reach 4, and the next is clamped to 0 and ends the fade.
    const Sint32 step = SndGridClampToInt((Sint64(target) - mVolume) / 20);
    mFadeStep = step;
    mFadeTarget = target;
    mbStopWhenFaded = stopWhenDone;
    // A distance under 20 gives no step at all, as with 512 to 530, so the target is set directly.
    if (step == 0)
    {
        SetVolume(target);
        if (stopWhenDone)
            Stop();
        return true;
    }
    // A running fade picks up the new step, target and stop flag, and its timer carries on.
    if (mbFading)
        return true;
    // The client kept from the last finished fade can go now, since no fade is running.
    mpSpentFadeClient.reset();
    mpFadeClient = std::make_unique<cKWCallbackClient>();
    mpFadeClient->SetCallback(&cSndGridPlayer::FadeStep, this);
    // The client holds no reference: Shutdown stops it before the player goes.
    mpFadeClient->Start(durationMs / 20, nullptr);
    mbFading = true;
    return true;
}

void cSndGridPlayer::FadeStep(void* context)
{
    cSndGridPlayer* player = static_cast<cSndGridPlayer*>(context);
    cPXCriticalSection& lock = SndGridPlayerLock();
    // Whoever holds the lock may be waiting for this timer: give up the step rather than wait.
    if (lock.GetLockCount() != 0 || !lock.TryLock())
        return;
    // Checked again under the lock, since a fade may have been ended between the timer firing and
    // the lock being taken.
    if (player->mbFading)
    {
        // Added in 64 bits and held within 0 to 1024. A step given up above is not made up for, so
        // the fade then takes longer.
        const Sint32 volume = SndGridClampToInt(
            std::clamp<Sint64>(Sint64(player->mVolume) + player->mFadeStep, 0, 1024));
        player->SetVolumeNow(volume);
        if (player->mFadeStep < 0 && volume <= player->mFadeTarget)
        {
            // The fade must end before StopNow: with mbFading false, StopFade inside it does
            // nothing and leaves the calling client alive.
            player->EndFade(true);
            if (player->mbStopWhenFaded)
                player->StopNow();
        }
        else if (player->mFadeStep > 0 && volume >= player->mFadeTarget)
            player->EndFade(true);
    }
    lock.Unlock();
}

// Expects the lock to be held. A client ended from its own callback is parked in mpSpentFadeClient
// until the next fade or Shutdown frees it.
void cSndGridPlayer::EndFade(bool fromStep)
{
    if (!mbFading)
        return;
    if (mpFadeClient)
        mpFadeClient->Stop();
    mbFading = false;
    // The client whose call this is must outlive the call.
    if (fromStep)
        mpSpentFadeClient = std::move(mpFadeClient);
    else
        mpFadeClient.reset();
}

void cSndGridPlayer::StopFade()
{
    if (!mbFading)
        return;
    if (mpFadeClient)
        mpFadeClient->Stop();
    {
        cPXCriticalSectionLock hold(SndGridPlayerLock());
        mbFading = false;
    }
    // Tested again because a FadeStep running in the meantime may have moved the client away
    // through EndFade.
    if (mpFadeClient)
        mpFadeClient->Stop();
    mpFadeClient.reset();
}

Sint32 cSndGridPlayer::ClampPosition(Sint32 permille, Sint32 count, Sint32 radius,
                                     bool rowAxis) const
{
    Sint64 c = Sint64(count) * permille / 1000;
    if (mpTable->zoned != 0)
    {
        // Snaps to the middle of a zone as wide as the window. With 10 columns, radius 1 and
        // permille 500, c is 5, the zone is 3 wide and the result is 5 / 3 * 3 + 1 = 4. The width
        // is odd, so it is never a zero divisor.
        const Sint64 width = 2 * Sint64(radius) + 1;
        c = (c / width) * width + radius;
    }
    if (rowAxis)
    {
        // Keeps the whole window inside the table where it fits: for 10 rows, radius 1 and
        // permille 1000, c goes from 10 to 8 and the window covers 7 to 9.
        if (c >= count - radius)
            c = count - radius - 1;
        if (c < radius)
            c = radius;
        if (c > count - 1)
            c = count - 1;
        if (c < 0)
            c = 0;
    }
    else
    {
        if (c >= count - radius)
            c = count - radius - 1;
        if (c < radius)
            c = radius;
        if (c < 0)
            c = 0;
        // The order of these tests matters for an empty axis: a count of 0 ends at -1 here but at
        // 0 for rows.
        if (c >= count)
            c = count - 1;
    }
    return SndGridClampToInt(c);
}

bool cSndGridPlayer::SetRowPermille(Sint32 permille)
{
    if (!mbInitialised)
        return true;
    mRow = ClampPosition(permille, mpTable->rows, mRowRadius, true);
    // The window has moved, so the counts behind the acceptance odds and the voice target must
    // follow.
    CountWindow();
    return true;
}

bool cSndGridPlayer::SetColumnPermille(Sint32 permille)
{
    if (!mbInitialised)
        return true;
    mColumn = ClampPosition(permille, mpTable->columns, mColumnRadius, false);
    CountWindow();
    return true;
}

bool cSndGridPlayer::SetTagValue(Sint32 value)
{
    if (mbInitialised)
        mTagValue = value;
    return true;
}

bool cSndGridPlayer::SetIntensity(Sint32 percent)
{
    if (mbInitialised)
        mIntensity = percent;
    return true;
}

bool cSndGridPlayer::SetHold(bool hold)
{
    if (mbInitialised)
        mbHold = hold;
    return true;
}

bool cSndGridPlayer::SetTempo(Sint32 bpm)
{
    cPXCriticalSectionLock hold(SndGridPlayerLock());
    if (!mbStarted || mTempo == bpm)
        return true;
    mTempo = bpm;
    // BeatToMs applies one tempo to the whole time since the clock started, so a new tempo needs a
    // new start.
    mpClock->Stop();
    mpClock->Start();
    mNextBeat = SndGridClampToInt(Sint64(mBaseBeat) + mBeatInCycle);
    return true;
}

Sint32 cSndGridPlayer::GetWindowFirstRow()
{
    return std::max(0, mRow - mRowRadius);
}

Sint32 cSndGridPlayer::GetWindowLastRow()
{
    const Sint32 last = mRow + mRowRadius;
    const Sint32 rows = mpTable ? mpTable->rows : 0;
    // Without a table this gives -1 or less, so loops from the first row to the last one don't
    // run.
    return last >= rows ? rows - 1 : last;
}

Sint32 cSndGridPlayer::GetWindowFirstColumn()
{
    return std::max(0, mColumn - mColumnRadius);
}

Sint32 cSndGridPlayer::GetWindowLastColumn()
{
    const Sint32 last = mColumn + mColumnRadius;
    const Sint32 columns = mpTable ? mpTable->columns : 0;
    return last >= columns ? columns - 1 : last;
}

cSndGridVoice* cSndGridPlayer::GetVoice(Sint32 row, Sint32 column)
{
    // Bounds are those of the voice array, not of the table; a position inside the array but
    // without a cell gives null as well.
    if (row < 0 || column < 0 || row >= 64 || column >= 64)
        return nullptr;
    return mVoices[row][column];
}

bool cSndGridPlayer::Reseed(Uint32 seed)
{
    cPXCriticalSectionLock hold(SndGridPlayerLock());
    mRandom.Seed(seed);
    mBeatInCycle = 0;
    mNextBeat = 1;
    mBaseBeat = 0;
    mLastHandledRow = mLastHandledColumn = 0;
    mLastStartedRow = mLastStartedColumn = 0;
    if (mpTable)
        CountWindow();
    if (mbStarted)
    {
        // A running player is restarted so that the run begins from the seed. Start also returns
        // the window to the table's starting position and sets the beat counters itself.
        Stop();
        Start();
    }
    return true;
}

bool cSndGridEmitterPlayer::SetHeadRelative(bool headRelative)
{
    mEmitters.headRelative = headRelative;
    return true;
}

bool cSndGridEmitterPlayer::SetEmitterDistances(Uint32 minDistance, Uint32 maxDistance)
{
    mEmitters.minDistance = minDistance;
    mEmitters.maxDistance = maxDistance;
    return true;
}

bool cSndGridEmitterPlayer::SetEmitterLastRowIndex(Uint32 index)
{
    return mEmitters.SetLastRowIndex(index);
}

bool cSndGridEmitterPlayer::SetEmitterLastColumnIndex(Uint32 index)
{
    return mEmitters.SetLastColumnIndex(index);
}

bool cSndGridEmitterPlayer::SetEmitterEnabled(Uint32 row, Uint32 column, bool enabled)
{
    return mEmitters.SetEnabled(row, column, enabled);
}

bool cSndGridEmitterPlayer::SetEmitterPosition(Uint32 row, Uint32 column, Sint32 x, Sint32 y, Sint32 z)
{
    return mEmitters.SetPosition(row, column, x, y, z);
}

void cSndGridPlayer::SetResourceKey(const cKWPersistResourceKey* key)
{
    if (key)
        mKey = *key;
}

bool cSndGridPlayer::SetName(const cPXString& name)
{
    mName = name;
    return true;
}

bool cSndGridPlayer::SetRadius(Sint32 rowRadius, Sint32 columnRadius)
{
    // The counts for the window keep their old values until the next CountWindow, which the
    // position setters, Start and Reseed call.
    mRowRadius = rowRadius;
    mColumnRadius = columnRadius;
    return true;
}

bool cSndGridPlayer::GetRadius(Sint32& rowRadius, Sint32& columnRadius) const
{
    rowRadius = mRowRadius;
    columnRadius = mColumnRadius;
    return true;
}

void cSndGridPlayer::SetPair(Sint32 a, Sint32 b)
{
    mPairA = a;
    mPairB = b;
}

// Beat clock and the choice of cells

Uint32 cSndGridPlayer::BeatToMs(Sint32 beat) const
{
    // The largest possible time, so at tempo 0 no beat falls due.
    if (mTempo == 0)
        return 0xFFFFFFFFu;
    // Milliseconds from the base beat: at tempo 120 with base 15, beat 16 is due at 500 and beat
    // 19 at 2000.
    return static_cast<Uint32>(SndGridClampToInt((Sint64(beat) - mBaseBeat) * 60000 / mTempo));
}

bool cSndGridPlayer::IsInWindow(Sint32 row, Sint32 column) const
{
    return std::abs(Sint64(row) - mRow) <= mRowRadius &&
           std::abs(Sint64(column) - mColumn) <= mColumnRadius;
}

void cSndGridPlayer::CountWindow()
{
    mCellsInWindow = 0;
    mGroupsInWindow = 0;
    std::set<Sint32> groups;
    for (Sint32 row = GetWindowFirstRow(); row <= GetWindowLastRow(); ++row)
        for (Sint32 column = GetWindowFirstColumn(); column <= GetWindowLastColumn(); ++column)
            if (cSndGridCell* cell = mpTable->GetCell(row, column))
            {
                ++mCellsInWindow;
                // An ungrouped cell counts alone and a group counts once, since its cells aren't
                // meant to sound together. Cells with groups 0, 0, 3, 3 and 5 give 5 cells but 4
                // groups.
                if (cell->GetGroup() == 0)
                    ++mGroupsInWindow;
                else
                    groups.insert(cell->GetGroup());
            }
    mGroupsInWindow += static_cast<Sint32>(groups.size());
}

Sint32 cSndGridPlayer::TargetVoices() const
{
    if (!mpTable)
        return 0;
    // A table with one column or row would divide by zero, so 1 is used instead.
    const Sint64 columnDivisor = mpTable->columns - 1 == 0 ? 1 : mpTable->columns - 1;
    const Sint64 rowDivisor = mpTable->rows - 1 == 0 ? 1 : mpTable->rows - 1;
    // Three parts, each rounded by itself. Intensity 50 with base 8 gives 4; column 4 of 11 with 6
    // per column gives 5 * 6 / 10 = 3; row 0 of a single row with 2 per row gives 2. The target is
    // 9 before the cap.
    const Sint64 target = Sint64(mIntensity) * mpTable->densityBase / 100 +
                          (Sint64(mColumn) + 1) * mpTable->densityPerColumn / columnDivisor +
                          (Sint64(mRow) + 1) * mpTable->densityPerRow / rowDivisor;
    // More voices than groups in the window could not find cells to play.
    return SndGridClampToInt(std::min<Sint64>(target, mGroupsInWindow));
}

Sint32 cSndGridPlayer::VoiceLimit() const
{
    if (!mpTable)
        return 0;
    // Scales with intensity: a limit of 10 at 75 percent allows 7 voices, and at 0 percent none.
    return SndGridClampToInt(Sint64(mpTable->voiceLimit) * mIntensity / 100);
}

Sint32 cSndGridPlayer::CountActive() const
{
    Sint32 count = 0;
    // The table is tested in the loop condition, so a player without one counts zero.
    for (Sint32 row = 0; mpTable && row < mpTable->rows; ++row)
        for (Sint32 column = 0; column < mpTable->columns; ++column)
            if (cSndGridVoice* voice = mVoices[row][column])
                count += voice->IsActive() ? 1 : 0;
    return count;
}

Sint32 cSndGridPlayer::CountRetiring() const
{
    Sint32 count = 0;
    for (Sint32 row = 0; mpTable && row < mpTable->rows; ++row)
        for (Sint32 column = 0; column < mpTable->columns; ++column)
            if (cSndGridVoice* voice = mVoices[row][column])
                count += voice->IsRetiring() ? 1 : 0;
    return count;
}

Sint32 cSndGridPlayer::CountPlaying() const
{
    Sint32 count = 0;
    for (Sint32 row = 0; mpTable && row < mpTable->rows; ++row)
        for (Sint32 column = 0; column < mpTable->columns; ++column)
            if (cSndGridVoice* voice = mVoices[row][column])
                count += voice->IsPlaying() ? 1 : 0;
    return count;
}

bool cSndGridPlayer::IsLastHandled(Sint32 row, Sint32 column) const
{
    return row == mLastHandledRow && column == mLastHandledColumn;
}

// Rates a cell for starting: 0 rejects it, 1 means it passed the draw, 2 that it belongs to the
// wanted group, and 100 or 101 that it has class 20 without or with that group. Class 20 therefore
// beats a group match.
Sint32 cSndGridPlayer::CellScore(Sint32 row, Sint32 column, Sint32 group)
{
    cSndGridCell* cell = mpTable->GetCell(row, column);
    cSndGridVoice* voice = GetVoice(row, column);
    if (!cell || !voice || voice->IsDisabled() || voice->IsActive() || !IsInWindow(row, column) ||
        IsLastHandled(row, column))
        return 0;
    const Sint32 rows = mpTable->rows;
    const Sint32 columns = mpTable->columns;
    if (cell->GetGroup() != 0)
        for (Sint32 r = 0; r < rows; ++r)
            for (Sint32 c = 0; c < columns; ++c)
            {
                cSndGridVoice* other = mVoices[r][c];
                // Another cell of the group blocks this one unless it is retiring. That exception
                // lets a successor start on the same beat.
                if (other && other->GetCell() && other->GetCell()->GetGroup() == cell->GetGroup() &&
                    other->IsActive() && !other->IsRetiring())
                    return 0;
            }
    for (const sSndGridCellPair& pair : cell->GetExcludedCells())
    {
        // Pairs come from the table's text, so their range is checked before they index the
        // voices.
        if (pair.row < 0 || pair.column < 0 || pair.row >= rows || pair.column >= columns)
            continue;
        cSndGridVoice* other = mVoices[pair.row][pair.column];
        if (other && other->IsActive() && !other->IsRetiring())
            return 0;
    }
    const Sint32 weightClass = std::clamp(cell->GetWeightClass(), 0, 20);
    // The clamped class is written back to the cell, so later readers get it within 0 to 20.
    cell->SetWeightClass(weightClass);
    if (weightClass == 0)
        return 0;
    const bool groupMatch = group != 0 && cell->GetGroup() == group;
    if (weightClass == 20)
        return groupMatch ? 101 : 100;
    // Guards the division below when the window was counted as empty.
    if (mCellsInWindow == 0)
        mCellsInWindow = 10;
    // Returns before the draw, so a group match uses up no random number.
    if (groupMatch)
        return 2;
    // The player's own generator stands for the C library's rand(), so a seed repeats a run.
    const Sint32 draw = Sint32(mRandom.NextRaw() & 0x7fff);
    // The share shrinks as the window grows. Class 10 with 9 cells has 32767 / 9 = 3640, so about
    // 11 draws in 100 pass; class 19 with 9 cells has a bound above 32767 and passes each time.
    return draw < kSndGridAcceptance[weightClass] / mCellsInWindow ? 1 : 0;
}

bool cSndGridPlayer::ChooseCellToStart(Sint32& row, Sint32& column, Sint32 group)
{
    // One draw serves both axes, with a separate byte for each.
    const Uint32 r = mRandom.NextRaw();
    const Sint32 rows = mpTable->rows;
    const Sint32 columns = mpTable->columns;
    // Picks a random row of the window: with row 5, radius 1 and a byte of 200, 200 % 3 = 2 leads
    // to row 6. The clamp covers windows that reach over the table's edge.
    const Sint32 startRow = std::clamp(
        Sint32(((r >> 8) & 0xFF) % Uint32(2 * mRowRadius + 1)) + mRow - mRowRadius, 0, rows - 1);
    const Sint32 startColumn =
        std::clamp(Sint32((r & 0xFF) % Uint32(2 * mColumnRadius + 1)) + mColumn - mColumnRadius, 0,
                   columns - 1);
    const Sint32 firstRow = GetWindowFirstRow();
    const Sint32 lastRow = GetWindowLastRow();
    const Sint32 firstColumn = GetWindowFirstColumn();
    const Sint32 lastColumn = GetWindowLastColumn();
    std::vector<Sint32> rowOrder;
    std::vector<Sint32> columnOrder;
    // Visits from the random start to the window's end and then wraps to its beginning, so 4 to 6
    // started at 6 gives 6, 4, 5.
    for (Sint32 i = startRow; i <= lastRow; ++i)
        rowOrder.push_back(i);
    for (Sint32 i = firstRow; i < startRow; ++i)
        rowOrder.push_back(i);
    for (Sint32 i = startColumn; i <= lastColumn; ++i)
        columnOrder.push_back(i);
    for (Sint32 i = firstColumn; i < startColumn; ++i)
        columnOrder.push_back(i);
    Sint32 best = 0;
    for (Sint32 visitRow : rowOrder)
        for (Sint32 visitColumn : columnOrder)
        {
            const Sint32 score = CellScore(visitRow, visitColumn, group);
            // Strictly greater, so the first cell visited wins among equals, and the random start
            // keeps that from favouring low indices. If nothing scores, row and column are left
            // alone.
            if (score > best)
            {
                best = score;
                row = visitRow;
                column = visitColumn;
            }
        }
    return best > 0;
}

bool cSndGridPlayer::ChooseCellToRetire(Sint32& row, Sint32& column)
{
    const Uint32 r = mRandom.NextRaw();
    const Sint32 rows = mpTable->rows;
    const Sint32 columns = mpTable->columns;
    // Starts anywhere in the table, not just in the window, because this first pass looks for
    // voices the window has left behind.
    const Sint32 startRow = Sint32(((r >> 8) & 0xFF) % Uint32(rows));
    const Sint32 startColumn = Sint32((r & 0xFF) % Uint32(columns));
    for (Sint32 i = 0; i < rows; ++i)
    {
        const Sint32 visitRow = (startRow + i) % rows;
        for (Sint32 j = 0; j < columns; ++j)
        {
            const Sint32 visitColumn = (startColumn + j) % columns;
            cSndGridVoice* voice = mVoices[visitRow][visitColumn];
            if (voice && voice->IsPlaying() && !IsInWindow(visitRow, visitColumn) &&
                !voice->IsRetiring())
            {
                row = visitRow;
                column = visitColumn;
                return true;
            }
        }
    }
    // Nothing is playing outside the window, so one inside is drawn at random. Class 20 cells are
    // spared.
    std::vector<std::pair<Sint32, Sint32>> candidates;
    for (Sint32 visitRow = GetWindowFirstRow(); visitRow <= GetWindowLastRow(); ++visitRow)
        for (Sint32 visitColumn = GetWindowFirstColumn(); visitColumn <= GetWindowLastColumn();
             ++visitColumn)
        {
            cSndGridVoice* voice = mVoices[visitRow][visitColumn];
            if (voice && voice->IsPlaying() && !voice->IsRetiring() && voice->GetCell() &&
                voice->GetCell()->GetWeightClass() != 20)
                candidates.emplace_back(visitRow, visitColumn);
        }
    if (candidates.empty())
        return false;
    const auto& chosen = candidates[mRandom.NextRaw() % Uint32(candidates.size())];
    row = chosen.first;
    column = chosen.second;
    return true;
}

void cSndGridPlayer::StopCell(Sint32 row, Sint32 column)
{
    // Remembered even if the voice is silent; CellScore then passes over this cell until another
    // one is handled.
    mLastHandledRow = row;
    mLastHandledColumn = column;
    if (cSndGridVoice* voice = GetVoice(row, column); voice && voice->IsActive())
        voice->Stop();
}

bool cSndGridPlayer::ToggleCell(Sint32 row, Sint32 column)
{
    cSndGridVoice* voice = GetVoice(row, column);
    if (!voice)
        return true;
    if (voice->IsActive())
    {
        StopCell(row, column);
        return true;
    }
    // A cell without an available emitter stays silent, and the call still answers true.
    if (PickEmitter(*voice))
    {
        voice->SetCell(mpTable->GetCell(row, column));
        voice->Play();
    }
    return true;
}

void cSndGridPlayer::ProcessBeat(Sint32 target, Sint32 limit, Sint32& rememberedGroup)
{
    // Wide, as a table's count of beats may be any number.
    const Sint64 beats = mpTable->beatsPerCycle;
    // Voices change on two beats of a cycle: with 16 beats these are 15 and 10. For a cycle of 6
    // or fewer the second never matches, as positions run from 1.
    const bool startBeat = mBeatInCycle == beats - 1 || mBeatInCycle == beats - 6;
    Sint32 retiredClass = 0;
    Sint32 row = 0;
    Sint32 column = 0;
    // Retiring happens in zoned tables only, and only when enough voices already play, so it makes
    // room for a change instead of thinning the mix.
    if (startBeat && CountPlaying() >= target && !mbHold && mpTable->zoned != 0 &&
        ChooseCellToRetire(row, column))
    {
        cSndGridVoice* voice = mVoices[row][column];
        // Marked before a start is tried: the retiring voice no longer counts as sounding or
        // blocks its group.
        voice->SetRetire(true);
        if (cSndGridCell* cell = voice->GetCell(); cell && cell->GetGroup() != 0)
        {
            // Lives in the caller, so the preference for this group lasts over the remaining beats
            // of the same update.
            rememberedGroup = cell->GetGroup();
            retiredClass = cell->GetWeightClass();
        }
    }
    const Sint32 sounding = CountActive() - CountRetiring();
    if (startBeat && mIntensity != 0 && sounding < limit && !mbHold && !mbFading)
    {
        bool found = ChooseCellToStart(row, column, rememberedGroup);
        // Each try draws anew, so a cell refused before may pass now. A retired cell of class 19
        // earns up to two more tries for a successor.
        for (int retry = 0; !found && rememberedGroup != 0 && retiredClass == 19 && retry < 2;
             ++retry)
            found = ChooseCellToStart(row, column, rememberedGroup);
        // Below the target there is one more try; between target and limit a miss is accepted.
        if (!found && sounding < target)
            found = ChooseCellToStart(row, column, rememberedGroup);
        cSndGridVoice* voice = found ? mVoices[row][column] : nullptr;
        if (voice && PickEmitter(*voice))
        {
            // The cell is fetched afresh from the current table before playing.
            voice->SetCell(mpTable->GetCell(row, column));
            voice->SetSink(mpSink.get());
            voice->Play();
            mLastStartedRow = row;
            mLastStartedColumn = column;
        }
    }
    for (Sint32 r = 0; r < mpTable->rows; ++r)
        for (Sint32 c = 0; c < mpTable->columns; ++c)
            if (cSndGridVoice* voice = mVoices[r][c])
                voice->OnBeat();
    // Positions run from 1 to the cycle's length and then return to 1.
    mBeatInCycle = mBeatInCycle >= beats ? 1 : mBeatInCycle + 1;
    // A table of ever so many beats holds at the last one rather than overflowing.
    mNextBeat = SndGridClampToInt(Sint64(mNextBeat) + 1);
}

bool cSndGridPlayer::Update(Uint32)
{
    cPXCriticalSection& lock = SndGridPlayerLock();
    // A thread that holds the lock may be waiting for the event service's update walk that
    // called this: the due beats come with the next update instead.
    if (!lock.TryLock())
        return true;
    if (mbInitialised && mbStarted && !mbPaused && mpClock)
    {
        // Target, limit and time are read once, so all beats caught up in this call use the same
        // values.
        const Sint32 target = TargetVoices();
        const Sint32 limit = VoiceLimit();
        const Uint32 now = mpClock->GetElapsedTime();
        Sint32 rememberedGroup = 0;
        // At tempo 120 the cap of 64 beats covers 32 seconds of backlog in one call.
        for (Sint32 done = 0; done < kSndGridMaxBeatsPerUpdate && BeatToMs(mNextBeat) <= now;
             ++done)
        {
            if (now > kSndGridDayMs)
            {
                // After a day the count begins again. Base and next beat become equal, so that
                // beat is due at time 0 of the restarted clock and the next update plays it.
                mBaseBeat = mNextBeat = mBeatInCycle = mpTable->beatsPerCycle;
                mpClock->Start();
                break;
            }
            ProcessBeat(target, limit, rememberedGroup);
        }
    }
    lock.Unlock();
    return true;
}
