#include "ui/services/cKWClipboard.h"

#include "framework/KWSystemServices.h"
#include "framework/KWTickMessage.h"
#include "framework/cIKWTickMessageServer.h"
#include "ui/services/cKWClipboardData.h"
#include "ui/services/cKWClipboardViewer.h"
#include "util/cIKWString.h"
#include "util/cPXString.h"

#include <cstdint>
#include <string>

cKWClipboard::cKWClipboard() = default;

cKWClipboard::~cKWClipboard() = default;

bool cKWClipboard::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWClipboardIID)
        return false;
    *out = static_cast<cIKWClipboard*>(this);
    AddRef();
    return true;
}

Uint32 cKWClipboard::AddRef()
{
    const cPXCriticalSectionLock hold(mLock);
    return ++mRefCount;
}

Uint32 cKWClipboard::Release()
{
    {
        const cPXCriticalSectionLock hold(mLock);
        if (mRefCount > 1)
            return --mRefCount;
    }
    Shutdown();
    delete this;
    return 0;
}

bool cKWClipboard::Init()
{
    {
        const cPXCriticalSectionLock hold(mLock);
        if (mbInitialized)
            return true;
        mbInitialized = true;
        _UpdateViewer();
    }
    _Send(1);
    return true;
}

bool cKWClipboard::Shutdown()
{
    {
        const cPXCriticalSectionLock hold(mLock);
        if (!mbInitialized)
            return true;
    }
    _Send(0);
    ClearFormat(kKWClipboardAll);
    const cPXCriticalSectionLock hold(mLock);
    mpViewer.reset();
    mbInitialized = false;
    return true;
}

Uint32 cKWClipboard::GetID()
{
    const cPXCriticalSectionLock hold(mLock);
    return mId;
}

void cKWClipboard::SetID(Uint32 id)
{
    const cPXCriticalSectionLock hold(mLock);
    mId = id;
    if (mbInitialized)
        _UpdateViewer();
}

void cKWClipboard::_UpdateViewer()
{
    if (mId != 0)
        mpViewer.reset();
    else if (!mpViewer)
        mpViewer.reset(cKWClipboardViewer::Create(this));
}

bool cKWClipboard::AreNotificationsEnabled()
{
    const cPXCriticalSectionLock hold(mLock);
    return mbNotify;
}

void cKWClipboard::EnableNotifications(bool enable)
{
    const cPXCriticalSectionLock hold(mLock);
    mbNotify = enable;
}

Uint32 cKWClipboard::GetChangeCount()
{
    const cPXCriticalSectionLock hold(mLock);
    return mChangeCount;
}

bool cKWClipboard::HasFormat(Uint32 format)
{
    const cPXCriticalSectionLock hold(mLock);
    return mContents.count(format) != 0;
}

Uint32 cKWClipboard::EnumFormats(Uint32* formats, Uint32& count)
{
    const cPXCriticalSectionLock hold(mLock);
    Uint32 copied = 0;
    for (const auto& entry : mContents)
    {
        if (!formats || copied >= count)
            break;
        formats[copied++] = entry.first;
    }
    count = copied;
    return static_cast<Uint32>(mContents.size());
}

bool cKWClipboard::GetDataAs(Uint32 format, Uint32 iid, void** out)
{
    const cKWRefPtr<cIKWClipboardData> data = GetData(format);
    return data && data->QueryInterface(iid, out);
}

cIKWClipboardData* cKWClipboard::GetData(Uint32 format)
{
    const cPXCriticalSectionLock hold(mLock);
    const auto found = mContents.find(format);
    return found == mContents.end() ? nullptr : found->second.get();
}

bool cKWClipboard::_Clear(Uint32 format)
{
    bool removed = false;
    if (format == kKWClipboardAll)
    {
        removed = !mContents.empty();
        mContents.clear();
    }
    else
        removed = mContents.erase(format) != 0;
    if (removed)
        ++mChangeCount;
    return removed;
}

bool cKWClipboard::ClearFormat(Uint32 format)
{
    bool removed = false;
    {
        const cPXCriticalSectionLock hold(mLock);
        removed = _Clear(format);
    }
    if (removed)
        _Post(format);
    return true;
}

bool cKWClipboard::SetData(cIKWClipboardData* data, bool clearFirst)
{
    // Held across the clearing: the data may be what the clipboard holds already.
    const cKWRefPtr<cIKWClipboardData> held(data);
    bool changed = false;
    Uint32 detail = 0;
    bool mirror = false;
    std::string text;
    cKWClipboardViewer* viewer = nullptr;
    {
        const cPXCriticalSectionLock hold(mLock);
        // Both steps are one change: the notification waits for the end.
        ++mUpdateDepth;
        if (clearFirst && !mContents.empty())
        {
            _Clear(kKWClipboardAll);
            changed = true;
            detail = kKWClipboardAll;
        }
        if (data)
        {
            const Uint32 format = data->GetFormat();
            _Clear(format);
            mContents[format] = data;
            changed = true;
            detail = format;
            cKWRefPtr<cIKWString> payload;
            if (mId == 0 && format == kKWClipboardTextFormat && mpViewer &&
                data->QueryPayload(kKWStringIID, payload.AsPPVoid()) && payload)
            {
                mirror = true;
                text.assign(payload->ToChar(), payload->Strlen());
                viewer = mpViewer.get();
            }
        }
        --mUpdateDepth;
        if (changed)
            ++mChangeCount;
    }
    // The viewer lives until Shutdown, which runs on this same thread.
    if (mirror)
        viewer->PutText(text);
    if (changed)
        _Post(detail);
    return true;
}

bool cKWClipboard::GetText(cIKWString& out)
{
    cKWRefPtr<cIKWString> text;
    const cKWRefPtr<cIKWClipboardData> data = GetData(kKWClipboardTextFormat);
    if (!data || !data->QueryPayload(kKWStringIID, text.AsPPVoid()) || !text)
        return false;
    out.FromChar(text->ToChar(), text->Strlen());
    return true;
}

bool cKWClipboard::SetText(const cIKWString& text, bool clearFirst)
{
    const cKWRefPtr<cPXString> copy(cPXString::Create());
    copy->FromChar(text.ToChar(), text.Strlen());
    const cKWRefPtr<cIKWClipboardData> data(
        new cKWClipboardData(kKWClipboardTextFormat, copy.get()));
    return SetData(data.get(), clearFirst);
}

void cKWClipboard::_Post(Uint32 detail)
{
    KWTickMessage record;
    {
        const cPXCriticalSectionLock hold(mLock);
        if (!mbNotify || mUpdateDepth > 0 || detail == 0)
            return;
        record = {kKWClipboardMessageType, reinterpret_cast<std::uintptr_t>(this), mId, detail};
    }
    if (cIKWTickMessageServer* server = KWGetCachedTickMessageServer())
        server->Post(record, false);
}

void cKWClipboard::_Send(Uint32 detail)
{
    KWTickMessage record;
    {
        const cPXCriticalSectionLock hold(mLock);
        if (!mbNotify)
            return;
        record = {kKWClipboardMessageType, reinterpret_cast<std::uintptr_t>(this), mId, detail};
    }
    if (cIKWTickMessageServer* server = KWGetCachedTickMessageServer())
        server->Send(&record);
}
