#include "city/cVYRPropOccupantAutomataController.h"

#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"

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
    // Waits for automata/: switch the held controller on or off.
    mbActive = on;
    return on;
}

void cVYRPropOccupantAutomataController::_RebuildController()
{
    const bool saved = mbActive;
    // Waits for automata/: switch the held controller off, have the city's automata controller
    // manager remove it, and release it.
    mRequestedName.Clear();
    if (mControllerName.IsEmpty())
        return;
    if (GetState() == kVYRPropStateOn)
        mRequestedName = mControllerName;
    else
        mRequestedName.Sprintf("%s_%d", mControllerName.c_str(), GetState());
    // Waits for automata/: have the manager create the controller of that name for this
    // occupant, and keep it.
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
        if (mControllerName.view() == name.view())
            _RebuildController();
        else
            SetControllerName(name.c_str());
        mbActive = true;
    }
    cVYROccupant::Init();
    // Waits for automata/: switch the held controller on when active and already shown.
    return true;
}

bool cVYRPropOccupantAutomataController::Shutdown()
{
    if (!IsInitialized())
        return true;
    // Waits for automata/: have the manager remove the held controller and release it.
    return cVYRPropOccupant::Shutdown();
}

void cVYRPropOccupantAutomataController::SetState(Uint8 state)
{
    if (state == GetState())
        return;
    StoreState(state);
    _RebuildController();
}

void cVYRPropOccupantAutomataController::WriteFields(cIKWWriteStream& stream)
{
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
