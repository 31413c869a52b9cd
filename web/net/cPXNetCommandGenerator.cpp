/*
 * Lets a program on the same machine run game commands over a socket. Init opens the listening
 * socket and posts a poll message; DoMessage handles that message and posts the next, so the chain
 * runs until Shutdown drops the message server. When a poll is due, Poll accepts at most one
 * client, reads a plain line or an HTTP POST form, runs the command, sends back its output and
 * closes the connection. All of this happens inside DoMessage, so a slow client holds up its
 * caller.
 */
#include "web/net/cPXNetCommandGenerator.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWMessage.h"

#include <cctype>
#include <cstring>

namespace
{

constexpr Uint32 kReceiveChunk = 512;
constexpr Uint32 kNoLimit = 0xFFFFFFFFu;
constexpr Uint32 kLoopbackAddress = 0x7f000001;
constexpr char kContentLength[] = "content-length: ";

// Swaps the bytes whatever the host, which suits little-endian machines: 0x7f000001 becomes
// 0x0100007f, stored as 7f 00 00 01.
Uint32 _NetworkOrder32(Uint32 value)
{
    return ((value & 0xff) << 24) | ((value & 0xff00) << 8) | ((value >> 8) & 0xff00) |
           (value >> 24);
}

Uint16 _NetworkOrder16(Uint16 value)
{
    return static_cast<Uint16>((value << 8) | (value >> 8));
}

bool _BeginsWithNoCase(const std::string& text, const char* prefix)
{
    const std::size_t length = std::strlen(prefix);
    if (text.size() < length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
    {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// The length after the header's first space; false when it is no number or past the bound.
bool _ParseContentLength(const std::string& line, Uint32& length)
{
    // The caller has matched kContentLength, which ends in a space, so there is one to find: in
    // "Content-Length: 12" it is at 15 and the digits start at 16.
    std::size_t p = line.find(' ') + 1;
    std::size_t end = line.size();
    while (p < end && std::isspace(static_cast<unsigned char>(line[p])))
        ++p;
    while (end > p && std::isspace(static_cast<unsigned char>(line[end - 1])))
        --end;
    if (p == end)
        return false;
    Uint64 value = 0;
    for (std::size_t i = p; i < end; ++i)
    {
        if (line[i] < '0' || line[i] > '9')
            return false;
        value = value * 10 + static_cast<Uint64>(line[i] - '0');
        // Tested after each digit, so value cannot overflow however many digits follow.
        if (value > kPXNetCommandMaxText)
            return false;
    }
    length = static_cast<Uint32>(value);
    return true;
}

int _HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Not 0, which is the value of a real digit; DecodeFormValue stops at a negative result.
    return -1;
}

// Loopback peers only: the port is bound there, and anything else is no caller of ours.
bool _IsLoopbackPeer(const cPXSocketAddress& peer)
{
    return peer.GetFamily() == 2 && peer.GetAddressByte(0) == 127;
}

} // namespace

cPXNetCommandGenerator::~cPXNetCommandGenerator()
{
    mMessageServer.Reset();
}

bool cPXNetCommandGenerator::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kPXNetCommandGeneratorIID &&
        iid != kPXNetCommandGeneratorAltIID && iid != kKWMessageTargetIID)
        return false;
    *out = static_cast<cIKWMessageTarget*>(this);
    AddRef();
    return true;
}

Uint32 cPXNetCommandGenerator::AddRef()
{
    return ++mRefCount;
}

Uint32 cPXNetCommandGenerator::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    // Set before Destroy because Shutdown reads the count to tell an object that is dying from one
    // that is merely being shut down.
    mRefCount = 0;
    Destroy();
    return 0;
}

bool cPXNetCommandGenerator::DoMessage(cIKWMessage* message)
{
    if (message == nullptr || message->GetType() != kPXNetCommandPollMessage)
        return true;
    // A message that comes before the interval is over does nothing but post the next one. The
    // timer restarts ahead of Poll, so the time Poll takes counts towards the next interval.
    if (mPollTimer.GetElapsedTime() > kPXNetCommandPollInterval)
    {
        mPollTimer.Start();
        Poll();
    }
    _PostPoll();
    return true;
}

bool cPXNetCommandGenerator::Init()
{
    if (mbInitialised)
        return true;
    mbInitialised = true;
    mPollTimer.Start();
    // Bound to the loopback address only: any other would let the network run the game's
    // commands. A restarted game must get the port while old connections linger.
    if (mListenSocket.Create() && mListenSocket.SetReuseAddress(true) &&
        mListenSocket.Bind(cPXSocketAddress(_NetworkOrder16(mPort),
                                            _NetworkOrder32(kLoopbackAddress))))
        mListenSocket.Listen(5);
    if (!mMessageServer &&
        KWGetSystemService(kKWMessageServerSysServiceID, kKWMessageServerIID, mMessageServer))
        mMessageServer->AddTarget(this, kPXNetCommandPollMessage);
    // Starts the chain even when the socket could not listen; Poll then returns at once and Init
    // still gives true.
    _PostPoll();
    return true;
}

bool cPXNetCommandGenerator::Shutdown()
{
    if (!mbInitialised)
        return true;
    mbInitialised = false;
    if (mMessageServer)
    {
        // Released for the last time, the server has dropped its registration already; asking
        // it to remove one would take a new reference on a dying object.
        if (mRefCount > 0)
            mMessageServer->RemoveTarget(this, kPXNetCommandPollMessage);
        // Without the server _PostPoll does nothing, so a poll message that is still under way
        // ends the chain.
        mMessageServer.Reset();
    }
    if (mListenSocket.GetState() == cPXStreamSocket::kStateListening)
    {
        mListenSocket.CloseHandle();
        mListenSocket.Shutdown(2);
        mListenSocket.Close();
    }
    // A socket that never got to listen still holds its handle.
    mListenSocket.Close();
    return true;
}

void cPXNetCommandGenerator::Destroy()
{
    Shutdown();
    delete this;
}

void cPXNetCommandGenerator::Poll()
{
    if (mListenSocket.GetState() != cPXStreamSocket::kStateListening)
        return;
    // Asks without waiting, so a poll with no client at the door does not hold up the game in the
    // accept.
    if (!mListenSocket.WaitReadable(0))
        return;
    cPXStreamSocket client;
    bool accepted = false;
    mListenSocket.AcceptInto(client, accepted);
    if (!accepted)
        return;
    // Set before the first read, so that a client which goes quiet cannot hold a single send or
    // receive for ever.
    client.SetSendTimeout(kPXNetCommandTimeout);
    client.SetReceiveTimeout(kPXNetCommandTimeout);
    cPXString commandLine;
    Uint32 form = kFormPlain;
    if (_IsLoopbackPeer(client.GetPeerAddress()) && ReadRequest(client, commandLine, form))
    {
        cPXString output;
        // The status is not used: the client gets a reply even when the command fails, and an
        // empty output when no command server was found.
        ExecuteCommand(commandLine, output);
        SendReply(client, commandLine, output, form);
    }
    client.Shutdown(2);
    client.Close();
}

bool cPXNetCommandGenerator::ReadRequest(cPXStreamSocket& client, cPXString& commandLine,
                                         Uint32& form)
{
    // Holds the bytes received beyond the current line, so all reads of one request must share it
    // or the start of the next line would be lost.
    std::string buffer;
    cPXString line;
    if (!ReadLine(client, line, buffer, kNoLimit))
        return false;
    // Both marks are needed for a form, so a plain command that merely begins with POST still runs
    // as it stands.
    if (!line.BeginsWith("POST") || line.str().find("HTTP/") == std::string::npos)
    {
        form = kFormPlain;
        commandLine = line;
        return true;
    }
    form = kFormPost;
    // Stays unlimited when no length header comes; the body then ends at a line feed or when
    // receiving stops.
    Uint32 bodyLength = kNoLimit;
    Uint64 headerBytes = line.size();
    for (;;)
    {
        if (!ReadLine(client, line, buffer, kNoLimit))
            return false;
        // The extra byte per line makes even very short header lines add up to the bound, so a
        // client cannot send them without end.
        headerBytes += line.size() + 1;
        if (headerBytes > kPXNetCommandMaxText)
            return false;
        if (line.IsEmpty())
            break;
        if (_BeginsWithNoCase(line.str(), kContentLength) &&
            !_ParseContentLength(line.str(), bodyLength))
            return false;
    }
    cPXString body;
    // A body that cannot be read becomes an empty command, which is still passed on and answered.
    if (!ReadLine(client, body, buffer, bodyLength))
        body.Clear();
    commandLine = DecodeFormValue(body);
    return true;
}

// Takes a line from the buffer and receives more only when it holds none. With a limit, that many
// bytes are enough when there is no line feed among them. False means that nothing was left to
// read or that the text passed the bound.
bool cPXNetCommandGenerator::ReadLine(cPXStreamSocket& client, cPXString& line, std::string& buffer,
                                      Uint32 limit)
{
    for (;;)
    {
        const std::size_t end = buffer.find('\n');
        if (end != std::string::npos)
        {
            if (end > kPXNetCommandMaxText)
                return false;
            std::size_t length = end;
            // For "abc\\r\\n" the line feed is at 4, the length drops to 3, and five bytes leave
            // the buffer.
            if (length > 0 && buffer[length - 1] == '\r')
                --length;
            line.Assign(buffer.data(), static_cast<Uint32>(length));
            buffer.erase(0, end + 1);
            return true;
        }
        if (limit != kNoLimit && buffer.size() >= limit)
        {
            line.Assign(buffer.data(), limit);
            buffer.erase(0, limit);
            return true;
        }
        if (buffer.size() > kPXNetCommandMaxText)
            return false;
        char chunk[kReceiveChunk];
        // Goes in as the room in chunk and comes back as the number of bytes received.
        Uint32 received = sizeof(chunk);
        // A receive that moves nothing ends the read as a failing one does, so it cannot spin.
        if (!client.Receive(chunk, received) || received == 0)
        {
            if (buffer.empty())
                return false;
            // What arrived before the end counts as a last line, so a plain command needs no line
            // feed; the next call finds the buffer empty and fails.
            line.Assign(buffer.data(), static_cast<Uint32>(buffer.size()));
            buffer.clear();
            return true;
        }
        buffer.append(chunk, received);
    }
}

// Treats everything after the first '=', or the whole body when there is none, as one value:
// "cmd=a+b%21" gives "a b!", since 0x21 is '!'.
cPXString cPXNetCommandGenerator::DecodeFormValue(const cPXString& body)
{
    const std::string& text = body.str();
    const std::size_t equals = text.find('=');
    const std::size_t start = equals == std::string::npos ? 0 : equals + 1;
    std::string value;
    for (std::size_t i = start; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '+')
            value += ' ';
        else if (c != '%')
            value += c;
        else if (i + 2 < text.size())
        {
            // The leading hexadecimal digits of the two give the byte.
            int byte = 0;
            // "%41" gives 4 * 16 + 1 = 65. "%4g" stops at the g and gives 4, and "%zz" gives 0;
            // both characters are skipped in each case.
            for (std::size_t k = i + 1; k <= i + 2; ++k)
            {
                const int digit = _HexDigit(text[k]);
                if (digit < 0)
                    break;
                byte = byte * 16 + digit;
            }
            value += static_cast<char>(byte);
            i += 2;
        }
        else
            i += 1; // a '%' too close to the end goes with the character after it
    }
    return cPXString(value);
}

Sint32 cPXNetCommandGenerator::ExecuteCommand(const cPXString& commandLine, cPXString& output)
{
    // Cleared first, so that the early returns below leave no text from an earlier command.
    output.Clear();
    cKWRefPtr<cIKWCommandServer> server;
    if (!KWGetSystemService(kKWCommandServerSysServiceID, kKWCommandServerIID, server))
        return kKWCommandStatusFailed;
    cKWCommandParameters* raw = nullptr;
    if (!server->CreateParameters(&raw) || raw == nullptr)
        return kKWCommandStatusFailed;
    cKWRefPtr<cKWCommandParameters> parameters;
    parameters.Attach(raw);
    const Sint32 status = server->ExecuteCommandLine(
        commandLine.ToChar(), static_cast<Sint32>(commandLine.size()), parameters.get());
    server->OutputToText(*parameters, output);
    return status;
}

bool cPXNetCommandGenerator::SendReply(cPXStreamSocket& client, const cPXString& commandLine,
                                       const cPXString& output, Uint32 form)
{
    std::string reply;
    if (form == kFormPost)
    {
        // The header gives no length, so the client learns the end of the reply from the closing
        // of the connection, which Poll does right afterwards.
        reply = "HTTP/1.1 200 OK\nServer: cPXNetCommandGenerator/1.0\nContent-type: "
                "text/plain\nConnection: close\n\r\n";
        reply += "Command:\n   ";
        reply += commandLine.str();
        reply += "\nResult:\n   ";
        reply += output.str();
        reply += "\n";
    }
    else
    {
        reply = output.str();
        reply += "\n";
    }
    std::size_t sent = 0;
    // A send may take just part of the text and says how much in length: if 600 of 1000 bytes go
    // out, the next round offers the other 400.
    while (sent < reply.size())
    {
        Uint32 length = static_cast<Uint32>(reply.size() - sent);
        // A send that moves nothing ends the reply as a failing one does.
        if (!client.Send(reply.data() + sent, length, 0) || length == 0)
            return false;
        sent += length;
    }
    return true;
}

void cPXNetCommandGenerator::_PostPoll()
{
    // Null until Init has found the server and again after Shutdown.
    if (!mMessageServer)
        return;
    const cKWRefPtr<cKWMessage> message(new cKWMessage(kPXNetCommandPollMessage));
    mMessageServer->Post(message.get(), false);
}
