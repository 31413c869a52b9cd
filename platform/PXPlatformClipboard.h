#pragma once

#include <string>

// The window system's clipboard for text, in UTF-8.

// False when the window system cannot take it.
bool PXPlatformSetClipboardText(const std::string& text);
// False when the clipboard holds no text or cannot be read; out is left as it was then.
bool PXPlatformGetClipboardText(std::string& out);

// Called on the thread that pumps the window system's events whenever the clipboard's contents
// change, the program's own writes included.
using PXClipboardListener = void (*)(void* data);
// False when the window system cannot be started.
bool PXPlatformAddClipboardListener(PXClipboardListener listener, void* data);
void PXPlatformRemoveClipboardListener(PXClipboardListener listener, void* data);
