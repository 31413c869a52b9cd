#include "platform/PXPlatformMessageBox.h"

#include <SDL.h>

int PXShowMessageBox(const char* text, const char* caption)
{
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption ? caption : "",
                                    text ? text : "", nullptr) == 0
               ? 1
               : 0;
}
