#include "ui/layout/cKWWinLegacyElement.h"

#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/KWWinBaseAttributes.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/KWWinCustom.h"
#include "ui/layout/KWWinLayoutWriter.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"

namespace
{

void _KeepRecordId(cIKWWin* window, Uint32 key, Uint32 id)
{
    cKWRefPtr<cKWVariant> value(cKWVariant::Create());
    value->SetUint32(id);
    window->SetAttachedObject(key, value.get());
}

} // namespace

cKWWinLegacyElement::cKWWinLegacyElement() : mpSymbols(KWWinHoldSymbolTable()) {}

cKWWinLegacyElement::~cKWWinLegacyElement()
{
    if (mpWindow && mbOwnsWindow)
    {
        if (cIKWWin* parent = mpWindow->GetParent())
            parent->RemoveChild(mpWindow.get());
        mpWindow->Shutdown();
    }
    mpWindow.Reset();
    mpParentWindow.Reset();
    mpContent.Reset();
    KWWinDropSymbolTable();
}

cIKWUnknown* cKWWinLegacyElement::Create()
{
    return static_cast<cIKWWinLayoutElement*>(new cKWWinLegacyElement());
}

bool cKWWinLegacyElement::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kKWWinLayoutElementIID)
        *out = static_cast<cIKWWinLayoutElement*>(this);
    else if (iid == kKWWinLayoutAreaIID)
        *out = static_cast<cIKWWinLayoutArea*>(this);
    else if (iid == kKWWinLayoutNodeIID)
        *out = static_cast<cIKWWinLayoutNode*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cKWWinLegacyElement::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

void cKWWinLegacyElement::CreateFromAttributes(const KWWinAttrList& attributes)
{
    Uint32 classId = 0;
    if (!GetAttrUint32(attributes, kKWWinAttrClassID, classId) || classId == 0)
        return;
    Uint32 iid = 0;
    if (!GetAttrUint32(attributes, kKWWinAttrInterfaceID, iid))
        KWWinFindClassInterface(classId, iid);
    cKWRefPtr<cIKWWin> window = _MakeWindow(classId, iid);
    if (!window)
        return;
    // The ids the script gave, also when another class stands in for the record's.
    _KeepRecordId(window.get(), kKWWinPropertyClassID, classId);
    if (iid != 0)
        _KeepRecordId(window.get(), kKWWinPropertyInterfaceID, iid);
    const KWWinAttrReader reader = KWWinFindReader(iid);
    mpWindow = window;
    mbOwnsWindow = true;

    if (reader)
        reader(window.get(), attributes, true);
    ReadBaseWindowAttributes(window.get(), attributes, true);
    cKWRefPtr<cIKWWinGen> generic;
    if (mpContent && window->QueryInterface(kKWWinGenIID, generic.AsPPVoid()))
    {
        generic->SetMsgHandler(mpContent.get());
        mpContent.Reset();
    }
    window->Init();
    _Attach();
    window->BringToFront();
    if (reader)
        reader(window.get(), attributes, false);
    ReadBaseWindowAttributes(window.get(), attributes, false);
}

cKWRefPtr<cIKWWin> cKWWinLegacyElement::_MakeWindow(Uint32 classId, Uint32 iid)
{
    cKWRefPtr<cIKWWin> window;
    cIKWCOM* com = KWGetCOM();
    if (!com)
        return window;
    if (com->GetClassObject(classId, kKWWinIID, window.AsPPVoid()))
        return window;
    Uint32 standIn = 0;
    if (KWWinFindClassOfInterface(iid, standIn) &&
        com->GetClassObject(standIn, kKWWinIID, window.AsPPVoid()))
        return window;
    com->GetClassObject(kKWWinCustomCID, kKWWinIID, window.AsPPVoid());
    return window;
}

void cKWWinLegacyElement::_Attach()
{
    if (mpParentWindow)
    {
        mpParentWindow->AddChild(mpWindow.get());
        mpParentWindow.Reset();
        return;
    }
    cIKWWinMgr* manager = KWGetCachedWinManager();
    if (cIKWWin* root = manager ? manager->GetMainWindow() : nullptr)
        root->AddChild(mpWindow.get());
}

Uint32 cKWWinLegacyElement::GetWindowID()
{
    return mpWindow ? mpWindow->GetID() : 0;
}

void cKWWinLegacyElement::SetWindowID(Uint32 id)
{
    if (mpWindow)
        mpWindow->SetID(id);
}

void cKWWinLegacyElement::SetParentNode(cIKWUnknown* node)
{
    mpParentWindow.Reset();
    cKWRefPtr<cIKWWinLayoutNode> parent;
    if (node && node->QueryInterface(kKWWinLayoutNodeIID, parent.AsPPVoid()))
        mpParentWindow = parent->GetNodeWindow();
}

bool cKWWinLegacyElement::SetElementArea(const KWRect& area)
{
    if (!mpWindow)
        return false;
    mpWindow->SetAreaRect(area);
    return true;
}

bool cKWWinLegacyElement::GetElementArea(KWRect& out)
{
    if (!mpWindow)
        return false;
    mpWindow->GetArea(out);
    return true;
}

void cKWWinLegacyElement::SetGenContent(cIKWWinGenHandler* content)
{
    mpContent = content;
}

bool cKWWinLegacyElement::WriteRecord(cIKWString** out)
{
    if (!mpWindow || !out)
        return false;
    cKWRefPtr<cPXString> text(cPXString::Create());
    WriteWindowRecord(mpWindow.get(), *text);
    *out = text.get();
    (*out)->AddRef();
    return true;
}
