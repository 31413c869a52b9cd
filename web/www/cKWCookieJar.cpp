#include "web/www/cKWCookieJar.h"

#include "util/PXClock.h"
#include "util/PXFileSystem.h"
#include "util/cPXIniFile.h"
#include "web/http/cPXHTTPMessage.h"
#include "web/url/cPXURL.h"
#include "web/www/PXHTTPText.h"

#include <algorithm>
#include <climits>

namespace
{

constexpr Uint32 kMaxCookieParts = 40;
constexpr Uint32 kMaxHeaderMatches = 1000;
constexpr Uint32 kMaxFileEntries = 10000;
constexpr Uint32 kHexEntryBytes = 16384;
constexpr Uint32 kRoomWanted = 4;

Uint32 _ClampTime(Sint64 seconds)
{
    if (seconds < 0)
        return 0;
    return seconds > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<Uint32>(seconds);
}

// A moment ahead of now that never wraps into the past or onto the expiry markers.
Uint32 _Later(Uint32 now, Uint64 seconds)
{
    const Uint32 later = _ClampTime(static_cast<Sint64>(now) + static_cast<Sint64>(std::min<Uint64>(seconds, 0xFFFFFFFFull)));
    return seconds > 0 && later <= kKWCookieSession ? kKWCookieSession + 1 : later;
}

bool _PrefixOf(const cPXString& prefix, const cPXString& text)
{
    return !prefix.IsEmpty() && text.Find(prefix.c_str(), 0) == 0;
}

// The first occurrence of the domain in the host ends at the host's end; its position, or -1.
Sint32 _DomainPosition(const cPXString& domain, const cPXString& host)
{
    if (domain.IsEmpty())
        return -1;
    const Sint32 position = host.Find(domain.c_str(), 0);
    if (position < 0 || static_cast<Uint32>(position) + domain.size() != host.size())
        return -1;
    return position;
}

Uint32 _RequestPort(cPXURL& url)
{
    return url.GetPort() != 0 ? url.GetPort() : 80;
}

bool _PortAllowed(const cKWCookie& cookie, Uint32 port)
{
    if (cookie.ports[0] == 0)
        return true;
    for (Uint32 entry : cookie.ports)
    {
        if (entry == 0)
            break;
        if (entry == port)
            return true;
    }
    return false;
}

bool _IsOneOf(const cPXString& name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names)
        if (name.IsEqual(candidate, false))
            return true;
    return false;
}

} // namespace

Uint32 KWCookieNow()
{
    return _ClampTime(PXGetClockSource().GetCalendarSeconds());
}

bool cKWCookie::IsSameCookie(const cKWCookie& other) const
{
    const cPXString none;
    const cPXString& name = attributes.empty() ? none : attributes.front().first;
    const cPXString& otherName = other.attributes.empty() ? none : other.attributes.front().first;
    return name == otherName && domain == other.domain && path == other.path;
}

cKWCookieJar::~cKWCookieJar()
{
    Shutdown();
}

bool cKWCookieJar::Init()
{
    cPXCriticalSectionLock lock(mLock);
    if (!mbInitialised && mCookies.empty())
        Load();
    mbInitialised = true;
    return true;
}

bool cKWCookieJar::Shutdown()
{
    cPXCriticalSectionLock lock(mLock);
    if (mbInitialised)
    {
        Save();
        mCookies.clear();
        mbInitialised = false;
    }
    return true;
}

Uint32 cKWCookieJar::AddRef()
{
    cPXCriticalSectionLock lock(mLock);
    return ++mRefCount;
}

Uint32 cKWCookieJar::Release()
{
    {
        cPXCriticalSectionLock lock(mLock);
        if (mRefCount > 1)
            return --mRefCount;
        mRefCount = 0;
    }
    delete this;
    return 0;
}

void cKWCookieJar::SetHexStorage(bool hex)
{
    mbHexStorage = hex;
}

bool cKWCookieJar::GetFileName(cPXString& out)
{
    cPXCriticalSectionLock lock(mLock);
    out = mFileName;
    return true;
}

bool cKWCookieJar::SetFileName(const cPXString& name)
{
    cPXCriticalSectionLock lock(mLock);
    if (name != mFileName)
    {
        mFileName = name;
        Load();
    }
    return true;
}

bool cKWCookieJar::ParseCookie(cKWCookie& cookie, const cPXString* urlText)
{
    cPXCriticalSectionLock lock(mLock);
    cPXURL url;
    if (urlText != nullptr)
        url.SetRelative(*urlText, nullptr);

    cookie.attributes.clear();
    cookie.comment.Clear();
    cookie.commentUrl.Clear();
    cookie.domain.Clear();
    cookie.path.Clear();
    cookie.version = 0;
    cookie.expiry = kKWCookieSession;
    cookie.ports[0] = 0;
    cookie.secure = 0;
    const Uint32 now = KWCookieNow();

    std::vector<cPXString> parts;
    // Only the counted fields are the cookie's: a text without any stands in field 0 uncounted.
    const Uint32 partCount = SplitFields(cookie.text, parts, kMaxCookieParts, true, ';', true);
    for (Uint32 i = 0; i < partCount; ++i)
    {
        const cPXString& part = parts[i];
        const Sint32 equals = part.Find('=');
        if (equals >= 0)
            cookie.attributes.emplace_back(part.Left(static_cast<Uint32>(equals)),
                                           part.Mid(static_cast<Uint32>(equals) + 1));
        else
            cookie.attributes.emplace_back(part, cPXString());
    }

    for (const auto& [name, value] : cookie.attributes)
    {
        if (name.IsEqual("Comment", false))
            cookie.comment = value;
        else if (name.IsEqual("CommentURL", false))
            cookie.commentUrl = value;
        else if (name.IsEqual("Domain", false))
        {
            cookie.domain = value;
            if (!cookie.domain.IsEmpty() && cookie.domain[0] != '.')
                cookie.domain.Insert(0, 1, '.');
        }
        else if (name.IsEqual("Path", false))
            cookie.path = value;
        else if (name.IsEqual("Secure", false))
            cookie.secure = 1;
        else if (name.IsEqual("Version", false))
            cookie.version = static_cast<Sint32>(std::min<Uint32>(PXReadDecimalSaturated(value), INT_MAX));
        else if (name.IsEqual("Discard", false))
            cookie.expiry = kKWCookieDiscard;
        else if (name.IsEqual("Expires", false))
        {
            cookie.expiry = ParseHTTPDate(value);
            if (cookie.expiry == 0)
                cookie.expiry = _Later(now, 86400);
        }
        else if (name.IsEqual("Max-Age", false))
        {
            const Uint32 age = PXReadDecimalSaturated(value);
            cookie.expiry = age == 0 ? now : _Later(now, age);
        }
        else if (name.IsEqual("Port", false))
        {
            std::vector<cPXString> ports;
            const Uint32 count = SplitFields(value, ports, 16, false, ',', true);
            if (count == 0)
            {
                cookie.ports[0] = urlText != nullptr && url.GetPort() != 0 ? url.GetPort() : 80;
                cookie.ports[1] = 0;
            }
            else
            {
                for (Uint32 i = 0; i < count; ++i)
                    cookie.ports[i] = PXReadDecimalSaturated(ports[i]);
                if (count < 16)
                    cookie.ports[count] = 0;
            }
        }
    }

    if (cookie.domain.IsEmpty() && urlText != nullptr)
    {
        cookie.domain = url.GetHost();
        const Sint32 dot = cookie.domain.Find('.');
        cookie.domain.Erase(0, dot >= 0 ? dot : -1);
        if (!cookie.domain.IsEmpty())
        {
            cookie.text.Append(";  domain=");
            cookie.text.Append(cookie.domain);
        }
    }
    if (cookie.path.IsEmpty())
    {
        cookie.path = urlText != nullptr ? url.GetPath() : cPXString("/");
        if (!cookie.path.IsEmpty())
        {
            cookie.text.Append("; path=");
            cookie.text.Append(cookie.path);
        }
    }
    return true;
}

bool cKWCookieJar::AddCookie(const cKWCookie& cookie, const cPXString* urlText)
{
    cPXCriticalSectionLock lock(mLock);
    if (cookie.attributes.empty())
    {
        if (cookie.text.IsEmpty())
            return false;
        cKWCookie parsed = cookie;
        ParseCookie(parsed, urlText);
        // Parsing always yields a pair for a non-empty text, unless it is all blanks.
        if (parsed.attributes.empty())
            return false;
        return AddCookie(parsed, urlText);
    }

    if (urlText != nullptr)
    {
        cPXURL url;
        url.SetRelative(*urlText, nullptr);
        const cPXString& host = url.GetHost();
        const cPXString& domain = cookie.domain;
        if (!_PrefixOf(cookie.path, url.GetPath()))
            return false;
        if (domain.size() < 3 || domain.EndsWith("."))
            return false;
        const Sint32 firstDot = domain.Find('.');
        if (firstDot < 0 || (firstDot == 0 && domain.Find('.', 1) < 0))
            return false;
        const Sint32 position = _DomainPosition(domain, host);
        if (position < 0)
            return false;
        const Sint32 hostDot = host.Find('.');
        if (hostDot < position)
            return false;
        if (!_PortAllowed(cookie, _RequestPort(url)))
            return false;
    }

    mCookies.erase(std::remove_if(mCookies.begin(), mCookies.end(),
                                  [&](const cKWCookie& stored) { return stored.IsSameCookie(cookie); }),
                   mCookies.end());
    if (cookie.expiry != kKWCookieSession && cookie.expiry <= KWCookieNow())
        return false;
    if (mCookies.size() >= mCapacity)
        _MakeRoom();
    mCookies.push_back(cookie);
    return true;
}

void cKWCookieJar::_MakeRoom()
{
    const Uint32 now = KWCookieNow();
    mCookies.erase(std::remove_if(mCookies.begin(), mCookies.end(),
                                  [&](const cKWCookie& cookie) {
                                      return cookie.expiry != kKWCookieSession && cookie.expiry < now;
                                  }),
                   mCookies.end());
    const std::size_t keep = mCapacity > kRoomWanted ? mCapacity - kRoomWanted : 0;
    while (mCookies.size() > keep && !mCookies.empty())
    {
        auto expiring = [now](const cKWCookie& cookie) {
            return cookie.expiry == kKWCookieSession ? now : cookie.expiry;
        };
        const auto earliest = std::min_element(
            mCookies.begin(), mCookies.end(),
            [&](const cKWCookie& a, const cKWCookie& b) { return expiring(a) < expiring(b); });
        mCookies.erase(earliest);
    }
}

bool cKWCookieJar::AddCookieText(const cPXString& text, const cPXString* url)
{
    if (text.IsEmpty())
        return false;
    cPXCriticalSectionLock lock(mLock);
    cKWCookie cookie;
    cookie.text = text;
    ParseCookie(cookie, url);
    if (cookie.attributes.empty())
        return false;
    return AddCookie(cookie, url);
}

bool cKWCookieJar::Clear()
{
    cPXCriticalSectionLock lock(mLock);
    mCookies.clear();
    return true;
}

Uint32 cKWCookieJar::GetCookieCount()
{
    cPXCriticalSectionLock lock(mLock);
    return static_cast<Uint32>(mCookies.size());
}

bool cKWCookieJar::_Matches(const cKWCookie& cookie, cPXURL& url, Uint32 now) const
{
    if (cookie.expiry != kKWCookieSession && cookie.expiry <= now)
        return false;
    if (cookie.secure != 0 && !url.GetScheme().IsEqual("https"))
        return false;
    if (_DomainPosition(cookie.domain, url.GetHost()) < 0)
        return false;
    if (!_PrefixOf(cookie.path, url.GetPath()))
        return false;
    return _PortAllowed(cookie, _RequestPort(url));
}

bool cKWCookieJar::GetMatchingCookie(cPXURL& url, cKWCookie& out, Uint32 index)
{
    cPXCriticalSectionLock lock(mLock);
    const Uint32 now = KWCookieNow();
    for (const cKWCookie& cookie : mCookies)
    {
        if (!_Matches(cookie, url, now))
            continue;
        if (index-- == 0)
        {
            out = cookie;
            return true;
        }
    }
    return false;
}

bool cKWCookieJar::GetMatchingCookie(const cPXString& urlText, cKWCookie& out, Uint32 index)
{
    cPXURL url;
    url.SetRelative(urlText, nullptr);
    return GetMatchingCookie(url, out, index);
}

bool cKWCookieJar::GetCookieHeader(cPXURL& url, cPXString& out)
{
    cPXCriticalSectionLock lock(mLock);
    out.Clear();
    bool versionWritten = false;
    const Uint32 now = KWCookieNow();
    Uint32 matches = 0;
    for (const cKWCookie& cookie : mCookies)
    {
        if (matches >= kMaxHeaderMatches)
            break;
        if (!_Matches(cookie, url, now))
            continue;
        ++matches;
        for (const auto& [name, value] : cookie.attributes)
        {
            if (_IsOneOf(name, {"comment", "commenturl", "discard", "expires", "max-age", "secure"}))
                continue;
            const bool isVersion = name.IsEqual("version", false);
            if (isVersion && versionWritten)
                continue;
            // No separator before the first pair written, even when earlier pairs were skipped.
            const bool separated = !out.IsEmpty();
            if (separated)
                out.Append("; ");
            if (isVersion)
            {
                cPXString pair("$");
                pair.Append(name);
                pair.Append("=");
                pair.Append(value);
                if (!separated)
                    out.Append(pair);
                else
                {
                    out.Truncate(out.size() - 2);
                    pair.Append("; ");
                    out.Insert(0, pair);
                }
                versionWritten = true;
                continue;
            }
            if (_IsOneOf(name, {"domain", "path", "port"}))
                out.Append("$");
            out.Append(name);
            out.Append("=");
            out.Append(value);
        }
    }
    return !out.IsEmpty();
}

bool cKWCookieJar::GetCookieHeader(const cPXString& urlText, cPXString& out)
{
    cPXURL url;
    url.SetRelative(urlText, nullptr);
    return GetCookieHeader(url, out);
}

bool cKWCookieJar::GetCookies(cKWCookie* out, Uint32& count)
{
    cPXCriticalSectionLock lock(mLock);
    count = std::min<Uint32>(count, static_cast<Uint32>(mCookies.size()));
    for (Uint32 i = 0; i < count; ++i)
        out[i] = mCookies[i];
    return true;
}

bool cKWCookieJar::DeleteFile()
{
    cPXCriticalSectionLock lock(mLock);
    if (!PXFileExists(mFileName))
        return true;
    return PXDeleteFile(mFileName);
}

bool cKWCookieJar::Save()
{
    cPXCriticalSectionLock lock(mLock);
    DeleteFile();
    if (mCookies.empty())
        return true;
    cPXIniFile ini(mFileName);
    if (mbHexStorage)
        ini.SetValue("Admin", "Binary", "1");
    const Uint32 now = KWCookieNow();
    Uint32 counter = 0;
    for (const cKWCookie& cookie : mCookies)
    {
        if (cookie.expiry == kKWCookieSession || cookie.expiry == kKWCookieDiscard ||
            cookie.expiry <= now)
            continue;
        cPXString key;
        key.Sprintf("CookieData%05u", counter);
        const bool written =
            mbHexStorage ? ini.SetBinary("CookieData", key, cookie.text.data(), cookie.text.size())
                         : ini.SetValue("CookieData", key, cookie.text);
        // A text the file cannot hold as it stands takes no number, so the walk of Load
        // never meets a gap before the cookies after it.
        if (written)
            ++counter;
    }
    return ini.Save();
}

bool cKWCookieJar::Load()
{
    cPXCriticalSectionLock lock(mLock);
    mCookies.clear();
    if (!PXFileExists(mFileName))
        return true;
    cPXIniFile ini(mFileName);
    cPXString marker;
    const bool hex = ini.GetValue("Admin", "Binary", marker);
    std::vector<char> buffer(hex ? kHexEntryBytes : 0);
    for (Uint32 counter = 0; counter < kMaxFileEntries; ++counter)
    {
        cPXString key;
        key.Sprintf("CookieData%05u", counter);
        cPXString text;
        if (hex)
        {
            const Uint32 bytes = ini.GetBinary("CookieData", key, buffer.data(), kHexEntryBytes);
            if (bytes == 0)
                break;
            text.Assign(buffer.data(), bytes);
        }
        else if (!ini.GetValue("CookieData", key, text))
            break;
        AddCookieText(text, nullptr);
    }
    return true;
}
