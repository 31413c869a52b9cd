/*
 * Queues HTTP requests and serves them one after another on a detached worker thread. Enqueue adds
 * an entry and starts a worker if none runs; _RunWorker takes entries off the front, connects or
 * reuses its socket, sends, reads header and body, and then reports to the notify target or puts
 * the entry back for a redirect or a retry. The client's mLock guards the queue and the current
 * worker, and it is taken again by nested calls, so it must be re-entrant. Bodies start in memory
 * and move to a spool file once they grow large.
 */
#include "web/http/cPXHTTPClient.h"

#include "framework/KWLog.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWMessage.h"
#include "util/PXClock.h"
#include "util/PXFileSystem.h"
#include "util/PXMemory.h"
#include "util/PXPath.h"
#include "util/cPXFile.h"
#include "util/cPXThread.h"
#include "web/net/PXDetachedWorker.h"
#include "web/net/cPXHostResolver.h"
#include "web/net/cPXStreamSocket.h"
#include "web/url/cPXURL.h"

#include <atomic>
#include <cctype>
#include <strings.h>

// The state of one worker thread, shared by the client and the thread. AbortCurrent gives up the
// client's share while the thread keeps its own, so an aborted worker can wind down with its own
// socket and entry while a new one serves the queue.
struct cPXHTTPClient::sWorker
{
    cPXHTTPClient* client = nullptr;
    bool running = false;
    // Both flags are atomic because AbortCurrent sets them from the caller's thread while the
    // worker tests them without the lock.
    std::atomic<bool> stop{false};
    std::atomic<bool> cancel{false};
    // While this is above zero the worker takes no new request; one already under way is carried
    // through.
    Sint32 holds = 0;
    cPXStreamSocket socket;
    // The peer of the open connection, compared with the next request's host and port to decide on
    // reuse. The host is emptied whenever the connection is given up for another.
    cPXString host;
    Uint32 port = 0;
    bool keepAlive = true;
    std::string pending;
    // The request being served. It owns one reference to its request, and one to its response once
    // that is set, until the loop releases them and blanks the entry.
    cPXHTTPRequestEntry entry;
};

namespace
{

using sHTTPWorker = cPXHTTPClient::sWorker;

constexpr Uint32 kHTTPBlock = 1024;
// The longest single wait for the socket while sending or receiving. It bounds how long a cancel
// or a timeout goes unnoticed there.
constexpr Uint32 kHTTPWaitMs = 1000;
constexpr Uint32 kHTTPMaxRedirects = 5;
constexpr Uint32 kHTTPMaxAttempts = 3;
// Marks a body that ends with the connection. _RunWorker uses the value one below it for a chunked
// body. Neither can be mistaken for a real length, since _HTTPContentLength refuses anything past
// 32 bits.
constexpr Uint64 kHTTPUntilClose = ~Uint64{0};
// A header block never comes near this; a server that sends more is not read further.
constexpr std::size_t kHTTPMaxHeaderBlock = 64 * 1024;

using eHTTPRead = ePXHTTPRead;
constexpr eHTTPRead kHTTPReadDone = kPXHTTPReadDone;
constexpr eHTTPRead kHTTPReadLost = kPXHTTPReadLost;
constexpr eHTTPRead kHTTPReadStopped = kPXHTTPReadStopped;

Sint64 _HTTPNow()
{
    return PXGetClockSource().GetCalendarSeconds();
}

bool _HTTPTimedOut(const sHTTPWorker& worker)
{
    // The clock counts whole seconds and the test is strict: with a start at 100 and a timeout of
    // 30, second 130 is still in time and 131 is not. startTime is set when the entry leaves the
    // queue, so time spent waiting there does not count.
    return _HTTPNow() > static_cast<Sint64>(worker.entry.startTime) + worker.client->GetTimeout();
}

Uint32 _HTTPMillisecondsLeft(const sHTTPWorker& worker)
{
    const Sint64 left =
        static_cast<Sint64>(worker.entry.startTime) + worker.client->GetTimeout() - _HTTPNow();
    return left <= 0 ? 0 : static_cast<Uint32>(left * 1000);
}

// May be called on a socket that is already closed; it then does nothing.
void _HTTPCloseConnection(sHTTPWorker& worker)
{
    if (!worker.socket.IsValid())
        return;
    worker.socket.Shutdown(1);
    char drop[kHTTPBlock];
    // Takes in what has already arrived, without waiting for more. Closing a TCP socket with
    // unread bytes can send a reset in place of an orderly end.
    while (worker.socket.IsValid() && worker.socket.WaitReadable(0))
    {
        Uint32 length = sizeof(drop);
        if (!worker.socket.Receive(drop, length) || length == 0)
            break;
    }
    worker.socket.Close();
}

// A connection to use again must still be there: a server that closed it shows the end at once.
bool _HTTPConnectionLive(sHTTPWorker& worker)
{
    if (!worker.socket.IsValid() || !worker.socket.CheckAlive())
        return false;
    if (worker.socket.WaitReadable(0))
    {
        char byte;
        Uint32 length = 1;
        // Peek leaves the byte in the socket, so the test takes nothing away from a later read.
        if (!worker.socket.Peek(&byte, length))
            return false;
    }
    return worker.socket.IsValid();
}

// Builds the request text once and keeps it in rawText, so a retry sends the same bytes. A false
// result ends the request as a bad one, before any connection is made.
bool _HTTPFormatRequest(cPXHTTPMessage& request, cPXURL& url)
{
    const Uint32 method = GetMethodCode(request.method.c_str(), 0xFFFFFFFFu);
    if (method == 0)
        return false;
    const cPXString host = url.GetHost();
    cPXString path = url.GetPath();
    path.Append(url.GetParameters());
    path.Append(url.GetQuery());
    path.Append(url.GetFragment());
    // A Host header the caller supplied is kept; otherwise one is added to the request itself.
    if (!FindHeaderByName(request, "Host", nullptr, 0))
        AddHeader(request, {cPXString("Host"), host});
    std::string text = request.method.str();
    text += method == 1 ? " *" : " " + path.str();
    text += " HTTP/1.1\r\n";
    for (const tPXHTTPHeader& header : request.headers)
        text += header.first.str() + ": " + header.second.str() + "\r\n";
    text += "\r\n";
    request.rawText = text;
    return true;
}

// 1 received bytes appended, 0 nothing in this wait, -1 the connection failed or ended.
int _HTTPReceive(sHTTPWorker& worker, std::string& into)
{
    // A wait that ran out is no failure as long as the connection is still up; callers check for a
    // stop and then wait again.
    if (!worker.socket.WaitReadable(kHTTPWaitMs))
        return worker.socket.IsValid() && worker.socket.CheckAlive() ? 0 : -1;
    char block[kHTTPBlock];
    Uint32 length = sizeof(block);
    if (!worker.socket.Receive(block, length))
        return -1;
    into.append(block, length);
    return length > 0 ? 1 : 0;
}

// Asked before each wait by the send and read loops. It sets the entry's final status itself, so
// callers just pass the result up. The "done" result means here that the work may go on.
eHTTPRead _HTTPCheckStop(sHTTPWorker& worker)
{
    if (worker.cancel || worker.stop)
    {
        worker.entry.status = kPXHTTPStatusCancelled;
        return kHTTPReadStopped;
    }
    if (_HTTPTimedOut(worker))
    {
        worker.entry.status = kPXHTTPStatusTimedOut;
        return kHTTPReadStopped;
    }
    return kHTTPReadDone;
}

eHTTPRead _HTTPSend(sHTTPWorker& worker, const std::string& bytes)
{
    std::size_t sent = 0;
    // Each round checks for a stop first, so a peer that accepts data slowly cannot hold the
    // worker past the timeout.
    while (sent < bytes.size())
    {
        if (const eHTTPRead stopped = _HTTPCheckStop(worker); stopped != kHTTPReadDone)
            return stopped;
        if (!worker.socket.WaitWritable(kHTTPWaitMs))
        {
            if (worker.socket.IsValid() && worker.socket.CheckAlive())
                continue;
            return kHTTPReadLost;
        }
        Uint32 length = static_cast<Uint32>(bytes.size() - sent);
        if (!worker.socket.Send(bytes.data() + sent, length, 0))
            return kHTTPReadLost;
        sent += length;
    }
    return kHTTPReadDone;
}

// Starts with bytes left over from an earlier read, then receives until the blank line that ends
// the header. Whatever came in behind it goes into response.body, where the body readers pick it
// up.
eHTTPRead _HTTPReadHeader(sHTTPWorker& worker, cPXHTTPMessage& response)
{
    std::string raw = std::move(worker.pending);
    worker.pending.clear();
    std::size_t end;
    while ((end = raw.find("\r\n\r\n")) == std::string::npos)
    {
        if (const eHTTPRead stopped = _HTTPCheckStop(worker); stopped != kHTTPReadDone)
            return stopped;
        // The size is tested before each receive, so a block without an end is given up soon after
        // 64 KB and the exchange counts as lost.
        if (raw.size() > kHTTPMaxHeaderBlock || _HTTPReceive(worker, raw) < 0)
            return kHTTPReadLost;
    }
    // The four bytes of the blank line stay with the header: for a block ending "\r\n\r\nabc" the
    // body starts as "abc".
    response.body = raw.substr(end + 4);
    raw.resize(end + 4);
    response.rawText = raw;
    ParseHeaderBlock(response, raw);
    // An answer without a usable status code is treated like a broken connection, which lets the
    // request be tried again.
    return GetStatusCode(response) == 0 ? kHTTPReadLost : kHTTPReadDone;
}

// The body so far moves into a new spool file of the folder; false when none can be made.
bool _HTTPSpool(sHTTPWorker& worker, cPXHTTPMessage& response, cPXFile& file)
{
    cPXString extension;
    cPXURL url(worker.entry.request->url);
    PXGetPathExtension(url.GetPath(), extension);
    // Only letters and digits from the URL go into the file's name.
    for (Uint32 i = 0; i < extension.size(); ++i)
    {
        if (!std::isalnum(static_cast<unsigned char>(extension[i])) &&
            !(i == 0 && extension[i] == '.'))
        {
            // One unfit character drops the whole extension, so no path separator from the URL
            // reaches the file name.
            extension.Clear();
            break;
        }
    }
    if (!extension.IsEmpty() && extension[0] != '.')
        extension.Insert(0, 1, '.');
    const Sint64 now = _HTTPNow();
    for (Uint32 attempt = 0; attempt < 8192; ++attempt)
    {
        cPXString path = worker.client->GetSpoolFolder();
        // The name is the current second, counted down by one for each name that cannot be
        // created: at second 1000 the tries are 1000, 999, 998 and so on.
        path.AppendSprintf("%lld", static_cast<long long>(now - attempt));
        path.Append(extension);
        path.Append(worker.client->GetSpoolSuffix());
        file.SetPath(path.ToChar());
        if (!file.Open(kPXFileAccessWrite, kPXFileCreateNew, kPXFileShareRead))
            continue;
        // The body is replaced by the path only after it is fully written, so a failed write
        // leaves the data in memory untouched.
        if (!file.WriteExact(response.body.data(), response.body.size()))
        {
            file.Close();
            PXDeleteFile(path);
            return false;
        }
        // From here on response.body holds the file's path and no longer the content; bodyInFile
        // tells the two apart.
        response.body = path;
        response.bodyInFile = true;
        return true;
    }
    return false;
}

// Takes the body bytes of one answer, counts them, and stores them in memory or in the spool file.
// Finish has to be called once reading ends, as it closes the file and removes a partial one.
struct sHTTPBodySink
{
    sHTTPBodySink(sHTTPWorker& owner, cPXHTTPMessage& message) : worker(owner), response(message) {}

    sHTTPWorker& worker;
    cPXHTTPMessage& response;
    cPXFile file;
    Uint64 received = 0;
    Uint64 expected = 0;
    Uint32 lastPercent = 0;
    // The body grew past the client's limit.
    bool tooLong = false;

    bool Append(const char* data, std::size_t size)
    {
        received += size;
        const Uint32 limit = worker.client->GetBodyLimit();
        // A limit of 0 means no limit, and a body of exactly the limit passes. With a limit of 100
        // and 90 bytes received, 10 more are taken, while 11 are refused as a whole.
        if (limit != 0 && received > limit)
        {
            tooLong = true;
            return false;
        }
        if (response.bodyInFile)
            return file.WriteExact(data, static_cast<Uint32>(size));
        response.body.Append(data, static_cast<Uint32>(size));
        // The result is not needed: when no file can be made the body stays in memory, and the
        // next block tries again.
        if (response.body.size() > kPXHTTPSpoolThreshold)
            _HTTPSpool(worker, response, file);
        return true;
    }
    void Progress()
    {
        // Small bodies are not reported, nor are chunked ones without a given length, for which
        // expected is 0.
        cIKWMessageTarget* target = worker.client->GetNotifyTarget();
        if (target == nullptr || expected <= 2048)
            return;
        const Uint32 percent =
            expected == kHTTPUntilClose
                ? 50
                : static_cast<Uint32>(std::min<Uint64>(received * 100 / expected, 100));
        if (percent < lastPercent + 10)
            return;
        lastPercent = percent;
        // The words live on this stack frame, so the receiver must copy what it wants to keep
        // before DoMessage returns.
        Uint32 words[3] = {static_cast<Uint32>(std::min<Uint64>(received, 0xffffffffu)),
                           expected == kHTTPUntilClose ? 0 : static_cast<Uint32>(expected),
                           percent};
        const cKWRefPtr<cKWMessage> message(new cKWMessage(kPXHTTPMessageProgress));
        message->SetDataPointer(1, worker.client);
        message->SetDataPointer(2, words);
        message->SetDataPointer(3, &worker.entry);
        target->DoMessage(message.get());
    }
    void Finish(bool ok)
    {
        if (!response.bodyInFile)
            return;
        // The file is closed before it is deleted. After a failure the response is back to an
        // empty body in memory, so nothing points at the deleted file.
        file.Close();
        if (!ok)
        {
            PXDeleteFile(response.body);
            response.bodyInFile = false;
            response.body.Clear();
        }
    }
};

eHTTPRead _HTTPReadLength(sHTTPBodySink& sink, Uint64 length)
{
    sHTTPWorker& worker = sink.worker;
    // Bytes that came in with the header go through Append like later ones, so that they count
    // towards the length and the limit.
    std::string data = sink.response.body.str();
    sink.response.body.Clear();
    if (data.size() > length)
    {
        worker.pending = data.substr(length);
        data.resize(length);
    }
    if (!sink.Append(data.data(), data.size()))
        return kHTTPReadLost;
    while (sink.received < length)
    {
        if (const eHTTPRead stopped = _HTTPCheckStop(worker); stopped != kHTTPReadDone)
            return stopped;
        std::string block;
        const int got = _HTTPReceive(worker, block);
        // For a body that lasts until the connection closes, the loss of the connection is its
        // regular end; for a given length it means bytes are missing.
        if (got < 0)
            return length == kHTTPUntilClose ? kHTTPReadDone : kHTTPReadLost;
        const Uint64 room = length - sink.received;
        // Only the room left is taken. With a length of 10 and 4 bytes received, a block of 8
        // gives 6 to the body and 2 to pending.
        if (block.size() > room)
        {
            worker.pending = block.substr(room);
            block.resize(room);
        }
        if (!sink.Append(block.data(), block.size()))
            return kHTTPReadLost;
        sink.Progress();
    }
    return kHTTPReadDone;
}

eHTTPRead _HTTPReadChunked(sHTTPBodySink& sink)
{
    sHTTPWorker& worker = sink.worker;
    std::string buffer = sink.response.body.str();
    sink.response.body.Clear();
    return PXReadChunkedBody(
        std::move(buffer),
        [&worker](std::string& into) -> eHTTPRead
        {
            if (const eHTTPRead stopped = _HTTPCheckStop(worker); stopped != kHTTPReadDone)
                return stopped;
            // A wait that brought nothing also counts as done here; the decoder finds its buffer
            // still short and asks again, which repeats the stop check.
            return _HTTPReceive(worker, into) < 0 ? kHTTPReadLost : kHTTPReadDone;
        },
        [&sink](const char* data, std::size_t size)
        {
            // The size is 0 when the bytes at hand were just the line end behind a chunk.
            if (size > 0 && !sink.Append(data, size))
                return false;
            sink.Progress();
            return true;
        });
}

enum eHTTPLength
{
    kHTTPLengthNone,
    kHTTPLengthGiven,
    kHTTPLengthBad,
};

// The Content-Length's value; one that is no number or past 32 bits is refused.
eHTTPLength _HTTPContentLength(const cPXHTTPMessage& response, Uint64& length)
{
    cPXString value;
    if (!FindHeader(response, 38, &value, 0))
        return kHTTPLengthNone;
    std::size_t p = 0;
    const std::string& text = value.str();
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])))
        ++p;
    if (p == text.size() || !std::isdigit(static_cast<unsigned char>(text[p])))
        return kHTTPLengthBad;
    length = 0;
    for (; p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])); ++p)
    {
        length = length * 10 + static_cast<Uint64>(text[p] - '0');
        // Tested at every digit, so the value cannot wrap however many digits follow: 4294967295
        // is accepted and 4294967296 refused.
        if (length > 0xffffffffu)
            return kHTTPLengthBad;
    }
    return kHTTPLengthGiven;
}

bool _HTTPIsLoopback(const cPXString& host)
{
    // Judged from the host's text alone; no name is resolved here.
    if (host.IsEqual("localhost", false))
        return true;
    return PXIsDottedAddress(host.c_str()) && host.str().rfind("127.", 0) == 0;
}

// Why a redirect of the request to the target is refused; null when it may be followed.
const char* _HTTPRefusedRedirect(const cPXHTTPMessage& request, const cPXURL& target)
{
    // Compared with the first address of the chain, so several hops are judged by where the
    // request began.
    cPXURL asked(request.firstUrl.IsEmpty() ? request.url : request.firstUrl);
    // Parsed afresh from its text: a resolved address keeps the parts of its resolution only.
    cPXURL to(target.GetText());
    if (to.GetSchemeCode() != kPXURLSchemeHTTP)
        return "it leaves HTTP";
    // Catches a return to the current or the first address. A longer loop such as A, B, C, B
    // passes this test and ends at the redirect limit.
    if (target.GetText() == request.url || target.GetText() == request.firstUrl)
        return "it loops";
    // A page served on this machine never sends the game out, nor a page from outside in.
    if (_HTTPIsLoopback(asked.GetHost()) != _HTTPIsLoopback(to.GetHost()))
        return "it crosses between this machine and the network";
    return nullptr;
}

} // namespace

// Decodes a chunked body from the buffer, calling more for further bytes and append for the
// content. Each round reads one size line and then its data, until a size of 0. A failure or stop
// reported by more is passed on unchanged; bad framing and a refused append count as lost.
ePXHTTPRead PXReadChunkedBody(std::string buffer,
                              const std::function<ePXHTTPRead(std::string&)>& more,
                              const std::function<bool(const char*, std::size_t)>& append)
{
    for (;;)
    {
        std::size_t lineEnd;
        while ((lineEnd = buffer.find("\r\n")) == std::string::npos)
        {
            if (buffer.size() > kHTTPMaxHeaderBlock)
                return kHTTPReadLost;
            if (const eHTTPRead result = more(buffer); result != kHTTPReadDone)
                return result;
        }
        Uint64 size = 0;
        std::size_t digits = 0;
        for (; digits < lineEnd && std::isxdigit(static_cast<unsigned char>(buffer[digits]));
             ++digits)
        {
            const char c =
                static_cast<char>(std::tolower(static_cast<unsigned char>(buffer[digits])));
            size = size * 16 + static_cast<Uint64>(c <= '9' ? c - '0' : c - 'a' + 10);
            // A size past 32 bits, or one that wraps with its CR LF, is no chunk of ours.
            if (size > 0xFFFFFFFDu)
                return kHTTPReadLost;
        }
        // The size line must begin with a hex digit. Whatever follows the digits up to the line
        // end is ignored.
        if (digits == 0)
            return kHTTPReadLost;
        if (size == 0)
        {
            // Erases the digits but keeps their line end, so "0\r\n\r\n" leaves the blank line to
            // be found at once. Trailer lines, if there are some, are read up to their blank line
            // and dropped.
            buffer.erase(0, digits);
            while (buffer.find("\r\n\r\n") == std::string::npos)
            {
                if (buffer.size() > kHTTPMaxHeaderBlock)
                    return kHTTPReadLost;
                if (const eHTTPRead result = more(buffer); result != kHTTPReadDone)
                    return result;
            }
            return kHTTPReadDone;
        }
        buffer.erase(0, lineEnd + 2);
        // The chunk's bytes are kept; the CR LF that closes it is not.
        Uint64 left = size + 2;
        while (left > 0)
        {
            if (buffer.empty())
            {
                if (const eHTTPRead result = more(buffer); result != kHTTPReadDone)
                    return result;
                continue;
            }
            const std::size_t take =
                static_cast<std::size_t>(std::min<Uint64>(left, buffer.size()));
            // Cuts the closing two bytes off even when they arrive in pieces. For a size of 5,
            // left starts at 7: "hel" keeps 3 and leaves 4, "lo\r" keeps 2 and leaves 1, and "\n"
            // keeps none.
            const std::size_t kept =
                static_cast<std::size_t>(std::min<Uint64>(take, left > 2 ? left - 2 : 0));
            if (!append(buffer.data(), kept))
                return kHTTPReadLost;
            buffer.erase(0, take);
            left -= take;
        }
    }
}

cPXHTTPClient::~cPXHTTPClient()
{
    Shutdown();
    mResolver->Release();
}

Uint32 cPXHTTPClient::AddRef()
{
    return PXAtomicAdd(&mRefCount, 1);
}

Uint32 cPXHTTPClient::Release()
{
    const Uint32 count = PXAtomicAdd(&mRefCount, -1);
    // A count that drops below zero deletes too, so an object nobody took a reference on goes at
    // its first Release.
    if (count != 0 && count != 0xffffffffu)
        return count;
    delete this;
    return 0;
}

bool cPXHTTPClient::Init()
{
    mbInitialised = true;
    return true;
}

// Does not wait for the worker: it is told to stop, notices that at its next check, and holds on
// to the client until it has left.
bool cPXHTTPClient::Shutdown()
{
    cPXCriticalSectionLock lock(mLock);
    if (mbInitialised || mWorker || !mQueue.empty())
        CancelAll();
    mbInitialised = false;
    return true;
}

void cPXHTTPClient::SetNotifyTarget(cIKWMessageTarget* target)
{
    cPXCriticalSectionLock lock(mLock);
    mTarget = target;
}

void cPXHTTPClient::SetSpoolFolder(const cPXString& path)
{
    cPXCriticalSectionLock lock(mLock);
    mSpoolFolder = path;
    // _HTTPSpool appends the file name directly to the folder, so the folder must end in a
    // separator.
    if (!mSpoolFolder.IsEmpty() && !PXIsPathSeparator(mSpoolFolder[mSpoolFolder.size() - 1]))
        mSpoolFolder.Append('/');
}

void cPXHTTPClient::SetSpoolSuffix(const cPXString& suffix)
{
    cPXCriticalSectionLock lock(mLock);
    mSpoolSuffix = suffix;
}

cPXHTTPClient::cPXHTTPClient() : mResolver(new cPXHostResolver())
{
    mResolver->AddRef();
    mResolver->Init();
}

// Builds a message from the parts and queues it. The result is the id to give to Cancel, or 0 when
// the method is unknown or a PUT comes without a body.
Uint32 cPXHTTPClient::Request(Uint32 method, const cPXString& url, const cPXString* body,
                              bool bodyInFile, const tPXHTTPHeader* headers, Uint32 headerCount,
                              Uint32 tag)
{
    const char* name = GetMethodName(method);
    if (name == nullptr || method >= 8)
        return 0;
    const cKWRefPtr<cPXHTTPMessage> message(new cPXHTTPMessage());
    message->method = name;
    message->url = url;
    if (method == kPXHTTPMethodPut)
    {
        if (body == nullptr)
            return 0;
        // The body is text to send: the message deletes only files it spooled itself.
        message->body = *body;
        (void)bodyInFile;
    }
    else if (body != nullptr)
        message->body = *body;
    for (Uint32 i = 0; headers != nullptr && i < headerCount; ++i)
        AddHeader(*message, headers[i]);
    return Enqueue(message.get(), tag);
}

Uint32 cPXHTTPClient::Enqueue(cPXHTTPMessage* message, Uint32 tag)
{
    if (message == nullptr || message->method.IsEmpty() || message->url.IsEmpty())
        return 0;
    // Raw text given without headers is taken apart and cleared, so that _HTTPFormatRequest builds
    // the text to send. Raw text that comes with headers is sent as it is.
    if (!message->rawText.IsEmpty() && message->headers.empty())
    {
        ParseHeaderBlock(*message, message->rawText);
        message->rawText.Clear();
        const Uint32 method = GetMethodCode(message->method.c_str(), 0xFFFFFFFFu);
        if (method > 1 && !message->headers.empty() && message->headers.front().second.IsEmpty())
            message->headers.erase(message->headers.begin());
    }
    // This reference belongs to the queue entry, which holds a plain pointer. Whoever removes the
    // entry for good has to release it, as Cancel, CancelAll and _RunWorker do.
    message->AddRef();
    cPXCriticalSectionLock lock(mLock);
    cPXHTTPRequestEntry entry;
    entry.id = ++mLastId;
    entry.request = message;
    entry.tag = tag;
    mQueue.push_back(entry);
    _StartWorker();
    return entry.id;
}

// Looks among the waiting entries first, then at the one being served. False means the id is
// unknown or already finished. The notify target gets no completion message for a cancelled
// request.
bool cPXHTTPClient::Cancel(Uint32 id)
{
    cPXCriticalSectionLock lock(mLock);
    for (auto it = mQueue.begin(); it != mQueue.end(); ++it)
    {
        if (it->id != id)
            continue;
        if (it->request)
            it->request->Release();
        if (it->response)
            it->response->Release();
        mQueue.erase(it);
        return true;
    }
    if (mWorker && mWorker->entry.id == id && mWorker->entry.request != nullptr)
    {
        AbortCurrent();
        return true;
    }
    return false;
}

bool cPXHTTPClient::AbortCurrent()
{
    cPXCriticalSectionLock lock(mLock);
    if (mWorker)
    {
        mWorker->cancel = true;
        // The stop flag stays set on the old worker, since _StartWorker clears it on the client's
        // current one, which is now a new object.
        mWorker->stop = true;
        // The old worker leaves on its own; a new one serves the rest of the queue.
        mWorker.reset();
        if (!mQueue.empty())
            _StartWorker();
    }
    return true;
}

bool cPXHTTPClient::CancelAll()
{
    cPXCriticalSectionLock lock(mLock);
    // May start a fresh worker for entries still waiting. They are removed before the lock is
    // given up, so that worker finds an empty queue and leaves.
    AbortCurrent();
    for (cPXHTTPRequestEntry& entry : mQueue)
    {
        if (entry.request)
            entry.request->Release();
        if (entry.response)
            entry.response->Release();
    }
    mQueue.clear();
    return true;
}

Sint32 cPXHTTPClient::Hold(bool on)
{
    cPXCriticalSectionLock lock(mLock);
    if (!mWorker)
        return 0;
    // The count belongs to the current worker, so an abort drops it and a hold set with no worker
    // has no effect. Each call with true needs a matching one with false.
    mWorker->holds += on ? 1 : -1;
    return mWorker->holds;
}

// Callers hold mLock. A running worker needs no signal, because it looks at the queue again after
// each request.
void cPXHTTPClient::_StartWorker()
{
    if (mWorker && mWorker->running)
        return;
    if (!mWorker)
    {
        mWorker = std::make_shared<sWorker>();
        mWorker->client = this;
    }
    mWorker->stop = false;
    PXStartDetachedWorker(*this, mWorker, _RunWorker);
}

void cPXHTTPClient::_RunWorker(std::shared_ptr<sWorker> worker)
{
    // The thread has its own reference to the client and gives it up at the very end, so this
    // pointer stays valid throughout the loop.
    cPXHTTPClient* client = worker->client;
    cPXHTTPRequestEntry& entry = worker->entry;
    while (!worker->stop)
    {
        {
            cPXCriticalSectionLock lock(client->mLock);
            if (worker->holds > 0)
            {
                // The lock is opened for the one-second sleep so that other calls can get in, and
                // taken again because the guard unlocks it on leaving the scope.
                client->mLock.Unlock();
                PXSleepMicroseconds(1000000, false);
                client->mLock.Lock();
                continue;
            }
            if (client->mQueue.empty())
            {
                // Done under the same lock as the test for an empty queue. An Enqueue therefore
                // comes either before the test, and its entry is seen, or after it, and starts a
                // new worker.
                worker->running = false;
                _HTTPCloseConnection(*worker);
                // Detached only while still the client's: an aborted worker was replaced.
                if (client->mWorker == worker)
                    client->mWorker.reset();
                break;
            }
            entry = client->mQueue.front();
            client->mQueue.pop_front();
            // Set anew each time the entry is taken, so a retry or a redirect gets the full
            // timeout again.
            entry.startTime = static_cast<Uint32>(_HTTPNow());
        }
        cPXHTTPMessage& request = *entry.request;
        cPXURL url(request.url);
        const cPXString host = url.GetHost();
        const Uint32 port = url.GetPort() != 0 ? url.GetPort() : 80;
        bool requeue = false;
        bool complete = false;
        eHTTPRead result = kHTTPReadDone;
        if (request.rawText.IsEmpty() && !_HTTPFormatRequest(request, url))
            entry.status = kPXHTTPStatusBadRequest;
        else if (!(_HTTPConnectionLive(*worker) && worker->port == port &&
                   strcasecmp(worker->host.c_str(), host.c_str()) == 0))
        {
            _HTTPCloseConnection(*worker);
            worker->host.Clear();
            Uint32 address = 0;
            if (PXIsDottedAddress(host.c_str()))
                address = PXParseAddress(host.c_str());
            else if (client->mResolver->Resolve(host, nullptr, nullptr, &address) !=
                     cPXHostResolver::kResolveKnown)
                entry.status = kPXHTTPStatusNoHost;
            if (entry.status == kPXHTTPStatusPending)
            {
                bool connected = false;
                const Uint32 left = _HTTPMillisecondsLeft(*worker);
                // Swaps the two bytes of the port: 80, or 0x0050, becomes 0x5000, and 8080, or
                // 0x1F90, becomes 0x901F.
                const Uint16 networkPort = static_cast<Uint16>((port << 8) | ((port >> 8) & 0xff));
                // Resolving the name may have used up the time, in which case no connection is
                // tried.
                if (left == 0)
                    entry.status = kPXHTTPStatusTimedOut;
                else if (!worker->socket.Create() || !worker->socket.Bind(cPXSocketAddress(0, 0)) ||
                         !worker->socket.ConnectTo(cPXSocketAddress(networkPort, address),
                                                   connected, left) ||
                         !connected)
                {
                    entry.status = worker->socket.GetErrorIndex() == 33 ? kPXHTTPStatusTimedOut
                                                                        : kPXHTTPStatusNoConnection;
                    worker->socket.Close();
                }
                else
                {
                    worker->host = host;
                    worker->port = port;
                    Sint32 size = 0;
                    // The buffers are only ever raised, never cut down, and a failure to do so
                    // does not matter to the exchange.
                    if (worker->socket.GetReceiveBufferSize(size) && size < 131072)
                        worker->socket.SetReceiveBufferSize(131072);
                    if (worker->socket.GetSendBufferSize(size) && size < 32768)
                        worker->socket.SetSendBufferSize(32768);
                }
            }
        }
        cKWRefPtr<cPXHTTPMessage> response;
        if (entry.status == kPXHTTPStatusPending)
        {
            result = _HTTPSend(*worker, request.rawText.str() + request.body.str());
            if (result == kHTTPReadDone)
            {
                response = new cPXHTTPMessage();
                result = _HTTPReadHeader(*worker, *response);
            }
            if (result == kHTTPReadDone)
            {
                Sint32 major = 0, minor = 0;
                GetVersion(*response, major, minor);
                // False for version 1.0, true for 1.1 and above. It decides whether a lost
                // exchange may be retried; whether the connection can be reused is tested by
                // _HTTPConnectionLive.
                worker->keepAlive = major > 1 || (major == 1 && minor >= 1);
                const Sint32 code = GetStatusCode(*response);
                const Uint32 method = GetMethodCode(request.method.c_str(), 0xFFFFFFFFu);
                Uint64 length = 0;
                cPXString value;
                const eHTTPLength given = _HTTPContentLength(*response, length);
                const bool hasLength = given == kHTTPLengthGiven;
                const bool chunked =
                    FindHeader(*response, 5, &value, 0) && value.IsEqual("chunked");
                sHTTPBodySink sink(*worker, *response);
                // A HEAD answer and the statuses without a body never carry one, whatever
                // their headers say.
                const bool noBody = method == 3 || code < 200 || code == 204 || code == 304;
                // Stopped, not lost, because a lost result would send the request again.
                if (given == kHTTPLengthBad)
                    result = kHTTPReadStopped;
                const Uint32 limit = client->GetBodyLimit();
                const bool tooLong = !noBody && hasLength && limit != 0 && length > limit;
                if (tooLong)
                {
                    KWLogWarning("Warning: cPXHTTPClient::_RunWorker : Refused \"%s\": its "
                                 "Content-Length of %llu bytes is above the limit of %u\n",
                                 request.url.c_str(), static_cast<unsigned long long>(length),
                                 limit);
                    result = kHTTPReadStopped;
                }
                // The order matters: a status without a body or a refused answer comes first, and
                // chunked coding wins over a given length. The zero length also keeps the refused
                // result from being overwritten by a reader below.
                if (noBody || (hasLength && length == 0) || given == kHTTPLengthBad || tooLong)
                    length = 0;
                else if (chunked)
                    length = kHTTPUntilClose - 1;
                else if (!hasLength)
                {
                    const bool closes = FindHeader(*response, 2, &value, 0) &&
                                        strncasecmp(value.c_str(), "close", 5) == 0;
                    const bool hasConnection = FindHeader(*response, 2, nullptr, 0);
                    // Without a length the body is read until the connection closes, but just for
                    // a 2xx answer to method 2 or 4 whose Connection header is absent or says
                    // close. Any other such answer gets an empty body.
                    length = ((!hasConnection || closes) && (method == 2 || method == 4) &&
                              code >= 200 && code <= 299)
                                 ? kHTTPUntilClose
                                 : 0;
                }
                sink.expected = hasLength ? length : (length == kHTTPUntilClose ? length : 0);
                if (length == kHTTPUntilClose - 1)
                    result = _HTTPReadChunked(sink);
                else if (length > 0)
                    result = _HTTPReadLength(sink, length);
                else
                    response->body.Clear();
                // The readers report a refused Append as lost. It is turned into stopped here,
                // since another try would only run into the limit again.
                if (sink.tooLong)
                {
                    KWLogWarning("Warning: cPXHTTPClient::_RunWorker : Refused \"%s\": its body "
                                 "grew past the limit of %u bytes\n",
                                 request.url.c_str(), limit);
                    result = kHTTPReadStopped;
                }
                sink.Finish(result == kHTTPReadDone);
                // Bytes past the end of this body are dropped, so they are not taken for the start
                // of the next header.
                worker->pending.clear();
                if (length == kHTTPUntilClose && result == kHTTPReadDone)
                    _HTTPCloseConnection(*worker);
            }
            if (result == kHTTPReadDone)
            {
                complete = true;
                entry.response = response.get();
                // The entry holds a plain pointer, so it needs a reference of its own that
                // outlives the local one.
                response->AddRef();
                const Sint32 code = GetStatusCode(*response);
                const Uint32 method = GetMethodCode(request.method.c_str(), 0xFFFFFFFFu);
                const bool success = code >= 200 && code <= 299;
                const bool follows =
                    (method == 2 || method == 3 || method == 4) && code >= 300 && code <= 303;
                if (success)
                    entry.status = kPXHTTPStatusSuccess;
                else if (follows)
                {
                    cPXString location;
                    if (!FindHeader(*response, 26, &location, 0))
                        entry.status = kPXHTTPStatusFailed;
                    else
                    {
                        cPXURL target;
                        target.SetRelative(location, &request.url);
                        const char* refused = request.redirectCount >= kHTTPMaxRedirects
                                                  ? "it is one too many"
                                                  : _HTTPRefusedRedirect(request, target);
                        if (refused)
                        {
                            KWLogWarning("Warning: cPXHTTPClient::_RunWorker : Refused the "
                                         "redirect of \"%s\" to \"%s\": %s\n",
                                         request.url.c_str(), target.GetText().c_str(), refused);
                            entry.status = kPXHTTPStatusFailed;
                        }
                        else
                        {
                            // Stays true only while every hop so far was a 301: the chain 301,
                            // 302, 301 ends with false. It has to be worked out before
                            // redirectCount goes up.
                            request.movedPermanently = code == 301 && (request.redirectCount == 0 ||
                                                                       request.movedPermanently);
                            // Set at the first hop and then kept, as the loop and loopback tests
                            // compare with it.
                            if (request.firstUrl.IsEmpty())
                                request.firstUrl = request.url;
                            request.url = target.GetText();
                            ++request.redirectCount;
                            // Emptied so that _HTTPFormatRequest builds a new text; otherwise the
                            // request for the old address would be sent again.
                            request.rawText.Clear();
                            RemoveHeader(request, 14, 0);
                            requeue = true;
                        }
                    }
                }
                else
                    entry.status = code == 401 && method != 1 && method != 6 && method != 7
                                       ? kPXHTTPStatusUnauthorised
                                       : kPXHTTPStatusFailed;
            }
            else if (result == kHTTPReadStopped && entry.status == kPXHTTPStatusPending)
                entry.status = kPXHTTPStatusFailed;
            else if (result == kHTTPReadLost)
            {
                // The attempt count goes up with each requeue, for redirects as well as for
                // retries, so both draw on the same number.
                if (entry.attempt >= kHTTPMaxAttempts || !worker->keepAlive)
                    entry.status = kPXHTTPStatusLost;
                else
                    requeue = true;
            }
        }
        if (requeue)
        {
            _HTTPCloseConnection(*worker);
            worker->host.Clear();
            if (entry.response)
                entry.response->Release();
            entry.response = nullptr;
            entry.status = kPXHTTPStatusPending;
            entry.progress = 0;
            ++entry.attempt;
            cPXCriticalSectionLock lock(client->mLock);
            // The entry goes to the back of the queue with its id and its reference to the
            // request, so Cancel still finds it. The worker's copy is then blanked without a
            // Release, as the reference has moved.
            client->mQueue.push_back(entry);
            entry = cPXHTTPRequestEntry();
            continue;
        }
        // A cancel that arrives after the answer is complete still turns the result into a
        // cancelled one.
        if (worker->cancel || worker->stop)
        {
            worker->cancel = false;
            entry.status = kPXHTTPStatusCancelled;
        }
        // After a broken-off exchange, the rest of the old answer could still arrive and be read
        // as the next one, so the connection is not kept.
        if (!complete || entry.status == kPXHTTPStatusCancelled)
        {
            _HTTPCloseConnection(*worker);
            worker->host.Clear();
        }
        // An aborted worker skips the report, so the notify target hears nothing more of that
        // request.
        if (!worker->stop)
        {
            if (entry.response)
            {
                entry.response->method = request.method;
                entry.response->url = request.url;
                entry.response->firstUrl = request.firstUrl;
                entry.response->redirectCount = request.redirectCount;
                entry.response->movedPermanently = request.movedPermanently;
            }
            entry.progress = 100;
            cKWRefPtr<cIKWMessageTarget> target;
            {
                cPXCriticalSectionLock lock(client->mLock);
                // Copied under the lock with a reference, then called without the lock. The target
                // lives through the call even if it is replaced meanwhile, and other threads are
                // not kept waiting by its handler.
                target = client->mTarget;
            }
            if (target)
            {
                const cKWRefPtr<cKWMessage> message(new cKWMessage(kPXHTTPMessageRequestDone));
                message->SetDataPointer(1, client);
                message->SetData(2, entry.status == kPXHTTPStatusSuccess ? 1 : 0);
                message->SetDataPointer(3, &entry);
                target->DoMessage(message.get());
            }
        }
        // Released right after the message, so a receiver that wants to keep the request or the
        // response must take its own reference during the call.
        if (entry.request)
            entry.request->Release();
        if (entry.response)
            entry.response->Release();
        entry = cPXHTTPRequestEntry();
    }
    _HTTPCloseConnection(*worker);
    {
        cPXCriticalSectionLock lock(client->mLock);
        worker->running = false;
    }
    // Must come last and outside the lock's scope: it may delete the client, and the lock with it.
    client->Release();
}
