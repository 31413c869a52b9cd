#pragma once

#include "ui/window/KWWin.h"

class cIKWMarkupSymbolTable;

constexpr Uint32 kKWWinCustomCID = 0x478d1e6f;
constexpr Uint32 kKWWinCustomIID = 0x678d1e84;

// The window a record gets when its class cannot be made. It passes its input on to its
// parent, so that a screen stays usable without the class.
class KWWinCustom final : public KWWin
{
public:
    static cIKWUnknown* Create();

    // Also kKWWinCustomIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    // Every record goes to the parent (false without one); mouse button and move records get
    // this window's left and top added first, so that the parent has them in its coordinates.
    bool DoWinMsg(const KWWinMsg& msg) override;
    // Sent on to the notify target as key records.
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    // Fills the clip rectangle with the fill colour.
    bool OnDraw() override;

private:
    ~KWWinCustom() override = default;

    bool _SendKey(Uint32 type, Uint32 key, Uint32 flags);
};

// Its registration: the class and interface words and a reader that reads nothing.
void RegisterCustomWindowClass(cIKWMarkupSymbolTable& table);
