/*
 * Gives a prop a named controller from the city's automata controller manager and replaces it when
 * the prop's name or state changes. Init takes the name from the exemplar; SetControllerName and
 * SetState then go through _RebuildController, which drops the old controller and asks for a new
 * one. mbActive is kept apart from the controller, so a replacement takes over the setting of the
 * one before it. Shutdown hands the controller back before the base shuts down.
 */
#include "city/cVYRPropOccupantAutomataController.h"

#include "automata/cIVYRAutomataController.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"

namespace
{

// The controller's enabled bit.
constexpr Uint32 kPropControllerEnabled = 0x02;

// Null without a city, so callers check the result before using it.
cIVYRAutomataControllerManager* PropControllerManager()
{
    cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYRAutomataControllerManager*>(city->GetAutomataControllerManager())
                : nullptr;
}

} // namespace

cIKWUnknown* cVYRPropOccupantAutomataController::Create()
{
    return static_cast<cIVYRPropOccupant*>(new cVYRPropOccupantAutomataController());
}

bool cVYRPropOccupantAutomataController::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRPropOccupantAutomataControllerIID &&
        iid != kVYRPropOccupantAutomataControllerCID)
        return cVYRPropOccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRPropOccupantAutomataController*>(this);
    AddRef();
    return true;
}

void cVYRPropOccupantAutomataController::SetControllerName(const char* name)
{
    if (mControllerName.view() == name)
        return;
    mControllerName = name;
    _RebuildController();
}

bool cVYRPropOccupantAutomataController::SetActive(bool on)
{
    if (mController)
        mController->SetFlag(kPropControllerEnabled, on);
    // Stored even when there is no controller, so that the next rebuild can apply it.
    mbActive = on;
    return on;
}

void cVYRPropOccupantAutomataController::_RebuildController()
{
    const bool saved = mbActive;
    cIVYRAutomataControllerManager* manager = PropControllerManager();
    if (mController)
    {
        // The old controller is switched off and removed while mController still holds it; the
        // reference goes last.
        mController->SetFlag(kPropControllerEnabled, false);
        if (manager)
            manager->RemoveController(mController.get());
        mController.Reset();
    }
    mRequestedName.Clear();
    if (mControllerName.IsEmpty())
        return;
    // With the name "smoke", the on state asks for "smoke" and state 2 asks for "smoke_2".
    if (GetState() == kVYRPropStateOn)
        mRequestedName = mControllerName;
    else
        mRequestedName.Sprintf("%s_%d", mControllerName.c_str(), GetState());
    if (manager)
        mController = manager->CreateControllerByName(this, mRequestedName.c_str(), nullptr);
    SetActive(saved);
}

bool cVYRPropOccupantAutomataController::Init()
{
    if (IsInitialized())
        return true;
    ResizeFromExemplar(false);
    const cIKWPropertyHolder* properties = GetPropertyHolder();
    cPXString name;
    if (!GetPropertyString(properties, kControllerNameProperty, name))
        GetPropertyString(properties, kExemplarNameProperty, name);
    if (!name.IsEmpty())
    {
        // A restored prop already holds its saved name, and SetControllerName returns early on an
        // equal name, so the rebuild is called directly.
        if (mControllerName.view() == name.view())
            _RebuildController();
        else
            SetControllerName(name.c_str());
        mbActive = true;
    }
    cVYROccupant::Init();
    // mbActive was set after the rebuild, so the new controller may still be off. It is switched
    // on here only if the prop is shown.
    if (mbActive && mController && TestFlags(kVYROccupantFlagShown))
        mController->SetFlag(kPropControllerEnabled, true);
    return true;
}

bool cVYRPropOccupantAutomataController::Shutdown()
{
    if (!IsInitialized())
        return true;
    if (mController)
    {
        if (cIVYRAutomataControllerManager* manager = PropControllerManager())
            manager->RemoveController(mController.get());
        mController.Reset();
    }
    return cVYRPropOccupant::Shutdown();
}

void cVYRPropOccupantAutomataController::SetState(Uint8 state)
{
    if (state == GetState())
        return;
    // The state is stored first, because _RebuildController forms the name from GetState.
    StoreState(state);
    _RebuildController();
}

void cVYRPropOccupantAutomataController::WriteFields(cIKWWriteStream& stream)
{
    // ReadFields takes the fields in this same order. The controller and its requested name are
    // not saved; Init makes them again.
    stream.WriteUint8(mbActive ? 1 : 0);
    stream.WriteString(mControllerName);
}

void cVYRPropOccupantAutomataController::ReadFields(cIKWReadStream& stream)
{
    Uint8 active = 0;
    stream.ReadUint8(&active);
    mbActive = active != 0;
    stream.ReadString(mControllerName);
}
