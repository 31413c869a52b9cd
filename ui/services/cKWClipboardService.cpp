/*
 * Keeps clipboards in a map by id and hands requests on to them. Calls that act on clipboards
 * first copy references out of the map under mLock, let go of it, and only then call the
 * clipboards, so a clipboard may call back into the service and cannot be destroyed halfway. Init
 * makes clipboard 0 and Shutdown empties the map, both guarded by mbInitialized. Most requests go
 * through _Forward, which turns the answers of several clipboards into one by the rule of the id.
 */
#include "ui/services/cKWClipboardService.h"

#include "ui/services/cKWClipboard.h"

cKWClipboardService::cKWClipboardService()
    : cKWSystemService(kKWClipboardSysServiceID, kKWClipboardServicePriority)
{
}

cKWClipboardService::~cKWClipboardService()
{
    // Does nothing after an explicit Shutdown, since mbInitialized is false by then.
    Shutdown();
}

bool cKWClipboardService::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWClipboardServiceIID)
    {
        *out = static_cast<cIKWClipboardService*>(this);
        AddRef();
        return true;
    }
    return cKWSystemService::QueryInterface(iid, out);
}

bool cKWClipboardService::Init()
{
    {
        // The lock is taken twice: here to claim the initialisation, so that a second call returns
        // at once, and below to store the clipboard. Making and initialising the clipboard happens
        // between the two, without the lock.
        const cPXCriticalSectionLock hold(mLock);
        if (mbInitialized)
            return true;
        mbInitialized = true;
    }
    const cKWRefPtr<cIKWClipboard> system(new cKWClipboard);
    system->SetID(0);
    system->Init();
    const cPXCriticalSectionLock hold(mLock);
    mClipboards[0] = system;
    return true;
}

bool cKWClipboardService::Shutdown()
{
    {
        const cPXCriticalSectionLock hold(mLock);
        if (!mbInitialized)
            return true;
        // Cleared before the clipboards go, so a repeated call returns early instead of removing
        // again.
        mbInitialized = false;
    }
    RemoveClipboard(kKWClipboardAll);
    return true;
}

Uint32 cKWClipboardService::GetClipboardCount()
{
    const cPXCriticalSectionLock hold(mLock);
    return static_cast<Uint32>(mClipboards.size());
}

cIKWClipboard* cKWClipboardService::GetClipboard(Uint32 id)
{
    const cPXCriticalSectionLock hold(mLock);
    const auto found = mClipboards.find(id);
    // The pointer comes without a reference of its own, unlike those from EnumClipboards; it stays
    // valid only as long as the map or someone else holds the clipboard.
    return found == mClipboards.end() ? nullptr : found->second.get();
}

Uint32 cKWClipboardService::EnumClipboards(cIKWClipboard** clipboards, Uint32& count)
{
    const cPXCriticalSectionLock hold(mLock);
    Uint32 copied = 0;
    for (const auto& entry : mClipboards)
    {
        // A null array copies nothing, which makes the call a query for the total.
        if (!clipboards || copied >= count)
            break;
        clipboards[copied] = entry.second.get();
        // The caller gets a reference with each pointer and has to release it.
        clipboards[copied++]->AddRef();
    }
    // The count goes in as the room and comes out as the number copied, while the return value is
    // the total. With three clipboards and a count of 2, two are copied, count stays 2 and the
    // result is 3.
    count = copied;
    return static_cast<Uint32>(mClipboards.size());
}

bool cKWClipboardService::AddClipboard(cIKWClipboard* clipboard)
{
    if (!clipboard)
        return false;
    // Taken before the removal below, which drops the map's reference if this same clipboard is
    // already registered under its id.
    const cKWRefPtr<cIKWClipboard> added(clipboard);
    const Uint32 id = clipboard->GetID();
    // Whatever held the id is shut down first. Init has to follow this, because adding a
    // registered clipboard again shuts that very object down here.
    RemoveClipboard(id);
    added->Init();
    const cPXCriticalSectionLock hold(mLock);
    mClipboards[id] = added;
    return true;
}

bool cKWClipboardService::_Remove(const Clipboards& removed)
{
    // Runs without mLock. The list's references keep the clipboards alive through their Shutdown
    // although the map no longer has them.
    for (const cKWRefPtr<cIKWClipboard>& clipboard : removed)
        clipboard->Shutdown();
    return !removed.empty();
}

bool cKWClipboardService::RemoveClipboard(Uint32 id)
{
    Clipboards removed;
    {
        const cPXCriticalSectionLock hold(mLock);
        if (id == kKWClipboardAll)
        {
            for (auto& entry : mClipboards)
                removed.push_back(entry.second);
            // Emptied before any clipboard is shut down, so a lookup made during a Shutdown no
            // longer finds them.
            mClipboards.clear();
        }
        else if (const auto found = mClipboards.find(id); found != mClipboards.end())
        {
            removed.push_back(found->second);
            mClipboards.erase(found);
        }
    }
    // _Remove stands first so that the shutdown also runs for kKWClipboardAll, for which the
    // answer is false whatever was removed.
    return _Remove(removed) && id != kKWClipboardAll;
}

bool cKWClipboardService::RemoveClipboardObject(cIKWClipboard* clipboard)
{
    Clipboards removed;
    {
        const cPXCriticalSectionLock hold(mLock);
        for (auto it = mClipboards.begin(); it != mClipboards.end(); ++it)
            if (it->second.get() == clipboard)
            {
                removed.push_back(it->second);
                mClipboards.erase(it);
                // The erase has invalidated the iterator, so the loop must end here; one entry at
                // most is removed.
                break;
            }
    }
    return _Remove(removed);
}

cKWClipboardService::Clipboards cKWClipboardService::_Targets(Uint32 id)
{
    const cPXCriticalSectionLock hold(mLock);
    Clipboards targets;
    if (id == kKWClipboardAll || id == kKWClipboardAny)
        for (const auto& entry : mClipboards)
            targets.push_back(entry.second);
    else if (const auto found = mClipboards.find(id); found != mClipboards.end())
        targets.push_back(found->second);
    // The copies hold references, so the clipboards outlive a removal made after the lock is
    // released.
    return targets;
}

bool cKWClipboardService::_Forward(Uint32 id, const std::function<bool(cIKWClipboard&)>& operation)
{
    // Three rules for the answer: kKWClipboardAny stops at the first clipboard that answers true,
    // kKWClipboardAll runs the operation on every clipboard and ends in false, and a plain id
    // gives its clipboard's own answer. An id that names nothing gives false.
    for (const cKWRefPtr<cIKWClipboard>& clipboard : _Targets(id))
    {
        const bool answer = operation(*clipboard);
        if (id == kKWClipboardAny && answer)
            return true;
        if (id != kKWClipboardAll && id != kKWClipboardAny)
            return answer;
    }
    return false;
}

bool cKWClipboardService::HasFormat(Uint32 format, Uint32 id)
{
    return _Forward(id, [&](cIKWClipboard& clipboard) { return clipboard.HasFormat(format); });
}

Uint32 cKWClipboardService::EnumFormats(Uint32* formats, Uint32& count, Uint32 id)
{
    // Every clipboard of id writes after the ones before it, into what room is left; for
    // kKWClipboardAny the first that writes anything is the only one.
    Uint32 written = 0;
    for (const cKWRefPtr<cIKWClipboard>& clipboard : _Targets(id))
    {
        // Room goes in as the space left and comes back as the number written. With a count of 10
        // and 3 formats from the first clipboard, the second writes from formats + 3 with room for
        // 7.
        Uint32 room = count - written;
        clipboard->EnumFormats(formats ? formats + written : nullptr, room);
        written += room;
        if (id == kKWClipboardAny && written > 0)
            break;
    }
    count = written;
    return written;
}

Uint32 cKWClipboardService::FindClipboardWithFormat(Uint32 format)
{
    // The targets come in id order, so the lowest id with the format wins.
    for (const cKWRefPtr<cIKWClipboard>& clipboard : _Targets(kKWClipboardAll))
        if (clipboard->HasFormat(format))
            return clipboard->GetID();
    return kKWClipboardNone;
}

bool cKWClipboardService::GetDataAs(Uint32 format, Uint32 iid, void** out, Uint32 id)
{
    return _Forward(id, [&](cIKWClipboard& clipboard)
                    { return clipboard.GetDataAs(format, iid, out); });
}

bool cKWClipboardService::SetData(cIKWClipboardData* data, bool clearFirst, Uint32 id)
{
    // With kKWClipboardAny the data ends up in the first clipboard that accepts it; with
    // kKWClipboardAll it is offered to each.
    return _Forward(id,
                    [&](cIKWClipboard& clipboard) { return clipboard.SetData(data, clearFirst); });
}

bool cKWClipboardService::ClearFormat(Uint32 format, Uint32 id)
{
    return _Forward(id, [&](cIKWClipboard& clipboard) { return clipboard.ClearFormat(format); });
}

bool cKWClipboardService::Reserved16(Uint32 a, Uint32 b, Uint32 c, Uint32 id)
{
    return _Forward(id, [&](cIKWClipboard& clipboard) { return clipboard.Reserved17(a, b, c); });
}

bool cKWClipboardService::GetText(cIKWString& out, Uint32 id)
{
    return _Forward(id, [&](cIKWClipboard& clipboard) { return clipboard.GetText(out); });
}

bool cKWClipboardService::Reserved18(Uint32 a, Uint32 b, Uint32 c, Uint32 id)
{
    return _Forward(id, [&](cIKWClipboard& clipboard) { return clipboard.Reserved19(a, b, c, 0); });
}

bool cKWClipboardService::SetText(const cIKWString& text, bool clearFirst, Uint32 id)
{
    return _Forward(id,
                    [&](cIKWClipboard& clipboard) { return clipboard.SetText(text, clearFirst); });
}
