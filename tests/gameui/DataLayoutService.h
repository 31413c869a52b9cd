#pragma once

// A layout service for tests of the city screen's windows: the data set's layout scripts read
// from the source tree and parsed by the game's own layout service.

#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cKWSystemService.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/layout/cIKWWinLayoutDocument.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/layout/cKWWinLayoutService.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The layout service as the game has it, reading the data set's layout scripts from the
// source tree by instance; a test may add scripts of its own.
class cDataLayoutService final : public cKWSystemService, public cIKWWinLayoutService
{
public:
    // The layout scripts by instance, as files of the data set's layout folder.
    explicit cDataLayoutService(std::map<Uint32, std::string> layoutFiles)
        : cKWSystemService(kKWWinLayoutServiceID, kKWWinLayoutServicePriority),
          files(std::move(layoutFiles))
    {
    }
    ~cDataLayoutService() override { parser->Shutdown(); }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWWinLayoutServiceIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWWinLayoutService*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool LoadWindowFromLayout(const cKWPersistResourceKey& key, cIKWWin* parent, Uint32 windowId,
                              Uint32 iid, void** out) override
    {
        cKWRefPtr<cIKWWin> window;
        window.Attach(CreateWindowFromLayout(key, parent, windowId));
        return window && window->QueryInterface(iid, out);
    }
    cIKWWin* CreateWindowFromLayout(const cKWPersistResourceKey& key, cIKWWin* parent,
                                    Uint32 windowId) override
    {
        std::string text;
        if (const auto own = scripts.find(key.instance); own != scripts.end())
            text = own->second;
        else if (const auto file = files.find(key.instance); file != files.end())
        {
            std::ifstream in(std::string(VH_SOURCE_DIR) + "/data/layouts/" + file->second);
            std::stringstream read;
            read << in.rdbuf();
            text = read.str();
        }
        if (text.empty())
            return nullptr;
        // A window without a parent goes under the main window, as the game's does.
        if (!parent)
            if (cIKWWinMgr* manager = KWGetCachedWinManager())
                parent = manager->GetMainWindow();
        const std::vector<cIKWWin*> before =
            parent ? KWWinLayoutChildrenOf(parent) : std::vector<cIKWWin*>();
        parser->SetParentWindow(parent);
        cKWRefPtr<cIKWWinLayoutDocument> document;
        document.Attach(parser->ParseLayoutText(cPXString(text.c_str())));
        if (!document)
            return nullptr;
        cIKWWin* window = document->GetWindowByWindowId(windowId);
        if (window)
            window->AddRef();
        document->SetOwnsWindows(false);
        // Placed as the game places them: the data set draws its layouts for the small screen.
        KWWinPlaceLayoutWindows(parent, before, false);
        return window;
    }
    cIKWWinLayoutDocument* ParseLayoutText(const cIKWString& text) override
    {
        return parser->ParseLayoutText(text);
    }
    cIKWWinLayoutDocument* ParseLayoutFile(const cIKWString& path) override
    {
        return parser->ParseLayoutFile(path);
    }
    cIKWWinLayoutDocument* ParseLayoutResource(const cKWPersistResourceKey&) override
    {
        return nullptr;
    }
    cIKWMarkupReader* GetMarkupReader() override { return parser->GetMarkupReader(); }
    cIKWLayoutResolver* GetResourceSource() override { return resources; }
    void SetResourceSource(cIKWLayoutResolver*) override {}

    cKWRefPtr<cKWWinLayoutService> parser{new cKWWinLayoutService()};
    // Where the layout images and texts come from when a test gives them, without a reference.
    cIKWLayoutResolver* resources = nullptr;
    std::map<Uint32, std::string> files;
    std::map<Uint32, std::string> scripts;
};
