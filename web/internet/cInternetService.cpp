/*
 * Gives the game blocking web access over the platform's internet layer and starts the system's
 * browser on an address. Init opens the one session that ReadURL and Connect need, and both fail
 * while it is null; the cookie calls pass no session. A connection is a counted object that owns
 * its handle and opens and closes a request within each Get or Post. Answers from ReadURL and Get
 * run through one read loop, which appends to the caller's string. LaunchBrowser turns an entry of
 * the settings store into a program and its arguments and hands these over separately.
 */
#include "web/internet/cInternetService.h"

#include "platform/PXPlatformShell.h"
#include "platform/cPXRegistryStore.h"
#include "util/PXMemory.h"
#include "util/cKWRefPtr.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <new>

namespace
{

constexpr const char* kAgent = "Kelvor";
constexpr const char* kHTTPVersion = "HTTP/1.0";
constexpr const char* kSafeCharacters = "$-_.+!*(),";
// The desktop's opener of addresses, when nothing is registered.
constexpr const char* kDesktopOpener = "xdg-open";

// Works on its own copy, so the caller's text keeps its case. The cast matters: tolower is
// undefined for a negative char, which bytes above 127 can be.
std::string _InternetLower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool _Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool _EndsWith(const std::string& text, const char* end)
{
    // The size test comes first because text.size() - length would wrap around for a text shorter
    // than the ending.
    const std::size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// Binds the handle to the two callbacks of InternetReadAll. The handle stays open; closing it is
// left to the caller.
void _ReadAnswer(tPXInternet handle, cIKWString& out)
{
    InternetReadAll([handle](Uint32& available)
                    { return PXInternetQueryDataAvailable(handle, available); },
                    [handle](void* buffer, Uint32 size, Uint32& read)
                    { return PXInternetReadFile(handle, buffer, size, read); },
                    out);
}

} // namespace

void InternetReadAll(const std::function<bool(Uint32&)>& available,
                     const std::function<bool(void*, Uint32, Uint32&)>& read, cIKWString& out)
{
    std::unique_ptr<char[]> buffer;
    for (;;)
    {
        Uint32 count = 0;
        // A failed query and a count of 0 both end the loop, so the caller cannot tell a broken
        // answer from a complete one.
        if (!available(count) || count == 0)
            break;
        buffer.reset(new (std::nothrow) char[count]);
        if (!buffer)
            break;
        Uint32 got = 0;
        // The smaller of the two counts is appended, so a read that reports more than was asked
        // for cannot run past the buffer.
        if (read(buffer.get(), count, got))
            out.Append(buffer.get(), std::min(got, count));
    }
}

// Picks in three stages: the registered opener if its own browser has a window open, else the
// program path of some open browser, else the registered opener or an installed browser. Later
// stages run only while out is empty, so their order is the preference. The result is lower case
// and ends in a blank or " -u", ready for an address to follow.
std::string InternetBrowserCommand(const std::string& registered,
                                   const std::vector<std::string>& windowTitles,
                                   const std::function<std::string(const char*)>& readDefault)
{
    const std::string cmd = _InternetLower(registered);
    bool explorerOpen = false;
    bool netscapeOpen = false;
    bool aolOpen = false;
    for (const std::string& shown : windowTitles)
    {
        const std::string title = _InternetLower(shown.substr(0, 199));
        if (title.empty())
            continue;
        // These endings are in lower case because the title was lowered above; the AOL title is
        // matched at its start instead, with two blanks between its words.
        if (_EndsWith(title, "- microsoft internet explorer"))
            explorerOpen = true;
        else if (_EndsWith(title, "- netscape"))
            netscapeOpen = true;
        else if (title.compare(0, 15, "america  online") == 0)
            aolOpen = true;
    }
    std::string out;
    if (explorerOpen && _Contains(cmd, "iexplore.exe"))
        out = cmd;
    else if (netscapeOpen && _Contains(cmd, "netscape.exe"))
        out = cmd;
    else if (aolOpen && _Contains(cmd, "aol.exe"))
        out = cmd;
    else if (explorerOpen || netscapeOpen || aolOpen)
    {
        // Several browsers may be open at once; Netscape is then preferred to Explorer and
        // Explorer to AOL. A browser without a registered path passes the choice on to the next.
        if (out.empty() && netscapeOpen)
            out = readDefault(kInternetAppPathNetscape);
        if (out.empty() && explorerOpen)
            out = readDefault(kInternetAppPathExplorer);
        if (out.empty() && aolOpen)
            out = readDefault(kInternetAppPathAOL);
    }
    // A registered AOL is passed over here, since it is used only while its window is open. With
    // AOL registered and no window open, the choice falls to Netscape, then Explorer, and may stay
    // empty.
    if (out.empty() && !cmd.empty() && !_Contains(cmd, "aol.exe"))
        out = cmd;
    if (out.empty())
        out = readDefault(kInternetAppPathNetscape);
    if (out.empty())
        out = readDefault(kInternetAppPathExplorer);
    if (out.empty())
        return out;
    // Paths from readDefault arrive in their stored case, and the searches for ".exe" and
    // "aol.exe" below regard case.
    out = _InternetLower(out);
    std::erase(out, '"');
    const std::size_t exe = out.rfind(".exe");
    // Cuts whatever follows the last ".exe", such as switches and a "%1" placeholder:
    // "C:\Web\Netscape.exe" -h "%1" becomes c:\web\netscape.exe, and the line below adds one
    // blank.
    if (exe != std::string::npos)
        out.erase(exe + 4);
    out += _Contains(out, "aol.exe") ? " -u" : " ";
    return out;
}

// Takes over the handle, which the destructor closes. The count starts at 0, so the creator has to
// call AddRef before handing the object out.
cInternetConnection::cInternetConnection(tPXInternet handle, bool secure)
    : mHandle(handle), mbSecure(secure)
{
}

cInternetConnection::~cInternetConnection()
{
    PXInternetClose(mHandle);
}

bool cInternetConnection::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kInternetConnectionIID)
    {
        *out = nullptr;
        return false;
    }
    *out = this;
    AddRef();
    return true;
}

Uint32 cInternetConnection::AddRef()
{
    return PXAtomicAdd(&mRefCount, 1);
}

Uint32 cInternetConnection::Release()
{
    const Uint32 count = PXAtomicAdd(&mRefCount, -1);
    // Besides 0, the wrapped value 0xffffffff also leads to deletion: it is what a Release without
    // any earlier AddRef gives (0 - 1).
    if (count != 0 && count != 0xffffffffu)
        return count;
    delete this;
    return 0;
}

tPXInternet cInternetConnection::_OpenRequest(const char* verb, const cIKWString& path) const
{
    const Uint32 flags = kPXInternetFlagNoCacheWrite | (mbSecure ? kPXInternetFlagSecure : 0);
    return PXInternetOpenRequest(mHandle, verb, path.ToChar(), kHTTPVersion, flags);
}

// Fails only before anything is read, so out is unchanged whenever the result is false. True means
// the request was sent; the answer may still be empty, and its HTTP status is not looked at.
bool cInternetConnection::Get(const cIKWString& path, cIKWString& out)
{
    const tPXInternet request = _OpenRequest("GET", path);
    if (request == nullptr)
        return false;
    if (!PXInternetSendRequest(request, nullptr, 0, nullptr, 0))
    {
        PXInternetClose(request);
        return false;
    }
    _ReadAnswer(request, out);
    PXInternetClose(request);
    return true;
}

bool cInternetConnection::Post(const cIKWString& path, const cIKWString& headers,
                               const cIKWString& body)
{
    const tPXInternet request = _OpenRequest("POST", path);
    if (request == nullptr)
        return false;
    // The result is kept so that the request handle is closed whether or not sending worked.
    const bool sent = PXInternetSendRequest(request, headers.ToChar(), headers.Strlen(),
                                            body.ToChar(), body.Strlen());
    PXInternetClose(request);
    return sent;
}

bool cInternetConnection::SetConnectTimeout(Uint32 milliseconds)
{
    return PXInternetSetTimeout(mHandle, kPXInternetTimeoutConnect, milliseconds);
}

bool cInternetConnection::SetSendTimeout(Uint32 milliseconds)
{
    return PXInternetSetTimeout(mHandle, kPXInternetTimeoutSend, milliseconds);
}

bool cInternetConnection::SetReceiveTimeout(Uint32 milliseconds)
{
    return PXInternetSetTimeout(mHandle, kPXInternetTimeoutReceive, milliseconds);
}

cInternetService::cInternetService() : cInternetService(cPXRegistryStore::GetDefaultPath()) {}

cInternetService::cInternetService(std::string registryPath)
    : cKWSystemService(kInternetServiceID, 0), mRegistryPath(std::move(registryPath))
{
}

// Covers a session still open at the end, because Shutdown was not called or its close failed.
cInternetService::~cInternetService()
{
    if (mSession != nullptr)
        PXInternetClose(mSession);
}

bool cInternetService::QueryInterface(Uint32 iid, void** out)
{
    // The class has two interface bases, so the cast selects the part of the object that a
    // cIInternetService pointer must address; a plain this could give another address.
    if (iid == kInternetServiceIID)
    {
        *out = static_cast<cIInternetService*>(this);
        AddRef();
        return true;
    }
    return cKWSystemService::QueryInterface(iid, out);
}

// Both bases declare the counting methods; forwarding to cKWSystemService gives the two interfaces
// one common count.
Uint32 cInternetService::AddRef()
{
    return cKWSystemService::AddRef();
}

Uint32 cInternetService::Release()
{
    return cKWSystemService::Release();
}

bool cInternetService::Init()
{
    // A second Init replaces the session. If the old one will not close, it stays in place and
    // Init fails rather than lose its handle.
    if (mSession != nullptr && !Shutdown())
        return false;
    mSession = PXInternetOpenSession(kAgent);
    return mSession != nullptr;
}

bool cInternetService::Shutdown()
{
    if (mSession == nullptr)
        return true;
    // mSession is cleared only after a successful close, so a failed Shutdown can be tried again.
    // Without a session the call succeeds at once.
    if (!PXInternetClose(mSession))
        return false;
    mSession = nullptr;
    return true;
}

bool cInternetService::GetCookie(const cIKWString& url, cIKWString& out)
{
    Uint32 size = 0;
    // The first call passes no buffer and only learns the size; the second fills a buffer of that
    // size, with one byte more for the terminator. On each failure out is left alone.
    if (!PXInternetGetCookie(url.ToChar(), nullptr, size) || size == 0)
        return false;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size + 1]);
    if (!buffer)
        return false;
    if (!PXInternetGetCookie(url.ToChar(), buffer.get(), size))
        return false;
    buffer[size] = 0;
    out.FromChar(buffer.get(), size);
    return true;
}

bool cInternetService::_SetCookieData(const cIKWString& url, const cPXString& data)
{
    return PXInternetSetCookie(url.ToChar(), data.c_str());
}

bool cInternetService::SetCookie(const cIKWString& url, const cIKWString& name,
                                 const cIKWString& value, const cIKWString& path)
{
    cPXString data;
    // For name "a", value "1" and path "/x" this gives "a=1; path=/x". The parts go in as they
    // are, so a semicolon in the value would begin a new attribute.
    data.Sprintf("%s=%s; path=%s", name.ToChar(), value.ToChar(), path.ToChar());
    return _SetCookieData(url, data);
}

bool cInternetService::SetCookie(const cIKWString& url, const cIKWString& name,
                                 const cIKWString& value)
{
    cPXString data;
    data.Sprintf("%s=%s", name.ToChar(), value.ToChar());
    return _SetCookieData(url, data);
}

bool cInternetService::DeleteCookie(const cIKWString& url, const cIKWString& name,
                                    const cIKWString& path)
{
    cPXString data;
    data.Sprintf("%s=; path=%s", name.ToChar(), path.ToChar());
    return _SetCookieData(url, data);
}

bool cInternetService::DeleteCookie(const cIKWString& url, const cIKWString& name)
{
    cPXString data;
    data.Sprintf("%s=;", name.ToChar());
    return _SetCookieData(url, data);
}

bool cInternetService::ReadURL(const cIKWString& url, cIKWString& out)
{
    if (mSession == nullptr)
        return false;
    const tPXInternet handle = PXInternetOpenURL(mSession, url.ToChar());
    if (handle == nullptr)
        return false;
    _ReadAnswer(handle, out);
    PXInternetClose(handle);
    return true;
}

// The new connection owns the handle, and the caller owns the one reference added here and must
// Release it. The port is ignored for a secure connection.
cInternetConnection* cInternetService::Connect(const cIKWString& server, Uint16 port, bool secure)
{
    if (mSession == nullptr)
        return nullptr;
    const tPXInternet handle = PXInternetConnect(mSession, server.ToChar(), secure ? 443 : port);
    if (handle == nullptr)
        return nullptr;
    auto* connection = new cInternetConnection(handle, secure);
    connection->AddRef();
    return connection;
}

bool cInternetService::HTTPGet(const cIKWString& server, const cIKWString& path, cIKWString& out,
                               Uint16 port, bool trySecureFirst)
{
    if (trySecureFirst)
    {
        cKWRefPtr<cInternetConnection> secure;
        // Attach takes over the reference that Connect already added. The pointer's scope ends
        // before the plain attempt, so the secure connection is let go first.
        secure.Attach(Connect(server, port, true));
        if (secure && secure->Get(path, out))
            return true;
    }
    cKWRefPtr<cInternetConnection> plain;
    plain.Attach(Connect(server, port, false));
    // A failed secure Get has appended nothing, so out holds no remains of the first attempt.
    return plain && plain->Get(path, out);
}

// Slash, colon, question mark and percent are not in the safe set: "a/b c" becomes "a%2Fb%20c",
// and escaping a text twice turns "%20" into "%2520". The result is built apart from out.
bool cInternetService::EscapeURL(const cIKWString& in, cIKWString& out, const cIKWString* extraSafe)
{
    static const char kHex[] = "0123456789ABCDEF";
    const std::string source(in.ToChar(), in.Strlen());
    const std::string extra = extraSafe != nullptr ? extraSafe->ToChar() : "";
    std::string escaped;
    for (const char c : source)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Zero bytes are kept away from strchr, which would find the list's own terminator and
        // count them as safe.
        if (std::isalnum(byte) || (c != 0 && std::strchr(kSafeCharacters, c) != nullptr) ||
            (c != 0 && extra.find(c) != std::string::npos))
            escaped += c;
        else
        {
            escaped += '%';
            // The high four bits give the first digit, the low four the second: 0xE9 gives 14 and
            // 9, thus "%E9".
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 15];
        }
    }
    out.FromChar(escaped.data(), static_cast<Uint32>(escaped.size()));
    return true;
}

// With no window titles, the first two stages of InternetBrowserCommand never apply. The store is
// opened anew at each call.
cPXString cInternetService::_FindBrowserCommand() const
{
    const cPXRegistryStore store(mRegistryPath);
    const auto readDefault = [&store](const char* key)
    {
        std::string value;
        store.ReadString(key, "", value);
        return value;
    };
    // This desktop lists no window titles of other programs.
    std::string command =
        InternetBrowserCommand(readDefault(kInternetRegisteredOpener), {}, readDefault);
    if (command.empty())
        command = std::string(kDesktopOpener) + " ";
    return cPXString(command);
}

bool cInternetService::LaunchBrowser(const cIKWString& url)
{
    const std::string address(url.ToChar(), url.Strlen());
    // The address is one argument of the browser, never a command line of its own, and never
    // an option of the browser.
    if (address.empty() || address[0] == '-')
        return false;
    const std::string command = _FindBrowserCommand().str();
    std::vector<std::string> words;
    const std::size_t exe = command.rfind(".exe");
    if (exe != std::string::npos)
    {
        // Everything up to ".exe" is one word, so blanks within the program's path do not split
        // it.
        words.push_back(command.substr(0, exe + 4));
        if (_EndsWith(command, " -u"))
            words.push_back("-u");
    }
    else
    {
        for (std::size_t at = 0; at < command.size();)
        {
            const std::size_t start = command.find_first_not_of(" \t", at);
            if (start == std::string::npos)
                break;
            // For the last word end may be npos; substr then takes the rest, and at = npos ends
            // the loop.
            const std::size_t end = command.find_first_of(" \t", start);
            words.push_back(command.substr(start, end - start));
            at = end;
        }
    }
    if (words.empty())
        return false;
    // The first word is the program; the address is added last, after the command's own arguments.
    const std::string program = words.front();
    words.erase(words.begin());
    words.push_back(address);
    if (PXPlatformStartProgram(program.c_str(), words))
        return true;
    cPXString diagnostic;
    diagnostic.Sprintf("cInternetService::LaunchBrowser : Failed attempt to launch a new process "
                       "using the command line: %s%s",
                       command.c_str(), address.c_str());
    return false;
}
