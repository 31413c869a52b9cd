#pragma once

#include "framework/KWTickMessage.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWWinMsgTarget.h"
#include "framework/cKWMessage.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// A heap target that counts its references atomically, dies at its last release and then counts
// itself in *deaths when asked to.
template <typename TInterface, Uint32 kIID>
class cCountedTarget : public TInterface
{
public:
    explicit cCountedTarget(std::string name = "", int* deaths = nullptr)
        : name(std::move(name)), mpDeaths(deaths)
    {
    }

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID && iid != kIID)
            return false;
        *out = static_cast<TInterface*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override
    {
        const Uint32 previous = mRefCount--;
        if (previous > 1)
            return previous - 1;
        if (mpDeaths)
            ++*mpDeaths;
        delete this;
        return 0;
    }
    Uint32 GetRefCount() const { return mRefCount; }

    const std::string name;

protected:
    ~cCountedTarget() override = default;

private:
    std::atomic<Uint32> mRefCount{0};
    int* mpDeaths;
};

// Records the type and first data word of every message it receives, and its name in a shared
// log when given one.
class cTestTarget : public cCountedTarget<cIKWMessageTarget, kKWMessageTargetIID>
{
public:
    using cCountedTarget::cCountedTarget;

    bool DoMessage(cIKWMessage* message) override
    {
        types.push_back(message->GetType());
        words.push_back(message->GetData1());
        if (log)
            log->push_back(name);
        if (onMessage)
            onMessage(message);
        return true;
    }

    std::vector<Uint32> types;
    std::vector<Uint32> words;
    std::vector<std::string>* log = nullptr;
    std::function<void(cIKWMessage*)> onMessage;
};

class cTestRecordTarget : public cCountedTarget<cIKWWinMsgTarget, kKWWinMsgTargetIID>
{
public:
    using cCountedTarget::cCountedTarget;

    bool DoMessage(KWTickMessage* record) override
    {
        types.push_back(record->type);
        if (onRecord)
            onRecord(record);
        return true;
    }

    std::vector<Uint32> types;
    std::function<void(KWTickMessage*)> onRecord;
};

// A kind of message that counts its own references, from any thread: whoever holds it must count
// through its interface.
class cSelfCountingMessage : public cKWMessage
{
public:
    // Held by the pointer returned, whose reference the counts leave out.
    static cKWRefPtr<cSelfCountingMessage> Make(Uint32 type, Uint32 word = 0)
    {
        cKWRefPtr<cSelfCountingMessage> message(new cSelfCountingMessage(type));
        message->SetData1(word);
        message->adds = 0;
        return message;
    }
    Uint32 AddRef() override
    {
        ++adds;
        return cKWMessage::AddRef();
    }
    Uint32 Release() override
    {
        ++releases;
        return cKWMessage::Release();
    }

    std::atomic<int> adds{0};
    std::atomic<int> releases{0};

private:
    explicit cSelfCountingMessage(Uint32 type) : cKWMessage(type) {}
};
