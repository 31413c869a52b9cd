#pragma once

#include "web/net/cPXStreamSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <string>
#include <thread>

// A listening socket on a free loopback port, and the thread that serves the connections it
// accepts one at a time until the server stops. A derived server calls Start last in its
// constructor and Stop first in its destructor.
class cLoopbackServer
{
public:
    cLoopbackServer()
    {
        EXPECT_TRUE(mListener.Create());
        mListener.SetReuseAddress(true);
        EXPECT_TRUE(mListener.Bind(cPXSocketAddress(0, htonl(INADDR_LOOPBACK))));
        EXPECT_TRUE(mListener.Listen(5));
        cPXSocketAddress local;
        mListener.GetLocalName(local);
        port = ntohs(local.GetPort());
    }
    virtual ~cLoopbackServer() { Stop(); }
    cLoopbackServer(const cLoopbackServer&) = delete;
    cLoopbackServer& operator=(const cLoopbackServer&) = delete;

    Uint16 port = 0;

protected:
    void Start()
    {
        mThread = std::thread([this] { _Serve(); });
    }
    void Stop()
    {
        mbStop = true;
        if (mThread.joinable())
            mThread.join();
    }
    bool Stopping() const { return mbStop; }
    virtual void Serve(cPXStreamSocket& connection) = 0;

    // False when the peer is gone.
    static bool SendAll(cPXStreamSocket& socket, const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size())
        {
            Uint32 length = static_cast<Uint32>(bytes.size() - sent);
            if (!socket.Send(bytes.data() + sent, length, 0))
                return false;
            sent += length;
        }
        return true;
    }
    // The buffered bytes up to and including the next marker, received as needed; false when
    // the connection closes or the server stops first.
    bool ReadUntil(cPXStreamSocket& connection, std::string& buffer, const std::string& marker,
                   std::string& out)
    {
        std::size_t end;
        while ((end = buffer.find(marker)) == std::string::npos)
        {
            if (mbStop)
                return false;
            if (!connection.WaitReadable(50))
                continue;
            char chunk[1024];
            Uint32 length = sizeof(chunk);
            if (!connection.Receive(chunk, length))
                return false;
            buffer.append(chunk, length);
        }
        out = buffer.substr(0, end + marker.size());
        buffer.erase(0, end + marker.size());
        return true;
    }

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
            Serve(connection);
            connection.Shutdown(2);
            connection.Close();
        }
    }

    cPXStreamSocket mListener;
    std::thread mThread;
    std::atomic<bool> mbStop{false};
};
