#pragma once

#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/cVYROccupantApproach.h"
#include "automata/controllers/cVYRDayTime.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "util/cKWRefPtr.h"

#include <list>
#include <unordered_map>
#include <vector>

class cIVYR24HourClock;
class cIVYRAutomataScriptSystem;
class cIVYRAutomaton;
class cVYRAutomataControllerTemplate;
class cVYROccupantGroup;

// Controllers by place: square cells of 128 world units, each listing the controllers whose
// area grown by their radius reaches into it. The grid does not own them.
class cVYRControllerGrid
{
public:
    using cCell = std::list<cIVYRAutomataController*>;

    // Cells along x of the city / 8 on each side; the index shift assumes a power of two.
    void Build(Sint32 cityCellsX, Sint32 cityCellsZ);
    void Clear();
    void Add(cIVYRAutomataController* controller);
    void Move(cIVYRAutomataController* controller);
    // Searches every cell, and clears the controller's stored cells.
    void Remove(cIVYRAutomataController* controller);
    // The cell holding the point, clamped into the grid; null for an empty grid.
    const cCell* CellAt(Float32 x, Float32 z) const;
    // Cell numbers x0, z0, x1, z1 the controller covers now.
    void CoveredCells(const cIVYRAutomataController* controller, Uint8 (&rect)[4]) const;
    Uint8 GetWidth() const { return mWidth; }
    Float32 GetWorldWidth() const { return mWorldWidth; }

private:
    cCell* _Cell(Sint32 x, Sint32 z);
    Sint32 _CellNumber(Float32 v, Uint8 size) const;

    std::vector<cCell> mCells;
    Uint8 mWidth = 0;
    Uint8 mHeight = 0;
    Uint8 mShift = 0;
    Float32 mWorldWidth = 0.0f;
    Float32 mWorldDepth = 0.0f;
};

// The city's automata controllers: made from templates when occupants enter the city or join a
// group, kept per occupant and by place, driven each animation tick and saved with the city.
class cVYRAutomataControllerManager : public cIVYRAutomataControllerManager,
                                      public cIKWMessageTarget,
                                      public cIKWSerializableObject
{
public:
    using cControllerList = std::list<cKWRefPtr<cIVYRAutomataController>>;

    static constexpr Uint16 kVersion = 1;

    cVYRAutomataControllerManager();
    cVYRAutomataControllerManager(const cVYRAutomataControllerManager&) = delete;
    cVYRAutomataControllerManager& operator=(const cVYRAutomataControllerManager&) = delete;
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // The last release shuts the manager down first.
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    cIVYRAutomataController* CreateControllerByName(cIVYROccupant* occupant, const char* name,
                                                    const Float32* position) override;
    // Null when the template is refused here (another on the lot, one within the exclusive
    // radius) or cannot be made.
    cIVYRAutomataController* CreateController(cIVYROccupant* occupant,
                                              cVYRAutomataControllerTemplate* controllerTemplate,
                                              const Float32* position);
    // Sends kVYRMessageRemoveAutomataController before the controller goes.
    bool RemoveController(cIVYRAutomataController* controller) override;
    bool DetachControllerByName(cIVYROccupant* occupant, const char* name) override;
    bool AttachControllerGroupById(Uint32 groupId, cIVYROccupant* occupant,
                                   const Float32* position);
    bool AttachControllerGroupByName(const char* name, cIVYROccupant* occupant,
                                     const Float32* position) override;
    bool DetachControllerGroupById(Uint32 groupId, cIVYROccupant* occupant);
    bool DetachControllerGroupByName(const char* name, cIVYROccupant* occupant) override;
    bool OnOccupantInserted(cIVYROccupant* occupant);
    bool OnOccupantRemoved(cIVYROccupant* occupant);
    bool OnOccupantMoved(cIVYROccupant* occupant);
    bool OnControllerActivated(cIVYRAutomataController* controller) override;
    // The named controller group at the occupant's position.
    bool AddAttractor(const char* name, cIVYROccupant* occupant,
                      const Float32 (&position)[3]) override
    {
        return AttachControllerGroupByName(name, occupant, position);
    }
    void RemoveAttractors(cIVYROccupant* occupant) override { OnOccupantRemoved(occupant); }
    // The first controller of the point's cell with the template name nearer than range.
    cIVYRAutomataController* FindController(Float32 x, Float32 y, Float32 z, const char* name,
                                            Float32 range) const;
    cIVYRAutomataController* FindOccupantController(cIVYROccupant* occupant,
                                                    const cVYRAutomataControllerTemplate* t) const;
    cIVYRAutomataController* FindOccupantControllerByName(cIVYROccupant* occupant,
                                                          const char* name) const override;
    // The running controllers of the class in range of the point, each with a reference.
    bool CollectAt(Float32 x, Float32 z, Uint32 classId,
                   std::vector<cIVYRAutomataController*>& found) const;
    static void ReleaseControllerList(std::vector<cIVYRAutomataController*>& found);
    cIVYRAutomataController* FindAttractor(cIVYROccupant* occupant, Float32 (&pull)[3],
                                           Float32& distance, Float32& strength) override;
    // Sum of the strengths' sizes of the running attractors in range of the object.
    Float32 GetTotalAttraction(cIVYROccupant* occupant) const override;
    const cVYRDayTime* GetDayTime() const override { return &mNow; }

    // The occupant's approach record, made and placed when asked to; none otherwise.
    cVYROccupantApproach* GetOccupantApproach(cIVYROccupant* occupant, bool create) override;
    // Tries the lot's sides from its facing until one lies beside a network cell.
    void RefreshApproach(cIVYROccupant* occupant, cVYROccupantApproach& approach) override;

    bool AttachControllerGroup(cVYROccupantGroup* group, cIVYROccupant* occupant,
                               const Float32* position);
    // Every controller of the occupant whose template the group lists (all without a group).
    bool DetachFromOccupant(cIVYROccupant* occupant, const cVYROccupantGroup* group);
    // Binds the controllers read from a save to their templates.
    void ResolveLoaded();
    void OnAnimationTick(const void* tickData, Float32 elapsedMs);
    // "off" and "on" after the code word switch every controller.
    bool ProcessCheat(cIKWMessage* notification);

    bool DoMessage(cIKWMessage* message) override;
    // Only controllers that are not transient are saved.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRAutomataControllerManagerCID; }

    bool IsEnabled() const { return mEnabled; }
    bool IsInitialized() const { return mInitialized; }
    const cVYRControllerGrid& GetGrid() const { return mGrid; }
    const std::unordered_map<cIVYROccupant*, cControllerList>& GetOccupantEntries() const
    {
        return mOccupantEntries;
    }
    // The clock and the script system the manager follows, in place of the city's.
    void Use(cIVYR24HourClock* clock, cIVYRAutomataScriptSystem* scripts);

private:
    ~cVYRAutomataControllerManager() override;

    // Hears the cheat codes; its count is the manager's.
    class cCheatTarget final : public cIKWMessageTarget
    {
    public:
        explicit cCheatTarget(cVYRAutomataControllerManager& owner) : mOwner(owner) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mOwner.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }
        bool DoMessage(cIKWMessage* message) override
        {
            mOwner.ProcessCheat(message);
            return true;
        }

    private:
        cVYRAutomataControllerManager& mOwner;
    };

    void _RefreshVisibility();
    void _RegisterMessages(bool add);
    // Unlinked already; tells the automata managers, then lets go of it.
    void _Retire(cIVYRAutomataController* controller);
    void _DropEntryWhenEmpty(cIVYROccupant* occupant);
    // Removes each controller of the occupant that the test picks, then an empty entry.
    template <typename tWhich>
    bool _DetachWhere(cIVYROccupant* occupant, tWhich which);
    void _DropApproach(cIVYROccupant* occupant);
    void _InvalidateApproaches();
    template <typename tEach>
    void _ForEachController(tEach each) const;
    // Walks every controller in place; one the step picks is unlinked, then handed to gone.
    template <typename tStep, typename tGone>
    void _UnlinkWhere(tStep step, tGone gone);

    bool mInitialized = false;
    bool mLoaded = false;
    Uint32 mRefCount = 0;
    cKWRefPtr<cIVYR24HourClock> m24HourClock;
    cVYRControllerGrid mGrid;
    cVYRDayTime mNow;
    cVYRDayTime mLastTick;
    cKWRefPtr<cIVYRAutomataScriptSystem> mScriptSystem;
    Float32 mCameraTarget[3] = {0.0f, 0.0f, 0.0f};
    bool mScrolling = false;
    bool mEnabled = true;
    std::unordered_map<cIVYROccupant*, cControllerList> mOccupantEntries;
    std::unordered_map<cIVYROccupant*, cVYROccupantApproach> mApproaches;
    cCheatTarget mCheatTarget{*this};
};
