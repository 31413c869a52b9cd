#include "platform/PXPlatformTextInput.h"

#include <SDL.h>

void PXTextInputConfigure()
{
    // Without it a composition of more than 32 bytes arrives cut.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // The system keeps its candidate list but draws no composition of its own.
    SDL_SetHint(SDL_HINT_IME_INTERNAL_EDITING, "0");
}

void PXTextInputStart()
{
    SDL_StartTextInput();
}

void PXTextInputStop()
{
    SDL_StopTextInput();
}

bool PXTextInputIsActive()
{
    return SDL_IsTextInputActive() == SDL_TRUE;
}

void PXTextInputClearComposition()
{
    SDL_ClearComposition();
}

void PXTextInputSetRect(std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom)
{
    SDL_Rect rect{left, top, right > left ? right - left : 0, bottom > top ? bottom - top : 0};
    SDL_SetTextInputRect(&rect);
}
