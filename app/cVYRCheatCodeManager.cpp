/*
 * Keeps cheat words by code id, the targets that want to hear of them, and a count of how often
 * each code was typed. A typed line goes through ProcessCheatText, which finds its word with
 * _Match, raises the count, collects the targets and sends them one message. GetState and SetState
 * carry the counts to and from a byte buffer; words and targets are not part of it and have to be
 * registered anew after Shutdown. One lock guards the three containers and is released before a
 * target is called.
 */
#include "app/cVYRCheatCodeManager.h"

#include "framework/cIKWMessageTarget.h"
#include "framework/cKWMessage.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{

constexpr Sint32 kCheatCodeManagerPriority = 0;

// The cast matters because std::isspace is undefined for negative values, which bytes above 0x7f
// become where char is signed.
bool _CheatSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The state's numbers are stored as little-endian words whatever the host.
void _PutWord(Uint8*& at, Uint32 value)
{
    // Lowest byte first, moving the caller's pointer on by four: 0x0102 is written as 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        *at++ = static_cast<Uint8>(value >> (8 * i));
}

Uint32 _TakeWord(const Uint8*& at)
{
    Uint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<Uint32>(*at++) << (8 * i);
    return value;
}

} // namespace

cVYRCheatCodeManager::cVYRCheatCodeManager()
    : cKWSystemService(kVYRCheatCodeManagerServiceID, kCheatCodeManagerPriority)
{
}

bool cVYRCheatCodeManager::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRCheatCodeManagerServiceID)
        return cKWSystemService::QueryInterface(iid, out);
    *out = static_cast<cIVYRCheatCodeManager*>(this);
    AddRef();
    return true;
}

bool cVYRCheatCodeManager::Shutdown()
{
    cPXCriticalSectionLock lock(mLock);
    mWords.clear();
    mTargets.clear();
    mRecorded.clear();
    return true;
}

bool cVYRCheatCodeManager::RegisterCheatCode(Uint32 codeId, const cIKWString& word)
{
    cPXString trimmed(word);
    trimmed.Trim();
    if (codeId == 0 || trimmed.IsEmpty())
        return false;
    cPXCriticalSectionLock lock(mLock);
    // A word already known is refused even under its own id, whatever its case; a new word under a
    // known id replaces the old one.
    for (const auto& [id, known] : mWords)
        if (known.IsEqual(trimmed, false))
            return false;
    mWords[codeId] = trimmed;
    return true;
}

bool cVYRCheatCodeManager::UnregisterCheatCode(Uint32 codeId)
{
    cPXCriticalSectionLock lock(mLock);
    return mWords.erase(codeId) != 0;
}

bool cVYRCheatCodeManager::AddNotificationTarget(cIKWMessageTarget* target, Uint32 codeId)
{
    if (!target)
        return false;
    cPXCriticalSectionLock lock(mLock);
    if (_HasTarget(target, codeId))
        return false;
    // The pointer is stored without a reference, so a target has to remove itself before it is
    // destroyed.
    mTargets.emplace_back(target, codeId);
    return true;
}

bool cVYRCheatCodeManager::RemoveNotificationTarget(cIKWMessageTarget* target, Uint32 codeId)
{
    cPXCriticalSectionLock lock(mLock);
    const auto found = std::find(mTargets.begin(), mTargets.end(), std::make_pair(target, codeId));
    if (found == mTargets.end())
        return false;
    mTargets.erase(found);
    return true;
}

bool cVYRCheatCodeManager::_HasTarget(cIKWMessageTarget* target, Uint32 codeId) const
{
    return std::find(mTargets.begin(), mTargets.end(), std::make_pair(target, codeId)) !=
           mTargets.end();
}

Uint32 cVYRCheatCodeManager::_Match(const cPXString& text) const
{
    Uint32 best = 0;
    Uint32 bestLength = 0;
    for (const auto& [id, word] : mWords)
    {
        // With "levy" as 5 and "levy all" as 7, the line "levy all now" fits both words, and the
        // longer one wins: the result is 7 whichever id comes first in the map.
        const Uint32 length = word.Strlen();
        if (length > text.Strlen() || length <= bestLength ||
            strncasecmp(text.ToChar(), word.ToChar(), length) != 0)
            continue;
        // A word is matched whole: "levy" is not the start of "levyx".
        if (length < text.Strlen() && !_CheatSpace(text[length]))
            continue;
        best = id;
        bestLength = length;
    }
    return best;
}

bool cVYRCheatCodeManager::ProcessCheatText(const cIKWString& text, Uint32& codeId)
{
    cPXString line(text);
    line.Trim();
    std::vector<cIKWMessageTarget*> targets;
    {
        cPXCriticalSectionLock lock(mLock);
        codeId = _Match(line);
        if (codeId == 0)
            return false;
        ++mRecorded[codeId];
        // A target listed both for this code and for 0 is collected once, so it hears the line
        // once.
        for (const auto& [target, id] : mTargets)
            if ((id == codeId || id == 0) &&
                std::find(targets.begin(), targets.end(), target) == targets.end())
                targets.push_back(target);
    }
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageCheatCode);
    message->SetData(1, codeId);
    // The message points at the local line, so a target that needs the text later must copy it.
    message->SetDataPointer(2, static_cast<const cIKWString*>(&line));
    for (cIKWMessageTarget* target : targets)
    {
        // A target that an earlier one took away (a closed screen) hears nothing more.
        {
            cPXCriticalSectionLock lock(mLock);
            if (!_HasTarget(target, codeId) && !_HasTarget(target, 0))
                continue;
        }
        target->DoMessage(message.get());
    }
    return true;
}

Uint32 cVYRCheatCodeManager::GetCodeWords(cPXString* words, Uint32& count)
{
    cPXCriticalSectionLock lock(mLock);
    const Uint32 total = static_cast<Uint32>(mWords.size());
    if (!words)
    {
        count = total;
        return total;
    }
    // On entry count is the room in words, on return the number copied, in order of id. With five
    // words and room for three, count stays 3 and the result is 5.
    Uint32 copied = 0;
    for (auto it = mWords.begin(); it != mWords.end() && copied < count; ++it)
        words[copied++] = it->second;
    count = copied;
    return total;
}

void cVYRCheatCodeManager::ClearRecordedEntries()
{
    cPXCriticalSectionLock lock(mLock);
    mRecorded.clear();
}

std::vector<std::pair<Uint32, Uint32>> cVYRCheatCodeManager::GetRecordedEntries() const
{
    cPXCriticalSectionLock lock(mLock);
    return {mRecorded.begin(), mRecorded.end()};
}

// The state: the number of entries, then each entry's code id and count.
bool cVYRCheatCodeManager::GetState(void* buffer, Uint32& size)
{
    cPXCriticalSectionLock lock(mLock);
    const Uint32 needed = 4 + 8 * static_cast<Uint32>(mRecorded.size());
    if (!buffer)
    {
        size = needed;
        return true;
    }
    if (size < needed)
        return false;
    auto* at = static_cast<Uint8*>(buffer);
    _PutWord(at, static_cast<Uint32>(mRecorded.size()));
    for (const auto& [id, times] : mRecorded)
    {
        _PutWord(at, id);
        _PutWord(at, times);
    }
    size = needed;
    return true;
}

bool cVYRCheatCodeManager::SetState(const void* buffer, Uint32 size)
{
    if (!buffer || size < 4)
        return false;
    const auto* at = static_cast<const Uint8*>(buffer);
    // Dividing the bytes left avoids the overflow that 8 * count could run into. For a size of 20
    // the limit is (20 - 4) / 8 = 2, so a count of 3 is refused.
    const Uint32 count = _TakeWord(at);
    // A count the bytes cannot hold is a damaged record: the entries stay as they were.
    if (count > (size - 4) / 8)
        return false;
    std::map<Uint32, Uint32> entries;
    for (Uint32 i = 0; i < count; ++i)
    {
        const Uint32 id = _TakeWord(at);
        const Uint32 times = _TakeWord(at);
        // An id that occurs twice has its counts added.
        entries[id] += times;
    }
    cPXCriticalSectionLock lock(mLock);
    mRecorded = std::move(entries);
    return true;
}
