/*
 * Sorts positioned instances of each scape into groups by distance and plays sounds for a group
 * according to how many members it holds. Adding an instance, or moving one too far, goes through
 * _Place, which picks or makes a group; _Evaluate then compares the member count with the sound
 * definitions and posts start, stop, level and position events. OnIdle raises the levels of new
 * groups call by call. The scapes are guarded by mScapesLock, and methods call each other while
 * holding it, so the lock must let its own thread in again. Init has to obtain the event service
 * first, since posts without it are dropped.
 */
#include "audio/game/cVYRAudioScapeManager.h"

#include "audio/cISndDataSourceManager.h"
#include "audio/cISndEventService.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cKWFrameWork.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace
{
// Positions come from data: NaN gives 0 and values past the range stop at its ends.
Uint32 ScapeWhole(Float32 value)
{
    // Tested first because NaN fails the comparisons of the clamp, and converting it to an integer
    // is undefined.
    if (std::isnan(value))
        return 0;
    // The clamp works in double because a Float32 cannot hold INT_MAX exactly and would round it
    // up past the range. Going through Sint32 keeps negative values as two's complement: -3.7
    // becomes -3 and travels as 0xFFFFFFFD.
    return Uint32(Sint32(std::clamp(double(std::trunc(value)), double(INT_MIN), double(INT_MAX))));
}

Float32 ScapeDistance(const Float32* a, const Float32* b)
{
    const Float32 dx = a[0] - b[0];
    const Float32 dy = a[1] - b[1];
    const Float32 dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The rectangle holds the smallest x and z, then the largest x and z; height is ignored and the
// edges count as inside. With {0, 0, 10, 10} the point (10, 500, 0) is inside.
bool ScapeInside(const Float32 (&rect)[4], const Float32* p)
{
    return rect[0] <= p[0] && p[0] <= rect[2] && rect[1] <= p[2] && p[2] <= rect[3];
}
} // namespace

cVYRAudioScapeManager::cVYRAudioScapeManager()
    : cKWSystemService(kAudioScapeManagerSystemServiceID, INT_MIN, INT_MIN)
{
}

cVYRAudioScapeManager::~cVYRAudioScapeManager() = default;

cIKWUnknown* cVYRAudioScapeManager::Create()
{
    // The cast names the base through which cIKWUnknown is reached. QueryInterface answers id 1 by
    // the same base, so both give the same pointer.
    return static_cast<cIVYRAudioScapeManager*>(new cVYRAudioScapeManager());
}

bool cVYRAudioScapeManager::QueryInterface(Uint32 iid, void** out)
{
    // On failure *out is left as it was. On success the caller owns one reference and has to
    // release it.
    if (!out)
        return false;
    if (iid == 1 || iid == kVYRAudioScapeManagerIID)
        *out = static_cast<cIVYRAudioScapeManager*>(this);
    else if (iid == kKWSystemServiceIID)
        *out = static_cast<cIKWSystemService*>(this);
    else
        return false;
    AddRef();
    return true;
}

// Both bases declare the reference calls; forwarding them to cKWSystemService gives the object one
// count, whichever interface pointer is used.
Uint32 cVYRAudioScapeManager::AddRef()
{
    return cKWSystemService::AddRef();
}

Uint32 cVYRAudioScapeManager::Release()
{
    return cKWSystemService::Release();
}

bool cVYRAudioScapeManager::Init()
{
    // A repeated call succeeds without registering with the framework a second time.
    if (mbInitialised)
        return true;
    if (!KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, mpEvents))
        return false;
    if (!KWGetSystemService(kSndDataSourceManagerServiceID, kSndDataSourceManagerIID, mpSupport))
    {
        // The first service is given back so that a failed Init leaves nothing half set up and a
        // later call can start over.
        mpEvents.Reset();
        return false;
    }
    // The framework is optional: without it Init still succeeds, but no registration for frame
    // calls takes place.
    if (cKWFrameWork* frameWork = KWFrameWork())
    {
        frameWork->AddSystemService(static_cast<cIKWSystemService*>(this));
        frameWork->AddFrameService(static_cast<cIKWSystemService*>(this));
    }
    mbInitialised = true;
    return true;
}

bool cVYRAudioScapeManager::Shutdown()
{
    if (!mbInitialised)
        return true;
    {
        // The scapes go while mpEvents is still held, because removing them posts the stop events
        // of their sounds. The block ends the lock before the framework is called. Each pass
        // removes the front scape, so the loop ends.
        cPXCriticalSectionLock hold(mScapesLock);
        while (!mScapes.empty())
            RemoveScape(mScapes.front().id);
    }
    // Held: the framework may hold the last reference but one.
    const cKWRefPtr<cIVYRAudioScapeManager> self(this);
    if (cKWFrameWork* frameWork = KWFrameWork())
    {
        // Registrations are undone in the reverse order of Init.
        frameWork->RemoveFrameService(static_cast<cIKWSystemService*>(this));
        frameWork->RemoveSystemService(static_cast<cIKWSystemService*>(this));
    }
    mpEvents.Reset();
    mpSupport.Reset();
    mbInitialised = false;
    return true;
}

// Scapes and their sounds

cVYRAudioScapeManager::sScape* cVYRAudioScapeManager::_Find(Uint32 scapeId)
{
    // Takes no lock itself: the callers hold mScapesLock. The pointer stays good while other
    // scapes come and go, since list elements do not move; it ends with the removal of its own
    // scape.
    for (sScape& scape : mScapes)
        if (scape.id == scapeId)
            return &scape;
    return nullptr;
}

const cVYRAudioScapeManager::sScape* cVYRAudioScapeManager::FindScape(Uint32 scapeId) const
{
    // The lock covers the search alone, so the result is usable only as long as nothing removes
    // the scape.
    cPXCriticalSectionLock hold(mScapesLock);
    for (const sScape& scape : mScapes)
        if (scape.id == scapeId)
            return &scape;
    return nullptr;
}

bool cVYRAudioScapeManager::AddScape(const char* name, Uint32 scapeId, Uint32 flags, Float32 radius)
{
    cPXCriticalSectionLock hold(mScapesLock);
    // Ids are unique. A second scape with the same id is refused and the first one keeps its name,
    // flags and radius.
    if (_Find(scapeId))
        return false;
    sScape& scape = mScapes.emplace_back();
    scape.name = cPXString(name ? name : "");
    scape.id = scapeId;
    scape.flags = flags;
    scape.radius = radius;
    // The scape's own id doubles as a sound id here. The limits 1 to 0x7fffffff keep that sound
    // going for as long as a group has at least one member.
    if (flags & kOwnSound)
        AddScapeSound(scapeId, scapeId, 0, 0, 1, 0x7fffffff);
    return true;
}

bool cVYRAudioScapeManager::AddScapeSound(Uint32 scapeId, Uint32 soundId, Uint8 soundFlag,
                                          Uint32 word, Uint32 minCount, Uint32 maxCount)
{
    cPXCriticalSectionLock hold(mScapesLock);
    sScape* scape = _Find(scapeId);
    // One definition per sound id: _Evaluate looks up a group's playing copy by sound id alone, so
    // two definitions of one sound would start and stop each other's copy.
    if (!scape || std::any_of(scape->definitions.begin(), scape->definitions.end(),
                              [soundId](const sDefinition& d) { return d.soundId == soundId; }))
        return false;
    // Groups that exist already are not evaluated here; the definition reaches them at their next
    // add, move or removal. Its handle stays 0, as handles belong to the copies in the groups.
    scape->definitions.push_back({minCount, maxCount, word, soundId, soundFlag, 50.0f, 0});
    return true;
}

bool cVYRAudioScapeManager::RemoveScapeSound(Uint32 scapeId, Uint32 soundId)
{
    cPXCriticalSectionLock hold(mScapesLock);
    sScape* scape = _Find(scapeId);
    if (!scape)
        return false;
    const auto found =
        std::find_if(scape->definitions.begin(), scape->definitions.end(),
                     [soundId](const sDefinition& d) { return d.soundId == soundId; });
    if (found == scape->definitions.end())
        return false;
    // A group that is playing this sound keeps its own copy, because _Evaluate walks the
    // definitions and no longer meets this one.
    scape->definitions.erase(found);
    return true;
}

// Members

bool cVYRAudioScapeManager::AddInstance(Uint32 scapeId, Uint32 key, const Float32 (&position)[3],
                                        Float32 radius)
{
    // Sound id 0 stands for no extra sound, so just the scape's definitions are evaluated.
    return AddInstanceWithSound(scapeId, 0, 0, key, position, radius);
}

bool cVYRAudioScapeManager::AddInstanceWithSound(Uint32 scapeId, Uint32 soundId, Uint8 soundFlag,
                                                 Uint32 key, const Float32 (&position)[3],
                                                 Float32 radius)
{
    cPXCriticalSectionLock hold(mScapesLock);
    sScape* scape = _Find(scapeId);
    if (!scape)
    {
        // A scape made on first use plays the sound of its own id.
        if (!AddScape("nameless", scapeId, kOwnSound, 50.0f))
            return false;
        // The scape now exists, so this goes no deeper than one more call. The caller's sound id
        // is not passed on.
        return AddInstance(scapeId, key, position, radius);
    }
    // Lives for this call only. When its sound starts, the group stores a copy, which later calls
    // without an extra sound leave alone unless the scape defines the same sound id.
    sDefinition extra{1, 0x7fffffff, 0, soundId, soundFlag, radius, 0};
    // An untracked instance adds to its group's mean position and to memberTotal but is not
    // stored, so it cannot be found by key and does not raise the count that _Evaluate uses.
    const bool tracked = !(scape->flags & kUntracked);
    sMember member{key, {position[0], position[1], position[2]}};
    // A key must be unique over all groups of the scape, since RemoveInstance and MoveInstance
    // stop at the first match. The check comes before _Place so that a refused instance changes
    // nothing.
    if (tracked)
        for (const sGroup& group : scape->groups)
            for (const sMember& other : group.members)
                if (other.key == key)
                    return false;
    if (!_Place(*scape, position, tracked ? &member : nullptr, soundId != 0 ? &extra : nullptr))
        return false;
    ++scape->memberTotal;
    return true;
}

bool cVYRAudioScapeManager::_Place(sScape& scape, const Float32 (&position)[3],
                                   const sMember* member, const sDefinition* extra)
{
    // The nearest group whose radius reaches the position wins. With radius 50 and centres at x =
    // 0 and x = 60, an instance at x = 40 is 40 and 20 away: both reach it and the second takes
    // it. At x = 200 neither does, and a new group is made there.
    sGroup* best = nullptr;
    Float32 bestDistance = 0.0f;
    for (sGroup& group : scape.groups)
    {
        const Float32 distance = ScapeDistance(group.centre, position);
        if (distance <= group.radius && (!best || distance < bestDistance))
        {
            best = &group;
            bestDistance = distance;
        }
    }
    if (!best)
    {
        best = &scape.groups.emplace_back();
        std::copy_n(position, 3, best->centre);
        best->radius = scape.radius;
    }
    // The member has to be in the list before _Evaluate, which takes its count from
    // members.size().
    if (member)
        best->members.push_back(*member);
    _AddPosition(*best, position);
    ++best->addCounter;
    _Evaluate(scape, *best, extra);
    return true;
}

// Brings a group's playing sounds into line with its member count. With definitions for 1 to 4 and
// for 5 and more members, the fifth member stops the first sound and starts the second. A sound
// that is already playing and still applies is left running, not restarted.
void cVYRAudioScapeManager::_Evaluate(sScape& scape, sGroup& group, const sDefinition* extra)
{
    const Uint32 count = Uint32(group.members.size());
    const auto evaluate = [&](const sDefinition& definition)
    {
        const bool applies = definition.minCount <= count && count <= definition.maxCount;
        auto found =
            std::find_if(group.sounds.begin(), group.sounds.end(),
                         [&](const sDefinition& s) { return s.soundId == definition.soundId; });
        if (applies && found == group.sounds.end())
        {
            sDefinition& sound = group.sounds.emplace_back(definition);
            // A fresh handle of the game's counter: a copy's address does not fit 32 bits.
            sound.handle = NewAudioHandle();
            // Levels are fixed point with 1024 as one: components 512 and 1024 give 512. A new
            // group has components of 0, so its first sounds begin silent and OnIdle raises them.
            // The product is taken in 64 bits so that it cannot overflow.
            group.level = Sint32(Sint64(group.components[0]) * group.components[1] / 1024);
            // The start goes first because the level event names the sound by the handle that the
            // start event introduces.
            _Post(kSndEventStartSound, sound.soundId, sound.handle);
            _Post(kSndEventSetLevel, sound.handle, Uint32(group.level));
        }
        else if (!applies && found != group.sounds.end())
        {
            // Posted before the erase, as the handle exists only in the group's copy.
            _Post(kSndEventStopSound, found->handle);
            group.sounds.erase(found);
        }
    };
    if (extra)
        evaluate(*extra);
    for (const sDefinition& definition : scape.definitions)
        evaluate(definition);
    // The centre shifts with nearly every add, move or removal, so each sound of the group gets
    // the new place, including those just started.
    for (const sDefinition& sound : group.sounds)
        _Post(kSndEventSetPosition, sound.handle, ScapeWhole(group.centre[0]),
              ScapeWhole(group.centre[1]), ScapeWhole(group.centre[2]));
}

// Has to run before a group is erased: its copies hold the only handles by which these sounds can
// be stopped.
void cVYRAudioScapeManager::_StopSounds(sGroup& group)
{
    for (const sDefinition& sound : group.sounds)
        _Post(kSndEventStopSound, sound.handle);
    group.sounds.clear();
}

void cVYRAudioScapeManager::_Post(Uint32 eventId, Uint32 d1, Uint32 d2, Uint32 d3, Uint32 d4)
{
    // Before a successful Init and after Shutdown there is no event service, and the event is
    // dropped without a sign.
    if (mpEvents)
        mpEvents->PostEventData(eventId, d1, d2, d3, d4);
}

void cVYRAudioScapeManager::_AddPosition(sGroup& group, const Float32 (&position)[3])
{
    // The first position replaces the sum instead of adding to it. This matters after ClearScape,
    // which zeroes positionCount but leaves the old sum. Positions 10 and then 20 give sum 30 and
    // centre 15.
    for (Uint32 i = 0; i < 3; ++i)
        group.sum[i] = group.positionCount == 0 ? position[i] : group.sum[i] + position[i];
    ++group.positionCount;
    for (Uint32 i = 0; i < 3; ++i)
        group.centre[i] = group.sum[i] * (1.0f / Float32(group.positionCount));
}

void cVYRAudioScapeManager::_RemovePosition(sGroup& group, const Float32 (&position)[3])
{
    // Keeps the count from falling below zero.
    if (group.positionCount <= 0)
        return;
    for (Uint32 i = 0; i < 3; ++i)
        group.sum[i] -= position[i];
    // When the last position goes, the centre stays where it was, which also avoids a division by
    // zero. From sum 30 over two positions, removing 10 leaves the centre at 20.
    if (--group.positionCount > 0)
        for (Uint32 i = 0; i < 3; ++i)
            group.centre[i] = group.sum[i] / Float32(group.positionCount);
}

bool cVYRAudioScapeManager::RemoveInstance(Uint32 scapeId, Uint32 key)
{
    cPXCriticalSectionLock hold(mScapesLock);
    sScape* scape = _Find(scapeId);
    if (!scape)
        return false;
    for (auto group = scape->groups.begin(); group != scape->groups.end(); ++group)
        for (auto member = group->members.begin(); member != group->members.end(); ++member)
            if (member->key == key)
            {
                // The stored position must be taken out before the member is erased, and _Evaluate
                // must follow the erase so that it sees the lower count.
                _RemovePosition(*group, member->position);
                group->members.erase(member);
                --scape->memberTotal;
                _Evaluate(*scape, *group, nullptr);
                if (group->members.empty() && mpEvents)
                {
                    // A definition with minCount 0 still applies to an empty group, so _Evaluate
                    // may have left sounds running that have to stop before the group goes.
                    _StopSounds(*group);
                    scape->groups.erase(group);
                }
                // Returns at once: the iterators may be gone by now, and the key occurs only once.
                return true;
            }
    return false;
}

bool cVYRAudioScapeManager::MoveInstance(Uint32 scapeId, Uint32 key, const Float32 (&position)[3],
                                         Float32 slack)
{
    cPXCriticalSectionLock hold(mScapesLock);
    sScape* scape = _Find(scapeId);
    // An unknown scape or key counts as nothing to do and gives true, unlike in RemoveInstance.
    if (!scape)
        return true;
    for (auto group = scape->groups.begin(); group != scape->groups.end(); ++group)
        for (auto member = group->members.begin(); member != group->members.end(); ++member)
            if (member->key == key)
            {
                // The new position replaces the old one before the distance is measured, so the
                // centre has already followed the member. A lone member therefore stays in its
                // group however far it goes, as long as slack plus radius is not negative.
                _RemovePosition(*group, member->position);
                _AddPosition(*group, position);
                std::copy_n(position, 3, member->position);
                _Evaluate(*scape, *group, nullptr);
                // With slack 0, radius 50 and members at x = 0 and x = 10, moving the second to 80
                // puts the centre at 40: distance 40, it stays. Moving it to 120 puts the centre
                // at 60: distance 60, it leaves.
                if (ScapeDistance(position, group->centre) <= slack + group->radius)
                    return true;
                // Too far from its group: it leaves it and is placed anew.
                const sMember moved = *member;
                // The group's sum holds the new position by now, so that is the one to subtract.
                // The member was copied first because the erase destroys it.
                _RemovePosition(*group, position);
                group->members.erase(member);
                if (group->members.empty() && mpEvents)
                {
                    _StopSounds(*group);
                    scape->groups.erase(group);
                }
                // memberTotal is not touched: the member changes its group, not its scape.
                return _Place(*scape, position, &moved, nullptr);
            }
    return true;
}

bool cVYRAudioScapeManager::ClearScape(Uint32 scapeId)
{
    cPXCriticalSectionLock hold(mScapesLock);
    sScape* scape = _Find(scapeId);
    if (!scape)
        return false;
    for (auto group = scape->groups.begin(); group != scape->groups.end();)
    {
        // With this flag a group that got positions since the last clear keeps its sounds and
        // centre for one more round. Its count is zeroed, so if nothing is added before the next
        // call, that call stops and erases it.
        if ((scape->flags & kKeepOccupiedGroups) && group->positionCount != 0)
        {
            group->members.clear();
            group->positionCount = 0;
            ++group;
            continue;
        }
        group->members.clear();
        _StopSounds(*group);
        // The loop header has no increment: the erase supplies the next group here, and the branch
        // above steps on by itself.
        group = scape->groups.erase(group);
    }
    scape->memberTotal = 0;
    return true;
}

bool cVYRAudioScapeManager::ClearScapes(Uint32 flagMask, bool keepGroups)
{
    cPXCriticalSectionLock hold(mScapesLock);
    for (sScape& scape : mScapes)
    {
        // Every bit of the mask must be set in the scape: mask 0x14 passes over a scape with flags
        // 0x04. Mask 0 matches each scape.
        if ((scape.flags & flagMask) != flagMask)
            continue;
        for (auto group = scape.groups.begin(); group != scape.groups.end();)
        {
            group->members.clear();
            if (!keepGroups && mpEvents)
            {
                // The stop events need the event service; without it the groups are kept, just as
                // with keepGroups.
                _StopSounds(*group);
                group = scape.groups.erase(group);
            }
            else
                ++group;
        }
    }
    return true;
}

bool cVYRAudioScapeManager::RemoveScape(Uint32 scapeId)
{
    cPXCriticalSectionLock hold(mScapesLock);
    sScape* scape = _Find(scapeId);
    if (!scape)
        return false;
    // Clearing the flags makes ClearScape drop occupied groups too. Otherwise they would vanish
    // with the scape below without stop events, and their sounds would play on.
    scape->flags = 0;
    ClearScape(scapeId);
    mScapes.remove_if([scape](const sScape& s) { return &s == scape; });
    return true;
}

// Position queries

bool cVYRAudioScapeManager::GetGroupCentres(Uint32 scapeId, Float32* out, Uint32& count,
                                            Uint32& total)
{
    cPXCriticalSectionLock hold(mScapesLock);
    const sScape* scape = _Find(scapeId);
    // On entry count is the room in out, in triples of floats; on return it is the number written.
    // Too little room fails and leaves all outputs alone. A scape without groups succeeds with
    // count 0.
    if (!scape || scape->groups.size() > count)
        return false;
    Uint32 written = 0;
    for (const sGroup& group : scape->groups)
        std::copy_n(group.centre, 3, out + 3 * written++);
    count = written;
    total = scape->memberTotal;
    return true;
}

bool cVYRAudioScapeManager::GetGroupPositions(Uint32 scapeId, const Float32 (&rect)[4],
                                              Float32* out, Uint32& count, Uint32& total,
                                              bool useRect)
{
    cPXCriticalSectionLock hold(mScapesLock);
    const sScape* scape = _Find(scapeId);
    if (!scape)
    {
        count = 0;
        return false;
    }
    return _Positions(*scape, rect, out, count, total, useRect);
}

// Writes group centres as x, y, z triples, at most count of them. The caller must hold
// mScapesLock, as the work grid is a member shared by all queries. Having no groups gives false;
// having none inside the rectangle gives true with count 0.
bool cVYRAudioScapeManager::_Positions(const sScape& scape, const Float32 (&rect)[4], Float32* out,
                                       Uint32& count, Uint32& total, bool useRect)
{
    if (scape.groups.empty())
    {
        count = 0;
        total = 0;
        return false;
    }
    total = scape.memberTotal;
    if (scape.groups.size() <= count)
    {
        Uint32 written = 0;
        for (const sGroup& group : scape.groups)
            if (!useRect || ScapeInside(rect, group.centre))
                std::copy_n(group.centre, 3, out + 3 * written++);
        count = written;
        return true;
    }
    // More groups than room: their means over an n x n grid of the rectangle. No room writes
    // nothing, and a cell narrower than a unit takes its groups into row or column 0.
    const Uint32 n = Uint32(std::sqrt(double(count)));
    if (n == 0)
    {
        count = 0;
        return true;
    }
    // Count 17 gives n = 4, so a rectangle from 0 to 100 on both axes has cells 25 wide. A centre
    // at x = 60, z = 30 falls in column 2, row 1, which is index 1 * 4 + 2 = 6.
    const Sint32 cellWidth = Sint32((rect[2] - rect[0]) / Float32(n));
    const Sint32 cellHeight = Sint32((rect[3] - rect[1]) / Float32(n));
    // The grid never shrinks, so its storage serves later calls.
    mGrid.assign(std::max<std::size_t>(mGrid.size(), std::size_t(n) * n), sCell{});
    std::fill(mGrid.begin(), mGrid.end(), sCell{});
    for (const sGroup& group : scape.groups)
    {
        if (useRect && !ScapeInside(rect, group.centre))
            continue;
        const Sint64 row =
            cellHeight > 0 ? Sint64((group.centre[2] - rect[1]) / Float32(cellHeight)) : 0;
        const Sint64 column =
            cellWidth > 0 ? Sint64((group.centre[0] - rect[0]) / Float32(cellWidth)) : 0;
        const Sint64 index = row * n + column;
        // Without useRect, centres outside the rectangle get this far. Signed arithmetic lets a
        // negative row or column show up here instead of wrapping to a huge index.
        if (row < 0 || column < 0 || index < 0 || index >= Sint64(n) * n)
            continue;
        sCell& cell = mGrid[std::size_t(index)];
        for (Uint32 i = 0; i < 3; ++i)
            cell.sum[i] += group.centre[i];
        ++cell.count;
    }
    Uint32 written = 0;
    // Only the first n * n cells belong to this query, as the grid may be larger from an earlier
    // one. Empty cells are skipped, so the output has no gaps.
    for (std::size_t i = 0; i < std::size_t(n) * n; ++i)
        if (mGrid[i].count > 0)
        {
            for (Uint32 k = 0; k < 3; ++k)
                out[3 * written + k] = mGrid[i].sum[k] / Float32(mGrid[i].count);
            ++written;
        }
    count = written;
    return true;
}

bool cVYRAudioScapeManager::GetNearGroupPositions(Uint32 scapeA, Uint32 scapeB,
                                                  const Float32 (&rect)[4], Float32* out,
                                                  Uint32& count, Uint32& total, bool useRect)
{
    cPXCriticalSectionLock hold(mScapesLock);
    sScape* a = _Find(scapeA);
    const sScape* b = _Find(scapeB);
    if (!a || !b)
    {
        count = 0;
        return false;
    }
    // A temporary scape carries the chosen centres into _Positions. Its memberTotal is raised once
    // per group, so total reports near groups here, not members.
    sScape near;
    near.radius = a->radius;
    // A group of the first scape may be near several groups of the second; the tag lets it in
    // once. When left reaches 0 the remaining passes break off at once.
    std::vector<bool> tagged(a->groups.size(), false);
    std::size_t left = tagged.size();
    for (const sGroup& other : b->groups)
    {
        std::size_t index = 0;
        for (const sGroup& group : a->groups)
        {
            if (left == 0)
                break;
            // Strictly nearer than both radii together: with radii 50 and 30, centres 79 apart
            // match and centres 80 apart do not.
            if (!tagged[index] && ScapeDistance(group.centre, other.centre) < a->radius + b->radius)
            {
                sGroup& copy = near.groups.emplace_back();
                std::copy_n(group.centre, 3, copy.centre);
                ++near.memberTotal;
                tagged[index] = true;
                --left;
            }
            ++index;
        }
    }
    return _Positions(near, rect, out, count, total, useRect);
}

// The fade of new groups' sounds

bool cVYRAudioScapeManager::OnIdle(Uint32)
{
    // mFrameLock is taken before mScapesLock; any other code that needs both has to keep this
    // order.
    cPXCriticalSectionLock frame(mFrameLock);
    cPXCriticalSectionLock hold(mScapesLock);
    for (sScape& scape : mScapes)
        for (sGroup& group : scape.groups)
            for (Uint32 c = 0; c < 2; ++c)
            {
                const Sint32 difference = group.targets[c] - group.components[c];
                if (difference == 0)
                    continue;
                // A seventh of the way per call, so the fade slows as it nears the target: 0 goes
                // to 146, then by 878 / 7 = 125 to 271. When fewer than 7 remain the division
                // gives 0 and the whole rest is taken, so the target is reached exactly. The
                // elapsed time plays no part.
                const Sint32 step = difference / 7 != 0 ? difference / 7 : difference;
                group.components[c] += step;
                for (const sDefinition& sound : group.sounds)
                    _Post(kSndEventSetLevel, sound.handle, Uint32(group.components[c]));
            }
    return true;
}
