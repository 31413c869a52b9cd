/*
 * Keeps a map of ready-made windows and answers each window request from it, so code that asks for
 * a layout can run without any script. LoadWindowFromLayout goes through CreateWindowFromLayout,
 * which records the request, looks the window up, puts it under a parent and returns a counted
 * reference. A test fills the public map before the code under test runs and reads the request
 * list afterwards.
 */
#pragma once

// A window layout service that hands out the windows a test made, by layout instance and window
// id whatever the key's other words, under the parent asked for (the window manager's main window
// for none). It keeps the requests; parsing does nothing.

#include "framework/KWServiceLookups.h"
#include "framework/cKWSystemService.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <utility>
#include <vector>

class cLayoutServiceStandIn final : public cKWSystemService, public cIKWWinLayoutService
{
public:
    struct sRequest
    {
        cKWPersistResourceKey key;
        cIKWWin* parent;
        Uint32 windowId;
    };

    cLayoutServiceStandIn() : cKWSystemService(kKWWinLayoutServiceID, kKWWinLayoutServicePriority)
    {
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWWinLayoutServiceIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWWinLayoutService*>(this);
        // The reference is counted on the one counter in cKWSystemService, whichever interface the
        // caller asked for.
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool LoadWindowFromLayout(const cKWPersistResourceKey& key, cIKWWin* parent, Uint32 windowId,
                              Uint32 iid, void** out) override
    {
        // Attach takes over the reference that CreateWindowFromLayout added, so it is dropped on
        // return and the caller keeps what QueryInterface hands out. With no window found, the
        // result is false and out is left untouched.
        cKWRefPtr<cIKWWin> window;
        window.Attach(CreateWindowFromLayout(key, parent, windowId));
        return window && window->QueryInterface(iid, out);
    }
    cIKWWin* CreateWindowFromLayout(const cKWPersistResourceKey& key, cIKWWin* parent,
                                    Uint32 windowId) override
    {
        // Noted before the lookup and with the parent as passed: a failed request is listed too,
        // and a null parent stays null here even when the main window takes its place below.
        requests.push_back({key, parent, windowId});
        const auto found = windows.find({key.instance, windowId});
        if (found == windows.end())
            return nullptr;
        if (!parent)
            if (cIKWWinMgr* manager = KWGetCachedWinManager())
                parent = manager->GetMainWindow();
        if (parent)
            parent->AddChild(found->second.get());
        // This reference belongs to the caller; the map keeps its own, so the same window can be
        // handed out again.
        found->second->AddRef();
        return found->second.get();
    }
    cIKWWinLayoutDocument* ParseLayoutText(const cIKWString&) override { return nullptr; }
    cIKWWinLayoutDocument* ParseLayoutFile(const cIKWString&) override { return nullptr; }
    cIKWWinLayoutDocument* ParseLayoutResource(const cKWPersistResourceKey&) override
    {
        return nullptr;
    }
    cIKWMarkupReader* GetMarkupReader() override { return nullptr; }
    cIKWLayoutResolver* GetResourceSource() override { return nullptr; }
    void SetResourceSource(cIKWLayoutResolver*) override {}

    // The window of each layout instance and window id.
    std::map<std::pair<Uint32, Uint32>, cKWRefPtr<cIKWWin>> windows;
    std::vector<sRequest> requests;
};
