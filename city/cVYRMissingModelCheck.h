#pragma once

#include "framework/cIKWMessageTarget.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <unordered_set>

class cIVYRModelKeySelector;
class cIVYROccupantManager;
class cVYRMissingModelFilter;

// After every city start, looks for occupants whose model cannot be found in the loaded
// resources, so that the player learns which plug-in models are absent. Made, initialised and
// shut down once by the application.
class cVYRMissingModelCheck : public cKWRefCount, public cIKWMessageTarget
{
public:
    cVYRMissingModelCheck();
    cVYRMissingModelCheck(const cVYRMissingModelCheck&) = delete;
    cVYRMissingModelCheck& operator=(const cVYRMissingModelCheck&) = delete;
    ~cVYRMissingModelCheck() override;

    // kKWMessageTargetIID gives the message target; every other id goes to the counted base.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWRefCount::AddRef(); }
    Uint32 Release() override { return cKWRefCount::Release(); }

    // Once: listens for the end of city initialisation and makes the filter.
    bool Init();
    bool Shutdown();
    // Runs the check when city initialisation completes.
    bool DoMessage(cIKWMessage* message) override;

    // False without an occupant manager.
    bool CheckMissingModels();
    // The distinct model ids of the occupants whose model is missing; false without occupants.
    bool CollectMissingModels(cIVYROccupantManager* occupants, std::unordered_set<Uint32>& ids);
    // The modal dialog that lists the ids; true when the player closed it with its OK button,
    // false without the dialog.
    bool RunMissingModelDialog(const std::unordered_set<Uint32>& ids);

    bool IsInitialized() const { return mbInitialized; }
    cVYRMissingModelFilter* GetFilter() const { return mpFilter; }
    void SetKeySelector(cIVYRModelKeySelector* selector);

private:
    bool mbInitialized = false;
    cKWRefPtr<cVYRMissingModelFilter> mpFilter;
};
