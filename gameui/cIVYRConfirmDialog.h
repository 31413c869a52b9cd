#pragma once

#include "util/PXTypes.h"

class cIKWString;

// The modal yes/no question the game windows put to the player. A caller without one asks
// nothing, so nothing that needs an answer goes ahead.
class cIVYRConfirmDialog
{
public:
    virtual ~cIVYRConfirmDialog() = default;
    // True when the player confirms; a label left null keeps its button's own caption.
    virtual bool ShowConfirmDialog(const cIKWString& caption, const cIKWString& message,
                                   const cIKWString* yesLabel, const cIKWString* noLabel) = 0;
};
