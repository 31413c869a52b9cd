#pragma once

#include "web/net/cPXStreamSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback HTTP server on a thread of its own: each request is answered by the test's
// function of the request text; the answer says whether the connection is closed after it.
class cLoopbackHTTPServer
{
public:
    struct sAnswer
    {
        std::string bytes;
        bool close = false;
    };
    using tHandler = std::function<sAnswer(const std::string& request)>;

    explicit cLoopbackHTTPServer(tHandler handler) : mHandler(std::move(handler))
    {
        EXPECT_TRUE(mListener.Create());
        mListener.SetReuseAddress(true);
        EXPECT_TRUE(mListener.Bind(cPXSocketAddress(0, htonl(INADDR_LOOPBACK))));
        EXPECT_TRUE(mListener.Listen(5));
        cPXSocketAddress local;
        mListener.GetLocalName(local);
        port = ntohs(local.GetPort());
        mThread = std::thread([this] { _Serve(); });
    }
    ~cLoopbackHTTPServer()
    {
        mbStop = true;
        mThread.join();
    }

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

    Uint16 port = 0;

private:
    void _Serve()
    {
        while (!mbStop)
        {
            if (!mListener.WaitReadable(50))
                continue;
            cPXStreamSocket connection;
            bool accepted = false;
            if (!mListener.AcceptInto(connection, accepted) || !accepted)
                continue;
            {
                std::lock_guard lock(mMutex);
                ++mConnections;
            }
            std::string buffer;
            bool open = true;
            while (open && !mbStop)
            {
                const std::size_t end = buffer.find("\r\n\r\n");
                if (end == std::string::npos)
                {
                    if (!connection.WaitReadable(50))
                        continue;
                    char chunk[1024];
                    Uint32 length = sizeof(chunk);
                    if (!connection.Receive(chunk, length))
                        break;
                    buffer.append(chunk, length);
                    continue;
                }
                const std::string request = buffer.substr(0, end + 4);
                buffer.erase(0, end + 4);
                {
                    std::lock_guard lock(mMutex);
                    mRequests.push_back(request);
                }
                const sAnswer answer = mHandler(request);
                std::size_t sent = 0;
                while (sent < answer.bytes.size())
                {
                    Uint32 length = static_cast<Uint32>(answer.bytes.size() - sent);
                    if (!connection.Send(answer.bytes.data() + sent, length, 0))
                        break;
                    sent += length;
                }
                open = !answer.close;
            }
            connection.Shutdown(2);
            connection.Close();
        }
    }

    tHandler mHandler;
    cPXStreamSocket mListener;
    std::thread mThread;
    std::atomic<bool> mbStop{false};
    std::mutex mMutex;
    std::vector<std::string> mRequests;
    int mConnections = 0;
};
