/*
 * Publishes objects, functions and variables in the Lua extension registry, and reads numbers that
 * come back from Lua with type and range checks. Objects are first asked for kKWUnknownIID, so
 * that registering, finding and removing go by the same pointer whichever interface the caller
 * holds. A parent must be registered before its children and bindings, because a node that cannot
 * be found ends the call with null.
 */
#include "script/VYRLuaExtensionObjects.h"

#include "framework/KWSystemServices.h"
#include "util/cKWVariant.h"

#include <cmath>

namespace
{
// The node of an object, the root for none; null without a registry or when the object has no
// node.
KWLuaExtensionNode _LuaExtensionObjectsNodeOf(cIKWUnknown* object,
                                              cIKWLuaExtensionRegistry* registry)
{
    if (!registry)
        return nullptr;
    if (!object)
        return registry->GetRoot();
    cKWRefPtr<cIKWUnknown> base;
    if (!object->QueryInterface(kKWUnknownIID, base.AsPPVoid()))
        return nullptr;
    return registry->FindObject(base);
}
} // namespace

KWLuaExtensionNode RegisterLuaExtensionObject(cIKWUnknown* object, const char* name,
                                              cIKWUnknown* parent,
                                              cIKWLuaExtensionRegistry* registry)
{
    if (!object || !registry)
        return nullptr;
    cKWRefPtr<cIKWUnknown> base;
    if (!object->QueryInterface(kKWUnknownIID, base.AsPPVoid()))
        return nullptr;
    KWLuaExtensionNode node = _LuaExtensionObjectsNodeOf(parent, registry);
    if (!node)
        return nullptr;
    return registry->AddObject(base, name, node);
}

KWLuaExtensionNode _ScriptBindWithFlag(KWLuaExtensionFunction function, const char* name,
                                       cIKWUnknown* object, Uint32 flags, cIKWUnknown* context,
                                       cIKWLuaExtensionRegistry* registry)
{
    // An object that was never registered is refused here and does not fall back to the root; only
    // a null object selects the root.
    KWLuaExtensionNode node = _LuaExtensionObjectsNodeOf(object, registry);
    if (!node)
        return nullptr;
    return registry->AddFunction(function, name, node, flags | kKWLuaExtensionCommandFlag, context);
}

KWLuaExtensionNode _ScriptBindWithoutFlag(void* variable, const char* name,
                                          KWLuaExtensionAccessor accessor, cIKWUnknown* object,
                                          Uint32 flags, cIKWUnknown* context,
                                          cIKWLuaExtensionRegistry* registry)
{
    KWLuaExtensionNode node = _LuaExtensionObjectsNodeOf(object, registry);
    if (!node)
        return nullptr;
    // The mask clears the command bit even when the caller passes it, so flags 3 arrive as 2.
    return registry->AddVariable(variable, name, accessor, node,
                                 flags & ~kKWLuaExtensionCommandFlag, context);
}

bool VYRHandOverUnknown(cIKWUnknown* object, cIKWLuaExtensionRegistry* registry)
{
    if (!object || !registry)
        return false;
    cKWRefPtr<cIKWUnknown> base;
    if (!object->QueryInterface(kKWUnknownIID, base.AsPPVoid()))
        return false;
    return registry->RemoveObject(base);
}

cKWRefPtr<cIKWLuaExtensionRegistry> VYRGetLuaExtensionRegistry()
{
    cKWRefPtr<cIKWLuaExtensionRegistry> registry;
    KWGetSystemService(kKWLuaExtensionSystemServiceID, kKWLuaExtensionRegistryIID, registry);
    return registry;
}

bool VYRLuaValueToNumber(const cKWVariant& value, Float64& out)
{
    const Uint16 type = value.GetType();
    // The test goes by the order of the type constants: a numeric type placed outside this span
    // would be refused.
    if (type < cKWVariant::kTypeUint8 || type > cKWVariant::kTypeFloat64)
        return false;
    return value.GetFloat64(out);
}

bool VYRLuaValueToSint64(const cKWVariant& value, Sint64& out)
{
    Float64 number = 0.0;
    // 2^63 is the first value a signed 64-bit number cannot hold.
    constexpr Float64 kLuaExtensionObjectsSint64Limit = 9223372036854775808.0;
    // The check must come before the cast, which is undefined for NaN and for values out of range.
    // The limits are not symmetric: -2^63 passes, 2^63 does not. On failure out keeps its old
    // value.
    if (!VYRLuaValueToNumber(value, number) || !std::isfinite(number) ||
        number >= kLuaExtensionObjectsSint64Limit || number < -kLuaExtensionObjectsSint64Limit)
        return false;
    // The cast drops the fraction, so -2.7 gives -2.
    out = static_cast<Sint64>(number);
    return true;
}
