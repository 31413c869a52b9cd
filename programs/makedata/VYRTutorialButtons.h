#pragma once

// The buttons a tutorial's task names are the only ones the player may use while it runs, so a
// name that is no button of the city screen leaves the task that needs it undoable. The builder
// runs the tutorials' script and holds every button its tasks name against the buttons of the
// layouts and the menu items of the exemplars.

#include "util/PXTypes.h"

#include <set>
#include <string>

// The first name of a task's buttons in the script that is not among the known ids, with the
// line of the script that holds it and why; a script that does not run or gives no table of
// tasks is refused at the line Lua names. True when every name is known.
struct sVYRTutorialRefusal
{
    Uint32 line = 0;
    std::string why;
};
bool VYRCheckTutorialButtons(const std::string& script, const std::string& chunk,
                             const std::set<Uint32>& known, sVYRTutorialRefusal& refusal);
