#pragma once

#include "gameui/cIVYRConfirmDialog.h"

// The question the game's services put to the player through the modal question dialog; the
// services keep it as their question so that tests can put a stand-in in its place.
class cVYRQuestionDialog final : public cIVYRConfirmDialog
{
public:
    bool ShowConfirmDialog(const cIKWString& caption, const cIKWString& message,
                           const cIKWString* yesLabel, const cIKWString* noLabel) override;
};

// The one the services share, without a reference.
cIVYRConfirmDialog* VYRGetQuestionDialog();
