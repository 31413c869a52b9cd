#pragma once

#include "gfx/2d/cIKWBitmap.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

constexpr Uint32 kVYRButtonMenuItemIID = 0x49d98263;

// One button of a button menu. Its creators write the members directly; the image holds the
// disabled, normal, selected and hovered looks side by side.
class cVYRButtonMenuItem : public cIKWUnknown
{
public:
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++referenceCount; }
    Uint32 Release() override;

    virtual const cPXString& GetName() const { return name; }
    virtual const cPXString& GetDescription() const { return description; }
    virtual Uint32 GetCost() const { return cost; }
    virtual cIKWBitmap* GetImage() const { return image.get(); }
    virtual Uint32 GetCommand() const { return command; }
    virtual Uint32 GetID() const { return id; }
    virtual bool IsEnabled() const { return enabled; }
    virtual void SetEnabled(bool on) { enabled = on; }

    cPXString name;
    cPXString description;
    Uint32 cost = 0;
    cKWRefPtr<cIKWBitmap> image;
    Uint32 command = 0;
    Uint32 id = 0;
    Uint32 referenceCount = 0;
    bool enabled = true;

protected:
    virtual ~cVYRButtonMenuItem() = default;
};
