/*
 * Runs a modal layout through the base class with two hooks: one selects the caller's choice in
 * the option group before the run, the other reads the selection back after OK.
 */
#include "gameui/panels/cVYRChoiceDialog.h"

#include "ui/controls/cIKWWinOptGrp.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"

#include <iterator>

namespace
{
constexpr Uint32 kChoiceLayoutGroup = 0x96a006b0;
// The option value each choice index stands for.
constexpr Uint32 kChoiceValues[] = {1};
} // namespace

bool cVYRChoiceDialog::Run(Sint32& choice)
{
    // Shared by both hooks, so it must outlive _RunLayout. It stays null when the group is not
    // found, and the choice is then left alone.
    cKWRefPtr<cIKWWinOptGrp> options;
    sRunHooks hooks;
    hooks.before = [&](cIKWWin& dialog)
    {
        dialog.FindWindowByIDAs(kOptionGroupID, kKWWinOptGrpIID, options.AsPPVoid());
        // With one value in the table only choice 0 passes.
        if (options && choice >= 0 && static_cast<size_t>(choice) < std::size(kChoiceValues))
            options->SetSelection(kChoiceValues[choice]);
    };
    hooks.after = [&](cIKWWin&, Sint32 ended)
    {
        if (ended != static_cast<Sint32>(kOKButtonID) || !options)
            return;
        const Uint32 selected = options->GetSelection();
        for (size_t index = 0; index < std::size(kChoiceValues); ++index)
            if (kChoiceValues[index] == selected)
                choice = static_cast<Sint32>(index);
    };
    Sint32 ended = 0;
    return _RunLayout(kChoiceLayoutGroup, kLayoutInstance, false, hooks, ended) == eRun::kEnded &&
           ended == static_cast<Sint32>(kOKButtonID);
}
