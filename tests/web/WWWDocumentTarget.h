#pragma once

#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "tests/framework/MessageTestSupport.h"
#include "web/www/cKWWWWRequest.h"
#include "web/www/cKWWWWSystem.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

// The document of the first request the WWW system finished for it, from any thread.
class cWWWDocumentTarget : public cCountedTarget<cIKWMessageTarget, kKWMessageTargetIID>
{
public:
    bool DoMessage(cIKWMessage* message) override
    {
        if (message->GetType() != kKWWWWMessageRequestDone)
            return true;
        std::lock_guard lock(mMutex);
        const auto* request = message->GetDataAs<const cKWWWWRequest>(3);
        mDocument = request->data.str();
        mbDone = true;
        mArrived.notify_all();
        return true;
    }
    // The document, once it arrived (empty when it does not in time).
    std::string Wait()
    {
        std::unique_lock lock(mMutex);
        mArrived.wait_for(lock, std::chrono::seconds(30), [&] { return mbDone; });
        return mDocument;
    }

private:
    std::mutex mMutex;
    std::condition_variable mArrived;
    std::string mDocument;
    bool mbDone = false;
};
