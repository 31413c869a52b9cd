#pragma once

#include "automata/paths/cIVYRPathInfo.h"
#include "render/cIVYRRenderLayer.h"
#include "render/context/cVYRDrawStateBits.h"
#include "util/cKWRefCount.h"

#include <vector>

class cIVYRNetworkOccupant;
class cIVYRTrafficNetworkMap;
class cVYRDrawContext;

// One line strip of the overlay, its colour alpha first, then red, green and blue.
struct sVYRPathDisplayLine
{
    Uint32 colour = 0;
    std::vector<cVYRPathPoint> points;
};

// The diagnostic overlay of the placed path sets of the network pieces in view: each path a
// coloured line with an arrowhead, each stop point a cross, and lanes whose ends are off their
// sides blinking.
class cVYRPathDisplay final : public cKWRefCountOf<cIVYRRenderLayer>
{
public:
    static constexpr Sint32 kAllNumbers = -1;
    static constexpr Uint32 kMostPointsDrawn = 25;

    cVYRPathDisplay() { mbHeap = true; }

    // Answers the base id only.
    bool QueryInterface(Uint32 iid, void** out) override;
    bool Draw(cVYRDrawContext& context) override;
    bool Pick(const Float32 (&)[3], const Float32 (&)[3], Uint32, Float32 (&)[3]) override
    {
        return false;
    }
    // Once, before the first draw.
    void PrepareDrawState();
    void ClearPrepared() { mbPrepared = false; }
    bool IsPrepared() const { return mbPrepared; }
    const cVYRDrawStateBits& GetDrawState() const { return mDrawState; }
    void SetDrawFlag(bool alternate) { mbAlternate = alternate; }
    void SetNumberFilter(Sint32 number) { mNumberFilter = number; }
    Sint32 GetNumberFilter() const { return mNumberFilter; }

    // The lines of one piece's placed set, the blink value giving the off lanes' green and blue.
    void AddPieceLines(cIVYRNetworkOccupant& piece, Uint8 blink,
                       std::vector<sVYRPathDisplayLine>& lines) const;
    // The lines of every piece of the map's cells in the inclusive range {x0, z0, x1, z1}.
    std::vector<sVYRPathDisplayLine> BuildLines(const cIVYRTrafficNetworkMap& map,
                                                const Sint32 (&range)[4], Uint8 blink) const;
    // 0, 5, ..., 250, 255, then 0 again: the value of the next draw.
    static Uint8 NextBlink(Uint8 blink) { return blink == 255 ? 0 : Uint8(blink + 5); }

private:
    ~cVYRPathDisplay() override = default;

    bool mbPrepared = false;
    bool mbAlternate = false;
    cVYRDrawStateBits mDrawState;
    Sint32 mNumberFilter = kAllNumbers;
    struct sVertex
    {
        Float32 x, y, z;
        Uint32 colour;
    };
    // The last draw's vertices.
    std::vector<sVertex> mVertices;
};

// The display command: show makes the one display (with the number filter read from the word,
// when given) and hide lets it go. The display while shown, else null.
void VYRTogglePathDisplay(bool show, const char* numberWord);
cVYRPathDisplay* VYRGetPathDisplay();
