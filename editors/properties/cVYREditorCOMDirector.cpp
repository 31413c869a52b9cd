/*
 * Makes the editors' classes available by class id and ties the editor module into the framework's
 * start-up. The constructor fills the class registry from two tables, which must happen before
 * OnStart, because OnStart makes the exemplar registry by its id. OnStart then hands that object
 * to the framework as a system service and adds the director as a hook. PreAppInit comes later,
 * when the resource manager can be looked up, and registers the exemplar and cohort factories
 * there.
 */
#include "editors/properties/cVYREditorCOMDirector.h"

#include "editors/controls/cVYRWinBarValueEditor.h"
#include "editors/controls/cVYRWinColorRampEditor.h"
#include "editors/controls/cVYRWinInputOutputEditor.h"
#include "editors/properties/cVYRColorValueFormatter.h"
#include "editors/properties/cVYRExemplarRegistry.h"
#include "editors/properties/cVYRResKeyList.h"
#include "editors/properties/cVYRWinResKeyTableEditor.h"
#include "editors/properties/cVYRWinResourceBrowser.h"
#include "editors/properties/cVYRWinValueEditor.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "render/models/cIVYRBillboardResources.h"
#include "render/models/cVYRBillboardResources.h"
#include "resdb/cIKWCohort.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWCohortFactory.h"
#include "resdb/cKWExemplarFactory.h"
#include "script/cIKWCommandFileParser.h"
#include "script/cKWCommandFileParser.h"
#include "util/cKWRefPtr.h"

namespace
{

// One row of the table below: the id a class is asked for by and the function that makes an object
// of it.
struct sEditorClass
{
    Uint32 classId;
    KWClassCreateFunc create;
};

// In the order of registration. The editors' windows and value editors join as they are built.
const sEditorClass kEditorClasses[] = {
    {kKWExemplarFactoryCID, cKWExemplarFactory::Create},
    {kKWCohortFactoryCID, cKWCohortFactory::Create},
    {kVYRExemplarRegistryCID, cVYRExemplarRegistry::Create},
    {kVYRColorValueFormatterCID, cVYRColorValueFormatter::Create},
    {kVYRBillboardResourceFactoryID, cVYRBillboardResourceFactory::Create},
    {kKWCommandFileParserCID, cKWCommandFileParser::Create},
    {kVYRResourceBrowserCID, cVYRWinResourceBrowser::Create},
    {kVYRResourceKeyEditorCID, cVYRWinResourceKeyEditor::Create},
    {kVYRColorRampEditorCID, cVYRWinColorRampEditor::Create},
    {kVYRBarValueEditorCID, cVYRWinBarValueEditor::Create},
    {kVYRInputOutputEditorCID, cVYRWinInputOutputEditor::Create},
    {kVYRResKeyListCID, cVYRResKeyList::Create},
    {kVYRResKeyTableEditorCID, cVYRWinResKeyTableEditor::Create},
};

} // namespace

cVYREditorCOMDirector::cVYREditorCOMDirector()
{
    for (const sEditorClass& entry : kEditorClasses)
        RegisterClass(entry.classId, entry.create);
    // The value editors come from a table of their own, so a new one is added there and not to
    // kEditorClasses.
    for (const sVYRValueEditorClass& entry : VYRValueEditorClasses())
        RegisterClass(entry.classId, entry.create);
}

bool cVYREditorCOMDirector::OnStart(cIKWCOM*)
{
    cKWFrameWork* frameWork = KWFrameWork();
    cIKWCOM* com = GetCOM();
    void* raw = nullptr;
    // Without a COM object the director answers from its own registry, which the constructor has
    // filled. Either way the interface asked for is the system service one, which is what makes
    // the cast of raw below valid.
    const bool made = com ? com->GetClassObject(kVYRExemplarRegistryCID, kKWSystemServiceIID, &raw)
                          : GetClassObject(kVYRExemplarRegistryCID, kKWSystemServiceIID, &raw);
    // Takes over the reference that came with raw instead of adding another, and gives it up when
    // the function ends.
    cKWRefPtr<cIKWSystemService> registry;
    if (made)
        registry.Attach(static_cast<cIKWSystemService*>(raw));
    // The editors do without the registry rather than stopping the start-up.
    if (frameWork && registry)
        frameWork->AddSystemService(registry);
    // The hook is added even when the registry could not be made, since the factories registered
    // in PreAppInit do not depend on it.
    if (frameWork)
        frameWork->AddHook(static_cast<cIKWFrameWorkHook*>(this));
    return true;
}

bool cVYREditorCOMDirector::PreAppInit()
{
    cKWRefPtr<cIKWPersistResourceManager> manager;
    // Without the resource manager there is nothing to register with, so the step reports failure.
    if (!KWGetSystemService(kKWPersistResourceManagerServiceID, kKWPersistResourceManagerIID,
                            manager))
        return false;
    // The manager makes each factory by its class id.
    manager->RegisterFactory(kKWExemplarFactoryCID, kKWExemplarType, nullptr);
    manager->RegisterFactory(kKWCohortFactoryCID, kKWCohortType, nullptr);
    return true;
}

cVYREditorCOMDirector* GetEditorCOMDirector()
{
    // Callers get a plain pointer to a static object and must not delete it.
    static cVYREditorCOMDirector director;
    return &director;
}
