#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWString;
class cIVYRBuildingOccupant;
class cIVYRMyPell;

constexpr Uint32 kVYRMyPellAgentSimulatorCID = 0x29e37dec;
constexpr Uint32 kVYRMyPellAgentSimulatorIID = 0xa9e37ebb;

using cVYRMyPellList = std::vector<cKWRefPtr<cIVYRMyPell>>;

// The city's resident avatars: five ordinary ones and one special, collected from the advisor
// system when the city starts, told of the city's events and its daily schedule.
class cIVYRMyPellAgentSimulator : public cIVYRCitySubsystem
{
public:
    // The ordinary avatars that are there; false when none is.
    virtual bool GetActiveAvatars(cVYRMyPellList& out) = 0;
    // Gives the identity to the first ordinary avatar that is not there yet.
    virtual void AddAvatar(const cIKWString& name, bool male, Uint32 zodiac,
                           const cIKWString& secondName, Uint32 pictureInstance,
                           const cIKWString& pictureFile, Uint8 status) = 0;
    // Shows the avatar, or every avatar for null, and hides the others.
    virtual void SelectAvatar(cIVYRMyPell* avatar) = 0;
    virtual void DeselectAll() = 0;
    // Without a reference; null when no ordinary avatar lives there.
    virtual cIVYRMyPell* FindByHome(cIVYRBuildingOccupant* building) = 0;
    virtual void EndAvatarTool() = 0;
    virtual void SelectByStatus(Uint8 status) = 0;
    // Without a reference; null without a selection.
    virtual cIVYRMyPell* GetSelected(Sint32& index) = 0;
};
