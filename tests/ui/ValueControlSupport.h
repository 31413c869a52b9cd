#pragma once

// What the value controls tell their notify target, and image strips of coloured cells.
#include "gfx/2d/cKWBitmap.h"
#include "tests/ui/ControlDrawWorld.h"
#include "ui/window/KWWin.h"
#include "ui/window/KWWinMsg.h"

#include <array>
#include <vector>

// One message as the target got it: type and the three words.
using tValueNote = std::array<Uint32, 4>;

// A notify target that keeps every message sent or posted to it and answers with `answer`.
class cValueNoteWin final : public KWWin
{
public:
    explicit cValueNoteWin(cIKWWinMgr* manager) : KWWin(manager, manager->GetKeyboardState()) {}
    bool DoWinMsg(const KWWinMsg& msg) override
    {
        notes.push_back({msg.type, Uint32(msg.word1), Uint32(msg.word2), Uint32(msg.word3)});
        return answer;
    }
    std::vector<tValueNote> notes;
    bool answer = true;
};

// A strip of columns x rows cells of cellW x cellH, cell k (row by row) in colour
// ValueCellColor(k).
inline Uint32 ValueCellColor(Uint32 k)
{
    return 0x101010 * (1 + k);
}

inline cKWRefPtr<cKWBitmap> ValueCellStrip(Uint32 columns, Uint32 rows, Uint32 cellW, Uint32 cellH)
{
    cKWRefPtr<cKWBitmap> image(new cKWBitmap);
    image->Create(columns * cellW, rows * cellH, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    image->Lock(kKWBitmapLockWrite);
    for (Uint32 y = 0; y < rows * cellH; ++y)
        for (Uint32 x = 0; x < columns * cellW; ++x)
            image->SetPixel(x, y, 0xff000000 | ValueCellColor((y / cellH) * columns + x / cellW));
    image->Unlock(kKWBitmapLockWrite);
    return image;
}

// A rectangle as left, top, right, bottom, for comparisons that print.
using tValueRect = std::array<Sint32, 4>;
inline tValueRect ValueRect(const KWRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}
