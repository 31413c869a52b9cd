#pragma once

#include "util/PXTypes.h"

class cIKWString;

// The small modal dialogs the game puts over its screens. Each one builds its window from its
// layout under the main window, runs it until one of its buttons is pressed and takes it down
// again. With pop-up dialogs switched off nothing is shown and the empty answer comes back.

// The layouts of the message and question dialogs and their windows.
constexpr Uint32 kVYRMessageDialogLayout = 0xca8cbf0f;
constexpr Uint32 kVYRMessageDialogID = 0xaa8def97;
constexpr Uint32 kVYRMessageDialogCaptionID = 0xca8cc4b6;
constexpr Uint32 kVYRMessageDialogTextID = 0x4a8cc4a9;
constexpr Uint32 kVYRQuestionDialogLayout = 0xea8cc3c6;
constexpr Uint32 kVYRQuestionDialogID = 0x8a8dfcf5;
constexpr Uint32 kVYRQuestionDialogCaptionID = 0x8a91e4fd;
constexpr Uint32 kVYRQuestionDialogTextID = 0x6a8cc495;
constexpr Uint32 kVYRQuestionDialogYesID = 0x8a8dfd4e;
constexpr Uint32 kVYRQuestionDialogNoID = 0x8a8dfd4a;
// The group under which every dialog layout is kept (with type 0).
constexpr Uint32 kVYRDialogLayoutGroup = 0x96a006b0;

// The caption is a title several dialogs share, or empty.
void ShowMessageDialog(const cIKWString& caption, const cIKWString& message);
// True only when the yes button ended the dialog. A label given replaces its button's caption.
bool ShowConfirmDialog(const cIKWString& caption, const cIKWString& message,
                       const cIKWString* yesLabel, const cIKWString* noLabel);
// The window id of the button that ended the dialog; 0 when none could be shown.
Uint32 VYRRunModalDialog(Uint32 layoutInstance, Uint32 windowId);
