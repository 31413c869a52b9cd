#include "web/www/cKWWWWSystem.h"

#include "framework/KWLog.h"
#include "framework/cIKWMessage.h"
#include "framework/cKWMessage.h"
#include "util/PXClock.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"
#include "util/cPXFile.h"
#include "web/ftp/cPXFTPClient.h"
#include "web/http/cPXHTTPClient.h"
#include "web/http/cPXHTTPMessage.h"
#include "web/url/cPXURL.h"
#include "web/www/PXHTTPText.h"
#include "web/www/cKWCookieJar.h"
#include "web/www/cKWDiskCache.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <strings.h>

namespace
{

constexpr Uint32 kLocalFileMemoryLimit = 500000;
constexpr Uint32 kLargeMemoryLimit = 2000000;
constexpr Uint32 kSmallMemoryLimit = 500000;
constexpr Sint64 kDefaultResponseLifetime = 259200;
constexpr Uint32 kMaxCacheDirectives = 6;
constexpr Uint32 kMaxCookieHeaders = 32;
// A port the record can hold but no socket can use.
constexpr Uint32 kLargestPort = 65535;

Uint32 WWWNow()
{
    return static_cast<Uint32>(
        std::clamp<Sint64>(PXGetClockSource().GetCalendarSeconds(), 0, UINT_MAX));
}

// Whether a document of this size is handed over in memory for a network or cache result.
bool WWWFitsInMemory(Sint32 mode, Uint32 size)
{
    return mode == kKWWWWModeMemory ||
           (mode == kKWWWWModeMemoryBelowLarge && size < kLargeMemoryLimit) ||
           (mode == kKWWWWModeMemoryBelowSmall && size < kSmallMemoryLimit);
}

// Reads the whole file into the string; false when any byte is missing.
bool WWWReadWholeFile(cPXFile& file, cPXString& out)
{
    const Uint32 size = file.GetSize();
    cPXString bytes;
    bytes.Resize(size, '\0');
    if (size != 0 && !file.ReadExact(bytes.MutableData(), size))
        return false;
    out = std::move(bytes);
    return true;
}

// A result in file form read into memory when the mode and the file's size allow; the path
// stays when the file cannot be read.
void WWWFileToMemory(Sint32 mode, cPXString& data, bool& isFile)
{
    cPXFile file;
    file.SetPath(data);
    if (!file.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
        return;
    if (!WWWFitsInMemory(mode, file.GetSize()))
        return;
    cPXString bytes;
    if (WWWReadWholeFile(file, bytes))
    {
        data = std::move(bytes);
        isFile = false;
    }
}

} // namespace

cKWWWWSystem::cKWWWWSystem() : cKWWWWSystem(new cPXHTTPClient(), new cPXFTPClient()) {}

cKWWWWSystem::cKWWWWSystem(cPXHTTPClient* httpClient, cPXFTPClient* ftpClient)
    : cKWSystemService(kKWWWWSystem_SystemServiceID, kKWWWWSystemPriority),
      mDiskCache(new cKWDiskCache()), mHttpClient(httpClient), mFtpClient(ftpClient),
      mCookieJar(new cKWCookieJar())
{
    mCookieJar->SetFileName(cPXString("CookieData.ini"));
    mHttpClient->SetNotifyTarget(static_cast<cIKWMessageTarget*>(this));
    mFtpClient->SetNotifyTarget(static_cast<cIKWMessageTarget*>(this));
}

cKWWWWSystem::~cKWWWWSystem()
{
    Shutdown();
}

bool cKWWWWSystem::QueryInterface(Uint32 iid, void** out)
{
    if (out == nullptr)
        return false;
    switch (iid)
    {
        case kKWUnknownIID:
        case kKWWWWSystemIID:
            *out = static_cast<cIKWWWWSystem*>(this);
            break;
        case kKWSystemServiceIID:
            *out = static_cast<cIKWSystemService*>(this);
            break;
        case kKWMessageTargetIID:
            *out = static_cast<cIKWMessageTarget*>(this);
            break;
        default:
            return false;
    }
    AddRef();
    return true;
}

Uint32 cKWWWWSystem::AddRef()
{
    return cKWSystemService::AddRef();
}

Uint32 cKWWWWSystem::Release()
{
    return cKWSystemService::Release();
}

void cKWWWWSystem::SetServiceRunning(bool running)
{
    const bool starting = running && !IsServiceRunning();
    cKWSystemService::SetServiceRunning(running);
    if (!starting)
        return;
    cPXString folder;
    GetCacheDirectory(folder);
    KWLogInfo("cKWWWWSystem::SetServiceRunning : The WWW system started, its cache in \"%s\"\n",
              folder.ToChar());
}

bool cKWWWWSystem::Init()
{
    mbInitialised = true;
    return true;
}

bool cKWWWWSystem::Shutdown()
{
    if (!mbInitialised)
        return true;
    CancelAll();
    RemoveAllProtocolHandlers();
    mHttpClient->SetNotifyTarget(nullptr);
    mFtpClient->SetNotifyTarget(nullptr);
    {
        cPXCriticalSectionLock lock(mLock);
        mDiskCache->Shutdown();
    }
    mCookieJar->Shutdown();
    mbInitialised = false;
    return true;
}

bool cKWWWWSystem::Start()
{
    Init();
    {
        cPXCriticalSectionLock lock(mLock);
        mDiskCache->Init();
    }
    mCookieJar->Init();
    mHttpClient->Init();
    mFtpClient->SetActive(true);
    return true;
}

void cKWWWWSystem::SetDefaultTarget(cIKWMessageTarget* target)
{
    mDefaultTarget = target;
}

bool cKWWWWSystem::GetCacheDirectory(cPXString& out)
{
    cPXCriticalSectionLock lock(mLock);
    return mDiskCache->GetDirectory(out);
}

bool cKWWWWSystem::SetDirectory(const cPXString& folder)
{
    cPXString path(folder);
    if (!path.IsEmpty() && !PXIsPathSeparator(path[path.size() - 1]))
        path.Append('/');
    mCookieJar->SetFileName(path + "CookieData.ini");
    mHttpClient->SetSpoolFolder(path);
    mHttpClient->SetSpoolSuffix(cPXString(".cache"));
    mFtpClient->SetDownloadFolder(path);
    cPXCriticalSectionLock lock(mLock);
    return mDiskCache->SetDirectory(path);
}

Uint32 cKWWWWSystem::_NewId()
{
    cPXCriticalSectionLock lock(mLock);
    return ++mLastRequestId;
}

Uint32 cKWWWWSystem::Load(const cPXURL& url, cIKWMessageTarget* target, Sint32 mode,
                          Uint32 callerData, bool useCache)
{
    // The target's reference for the request's life; every path below drops it when it returns
    // unless a listed record holds its own.
    const cKWRefPtr<cIKWMessageTarget> held(target != nullptr ? target : mDefaultTarget.get());
    if (!held)
        return 0;
    if (callerData == 0)
        callerData = mDefaultCallerData;
    cPXURL parsed(url);
    if (mode == kKWWWWModeByType)
        GetDocumentType(parsed, mode);

    std::vector<cKWRefPtr<cIKWWWWProtocolHandler>> handlers;
    {
        cPXCriticalSectionLock lock(mLock);
        handlers = mHandlers;
    }
    for (const auto& handler : handlers)
    {
        if (!handler->CanHandle(parsed))
            continue;
        cKWWWWRequest record;
        record.id = _NewId();
        record.kind = kKWWWWRequestLocal;
        record.url = parsed.GetText();
        record.startTime = WWWNow();
        record.mode = mode;
        record.callerData = callerData;
        record.target = held;
        if (handler->Load(parsed, record.data))
        {
            record.status = 1;
            record.percent = 100;
        }
        NotifyDone(held.get(), record);
        return record.id;
    }

    switch (parsed.GetSchemeCode())
    {
        case kPXURLSchemeHTTP:
            return LoadHttp(parsed, held.get(), mode, callerData, useCache);
        case kPXURLSchemeFile:
            return LoadFile(parsed, held.get(), mode, callerData);
        case kPXURLSchemeFTP:
            return LoadFtp(parsed, held.get(), mode, callerData);
        case kPXURLSchemeNews:
            return LoadNews(parsed, held.get(), mode, callerData);
        default:
            return 0;
    }
}

Uint32 cKWWWWSystem::Load(const cPXString& url, cIKWMessageTarget* target, Sint32 mode,
                          Uint32 callerData, bool useCache)
{
    return Load(cPXURL(url), target, mode, callerData, useCache);
}

Uint32 cKWWWWSystem::GetRequestState(Uint32 id)
{
    cPXCriticalSectionLock lock(mLock);
    const auto named = [id](const cKWWWWRequest& request) { return request.id == id; };
    if (std::any_of(mActiveRequests.begin(), mActiveRequests.end(), named) ||
        std::any_of(mWaitingRequests.begin(), mWaitingRequests.end(), named))
        return 2;
    return 0;
}

cKWWWWRequest* cKWWWWSystem::FindRequest(Uint32 id)
{
    for (cKWWWWRequest& request : mActiveRequests)
        if (request.id == id)
            return &request;
    return nullptr;
}

Uint32 cKWWWWSystem::GetHttpTransfer(Uint32 id)
{
    cPXCriticalSectionLock lock(mLock);
    const cKWWWWRequest* request = FindRequest(id);
    return request != nullptr && request->kind == kKWWWWRequestHttp ? request->transferHandle : 0;
}

Uint32 cKWWWWSystem::GetFtpTransfer(Uint32 id)
{
    cPXCriticalSectionLock lock(mLock);
    const cKWWWWRequest* request = FindRequest(id);
    return request != nullptr && request->kind == kKWWWWRequestFtp ? request->transferHandle : 0;
}

bool cKWWWWSystem::Cancel(Uint32 id)
{
    cPXCriticalSectionLock lock(mLock);
    for (auto it = mActiveRequests.begin(); it != mActiveRequests.end(); ++it)
    {
        if (it->id != id)
            continue;
        if (it->kind == kKWWWWRequestHttp)
        {
            // A request joined to this one takes its transfer over and is answered by it.
            const auto joined =
                std::find_if(mWaitingRequests.begin(), mWaitingRequests.end(),
                             [&](const cKWWWWRequest& waiting) { return waiting.url == it->url; });
            if (joined != mWaitingRequests.end())
            {
                joined->transferHandle = it->transferHandle;
                *it = std::move(*joined);
                mWaitingRequests.erase(joined);
                return true;
            }
            mHttpClient->Cancel(it->transferHandle);
        }
        else if (it->kind != kKWWWWRequestFtp)
            continue;
        // An FTP job runs on; its done report then names no request and is ignored.
        mActiveRequests.erase(it);
        return true;
    }
    for (auto it = mWaitingRequests.begin(); it != mWaitingRequests.end(); ++it)
    {
        if (it->id == id)
        {
            mWaitingRequests.erase(it);
            return true;
        }
    }
    return false;
}

Uint32 cKWWWWSystem::CancelAll()
{
    cPXCriticalSectionLock lock(mLock);
    std::vector<Uint32> ids;
    for (const cKWWWWRequest& request : mActiveRequests)
        ids.push_back(request.id);
    for (const cKWWWWRequest& request : mWaitingRequests)
        ids.push_back(request.id);
    for (const Uint32 id : ids)
        Cancel(id);
    mActiveRequests.clear();
    mWaitingRequests.clear();
    return static_cast<Uint32>(ids.size());
}

bool cKWWWWSystem::IsCached(const cPXString& url)
{
    cPXCriticalSectionLock lock(mLock);
    return mDiskCache && mDiskCache->IsCached(url);
}

bool cKWWWWSystem::RemoveFromCache(const cPXString& url)
{
    cPXCriticalSectionLock lock(mLock);
    return mDiskCache && mDiskCache->Remove(url);
}

bool cKWWWWSystem::AddProtocolHandler(cIKWWWWProtocolHandler* handler)
{
    if (handler == nullptr)
        return false;
    const cKWRefPtr<cIKWWWWProtocolHandler> held(handler);
    if (!handler->Init())
        return false;
    cPXCriticalSectionLock lock(mLock);
    mHandlers.push_back(held);
    return true;
}

void cKWWWWSystem::RemoveProtocolHandler(cIKWWWWProtocolHandler* handler)
{
    cKWRefPtr<cIKWWWWProtocolHandler> removed;
    {
        cPXCriticalSectionLock lock(mLock);
        const auto found =
            std::find_if(mHandlers.begin(), mHandlers.end(),
                         [handler](const auto& held) { return held.get() == handler; });
        if (found == mHandlers.end())
            return;
        removed = *found;
        mHandlers.erase(found);
    }
    removed->Shutdown();
}

void cKWWWWSystem::RemoveAllProtocolHandlers()
{
    std::vector<cKWRefPtr<cIKWWWWProtocolHandler>> handlers;
    {
        cPXCriticalSectionLock lock(mLock);
        handlers.swap(mHandlers);
    }
    for (const auto& handler : handlers)
        handler->Shutdown();
}

bool cKWWWWSystem::DoMessage(cIKWMessage* message)
{
    if (message == nullptr)
        return true;
    switch (message->GetType())
    {
        case kPXHTTPMessageProgress:
            return OnHttpProgress(message);
        case kPXHTTPMessageRequestDone:
            return OnHttpDone(message);
        case kPXFTPMessageProgress:
            return OnFtpProgress(message);
        case kPXFTPMessageJobDone:
            return OnFtpDone(message);
        default:
            return true;
    }
}

Uint32 cKWWWWSystem::LoadFile(cPXURL& url, cIKWMessageTarget* target, Sint32 mode,
                              Uint32 callerData)
{
    if (target == nullptr)
        return 0;
    cKWWWWRequest record;
    record.id = _NewId();
    record.kind = kKWWWWRequestLocal;
    record.url = url.GetText();
    record.startTime = WWWNow();
    record.target = target;
    record.callerData = callerData;
    record.mode = mode;

    cPXString path;
    PXURLToFilePath(url.GetPath(), path);
    bool found = !path.IsEmpty() && PXFileExists(path);
    if (!found)
    {
        // The file of that name in the current folder.
        cPXString name;
        if (PXGetPathFileName(path, name, true) && !name.IsEmpty() && PXFileExists(name))
        {
            path = name;
            found = true;
        }
    }
    bool ok = false;
    if (found)
    {
        Sint32 delivery = mode;
        cPXFile file;
        if (delivery == kKWWWWModeMemory || delivery == kKWWWWModeMemoryBelowLarge)
        {
            file.SetPath(path);
            if (!file.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
                delivery = kKWWWWModeFile;
            else if (delivery == kKWWWWModeMemoryBelowLarge &&
                     file.GetSize() >= kLocalFileMemoryLimit)
                delivery = kKWWWWModeFile;
        }
        if (delivery == kKWWWWModeMemory || delivery == kKWWWWModeMemoryBelowLarge)
        {
            ok = WWWReadWholeFile(file, record.data);
        }
        else
        {
            record.data = path;
            record.isFile = true;
            ok = true;
        }
    }
    if (ok)
    {
        record.status = 1;
        record.percent = 100;
    }
    NotifyDone(target, record);
    return ok ? record.id : 0;
}

Uint32 cKWWWWSystem::LoadHttp(cPXURL& url, cIKWMessageTarget* target, Sint32 mode,
                              Uint32 callerData, bool useCache)
{
    if (target == nullptr)
        return 0;
    url.GetSchemeCode();
    // The record keeps 32 bits of port; a client would connect to the low 16 of them.
    if (url.GetPort() > kLargestPort)
        return 0;
    const Uint32 now = WWWNow();
    const cPXString text = url.GetText();

    cKWWWWRequest record;
    record.kind = kKWWWWRequestHttp;
    record.url = text;
    record.startTime = now;
    record.mode = mode;
    record.target = target;
    record.callerData = callerData;
    {
        cPXCriticalSectionLock lock(mLock);
        if (mbCacheEnabled && useCache && mDiskCache->IsCached(text))
        {
            const Uint32 size = mDiskCache->GetSize(text);
            bool answered = false;
            if (mode <= kKWWWWModeMemoryBelowSmall &&
                (size < kSmallMemoryLimit ||
                 (mode == kKWWWWModeMemoryBelowLarge && size < kLargeMemoryLimit) ||
                 mode == kKWWWWModeMemory))
            {
                cKWDiskCacheData* block = nullptr;
                if (mDiskCache->GetData(text, &block) && block != nullptr)
                {
                    record.data.Assign(reinterpret_cast<const char*>(block->buffer), block->size);
                    record.isFile = false;
                    answered = true;
                }
                if (block != nullptr)
                    block->Release();
            }
            if (!answered)
            {
                cPXString path;
                if (mDiskCache->GetFilePath(text, &path))
                {
                    record.data = path;
                    record.isFile = true;
                    answered = true;
                    // Kept for the requester while it is told, whatever a transfer's report
                    // does to the entry meanwhile.
                    mDiskCache->HoldFile(path);
                }
            }
            if (answered)
            {
                record.id = ++mLastRequestId;
                record.status = 1;
                record.percent = 100;
            }
        }
    }
    if (record.status == 1)
    {
        NotifyDone(target, record);
        if (record.isFile)
        {
            cPXCriticalSectionLock lock(mLock);
            mDiskCache->ReleaseFile(record.data);
        }
        return record.id;
    }

    cPXString cookie;
    if (mbCookiesEnabled)
        mCookieJar->GetCookieHeader(text, cookie);
    const tPXHTTPHeader header(cPXString("Cookie"), cookie);

    record.client = mHttpClient.get();
    // The lock stays held from the join test until the record is listed, so that a second Load
    // of the address joins it and a done report that comes at once finds it.
    cPXCriticalSectionLock lock(mLock);
    const auto fetching =
        std::find_if(mActiveRequests.begin(), mActiveRequests.end(),
                     [&text](const cKWWWWRequest& active)
                     { return active.kind == kKWWWWRequestHttp && active.url == text; });
    if (fetching != mActiveRequests.end())
    {
        record.id = ++mLastRequestId;
        mWaitingRequests.push_back(record);
        return record.id;
    }
    // Every body is spooled into the cache's folder: none may be larger than the cache.
    mHttpClient->SetBodyLimit(mDiskCache->GetSizeLimit());
    mHttpClient->Hold(true);
    record.transferHandle = mHttpClient->Request(kPXHTTPMethodGet, text, nullptr, false, &header,
                                                 cookie.IsEmpty() ? 0 : 1, 0);
    if (record.transferHandle != 0)
    {
        record.id = ++mLastRequestId;
        mActiveRequests.push_back(record);
    }
    mHttpClient->Hold(false);
    return record.id;
}

Uint32 cKWWWWSystem::LoadFtp(cPXURL& url, cIKWMessageTarget* target, Sint32 mode, Uint32 callerData)
{
    if (target == nullptr)
        return 0;
    url.GetSchemeCode();
    if (url.GetPort() > kLargestPort)
        return 0;
    cKWWWWRequest record;
    record.kind = kKWWWWRequestFtp;
    record.url = url.GetText();
    record.startTime = WWWNow();
    record.mode = mode;
    record.client = mFtpClient.get();
    record.target = target;
    record.callerData = callerData;
    // Listed under the lock the download was queued in, so that its report finds it.
    cPXCriticalSectionLock lock(mLock);
    record.transferHandle = mFtpClient->QueueDownload(record.url, nullptr, 0);
    if (record.transferHandle == 0)
        return 0;
    record.id = ++mLastRequestId;
    mActiveRequests.push_back(record);
    return record.id;
}

Uint32 cKWWWWSystem::LoadNews(cPXURL&, cIKWMessageTarget*, Sint32, Uint32)
{
    return 0;
}

bool cKWWWWSystem::CacheResponse(const cKWWWWRequest&, const cPXHTTPRequestEntry* transaction)
{
    if (transaction == nullptr || transaction->request == nullptr ||
        transaction->response == nullptr)
        return false;
    const cPXHTTPMessage& response = *transaction->response;
    cPXString value;
    if (FindHeader(response, kPXHTTPHeaderPragma, &value, 0) && value.Find("no-cache") >= 0)
        return false;

    const Sint64 now = WWWNow();
    // 64 bits throughout: a date far ahead plus an age must not wrap into the past.
    const Sint64 date =
        FindHeader(response, kPXHTTPHeaderDate, &value, 0) ? ParseHTTPDate(value) : now;
    Sint64 expiry = FindHeader(response, kPXHTTPHeaderExpires, &value, 0)
                        ? static_cast<Sint64>(ParseHTTPDate(value))
                        : date + kDefaultResponseLifetime;
    if (FindHeader(response, kPXHTTPHeaderCacheControl, &value, 0))
    {
        std::vector<cPXString> directives;
        const Uint32 count = SplitFields(value, directives, kMaxCacheDirectives, true, ',', true);
        for (Uint32 i = 0; i < count && i < directives.size(); ++i)
        {
            cPXString name = directives[i];
            cPXString argument;
            const Sint32 equals = name.Find('=');
            if (equals >= 0)
            {
                argument = name.Mid(static_cast<Uint32>(equals) + 1);
                name.Truncate(static_cast<Uint32>(equals));
            }
            if (name.IsEqual("private", false) || name.IsEqual("no-cache", false) ||
                name.IsEqual("no-store", false))
                return false;
            if (name.IsEqual("max-age", false) && !argument.IsEmpty())
                expiry = date + PXReadDecimalSaturated(argument.view());
        }
    }

    if (!mbCacheEnabled || response.body.IsEmpty())
        return false;
    // The cache counts a lifetime from now; an expiry not in the future stores nothing, and
    // one past the cache's clock never expires.
    const Sint64 lifetime = expiry - now;
    if (lifetime <= 0)
        return false;
    const Sint32 seconds =
        lifetime > INT_MAX ? kKWDiskCacheNoExpiry : static_cast<Sint32>(lifetime);
    const cPXString& url = transaction->request->url;
    cPXCriticalSectionLock lock(mLock);
    const auto add = [&](const cPXString& under, bool copy)
    {
        if (response.bodyInFile)
            return mDiskCache->AddFile(under, response.body, copy, 1, seconds);
        return mDiskCache->AddData(under, const_cast<char*>(response.body.data()),
                                   response.body.size(), true, 1, seconds);
    };
    const bool added = add(url, false);
    // Only a permanent redirect is kept under the address asked for: a temporary one may lead
    // elsewhere next time. Its entry has a file of its own, so neither entry's going takes the
    // other's.
    const cPXString& asked = transaction->request->firstUrl;
    if (added && transaction->request->movedPermanently && !asked.IsEmpty() && asked != url)
        add(asked, true);
    return added;
}

bool cKWWWWSystem::GetDocumentType(cPXURL& url, Sint32& type)
{
    const cPXString& path = url.GetPath();
    cPXString extension;
    const Sint32 dot = path.FindLast('.');
    const Sint32 slash = std::max(path.FindLast('/'), path.FindLast('\\'));
    if (dot > slash)
        extension = path.Mid(static_cast<Uint32>(dot));
    extension.MakeLower();
    static const char* const kHTMLExtensions[] = {".html", ".htm", ".shtml", ".asp", ".plg"};
    type = kKWWWWModeFile;
    for (const char* html : kHTMLExtensions)
        if (extension.IsEqual(html))
            type = kKWWWWModeMemoryBelowLarge;
    return true;
}

bool cKWWWWSystem::TakeCookies(const cPXHTTPMessage* response)
{
    if (!mbCookiesEnabled || response == nullptr)
        return true;
    for (const Uint32 id : {kPXHTTPHeaderSetCookie2, kPXHTTPHeaderSetCookie})
    {
        cPXString value;
        for (Uint32 n = 0; n < kMaxCookieHeaders && FindHeader(*response, id, &value, n); ++n)
            mCookieJar->AddCookieText(value, &response->url);
    }
    return true;
}

bool cKWWWWSystem::_OnProgress(Uint32 kind, cIKWMessage* message)
{
    const Uint32* handle = message->GetDataAs<const Uint32>(3);
    const Uint32* values = message->GetDataAs<const Uint32>(2);
    if (handle == nullptr)
        return true;
    cKWWWWRequest request;
    {
        cPXCriticalSectionLock lock(mLock);
        const auto found =
            std::find_if(mActiveRequests.begin(), mActiveRequests.end(),
                         [kind, handle](const cKWWWWRequest& active)
                         { return active.kind == kind && active.transferHandle == *handle; });
        if (found == mActiveRequests.end())
            return true;
        request = *found;
    }
    if (request.target && values != nullptr)
        NotifyProgress(request.target.get(), request, values[0], values[1], values[2]);
    return true;
}

bool cKWWWWSystem::OnHttpProgress(cIKWMessage* message)
{
    return _OnProgress(kKWWWWRequestHttp, message);
}

bool cKWWWWSystem::OnFtpProgress(cIKWMessage* message)
{
    return _OnProgress(kKWWWWRequestFtp, message);
}

bool cKWWWWSystem::_TakeActive(Uint32 kind, Uint32 handle, cKWWWWRequest& out)
{
    cPXCriticalSectionLock lock(mLock);
    // HTTP and FTP number their transfers each from 1: the kind tells them apart.
    const auto found =
        std::find_if(mActiveRequests.begin(), mActiveRequests.end(),
                     [kind, handle](const cKWWWWRequest& active)
                     { return active.kind == kind && active.transferHandle == handle; });
    if (found == mActiveRequests.end())
        return false;
    out = std::move(*found);
    mActiveRequests.erase(found);
    return true;
}

bool cKWWWWSystem::OnHttpDone(cIKWMessage* message)
{
    auto* transaction = message->GetDataAs<cPXHTTPRequestEntry>(3);
    if (transaction == nullptr)
        return true;
    const bool ok = message->GetData2() != 0;
    cPXHTTPMessage* response = transaction->response;
    cKWWWWRequest result;
    if (!_TakeActive(kKWWWWRequestHttp, transaction->id, result) || !result.target)
        return true;

    result.transfer = transaction;
    if (ok && response != nullptr)
    {
        if (result.mode == kKWWWWModeFile && !response->bodyInFile)
        {
            cPXFile file;
            bool reserved = false;
            {
                cPXCriticalSectionLock lock(mLock);
                reserved = mDiskCache->CreateFile(response->url, file, nullptr);
            }
            cPXString path;
            file.GetPath(path);
            if (reserved && file.Open(kPXFileAccessWrite, kPXFileCreateAlways, kPXFileShareRead) &&
                file.WriteExact(response->body.data(), response->body.size()) && file.Close())
            {
                response->body = path;
                response->bodyInFile = true;
            }
            else if (reserved)
            {
                // No half-written file stays in the cache's folder.
                file.Close();
                PXDeleteFile(path);
            }
        }
        else if (result.mode != kKWWWWModeFile && response->bodyInFile)
        {
            const cPXString spooled = response->body;
            WWWFileToMemory(result.mode, response->body, response->bodyInFile);
            // Read into memory, the spool file is no one's: it would stay in the cache's folder.
            if (!response->bodyInFile)
                PXDeleteFile(spooled);
        }
        result.status = 1;
        result.percent = 100;
        result.isFile = response->bodyInFile;
        result.data = response->body;
        CacheResponse(result, transaction);
        TakeCookies(response);
    }
    else
    {
        result.status = 0;
        result.percent = 0;
    }
    // A file result stays on disk while every requester is told, whatever the cache does with
    // its entry meanwhile.
    bool held = false;
    if (result.isFile)
    {
        cPXCriticalSectionLock lock(mLock);
        held = mDiskCache->HoldFile(result.data);
    }
    NotifyDone(result.target.get(), result);

    std::list<cKWWWWRequest> joined;
    {
        cPXCriticalSectionLock lock(mLock);
        for (auto it = mWaitingRequests.begin(); it != mWaitingRequests.end();)
        {
            const auto next = std::next(it);
            if (it->url == result.url)
                joined.splice(joined.end(), mWaitingRequests, it);
            it = next;
        }
    }
    for (const cKWWWWRequest& waiting : joined)
    {
        cKWWWWRequest answer = result;
        answer.id = waiting.id;
        answer.target = waiting.target;
        answer.callerData = waiting.callerData;
        if (answer.target)
            NotifyDone(answer.target.get(), answer);
    }
    if (held)
    {
        cPXCriticalSectionLock lock(mLock);
        mDiskCache->ReleaseFile(result.data);
    }
    if (response != nullptr)
    {
        response->body.Clear();
        response->bodyInFile = false;
    }
    return true;
}

bool cKWWWWSystem::OnFtpDone(cIKWMessage* message)
{
    const auto* job = message->GetDataAs<const cPXFTPJob>(3);
    if (job == nullptr)
        return true;
    const bool ok = message->GetData2() != 0;
    cKWWWWRequest result;
    if (!_TakeActive(kKWWWWRequestFtp, job->id, result) || !result.target)
        return true;
    result.transfer = const_cast<cPXFTPJob*>(job);
    if (ok)
    {
        result.status = 1;
        result.percent = 100;
        result.isFile = true;
        result.data = PXFTPJobLocalPath(*job, mFtpClient->GetDownloadFolder());
        if (result.mode != kKWWWWModeFile)
            WWWFileToMemory(result.mode, result.data, result.isFile);
    }
    else
    {
        result.status = 0;
        result.percent = 0;
        result.isFile = false;
        result.data.Clear();
    }
    NotifyDone(result.target.get(), result);
    return true;
}

void cKWWWWSystem::NotifyDone(cIKWMessageTarget* target, const cKWWWWRequest& request)
{
    if (target == nullptr)
        return;
    const cKWRefPtr<cKWMessage> message(new cKWMessage(kKWWWWMessageRequestDone));
    message->SetDataPointer(1, static_cast<cIKWWWWSystem*>(this));
    message->SetData(2, request.status != 0 ? 1 : 0);
    message->SetDataPointer(3, &request);
    target->DoMessage(message.get());
}

void cKWWWWSystem::NotifyProgress(cIKWMessageTarget* target, const cKWWWWRequest& request,
                                  Uint32 received, Uint32 expected, Uint32 percent)
{
    if (target == nullptr)
        return;
    const Uint32 values[3] = {received, expected, percent};
    const cKWRefPtr<cKWMessage> message(new cKWMessage(kKWWWWMessageRequestProgress));
    message->SetDataPointer(1, static_cast<cIKWWWWSystem*>(this));
    message->SetDataPointer(2, values);
    message->SetDataPointer(3, &request);
    target->DoMessage(message.get());
}
