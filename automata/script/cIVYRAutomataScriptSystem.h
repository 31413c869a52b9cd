#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/cKWRefPtr.h"

#include <list>
#include <map>
#include <memory>
#include <string>

class cPXString;
class cVYRAutomataControllerTemplate;
class cVYROccupantGroup;

constexpr Uint32 kVYRAutomataScriptSystemIID = 0x8a1b6647;
constexpr Uint32 kVYRAutomataScriptSystemCID = 0x4a1b664e;
// What GetDriveCommandForKey answers for a key that drives nothing.
constexpr Uint32 kVYRNoDriveCommand = 13;

// Names are compared exactly, case included; each registry holds a reference to its groups.
using cVYROccupantGroupMap = std::map<std::string, cKWRefPtr<cVYROccupantGroup>, std::less<>>;
using cVYROccupantGroupIdMap = std::map<Uint32, cKWRefPtr<cVYROccupantGroup>>;
using cVYROccupantGroupList = std::list<cKWRefPtr<cVYROccupantGroup>>;
using cVYRControllerTemplateMap =
    std::map<std::string, std::unique_ptr<cVYRAutomataControllerTemplate>, std::less<>>;

// The automata configuration script's registries of occupant groups, controller templates,
// tracked buildings and drive keys. Finds hand out the stored pointer without a reference; the
// accessors give the registries themselves.
class cIVYRAutomataScriptSystem : public cIVYRCitySubsystem
{
public:
    virtual const cVYROccupantGroupMap& GetAutomataGroupMap() const = 0;
    virtual cVYROccupantGroup* GetOccupantGroup(Uint32 id) const = 0;
    virtual cVYROccupantGroup* FindAutomataGroup(const char* name) const = 0;
    virtual const cVYROccupantGroupMap& GetOccupantGroupMap() const = 0;
    virtual const cVYROccupantGroupIdMap& GetOccupantGroupIdMap() const = 0;
    virtual const cVYROccupantGroupList& GetUnnumberedGroupList() const = 0;
    // Null for an id that names no group, 0 included.
    virtual cVYROccupantGroup* FindOccupantGroupById(Uint32 id) const = 0;
    virtual cVYROccupantGroup* FindOccupantGroup(const char* name) const = 0;
    // Null when the name is taken; the caller takes no reference of its own.
    virtual cVYROccupantGroup* CreateOccupantGroup(const cPXString& name, Uint32 id,
                                                   bool automataGroup) = 0;
    virtual Uint32 GetDriveCommandForKey(Uint32 key) const = 0;
    virtual const cVYRControllerTemplateMap& GetControllerTemplateMap() const = 0;
    // Null for a type that is no generator or attractor, or a name that is taken.
    virtual cVYRAutomataControllerTemplate* CreateControllerTemplate(const cPXString& name,
                                                                     Uint32 type) = 0;
    virtual cVYRAutomataControllerTemplate* FindControllerTemplate(const char* name) const = 0;
    virtual const std::list<Uint32>& GetTrackedBuildingList() const = 0;
};
