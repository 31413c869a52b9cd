#pragma once

#include "automata/script/cVYRDriveParams.h"
#include "city/cVYROccupantFilter.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cPXString.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class cVYRAutomataControllerTemplate;

// What a player's command starts on a driven automaton: an effect at a bone, or a controller.
struct cVYRKeyFx
{
    static constexpr Uint32 kHold = 0x01;
    static constexpr Uint32 kOneShot = 0x02;
    static constexpr Uint32 kHardTransition = 0x04;
    static constexpr Uint32 kOverride = 0x08;
    static constexpr Uint32 kHasEffect = 0x10;
    static constexpr Uint32 kHasController = 0x20;

    cPXString mEffect;
    cPXString mBone;
    cPXString mController;
    Uint32 mFlags = 0;
};

// A named set of occupants from the automata configuration script, and everything the automata
// of the set need. Occupants name their groups by id in their group list; groups inherit along
// the parent chain what they leave at 0 or empty.
class cVYROccupantGroup : public cVYROccupantFilter
{
public:
    cVYROccupantGroup() = default;

    // Member of the group, and then accepted with the group's percentage.
    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    bool IsInGroupChain(Uint32 groupId) const;
    // The nearest non-zero class id up the chain, 0 for none.
    Uint32 GetClassId() const;
    // 1 for a root.
    Uint32 GetGroupDepth() const;
    // The non-zero ids of this group and its ancestors, nearest first; cached once not empty.
    const std::vector<Uint32>& GetGroupIdList();
    // False, with id untouched, for a name the group does not animate.
    bool FindAnim(const char* name, Uint32& id) const;
    // False, with out untouched, for a command without an effect.
    bool GetKeyEffect(Uint8 command, cVYRKeyFx& out) const;
    // The first record of a command stays.
    void InsertKeyEffect(Uint8 command, const cVYRKeyFx& effect);
    // Parent first, then the parent's parent; a chain that comes back on itself ends there.
    std::vector<const cVYROccupantGroup*> GetAncestors() const;
    // The nearest source building group up the chain, this group included; 0 for none.
    Uint32 FindSourceBuilding() const;
    // The own set or the nearest ancestor's; none when no group of the chain has one.
    const cVYRPlayerDriveParams* FindPlayerDriveParams() const;

    cVYROccupantGroup* mParent = nullptr;
    Uint32 mGroupId = 0;
    Uint32 mClassId = 0;
    Float32 mPercentage = 1.0f;
    std::vector<cVYRAutomataControllerTemplate*> mControllers;
    std::map<std::string, Uint32> mAnimations;
    std::vector<cKWPersistResourceKey> mModels;
    std::vector<Uint32> mTrailerIds;
    std::vector<cPXString> mTrailerNames;
    Float32 mSpeedRange[2] = {0.0f, 0.0f};
    cVYRMotionDriveParams mMotionDrive;
    std::unique_ptr<cVYRPlayerDriveParams> mPlayerDrive;
    Uint32 mImageId = 0;
    // The group whose members the automata managers count for this one.
    Uint32 mSourceBuilding = 0;
    std::map<Uint8, cVYRKeyFx> mKeyEffects;
    // Registry references on the configuration state while it loads: the group's own entry
    // table and its "_parent" value; kNoScriptRef otherwise.
    static constexpr int kNoScriptRef = -2;
    int mDefinitionRef = kNoScriptRef;
    int mParentRef = kNoScriptRef;

protected:
    ~cVYROccupantGroup() override = default;

private:
    std::vector<Uint32> mGroupIdList;
};
