/*
 * Splits a URL text into scheme, user, host, port, path and trailing parts, and joins them again.
 * Parsing works on one string that shrinks from the front: each step erases what it has read and
 * leaves the remainder for the next. The getters defined here start the parse when mbParsed is
 * false; SetRelative parses two records, fills the gaps of one from the other and composes the
 * result. The free functions fold dot steps in paths, decode percent escapes and turn a file URL's
 * path into a local one.
 */
#include "web/url/cPXURL.h"

#include "util/PXPath.h"

#include <cctype>
#include <string>

namespace
{

bool _StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Compares prefixes in table order, so "https" has to stand before "http", which would match it as
// well. The table is in lower case; _Parse lowers the scheme before calling.
Uint32 _SchemeCode(const std::string& scheme)
{
    static const struct
    {
        const char* prefix;
        Uint32 code;
    } kCodes[] = {{"https", kPXURLSchemeHTTPS}, {"http", kPXURLSchemeHTTP},
                  {"file", kPXURLSchemeFile},   {"ftp", kPXURLSchemeFTP},
                  {"mailto", kPXURLSchemeMailTo}, {"news", kPXURLSchemeNews},
                  {"nntp", kPXURLSchemeNews},   {"irc", kPXURLSchemeIRC}};
    for (const auto& entry : kCodes)
        if (_StartsWith(scheme, entry.prefix))
            return entry.code;
    return kPXURLSchemeNone;
}

bool _IsSchemeChar(char c)
{
    // The cast keeps bytes above 127 from reaching isalnum as negative values, which it does not
    // accept.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '.' || c == '-';
}

int _HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

cPXURL::cPXURL(const cPXString& text) : mbAllowGeneric(true), mText(text) {}

cPXURL::cPXURL(const char* text) : mbAllowGeneric(true), mText(text) {}

void cPXURL::SetText(const cPXString& text, bool invalidate)
{
    mText = text;
    if (invalidate)
        mbParsed = false;
}

// A failed parse leaves mbParsed false, so the next getter tries again. Parsing also clears the
// parts first: a value given to a setter before the first parse is lost as soon as a getter or
// Compose runs.
void cPXURL::_EnsureParsed()
{
    if (!mbParsed)
    {
        const cPXString copy(mText);
        Parse(copy);
    }
}

const cPXString& cPXURL::GetScheme()
{
    _EnsureParsed();
    return mScheme;
}
const cPXString& cPXURL::GetUser()
{
    _EnsureParsed();
    return mUser;
}
const cPXString& cPXURL::GetPassword()
{
    _EnsureParsed();
    return mPassword;
}
const cPXString& cPXURL::GetHost()
{
    _EnsureParsed();
    return mHost;
}
const cPXString& cPXURL::GetPath()
{
    _EnsureParsed();
    return mPath;
}
const cPXString& cPXURL::GetParameters()
{
    _EnsureParsed();
    return mParameters;
}
const cPXString& cPXURL::GetQuery()
{
    _EnsureParsed();
    return mQuery;
}
const cPXString& cPXURL::GetFragment()
{
    _EnsureParsed();
    return mFragment;
}
Uint32 cPXURL::GetSchemeCode()
{
    _EnsureParsed();
    return mCode;
}

bool cPXURL::IsRelative()
{
    return GetSchemeCode() == kPXURLSchemeRelative;
}

bool IsRelativeURL(const cPXString& text)
{
    cPXURL url(text);
    return url.IsRelative();
}

// Fills the parts from the given text and leaves mText as it was; Compose writes them back.
bool cPXURL::Parse(const cPXString& text)
{
    mbParsed = _Parse(text);
    return mbParsed;
}

bool cPXURL::_Parse(const cPXString& text)
{
    mCode = kPXURLSchemeNone;
    // The parts are emptied before text is read, so text must not refer to one of them, such as
    // the result of GetPath.
    for (cPXString* part : {&mScheme, &mUser, &mPassword, &mHost, &mPath, &mParameters, &mQuery,
                            &mFragment})
        part->Clear();
    mPort = 0;

    std::string rest = text.str();
    if (_StartsWith(rest, "URL:") || _StartsWith(rest, "url:"))
        rest.erase(0, 4);

    if (_StartsWith(rest, "mailto:"))
    {
        mScheme = "mailto";
        mCode = kPXURLSchemeMailTo;
        rest.erase(0, 7);
    }
    else
    {
        const std::size_t marker = rest.find("://");
        if (marker != std::string::npos)
        {
            std::string scheme = rest.substr(0, marker);
            for (char& c : scheme)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            mScheme = scheme;
            rest.erase(0, marker + 1);
            mCode = _SchemeCode(scheme);
        }
        if (mCode == kPXURLSchemeNone)
        {
            if (mbAllowGeneric)
            {
                mCode = kPXURLSchemeRelative;
                // A colon makes a "name:" URL only when something precedes it and consists of
                // scheme characters alone. "about:blank" gives scheme "about" and path "blank";
                // "a/b:c" stays relative because of the slash.
                const std::size_t colon = rest.find(':');
                bool generic = colon != std::string::npos && colon > 0;
                for (std::size_t i = 0; generic && i < colon; ++i)
                    generic = _IsSchemeChar(rest[i]);
                if (generic)
                {
                    mCode = kPXURLSchemeGeneric;
                    mScheme = rest.substr(0, colon);
                    rest.erase(0, colon + 1);
                }
            }
            else
            {
                // Without a known scheme the start of the text picks the code; if nothing matches,
                // the code stays kPXURLSchemeNone and the parse fails.
                if (_StartsWith(rest, "www."))
                    mCode = kPXURLSchemeHTTP;
                else if (_StartsWith(rest, "ftp."))
                    mCode = kPXURLSchemeFTP;
                else if (_StartsWith(rest, "news.") || _StartsWith(rest, "nntp."))
                    mCode = kPXURLSchemeNews;
                else if (_StartsWith(rest, "irc."))
                    mCode = kPXURLSchemeIRC;
                rest.insert(0, "//");
            }
        }
    }

    // User, host and path must be read in this order, since each step expects the text to begin
    // where the last one stopped.
    switch (mCode)
    {
    case kPXURLSchemeHTTP:
    case kPXURLSchemeHTTPS:
    case kPXURLSchemeIRC:
        _UserPart(rest);
        _HostPart(rest);
        _WebPathPart(rest);
        return true;
    case kPXURLSchemeRelative:
        _HostPart(rest);
        _WebPathPart(rest);
        return true;
    case kPXURLSchemeFTP:
        _UserPart(rest);
        _HostPart(rest);
        _FTPPathPart(rest);
        return true;
    case kPXURLSchemeFile:
        _HostPart(rest);
        mParameters.Clear();
        mQuery.Clear();
        mFragment.Clear();
        mPath = rest;
        return true;
    case kPXURLSchemeMailTo:
    case kPXURLSchemeNews:
        mPath = rest;
        return !rest.empty();
    case kPXURLSchemeGeneric:
        mPath = rest;
        return true;
    default:
        return false;
    }
}

void cPXURL::_UserPart(std::string& rest)
{
    mUser.Clear();
    mPassword.Clear();
    if (!_StartsWith(rest, "//"))
        return;
    const std::size_t at = rest.find('@');
    if (at == std::string::npos)
        return;
    // For "//u:pw@h" the sign is at 6: info is the 4 characters "u:pw", and erasing 5 from
    // position 2 leaves "//h" for _HostPart.
    const std::string info = rest.substr(2, at - 2);
    rest.erase(2, at - 1);
    const std::size_t colon = info.find(':');
    if (colon != std::string::npos)
    {
        mUser = info.substr(0, colon);
        mPassword = info.substr(colon + 1);
    }
    else
        mUser = info;
}

void cPXURL::_HostPart(std::string& rest)
{
    mHost.Clear();
    mPort = 0;
    if (rest.size() < 2 || !_StartsWith(rest, "//"))
        return;
    rest.erase(0, 2);
    if (mCode == kPXURLSchemeFile)
        return;

    const std::size_t colon = rest.find(':');
    const std::size_t slash = rest.find('/');
    // A colon marks a port only before the first slash. "h:8080/a" gives host "h" and port 8080
    // and leaves "/a"; in "h/a:b" the colon belongs to the path.
    if (colon != std::string::npos && (slash == std::string::npos || slash > colon))
    {
        mHost = rest.substr(0, colon);
        // Up to 15 digits are converted; the field keeps at most 32 bits, so a larger number
        // saturates rather than wrapping onto a real port.
        std::size_t end = colon + 1;
        Uint64 port = 0;
        Uint32 converted = 0;
        while (end < rest.size() && std::isdigit(static_cast<unsigned char>(rest[end])))
        {
            if (converted < 15)
            {
                port = port * 10 + static_cast<Uint64>(rest[end] - '0');
                ++converted;
            }
            // Digits past the fifteenth are not converted but still stepped over, so they do not
            // end up in the path.
            ++end;
        }
        mPort = port > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<Uint32>(port);
        rest.erase(0, end);
        return;
    }
    if (slash != std::string::npos)
    {
        mHost = rest.substr(0, slash);
        rest.erase(0, slash);
        return;
    }
    if (mCode == kPXURLSchemeHTTP || mCode == kPXURLSchemeHTTPS)
    {
        std::size_t end = std::string::npos;
        for (char delimiter : {';', '?', '#'})
        {
            end = rest.find(delimiter);
            if (end != std::string::npos && end > 0)
                break;
        }
        if (end != std::string::npos && end > 0)
        {
            mHost = rest.substr(0, end);
            rest.erase(0, end);
        }
    }
    if (mHost.IsEmpty())
    {
        mHost = rest;
        rest.clear();
    }
}

void cPXURL::_WebPathPart(std::string& rest)
{
    mPath.Clear();
    mParameters.Clear();
    mQuery.Clear();
    mFragment.Clear();
    if (rest.empty())
    {
        // An empty path stays empty in a relative reference, so that SetRelative can see it is
        // missing and take the base's.
        if (mCode != kPXURLSchemeRelative)
            mPath = "/";
        return;
    }
    constexpr std::size_t npos = std::string::npos;
    std::size_t a = rest.find(';');
    std::size_t q = rest.find('?');
    std::size_t h = rest.find('#');
    // Each part keeps its delimiter: "/a;p?q=1#f" gives path "/a", parameters ";p", query "?q=1"
    // and fragment "#f". The first cut sets the path, and the IsEmpty tests keep later cuts from
    // replacing it.
    if (a != npos && (q == npos || a < q) && (h == npos || a < h))
    {
        const std::size_t end = q != npos ? q : (h != npos ? h : rest.size());
        mParameters = rest.substr(a, end - a);
        if (mPath.IsEmpty())
            mPath = rest.substr(0, a);
        rest.erase(0, end);
    }
    q = rest.find('?');
    h = rest.find('#');
    // A '?' after the '#' belongs to the fragment and starts no query.
    if (q != npos && (h == npos || q < h))
    {
        const std::size_t end = h != npos ? h : rest.size();
        mQuery = rest.substr(q, end - q);
        if (mPath.IsEmpty())
            mPath = rest.substr(0, q);
        rest.erase(0, end);
    }
    h = rest.find('#');
    if (h != npos)
    {
        mFragment = rest.substr(h);
        if (mPath.IsEmpty())
            mPath = rest.substr(0, h);
        rest.clear();
    }
    if (mPath.IsEmpty())
        mPath = rest;
}

void cPXURL::_FTPPathPart(std::string& rest)
{
    mPath.Clear();
    mParameters.Clear();
    mQuery.Clear();
    mFragment.Clear();
    if (rest.empty())
    {
        mPath = "/";
        return;
    }
    // Only ';' splits here; a '?' or '#' stays in the path.
    const std::size_t a = rest.find(';');
    if (a != std::string::npos)
    {
        mPath = rest.substr(0, a);
        mParameters = rest.substr(a);
    }
    else
        mPath = rest;
}

void cPXURL::Compose()
{
    _EnsureParsed();
    cPXString text(mScheme);
    text.Append(":");
    if (mCode != kPXURLSchemeMailTo)
        text.Append("//");
    if (!mUser.IsEmpty() || !mPassword.IsEmpty())
    {
        text.Append(mUser);
        if (!mPassword.IsEmpty())
        {
            text.Append(":");
            text.Append(mPassword);
        }
        text.Append("@");
    }
    text.Append(mHost);
    if (mPort != 0)
        text.AppendSprintf(":%u", mPort);
    // No delimiters are added because the parsed parts carry their own. A value given to SetQuery
    // must therefore start with '?', one for the parameters with ';' and one for the fragment with
    // '#'.
    for (const cPXString* part : {&mPath, &mParameters, &mQuery, &mFragment})
        text.Append(*part);
    mText = text;
}

bool cPXURL::SetRelative(const cPXString& text, const cPXString* base)
{
    mbParsed = false;
    mCode = kPXURLSchemeNone;
    // GetPort does not parse, so the old port is cleared here rather than left visible until the
    // next parse.
    mPort = 0;
    if (base == nullptr || base->IsEmpty())
    {
        mText = text;
        const cPXString copy(mText);
        return Parse(copy);
    }
    if (text.IsEmpty())
    {
        mText = *base;
        return true;
    }

    cPXURL relative(text);
    cPXURL parent(*base);
    relative._EnsureParsed();
    parent._EnsureParsed();
    if (!relative.mScheme.IsEmpty())
    {
        mText = text;
        return true;
    }

    if (relative.mScheme.IsEmpty())
        relative.mScheme = parent.mScheme;
    if (relative.mHost.IsEmpty())
        relative.mHost = parent.mHost;
    if (relative.mUser.IsEmpty())
        relative.mUser = parent.mUser;
    if (relative.mPassword.IsEmpty())
        relative.mPassword = parent.mPassword;
    if (relative.mPort == 0)
        relative.mPort = parent.mPort;
    // A part comes from the base only while the parts before it, from the path on, were missing
    // too. "?x=1" on "/a;p?y#f" takes "/a" and ";p", keeps its own query and leaves the fragment
    // empty.
    if (relative.mPath.IsEmpty())
    {
        relative.mPath = parent.mPath;
        if (relative.mParameters.IsEmpty())
        {
            relative.mParameters = parent.mParameters;
            if (relative.mQuery.IsEmpty())
            {
                relative.mQuery = parent.mQuery;
                if (relative.mFragment.IsEmpty())
                    relative.mFragment = parent.mFragment;
            }
        }
    }
    else if (relative.mPath[0] != '/')
    {
        // Drops the base's last name and adds the new path: "../c" on "/a/b/x" joins to
        // "/a/b/../c" and folds to "/a/c".
        const Sint32 lastSlash = parent.mPath.FindLast('/');
        cPXString joined = lastSlash >= 0 ? parent.mPath.Left(static_cast<Uint32>(lastSlash) + 1)
                                          : parent.mPath;
        joined.Append(relative.mPath);
        PXFoldURLPath(joined);
        relative.mPath = joined;
    }
    // This record is already parsed, so Compose joins the merged parts without parsing over them.
    relative.Compose();
    *this = relative;
    mbParsed = true;
    return true;
}

bool cPXURL::SetRelative(const cPXString& text, const cPXURL& base)
{
    // Only the base's text is used, so parts changed by its setters count only after its Compose.
    // With an empty base text the new text is parsed alone.
    return SetRelative(text, base.mText.IsEmpty() ? nullptr : &base.mText);
}

bool PXFoldURLPath(cPXString& path)
{
    std::string text = path.str();
    std::size_t scan = 0;
    for (std::size_t p; (p = text.find("./", scan)) != std::string::npos;)
    {
        scan = p + 1;
        // This "./" is the tail of a "../", which the later steps handle.
        if (p > 0 && text[p - 1] == '.')
            continue;
        text.erase(p, 2);
    }
    // Drops a final "." only when it is a whole step: "a/." becomes "a/", while "a." stays.
    if (!text.empty() && text.back() == '.' && (text.size() == 1 || text[text.size() - 2] == '/'))
        text.pop_back();
    // Searches from the front after each cut, since a cut can bring the next step up against an
    // earlier name: "/a/b/../../c" becomes "/a/../c" and then "/c".
    for (std::size_t p; (p = text.find("/../")) != std::string::npos;)
    {
        // There is no name above the root, so "/../a" becomes "/a".
        if (p == 0)
        {
            text.erase(0, 3);
            continue;
        }
        const std::size_t previous = text.rfind('/', p - 1);
        const std::size_t start = previous == std::string::npos ? 0 : previous + 1;
        text.erase(start, p + 4 - start);
    }
    // The length test keeps p at 1 or more, so p - 1 cannot wrap. "/a/b/.." becomes "/a/".
    if (text.size() >= 4 && text.compare(text.size() - 3, 3, "/..") == 0)
    {
        const std::size_t p = text.size() - 3;
        const std::size_t previous = text.rfind('/', p - 1);
        text.erase(previous == std::string::npos ? 0 : previous + 1);
    }
    path = text;
    return true;
}

bool PXDecodePercent(const cPXString& input, cPXString& output)
{
    const std::string& text = input.str();
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // An escape needs two characters after the sign; a '%' nearer the end is copied as it is.
        // "%41" gives 4 * 16 + 1 = 65, the letter A.
        if (text[i] == '%' && i + 2 < text.size())
        {
            const int high = _HexValue(text[i + 1]);
            const int low = _HexValue(text[i + 2]);
            decoded.push_back(high >= 0 && low >= 0 ? static_cast<char>(high * 16 + low) : ' ');
            i += 2;
        }
        else
            decoded.push_back(text[i]);
    }
    output = decoded;
    return true;
}

bool PXURLToFilePath(const cPXString& path, cPXString& output)
{
    std::string text = path.str();
    if (text.size() >= 3 && text[0] == '/' && text[2] == '|')
    {
        text[2] = ':';
        text.erase(0, 1);
    }
    cPXString decoded;
    // Decoding comes before the slashes are turned, so an escaped slash, %2F, ends as a backslash
    // too.
    PXDecodePercent(cPXString(text), decoded);
    std::string local = decoded.str();
    for (char& c : local)
        if (c == '/')
            c = '\\';
    output = PXToSystemPath(local);
    return true;
}
