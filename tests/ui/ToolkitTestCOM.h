#pragma once

#include "framework/cIKWCOM.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/window/cKWWinModuleDirector.h"

#include <functional>
#include <utility>

// The class registry a window test hands the layout service: the toolkit's windows, markup and
// layouts, with a test's own classes asked first (extra) or after the toolkit's (then).
class cToolkitTestCOM final : public cIKWCOM
{
public:
    using cFinder = std::function<bool(Uint32 classId, Uint32 iid, void** out)>;

    cToolkitTestCOM() = default;
    cToolkitTestCOM(cFinder first, cFinder after) : extra(std::move(first)), then(std::move(after))
    {
    }

    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        if (extra && extra(classId, iid, out))
            return true;
        return GetWinModuleDirector()->GetClassObject(classId, iid, out) ||
               KWGetMarkupCOMDirector()->GetClassObject(classId, iid, out) ||
               KWGetWinLayoutCOMDirector()->GetClassObject(classId, iid, out) ||
               (then && then(classId, iid, out));
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

    cFinder extra;
    cFinder then;
};
