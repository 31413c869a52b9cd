/*
 * Passes the question on to the modal dialog's free function and keeps one shared object for it.
 */
#include "web/dialogs/cVYRQuestionDialog.h"

#include "web/dialogs/VYRModalDialogs.h"

bool cVYRQuestionDialog::ShowConfirmDialog(const cIKWString& caption, const cIKWString& message,
                                           const cIKWString* yesLabel, const cIKWString* noLabel)
{
    // Without the leading :: the name would find this member and call itself without end.
    return ::ShowConfirmDialog(caption, message, yesLabel, noLabel);
}

cIVYRConfirmDialog* VYRGetQuestionDialog()
{
    static cVYRQuestionDialog sQuestion;
    return &sQuestion;
}
