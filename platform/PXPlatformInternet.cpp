/*
 * Runs blocking HTTP requests through libcurl and keeps a cookie store in memory that the requests
 * share. A session is copied into a connection and a connection into a request, so handles do not
 * refer to one another and can be closed in any order. _Perform does the network work for
 * PXInternetOpenURL and PXInternetSendRequest: it adds the matching cookies, and its callbacks
 * gather the body and store new cookies. The reading calls then hand out bytes already in memory.
 * A mutex guards the cookies, but a handle has no lock, so threads must not share one without
 * their own.
 */
#include "platform/PXPlatformInternet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// One type serves sessions, connections and requests; kind tells them apart. A child starts as a
// copy of its parent, so a timeout set on a connection reaches only the requests opened from it
// afterwards.
struct sPXInternetHandle
{
    enum eKind
    {
        kSession,
        kConnection,
        kRequest,
    };

    eKind kind = kSession;
    std::string agent;
    std::string server;
    std::uint16_t port = 0;
    std::uint32_t connectMs = 0;
    std::uint32_t sendMs = 0;
    std::uint32_t receiveMs = 0;
    // Stays empty in a handle made by PXInternetOpenURL, which is how PXInternetSendRequest knows
    // to refuse it.
    std::string verb;
    std::string path;
    std::string version;
    std::uint32_t flags = 0;
    std::string answer;
    // Never goes past answer.size(), so the unsigned subtraction in the reading calls cannot wrap.
    std::size_t readPosition = 0;
};

namespace
{

// An answer larger than this is not kept in memory.
constexpr std::size_t kLargestAnswer = 64u * 1024 * 1024;
// What the reads hand out at a time.
constexpr std::uint32_t kReadBlock = 8192;
// Without a receive limit a server that stops sending ends the request after this long.
constexpr long kDefaultStallSeconds = 30;

struct sCookie
{
    std::string host;
    std::string path;
    std::string name;
    std::string value;
};

// Guards gCookies. It is not recursive, and _OnHeader takes it during a transfer, so it must not
// be held across curl_easy_perform.
std::mutex gCookieMutex;
std::vector<sCookie> gCookies;

bool _StartLibrary()
{
    // The static local runs curl_global_init once, even when threads race to the first call, and
    // remembers a failure as well.
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return started;
}

std::string _Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

std::string _Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The URL's host (lower-cased) and path; false when it is no URL.
bool _HostAndPath(const char* url, std::string& host, std::string& path)
{
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
        return false;
    bool ok = curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK;
    char* part = nullptr;
    if (ok && curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK)
    {
        host = _Lower(part);
        curl_free(part);
    }
    else
        ok = false;
    part = nullptr;
    path.assign(1, '/');
    if (ok && curl_url_get(parsed, CURLUPART_PATH, &part, 0) == CURLUE_OK)
    {
        path = part;
        curl_free(part);
    }
    curl_url_cleanup(parsed);
    return ok && !host.empty();
}

// A prefix match that must end at a path segment: "/shop" matches "/shop" and "/shop/cart" but not
// "/shopping". cookiePath must not be empty because of back(); _StoreCookie keeps to that by
// storing only paths that start with a slash.
bool _PathMatches(const std::string& cookiePath, const std::string& path)
{
    if (path.compare(0, cookiePath.size(), cookiePath) != 0)
        return false;
    return path.size() == cookiePath.size() || cookiePath.back() == '/' ||
           path[cookiePath.size()] == '/';
}

// Joins the matching cookies in the order they were stored. The host must be equal in full, so a
// subdomain does not get its parent's cookies.
std::string _CookieText(const std::string& host, const std::string& path)
{
    std::lock_guard lock(gCookieMutex);
    std::string text;
    for (const sCookie& cookie : gCookies)
    {
        if (cookie.host != host || !_PathMatches(cookie.path, path))
            continue;
        if (!text.empty())
            text += "; ";
        text += cookie.name + "=" + cookie.value;
    }
    return text;
}

// "name=value; path=/x; other=..." stored for the host; an empty value removes the cookie.
bool _StoreCookie(const std::string& host, const std::string& data)
{
    // For "a=1; path=/x" end is 3, pair is "a=1" and the loop below reads "path=/x" as one
    // attribute. Without a semicolon end is npos, so pair is the whole text and the loop does not
    // run.
    const std::size_t end = data.find(';');
    const std::string pair = data.substr(0, end);
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos)
        return false;
    sCookie cookie{host, "/", _Trim(pair.substr(0, equals)), _Trim(pair.substr(equals + 1))};
    if (cookie.name.empty())
        return false;
    for (std::size_t at = end; at != std::string::npos;)
    {
        const std::size_t next = data.find(';', at + 1);
        const std::string attribute = _Trim(data.substr(at + 1, next - at - 1));
        if (_Lower(attribute.substr(0, 5)) == "path=" && attribute.size() > 5 &&
            attribute[5] == '/')
            cookie.path = attribute.substr(5);
        at = next;
    }
    // The old entry goes first, so host, path and name together stay unique, and with an empty
    // value nothing is put back. A removal must therefore name the same path as the cookie it
    // removes.
    std::lock_guard lock(gCookieMutex);
    gCookies.erase(std::remove_if(gCookies.begin(), gCookies.end(),
                                  [&](const sCookie& old) {
                                      return old.host == cookie.host && old.path == cookie.path &&
                                             old.name == cookie.name;
                                  }),
                   gCookies.end());
    if (!cookie.value.empty())
        gCookies.push_back(cookie);
    return true;
}

struct sTransfer
{
    std::string* answer;
    std::string host;
    bool tooLarge = false;
};

// libcurl calls this for each piece of the body as it arrives. Returning fewer bytes than were
// given makes it stop with an error, which is how an answer over the limit is cut off.
size_t _OnBody(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<sTransfer*>(context);
    const std::size_t bytes = size * count;
    if (transfer->answer->size() + bytes > kLargestAnswer)
    {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->answer->append(data, bytes);
    return bytes;
}

// Gets one complete header line per call. The full byte count is returned even when the cookie is
// refused, because any other value would end the transfer.
size_t _OnHeader(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<sTransfer*>(context);
    const std::string line(data, size * count);
    if (_Lower(line.substr(0, 11)) == "set-cookie:")
        _StoreCookie(transfer->host, _Trim(line.substr(11)));
    return size * count;
}

// Runs one request to the URL; the answer's body goes into answer.
bool _Perform(const sPXInternetHandle& settings, const std::string& url, const std::string& verb,
              const std::string& headers, const void* body, std::uint32_t bodyLength,
              std::string& answer)
{
    if (!_StartLibrary())
        return false;
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return false;
    sTransfer transfer{&answer, {}};
    std::string path;
    if (!_HostAndPath(url.c_str(), transfer.host, path))
    {
        curl_easy_cleanup(curl);
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, settings.agent.c_str());
    // The empty verb of PXInternetOpenURL gets HTTP/1.1, as does every version text other than
    // "HTTP/1.0".
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION,
                     verb.empty() || settings.version != "HTTP/1.0" ? CURL_HTTP_VERSION_1_1
                                                                    : CURL_HTTP_VERSION_1_0);
    if (settings.connectMs != 0)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectMs));
    // A send or receive limit is the longest time without progress.
    const std::uint32_t stallMs = std::max(settings.sendMs, settings.receiveMs);
    // The transfer ends when it stays under 1 byte per second for the whole time. Milliseconds are
    // rounded up: 1500 gives (1500 + 999) / 1000 = 2 seconds, and 1 gives 1 instead of 0, which
    // would switch the check off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     stallMs != 0 ? static_cast<long>((stallMs + 999) / 1000)
                                  : kDefaultStallSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, _OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, _OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    const std::string cookies = _CookieText(transfer.host, path);
    if (!cookies.empty())
        curl_easy_setopt(curl, CURLOPT_COOKIE, cookies.c_str());
    if (verb == "POST")
    {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes. libcurl does not copy the body, so
        // the caller's buffer must stay valid until curl_easy_perform returns.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(bodyLength));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body != nullptr ? body : "");
    }
    else if (!verb.empty() && verb != "GET")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.c_str());
    curl_slist* lines = nullptr;
    // For "A: 1\r\nB: 2" the first line ends at 4 and the second starts at 6; at then becomes 12,
    // past the length of 10, and the loop stops.
    for (std::size_t at = 0; at < headers.size();)
    {
        std::size_t end = headers.find("\r\n", at);
        if (end == std::string::npos)
            end = headers.size();
        const std::string line = headers.substr(at, end - at);
        if (!line.empty())
            lines = curl_slist_append(lines, line.c_str());
        at = end + 2;
    }
    if (lines != nullptr)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lines);
    const CURLcode result = curl_easy_perform(curl);
    // The curl handle only borrows the list, so it must live until the transfer is over.
    curl_slist_free_all(lines);
    curl_easy_cleanup(curl);
    return result == CURLE_OK && !transfer.tooLarge;
}

} // namespace

tPXInternet PXInternetOpenSession(const char* agent)
{
    if (!_StartLibrary())
        return nullptr;
    auto* session = new sPXInternetHandle();
    session->agent = agent != nullptr ? agent : "";
    return session;
}

bool PXInternetClose(tPXInternet handle)
{
    if (handle == nullptr)
        return false;
    delete handle;
    return true;
}

// The whole answer has been received when the handle comes back, so later reads do not wait for
// the network.
tPXInternet PXInternetOpenURL(tPXInternet session, const char* url)
{
    if (session == nullptr || url == nullptr)
        return nullptr;
    auto* request = new sPXInternetHandle(*session);
    request->kind = sPXInternetHandle::kRequest;
    if (!_Perform(*request, url, "", "", nullptr, 0, request->answer))
    {
        delete request;
        return nullptr;
    }
    return request;
}

tPXInternet PXInternetConnect(tPXInternet session, const char* server, std::uint16_t port)
{
    if (session == nullptr || server == nullptr || *server == 0)
        return nullptr;
    auto* connection = new sPXInternetHandle(*session);
    connection->kind = sPXInternetHandle::kConnection;
    connection->server = server;
    connection->port = port;
    return connection;
}

bool PXInternetSetTimeout(tPXInternet connection, int option, std::uint32_t milliseconds)
{
    if (connection == nullptr)
        return false;
    switch (option)
    {
        case kPXInternetTimeoutConnect:
            connection->connectMs = milliseconds;
            return true;
        case kPXInternetTimeoutSend:
            connection->sendMs = milliseconds;
            return true;
        case kPXInternetTimeoutReceive:
            connection->receiveMs = milliseconds;
            return true;
        default:
            return false;
    }
}

tPXInternet PXInternetOpenRequest(tPXInternet connection, const char* verb, const char* path,
                                  const char* version, std::uint32_t flags)
{
    if (connection == nullptr || connection->kind != sPXInternetHandle::kConnection)
        return nullptr;
    auto* request = new sPXInternetHandle(*connection);
    request->kind = sPXInternetHandle::kRequest;
    request->verb = verb != nullptr && *verb != 0 ? verb : "GET";
    request->path = path != nullptr && *path != 0 ? path : "/";
    // The path follows the port directly in the URL, so it needs a leading slash: "a/b" becomes
    // "/a/b".
    if (request->path[0] != '/')
        request->path.insert(0, 1, '/');
    request->version = version != nullptr ? version : "HTTP/1.1";
    request->flags = flags;
    return request;
}

bool PXInternetSendRequest(tPXInternet request, const char* headers, std::uint32_t headersLength,
                           const void* body, std::uint32_t bodyLength)
{
    if (request == nullptr || request->kind != sPXInternetHandle::kRequest || request->verb.empty())
        return false;
    const bool secure = (request->flags & kPXInternetFlagSecure) != 0;
    const std::string url = std::string(secure ? "https://" : "http://") + request->server + ":" +
                            std::to_string(request->port) + request->path;
    request->answer.clear();
    request->readPosition = 0;
    const std::string lines = headers != nullptr ? std::string(headers, headersLength) : "";
    return _Perform(*request, url, request->verb, lines, body, bodyLength, request->answer);
}

bool PXInternetQueryDataAvailable(tPXInternet handle, std::uint32_t& available)
{
    available = 0;
    if (handle == nullptr || handle->kind != sPXInternetHandle::kRequest)
        return false;
    // An answer of 20000 bytes, read in the amounts offered here, comes as 8192, 8192, 3616 and
    // then 0.
    available = static_cast<std::uint32_t>(
        std::min<std::size_t>(handle->answer.size() - handle->readPosition, kReadBlock));
    return true;
}

bool PXInternetReadFile(tPXInternet handle, void* buffer, std::uint32_t size, std::uint32_t& read)
{
    read = 0;
    if (handle == nullptr || handle->kind != sPXInternetHandle::kRequest || buffer == nullptr)
        return false;
    // The caller's size is the cap here, not kReadBlock. At the end of the answer the call still
    // succeeds with read at 0, so a read loop must test read.
    read = static_cast<std::uint32_t>(
        std::min<std::size_t>(handle->answer.size() - handle->readPosition, size));
    std::memcpy(buffer, handle->answer.data() + handle->readPosition, read);
    handle->readPosition += read;
    return true;
}

bool PXInternetGetCookie(const char* url, char* buffer, std::uint32_t& size)
{
    std::string host;
    std::string path;
    if (url == nullptr || !_HostAndPath(url, host, path))
        return false;
    const std::string text = _CookieText(host, path);
    if (text.empty())
        return false;
    if (buffer == nullptr)
    {
        size = static_cast<std::uint32_t>(text.size());
        return true;
    }
    // On entry size is the buffer's capacity. No terminating zero is written, so "a=1; b=2" needs
    // exactly 8 bytes. If the text does not fit, size stays unchanged.
    if (text.size() > size)
        return false;
    std::memcpy(buffer, text.data(), text.size());
    size = static_cast<std::uint32_t>(text.size());
    return true;
}

bool PXInternetSetCookie(const char* url, const char* data)
{
    std::string host;
    std::string path;
    if (url == nullptr || data == nullptr || !_HostAndPath(url, host, path))
        return false;
    // The URL's path is not used: without a path attribute the cookie applies to the whole host.
    return _StoreCookie(host, data);
}
