#pragma once

#include "ui/window/cKWWinGenHandlerBase.h"

constexpr Uint32 kVYRGameMenuSaveButtonID = 0x26c10a3d;
constexpr Uint32 kVYRGameMenuQuitCityButtonID = 0xc98f4f48;
constexpr Uint32 kVYRGameMenuQuitGameButtonID = 0x26c10a3e;
constexpr Uint32 kVYRGameMenuPhotoAlbumButtonID = 0xca1da670;
constexpr Uint32 kVYRGameMenuSnapshotButtonID = 0x8a1da655;

// The listener of every panel of the city screen: a press of one of the game menu buttons that
// each panel carries (save, leave the city, leave the game, photo album, snapshot) becomes the
// matching command, which the city view carries out with its own confirmations.
class cVYRGameMenuController final : public cKWWinGenHandlerBase
{
public:
    cVYRGameMenuController() = default;
    cVYRGameMenuController(const cVYRGameMenuController&) = delete;
    cVYRGameMenuController& operator=(const cVYRGameMenuController&) = delete;

    // Handled only for a click of a game menu button while a city view exists.
    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;

    // The command of the button, 0 for any other id.
    static Uint32 CommandOfButton(Uint32 buttonId);

private:
    ~cVYRGameMenuController() override = default;
};
