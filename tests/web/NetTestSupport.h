#pragma once

#include "framework/cIKWMessage.h"
#include "platform/PXMessagePump.h"
#include "tests/framework/MessageTestSupport.h"
#include "util/cKWRefPtr.h"
#include "web/net/cPXNetManager.h"
#include "web/net/cPXStreamSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

// The network service started for the length of a test, as the game starts it.
class cNetStarted
{
public:
    cNetStarted() : mManager(new cPXNetManager()) { EXPECT_TRUE(mManager->Init()); }
    ~cNetStarted() { mManager->Shutdown(); }

private:
    cKWRefPtr<cPXNetManager> mManager;
};

// Records the socket messages it hears: type, the socket in word 1 and the error flag in word 2.
class cSocketEventTarget : public cCountedTarget<cIKWMessageTarget, kKWMessageTargetIID>
{
public:
    bool DoMessage(cIKWMessage* message) override
    {
        types.push_back(message->GetType());
        sockets.push_back(message->GetDataPointer(1));
        words2.push_back(message->GetData(2));
        return true;
    }

    std::vector<Uint32> types;
    std::vector<void*> sockets;
    std::vector<Uint32> words2;
};

// Two connected stream sockets of a local socket pair.
class cSocketPair
{
public:
    cSocketPair()
    {
        int handles[2] = {-1, -1};
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, handles), 0);
        client.SetHandle(handles[0]);
        server.SetHandle(handles[1]);
    }

    // Writes the bytes from a thread of their own (they may be more than the pair holds), then
    // closes the client's end.
    void WriteAndClose(const std::string& bytes)
    {
        mWriter = std::thread(
            [this, bytes]
            {
                std::size_t sent = 0;
                while (sent < bytes.size())
                {
                    Uint32 length = static_cast<Uint32>(bytes.size() - sent);
                    if (!client.Send(bytes.data() + sent, length, 0) || length == 0)
                        break;
                    sent += length;
                }
                client.Close();
            });
    }
    void Join()
    {
        if (mWriter.joinable())
            mWriter.join();
    }
    ~cSocketPair() { Join(); }

    cPXStreamSocket client;
    cPXStreamSocket server;

private:
    std::thread mWriter;
};

// The message pump running for a test, with the dispatch loop the game's main thread runs.
class cPumpRunning
{
public:
    cPumpRunning() { EXPECT_TRUE(PXMessagePumpStart()); }
    ~cPumpRunning()
    {
        Dispatch();
        PXMessagePumpStop();
    }

    // Dispatches what is queued now.
    void Dispatch()
    {
        PXMessage message;
        while (PXPeekMessage(message))
            PXDispatchMessage(message);
    }
    // Dispatches until done answers true; the bound only keeps a broken test from hanging.
    bool DispatchUntil(const std::function<bool()>& done)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            PXWaitMessageTimeout(50);
            Dispatch();
        }
        return true;
    }
};
