/*
 * Answers the clipboard service's calls from one string held in the object, so text given to
 * SetText comes back from GetText without touching the platform's clipboard. The string and its
 * flag are public, so a test can also fill or inspect them directly. Calls about clipboard objects
 * and formats report failure or nothing found.
 */
#pragma once

// The clipboard service with one text clipboard, number 0, whose text a test sets and reads.
#include "framework/cKWSystemService.h"
#include "ui/services/cIKWClipboardService.h"
#include "util/cIKWString.h"

#include <string>

class cClipboardStandIn final : public cKWSystemService, public cIKWClipboardService
{
public:
    cClipboardStandIn() : cKWSystemService(kKWClipboardSysServiceID, 0) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWClipboardServiceIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWClipboardService*>(this);
        // The caller receives a counted reference and has to release it.
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetClipboardCount() override { return 1; }
    cIKWClipboard* GetClipboard(Uint32) override { return nullptr; }
    // The assignment clears the caller's count and returns the same zero.
    Uint32 EnumClipboards(cIKWClipboard**, Uint32& count) override { return count = 0; }
    bool AddClipboard(cIKWClipboard*) override { return false; }
    bool RemoveClipboard(Uint32) override { return false; }
    bool RemoveClipboardObject(cIKWClipboard*) override { return false; }
    bool HasFormat(Uint32, Uint32) override { return false; }
    Uint32 EnumFormats(Uint32*, Uint32& count, Uint32) override { return count = 0; }
    Uint32 FindClipboardWithFormat(Uint32) override { return kKWClipboardNone; }
    bool GetDataAs(Uint32, Uint32, void**, Uint32) override { return false; }
    bool SetData(cIKWClipboardData*, bool, Uint32) override { return false; }
    bool ClearFormat(Uint32, Uint32) override { return false; }
    bool Reserved16(Uint32, Uint32, Uint32, Uint32) override { return false; }
    bool GetText(cIKWString& out, Uint32 id) override
    {
        // Until a text is set this fails and leaves out untouched. After SetText with an empty
        // string it succeeds and gives an empty text.
        if (id != 0 || !hasText)
            return false;
        out.FromChar(text.data(), static_cast<Uint32>(text.size()));
        return true;
    }
    bool Reserved18(Uint32, Uint32, Uint32, Uint32) override { return false; }
    bool SetText(const cIKWString& given, bool, Uint32 id) override
    {
        if (id != 0)
            return false;
        // The length goes with the characters, so the stored copy does not depend on given after
        // the call.
        text.assign(given.ToChar(), given.Strlen());
        hasText = true;
        return true;
    }

    std::string text;
    // A test that fills text directly must set this too, or GetText goes on failing.
    bool hasText = false;
};
