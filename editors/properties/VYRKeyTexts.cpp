#include "editors/properties/VYRKeyTexts.h"

#include "editors/properties/PropertyValueText.h"
#include "editors/properties/cVYRIngredConfig.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentDirectoryFiles.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cIKWString.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <cctype>

namespace
{

constexpr Uint32 kDebugNameProperty = 0xfae2411e;

bool _HoldsKey(const cKWVariant& value)
{
    return value.GetType() == 0x8006 && value.GetCount() >= 3 && value.GetUint32Array();
}

cKWPersistResourceKey _ValueKey(const cKWVariant& value)
{
    const Uint32* words = value.GetUint32Array();
    return {words[0], words[1], words[2]};
}

void _KeyText(cIKWString& out, const char* prefix, const cKWPersistResourceKey& key)
{
    out.Sprintf("%sG:%08X T:%08X I:%08X", prefix, key.group, key.type, key.instance);
}

} // namespace

bool VYRGetKeyedResource(const cKWVariant& value, Uint32 iid, void** out)
{
    *out = nullptr;
    cKWPersistResourceManagerPtr manager;
    return _HoldsKey(value) && manager && manager->GetResource(_ValueKey(value), iid, out, 0, 0);
}

void VYRStringResKeyText(cIKWString& out, const cKWVariant& value)
{
    if (!_HoldsKey(value))
        return VYRPlainValueText(value, nullptr, out);
    void* raw = nullptr;
    if (VYRGetKeyedResource(value, kKWStringIID, &raw))
    {
        cKWRefPtr<cIKWString> text;
        text.Attach(static_cast<cIKWString*>(raw));
        out.Copy(*text);
        return;
    }
    _KeyText(out, "Invalid String Res key: ", _ValueKey(value));
}

void VYRExemplarResKeyText(cIKWString& out, const cKWVariant& value)
{
    if (!_HoldsKey(value))
        return VYRPlainValueText(value, nullptr, out);
    void* raw = nullptr;
    if (!VYRGetKeyedResource(value, kKWExemplarIID, &raw))
        return _KeyText(out, "Invalid Exemplar Res Key: ", _ValueKey(value));
    cKWRefPtr<cIKWExemplar> exemplar;
    exemplar.Attach(static_cast<cIKWExemplar*>(raw));
    const cIKWPropertyHolder* properties = exemplar->GetPropertySet();
    if (!properties || !properties->GetPropertyString(kDebugNameProperty, out))
        _KeyText(out, "Missing Debug Name Exemplar Res Key: ", _ValueKey(value));
}

void VYRResKeyFileNameText(cIKWString& out, const cKWVariant& value)
{
    if (!_HoldsKey(value))
        return VYRPlainValueText(value, nullptr, out);
    const cKWPersistResourceKey key = _ValueKey(value);
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWDBSegment> segment;
    if (!manager || !manager->FindSegmentByID(key.group, segment.AsOutParam()) || !segment)
        return;
    cKWRefPtr<cIKWDBSegmentDirectoryFiles> files;
    if (!segment->QueryInterface(kKWDBSegmentDirectoryFilesIID, files.AsPPVoid()) || !files)
        return _KeyText(out, "", key);
    cPXString name;
    if (!files->GetFileName(key, name))
        return _KeyText(out, "Missing Res Key: ", key);
    // A name that leads with its eight-digit id and a separator shows without them.
    if (name.Strlen() > 9 && std::isdigit(static_cast<unsigned char>(name.ToChar()[0])))
        name = name.Mid(9);
    out.Copy(name);
}

void VYRPropertyIdText(Uint32 propertyId, cIKWString& out)
{
    if (const cVYRIngredPropertyInfo* info = VYRGetIngredConfig().FindProperty(propertyId))
        out.Copy(info->mName);
    else
        out.Sprintf("0x%08X", propertyId);
}

bool VYRPropertyHelpText(Uint32 propertyId, cIKWString& out)
{
    const cVYRIngredPropertyInfo* info = VYRGetIngredConfig().FindProperty(propertyId);
    if (!info)
    {
        out.FromChar("");
        return false;
    }
    out.Copy(info->mDescription);
    return true;
}

bool VYRIsVariableListProperty(Uint32 propertyId)
{
    const cVYRIngredPropertyInfo* info = VYRGetIngredConfig().FindProperty(propertyId);
    return info && info->mCount < 1 && info->mEditorClassID != kVYRInputOutputEditorCID;
}
