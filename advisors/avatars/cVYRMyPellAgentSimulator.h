/*
 * Joins three roles in one object: the simulator that others call, the target of city messages and
 * a record in the saved city. All of them rest on a fixed row of slots that Init fills and
 * Shutdown empties, so outside that span the searches and loops simply find no avatar. Scripts
 * reach the same slots through static functions that receive the simulator as their context.
 */
#pragma once

#include "advisors/cIVYRMyPellAgentSimulator.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"

#include <functional>

class cIKWLuaExtensionRegistry;
class cIKWMessage;
class cKWCommandParameters;
class cIVYRCity;

constexpr Uint32 kVYRMessageDisasterPeriodStarted = 0xca1b1e64;
constexpr Uint32 kVYRMessageTornadoLocation = 0x0a36f1e9;

// Holds the city's avatars without owning them: the advisor system's scripts make them.
class cVYRMyPellAgentSimulator final : public cIVYRMyPellAgentSimulator,
                                       public cIKWMessageTarget,
                                       public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 1;
    static constexpr Uint32 kSlotCount = 6;
    // Has to stay the last slot, since the ordinary ones are taken to be all indexes below it.
    static constexpr Uint32 kSpecialSlot = 5;
    // Compared with the advisor ID in Init to decide which avatar goes to kSpecialSlot.
    static constexpr Sint32 kSpecialAvatarID = 30;

    cVYRMyPellAgentSimulator();
    ~cVYRMyPellAgentSimulator() override;
    // Not copyable, as the message server and the script registry refer to this very object by its
    // address.
    cVYRMyPellAgentSimulator(const cVYRMyPellAgentSimulator&) = delete;
    cVYRMyPellAgentSimulator& operator=(const cVYRMyPellAgentSimulator&) = delete;

    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool GetActiveAvatars(cVYRMyPellList& out) override;
    void AddAvatar(const cIKWString& name, bool male, Uint32 zodiac, const cIKWString& secondName,
                   Uint32 pictureInstance, const cIKWString& pictureFile, Uint8 status) override;
    void SelectAvatar(cIVYRMyPell* avatar) override;
    void DeselectAll() override;
    cIVYRMyPell* FindByHome(cIVYRBuildingOccupant* building) override;
    void EndAvatarTool() override;
    void SelectByStatus(Uint8 status) override;
    cIVYRMyPell* GetSelected(Sint32& index) override;

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses every version but 1.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRMyPellAgentSimulatorCID; }

    // Without a reference.
    cIVYRMyPell* GetSlot(Uint32 slot) const { return mSlots[slot].get(); }
    // The table "mypells" with its functions, unless the registry knows the simulator already.
    bool PublishScriptTable(cIKWLuaExtensionRegistry* registry);

    // The scripts' functions, bound with the simulator as their context.
    static bool ScriptGetPell(cIKWUnknown* context, cKWCommandParameters& input,
                              cKWCommandParameters& output);
    static bool ScriptGetCount(cIKWUnknown* context, cKWCommandParameters& input,
                               cKWCommandParameters& output);
    Uint32 GetDisasterKind() const { return mDisasterKind; }

private:
    void _ForEachOrdinary(const std::function<void(cIVYRMyPell&)>& action) const;
    void _ForEachAvatar(const std::function<void(cIVYRMyPell&)>& action) const;
    void _OnOccupant(cIKWMessage* message, bool inserted);
    void _CellCentre(Uint32 cellX, Uint32 cellZ, Sint32& x, Sint32& z) const;
    static cVYRMyPellAgentSimulator* _FromScriptContext(cIKWUnknown* context);

    bool mbInitialised = false;
    // Starts at 0, so whoever creates the object has to take the first reference.
    Uint32 mRefCount = 0;
    // Has kSlotCount elements at all times, with null for an empty slot. Code that indexes it
    // checks for null but relies on the length.
    cVYRMyPellList mSlots;
    // The kind from the latest disaster message, 0 before the first. It is not reset when a
    // disaster ends, so it says nothing about one being in progress.
    Uint32 mDisasterKind = 0;
    cKWRefPtr<cIVYRCity> mpCity;
    // Set only while subscribed, which is how Init and Shutdown tell whether there is anything to
    // do.
    cKWRefPtr<cIKWMessageServer> mpMessages;
    // A slot index, or -1 for no selection. It is found again by SelectByStatus and does not
    // follow SelectAvatar.
    Sint32 mSelected = -1;
};
