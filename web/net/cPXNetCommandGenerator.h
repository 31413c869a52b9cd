#pragma once

#include "framework/cIKWMessageServer.h"
#include "framework/cIKWMessageTarget.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"
#include "util/cPXTimer.h"
#include "web/net/cPXStreamSocket.h"

class cIKWMessageServer;

constexpr Uint32 kPXNetCommandGeneratorIID = 0x2bbda365;
constexpr Uint32 kPXNetCommandGeneratorAltIID = 0x2bbda368;
// Posted by the generator to itself; each delivery polls the port and posts the next.
constexpr Uint32 kPXNetCommandPollMessage = 0x0bbd947b;

constexpr Uint16 kPXNetCommandPort = 50020;
constexpr Uint32 kPXNetCommandPollInterval = 250;
constexpr Uint32 kPXNetCommandTimeout = 5000;
// No command line comes near this; a request that does is not read further.
constexpr Uint32 kPXNetCommandMaxText = 64 * 1024;

// Lets another program on this machine run command lines: it listens on the loopback port, reads
// one plain line or HTTP POST form per connection, runs it through the command server, answers
// with the output and closes the connection. It runs on the main thread, polled from the
// delivery of a message it keeps posting to itself.
class cPXNetCommandGenerator : public cIKWMessageTarget
{
public:
    enum eForm : Uint32
    {
        kFormPlain = 1,
        kFormPost = 2,
    };

    cPXNetCommandGenerator() = default;
    virtual ~cPXNetCommandGenerator();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;
    bool DoMessage(cIKWMessage* message) override;

    // The port Init listens on; the default one unless set before.
    void SetPort(Uint16 port) { mPort = port; }
    Uint16 GetPort() const { return mPort; }

    virtual bool Init();
    virtual bool Shutdown();
    virtual void Destroy();

    // Serves one waiting connection, if any.
    void Poll();
    // The bytes of one request up to its command line; false when no reply is due.
    static bool ReadRequest(cPXStreamSocket& client, cPXString& commandLine, Uint32& form);
    // The buffer keeps what was received past the line; a limit of all ones is none.
    static bool ReadLine(cPXStreamSocket& client, cPXString& line, std::string& buffer,
                         Uint32 limit);
    // The command line of a form body: the value after the first '=', '+' and %XX decoded.
    static cPXString DecodeFormValue(const cPXString& body);
    static Sint32 ExecuteCommand(const cPXString& commandLine, cPXString& output);
    static bool SendReply(cPXStreamSocket& client, const cPXString& commandLine,
                          const cPXString& output, Uint32 form);

    bool IsInitialised() const { return mbInitialised; }
    cPXStreamSocket& GetListeningSocket() { return mListenSocket; }

private:
    void _PostPoll();

    Uint16 mPort = kPXNetCommandPort;
    bool mbInitialised = false;
    Uint32 mRefCount = 0;
    cPXStreamSocket mListenSocket;
    cPXTimer mPollTimer{cPXTimer::kMilliseconds};
    cKWRefPtr<cIKWMessageServer> mMessageServer;
};
