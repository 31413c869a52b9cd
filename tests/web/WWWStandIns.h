#pragma once

#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "util/PXMemory.h"
#include "web/ftp/cPXFTPClient.h"
#include "web/http/cPXHTTPClient.h"
#include "web/url/cPXURL.h"
#include "web/www/cIKWWWWProtocolHandler.h"
#include "web/www/cIKWWWWSystem.h"
#include "web/www/cKWWWWRequest.h"

#include <mutex>
#include <string>
#include <vector>

// An HTTP client that takes requests without sending them: the test reads what was asked and
// reports the completion itself.
class cStandInHTTPClient : public cPXHTTPClient
{
public:
    struct sAsked
    {
        Uint32 method;
        std::string url;
        std::vector<tPXHTTPHeader> headers;
    };

    Uint32 Request(Uint32 method, const cPXString& url, const cPXString*, bool,
                   const tPXHTTPHeader* headers, Uint32 headerCount, Uint32) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Holding while the request is made is what keeps a quick worker from reporting early.
        holdsSeenAtRequest.push_back(mHolds);
        if (refuse)
            return 0;
        asked.push_back(
            {method, url.str(), std::vector<tPXHTTPHeader>(headers, headers + headerCount)});
        return ++mLastId;
    }
    bool Cancel(Uint32 id) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        cancelled.push_back(id);
        return true;
    }
    Sint32 Hold(bool on) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHolds += on ? 1 : -1;
        return mHolds;
    }
    Sint32 Holds() const { return mHolds; }
    // The address of the request of that handle; empty while there is none.
    std::string AskedURL(Uint32 handle)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return handle >= 1 && handle <= asked.size() ? asked[handle - 1].url : std::string();
    }

    bool refuse = false;
    std::vector<sAsked> asked;
    std::vector<Uint32> cancelled;
    std::vector<Sint32> holdsSeenAtRequest;

private:
    std::mutex mMutex;
    Uint32 mLastId = 0;
    Sint32 mHolds = 0;
};

// An FTP client that queues downloads without running them.
class cStandInFTPClient : public cPXFTPClient
{
public:
    Uint32 QueueDownload(const cPXString& url, const cPXString*, Uint32) override
    {
        if (refuse)
            return 0;
        asked.push_back(url.str());
        return ++mLastId;
    }

    bool refuse = false;
    std::vector<std::string> asked;

private:
    Uint32 mLastId = 0;
};

// Keeps a copy of every message it gets, from any thread.
class cRecordingTarget : public cIKWMessageTarget
{
public:
    struct sReceived
    {
        Uint32 type;
        void* system;
        Uint32 word2;
        cKWWWWRequest request;
        Uint32 progress[3];
    };

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID && iid != kKWMessageTargetIID)
            return false;
        *out = static_cast<cIKWMessageTarget*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return PXAtomicAdd(&refCount, 1); }
    Uint32 Release() override { return PXAtomicAdd(&refCount, -1); }
    bool DoMessage(cIKWMessage* message) override
    {
        sReceived got{message->GetType(), message->GetDataPointer(1), 0, {}, {}};
        const auto* request = message->GetDataAs<const cKWWWWRequest>(3);
        if (request != nullptr)
            got.request = *request;
        got.request.target.Reset();
        if (got.type == kKWWWWMessageRequestDone)
            got.word2 = message->GetData2();
        else if (const auto* values = message->GetDataAs<const Uint32>(2))
            std::copy(values, values + 3, got.progress);
        std::lock_guard<std::mutex> lock(mMutex);
        received.push_back(got);
        return true;
    }
    std::vector<sReceived> Received()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return received;
    }

    // Static storage in the tests: counting never destroys it.
    Uint32 refCount = 0;

private:
    std::mutex mMutex;
    std::vector<sReceived> received;
};

// Claims the URLs whose text begins with its prefix and answers them with a fixed text.
class cStandInHandler : public cIKWWWWProtocolHandler
{
public:
    explicit cStandInHandler(std::string prefix, bool initOk = true)
        : mPrefix(std::move(prefix)), mbInitOk(initOk)
    {
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID && iid != kKWWWWProtocolHandlerIID)
            return false;
        *out = static_cast<cIKWWWWProtocolHandler*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return PXAtomicAdd(&refCount, 1); }
    Uint32 Release() override { return PXAtomicAdd(&refCount, -1); }
    bool Init() override
    {
        ++inits;
        return mbInitOk;
    }
    bool Shutdown() override
    {
        ++shutdowns;
        return true;
    }
    bool CanHandle(const cPXURL& url) override { return url.GetText().BeginsWith(mPrefix.c_str()); }
    bool Load(const cPXURL&, cPXString& data) override
    {
        data = "handled";
        return true;
    }

    Uint32 refCount = 0;
    Uint32 inits = 0;
    Uint32 shutdowns = 0;

private:
    std::string mPrefix;
    bool mbInitOk;
};
