/*
 * Builds a complete window environment for each test and takes it down again. The constructor puts
 * the framework, services, class directors and object factory in place before it creates the root
 * window, and the destructor starts from the window and works back. A test fixture derives from
 * the world class, hands it a configuration text and adds its dialogs to the root.
 */
#pragma once

// The property editors' world: the toolkit's and the editors' classes in the object factory, a
// window manager and a window builder that make real controls, a resource manager over an
// in-memory segment, and the editors' configuration from the test's text.

#include "editors/properties/cVYREditorCOMDirector.h"
#include "editors/properties/cVYRIngredConfig.h"
#include "framework/cKWCOM.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWFrameWork.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinBuilderStandIn.h"
#include "tests/ui/WinMgrServiceStandIn.h"
#include "tests/ui/WindowTestSupport.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinSpinner.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

// Hands out counted fonts and makes real buttons (60 by 22 unless sized later) and spinners.
class cPropertyEditorBuilder final : public cWinBuilderServiceStandIn
{
public:
    ~cPropertyEditorBuilder() override
    {
        for (cCountedFontStandIn* font : fonts)
            font->Release();
    }
    cIKWFont* GetFontStyle(Uint32) override
    {
        // Each call makes a new font, whatever the style. The reference added here is the
        // builder's own, released in its destructor, so callers get a borrowed pointer.
        cCountedFontStandIn* font = new cCountedFontStandIn;
        font->AddRef();
        fonts.push_back(font);
        return font;
    }
    cIKWWinBtn* CreateStandardButton(Uint32 id, const cIKWString& caption, cIKWBitmap* image,
                                     const KWRect* rect, Uint32) override
    {
        cKWRefPtr<cIKWUnknown> object(KWWinBtn::Create());
        cIKWWinBtn* button = nullptr;
        // By the usual interface rule, QueryInterface adds a reference for the raw pointer. It
        // keeps the button alive once object lets go, and it passes to the caller.
        if (!object || !object->QueryInterface(kKWWinBtnIID, reinterpret_cast<void**>(&button)))
            return nullptr;
        button->SetStyle(kKWWinBtnStyleStandard, image, rect);
        button->GetWindow()->SetID(id);
        button->GetWindow()->SetCaption(caption);
        button->GetWindow()->SetSize(60, 22);
        return button;
    }
    cIKWWinSpinner* CreateSpinner(Uint32 id, Uint32, Sint32 minimum, Sint32 maximum, Sint32 step,
                                  Sint32 value) override
    {
        cKWRefPtr<cIKWUnknown> object(KWWinSpinner::Create());
        cIKWWinSpinner* spinner = nullptr;
        if (!object ||
            !object->QueryInterface(kKWWinSpinnerIID, reinterpret_cast<void**>(&spinner)))
            return nullptr;
        // The range goes in first, so that the starting value is set against the caller's own
        // limits.
        spinner->SetRange(minimum, maximum);
        spinner->SetStepSize(step);
        spinner->SetValue(value);
        spinner->GetWindow()->SetID(id);
        return spinner;
    }

    std::vector<cCountedFontStandIn*> fonts;
};

class cPropertyEditorWorld : public ::testing::Test
{
protected:
    explicit cPropertyEditorWorld(const char* config)
    {
        // The member initialisers have already run, so the resource manager joined frameWork
        // before it becomes the current framework here.
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(manager);
        frameWork.AddSystemService(builder);
        KWGetCOMDirector()->AddDirector(GetWinModuleDirector());
        KWGetCOMDirector()->AddDirector(GetEditorCOMDirector());
        KWSetCOM(&com);
        cPXIniFile file;
        EXPECT_TRUE(file.SetText(cPXString(config)));
        // The configuration is one shared object that outlives the test, so each fixture loads its
        // own text into it.
        VYRGetIngredConfig().Load(file);
        root = new cNotingWin(manager.get(), &log, "root");
        root->SetArea(0, 0, 640, 480);
        // Called by hand, because the root is not added to any parent.
        root->Init();
        manager->mainWindow = root.get();
    }
    ~cPropertyEditorWorld() override
    {
        // A derived fixture's destructor has run by now, so its dialogs have to be shut down
        // there. The root follows while the manager, the factory and the framework are still in
        // place.
        root->Shutdown();
        root.Reset();
        resources.reset();
        KWSetCOM(nullptr);
        frameWork.RemoveSystemService(builder);
        frameWork.RemoveSystemService(manager);
        KWSetFrameWork(nullptr);
    }

    // Marks a dialog as running modally, as the manager's modal loop does.
    static void SetModal(cIKWWin* window) { window->SetFlag(kKWWinFlagModal, true); }

    // Declaration order counts: resources is built from frameWork, and root from manager and log,
    // so those come first and are destroyed later.
    cKWFrameWork frameWork;
    cKWRefPtr<cWinMgrServiceStandIn> manager{new cWinMgrServiceStandIn};
    cKWRefPtr<cPropertyEditorBuilder> builder{new cPropertyEditorBuilder};
    cKWCOM com;
    std::vector<std::string> log;
    cKWRefPtr<cNotingWin> root;
    // The resource manager joins the framework for the test's lifetime.
    std::unique_ptr<cExemplarServices> resources{new cExemplarServices(frameWork)};
};
