#include "editors/properties/VYRPropertyEditorFactory.h"

#include "editors/properties/cIVYRPropertyValueEditor.h"
#include "editors/properties/cVYRIngredConfig.h"
#include "editors/properties/cVYRWinResKeyTableEditor.h"
#include "framework/cIKWCOM.h"
#include "resdb/cIKWPersistSerializableReferent.h"
#include "resdb/cKWPersistTypeInfo.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"

namespace
{

// An object default gives each editor a fresh object of the default's class, never the shared
// default itself; empty when any step fails.
cKWVariant _FreshObjectValue(const cKWVariant& defaultValue)
{
    cKWVariant value;
    cKWRefPtr<cIKWPersistSerializableReferent> persist;
    if (!defaultValue.QueryObject(kKWPersistSerializableReferentIID, persist.AsPPVoid()) ||
        !persist)
        return value;
    cKWRefPtr<cIKWUnknown> holder;
    const cKWPersistTypeInfo* info = persist->GetTypeInfo(holder);
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWUnknown> fresh;
    if (info && com && com->GetClassObject(info->classId, kKWUnknownIID, fresh.AsPPVoid()) && fresh)
        value.SetUnknown(fresh);
    return value;
}

} // namespace

bool CreatePropertyEditor(Uint32 propertyId, const cKWVariant* value, Uint32 iid, void** out)
{
    *out = nullptr;
    const cVYRIngredPropertyInfo* info = VYRGetIngredConfig().FindProperty(propertyId);
    if (!info)
        return false;
    cKWVariant initial = value ? *value : info->mDefaultValue;
    if (!value && initial.GetType() == cKWVariant::kTypeObject)
        initial = _FreshObjectValue(info->mDefaultValue);
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIVYRPropertyValueEditor> editor;
    if (!com ||
        !com->GetClassObject(info->mEditorClassID, kVYRPropertyValueEditorIID, editor.AsPPVoid()) ||
        !editor)
        return false;
    sVYRResKeyDefaults defaults;
    cKWRefPtr<cIVYRResKeyTableEditor> table;
    if (VYRGetIngredConfig().GetResKeyDefaults(propertyId, defaults) &&
        editor->QueryInterface(kVYRResKeyTableEditorIID, table.AsPPVoid()) && table)
    {
        table->SetDisplayPropertyID(defaults.displayPropertyId);
        table->SetDefaultKey(defaults.key);
    }
    if (!editor->QueryInterface(iid, out) || !*out)
    {
        *out = nullptr;
        return false;
    }
    editor->SetPropertyID(propertyId);
    editor->SetValue(initial);
    return true;
}
