#pragma once

#include "util/PXTypes.h"

class cVYRWinButtonMenu;

// The exemplars that fill an item menu: type 0x6534284a in the group, whose menu property
// names this menu (and that have the required property when it is not 0), ordered by their
// order value. Each item sends the command with the exemplar's item id when clicked.
cVYRWinButtonMenu* VYRBuildItemMenu(Uint32 group, Uint32 command, Uint32 menuId,
                                    Uint32 requiredProperty);
void VYRCollectMenuItems(cVYRWinButtonMenu& menu, Uint32 group, Uint32 command, Uint32 menuId,
                         Uint32 requiredProperty);
