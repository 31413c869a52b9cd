#include "platform/PXPlatformSoundOutput.h"

#include <SDL.h>

#include <dlfcn.h>

namespace
{

void _SilentALSAError(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints a page of its configuration errors on standard error for every output it fails to
// open on a machine without a sound card. The library SDL loads later is this one, so its
// errors stay quiet for the whole run; the game says in one line that it plays silent.
void _QuietenALSA()
{
    static const bool quietened = []
    {
        void* library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
        if (!library)
            return false;
        using tHandler = void (*)(const char*, int, const char*, int, const char*, ...);
        using tSetHandler = int (*)(tHandler);
        auto* set = reinterpret_cast<tSetHandler>(dlsym(library, "snd_lib_error_set_handler"));
        return set && set(_SilentALSAError) == 0;
    }();
    (void)quietened;
}

} // namespace

bool PXSoundOutputAvailable()
{
    _QuietenALSA();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device != 0)
        SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device != 0;
}
