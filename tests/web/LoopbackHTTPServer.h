#pragma once

#include "LoopbackServer.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A loopback HTTP server on a thread of its own: each request is answered by the test's
// function of the request text; the answer says whether the connection is closed after it.
class cLoopbackHTTPServer : public cLoopbackServer
{
public:
    struct sAnswer
    {
        std::string bytes;
        bool close = false;
        // When set, the bytes go out one at a time with this pause before each.
        std::chrono::milliseconds trickle{0};
    };
    using tHandler = std::function<sAnswer(const std::string& request)>;

    explicit cLoopbackHTTPServer(tHandler handler) : mHandler(std::move(handler)) { Start(); }
    ~cLoopbackHTTPServer() override { Stop(); }

    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    std::vector<std::string> Requests()
    {
        std::lock_guard lock(mMutex);
        return mRequests;
    }
    int Connections()
    {
        std::lock_guard lock(mMutex);
        return mConnections;
    }

private:
    void Serve(cPXStreamSocket& connection) override
    {
        {
            std::lock_guard lock(mMutex);
            ++mConnections;
        }
        std::string buffer;
        std::string request;
        while (ReadUntil(connection, buffer, "\r\n\r\n", request))
        {
            {
                std::lock_guard lock(mMutex);
                mRequests.push_back(request);
            }
            const sAnswer answer = mHandler(request);
            if (answer.trickle.count() == 0)
                SendAll(connection, answer.bytes);
            bool sending = answer.trickle.count() != 0;
            for (std::size_t i = 0; sending && i < answer.bytes.size() && !Stopping(); ++i)
            {
                std::this_thread::sleep_for(answer.trickle);
                sending = SendAll(connection, answer.bytes.substr(i, 1));
            }
            if (answer.close)
                break;
        }
    }

    tHandler mHandler;
    std::mutex mMutex;
    std::vector<std::string> mRequests;
    int mConnections = 0;
};
