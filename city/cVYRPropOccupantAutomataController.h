#pragma once

#include "city/VYRPooledClass.h"
#include "city/cIVYRPropOccupantAutomataController.h"
#include "city/cVYRPropOccupantVariant.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIVYRAutomataController;

// A prop that makes a named controller of the city's automata for itself; a state other than 0
// asks for the state's own controller, the name followed by "_" and the state.
class cVYRPropOccupantAutomataController
    : public cIVYRPropOccupantAutomataController,
      public cVYRPropOccupantVariant,
      public cVYRPooled<cVYRPropOccupantAutomataController, kVYRPoolPage16K, 120>
{
public:
    static constexpr Uint32 kControllerNameProperty = 0xc98204b8;
    static constexpr Uint32 kExemplarNameProperty = 0x20;

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }
    cIVYROccupant* GetOccupant() override { return this; }
    cIVYRPropOccupant* GetPropOccupant() override { return this; }

    void SetControllerName(const char* name) override;
    bool SetActive(bool on) override;

    // A restored prop whose exemplar gives its saved name asks for its controller again.
    bool Init() override;
    bool Shutdown() override;
    // Replaces the controller; posts no state message.
    void SetState(Uint8 state) override;
    Uint32 GetClassID() const override { return kVYRPropOccupantAutomataControllerCID; }

    const cPXString& GetControllerName() const { return mControllerName; }
    // The name the controller was last asked for; empty when none was.
    const cPXString& GetRequestedName() const { return mRequestedName; }
    bool IsActive() const { return mbActive; }
    // The controller made for the prop, none while the manager made none.
    cIVYRAutomataController* GetController() const { return mController.get(); }

protected:
    void WriteFields(cIKWWriteStream& stream) override;
    void ReadFields(cIKWReadStream& stream) override;

private:
    ~cVYRPropOccupantAutomataController() override = default;
    void _RebuildController();

    cKWRefPtr<cIVYRAutomataController> mController;
    cPXString mControllerName;
    cPXString mRequestedName;
    bool mbActive = false;
};
