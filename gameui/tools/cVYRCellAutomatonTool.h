#pragma once

#include "gameui/cVYRViewInputControl.h"
#include "render/overlays/cVYRGridOverlay.h"

#include <vector>

class cITRNTerrain;

constexpr Uint32 kVYRCellAutomatonToolID = 0x69701127;

// Two generations of a live-or-dead grid whose edges wrap around, stepped by the rule B3/S23.
class cVYRCellAutomatonGrid
{
public:
    enum ePaintMode : Uint32
    {
        kPaintDraw = 0,
        kPaintErase = 1,
    };
    using tCellCallback = void (*)(Sint32 x, Sint32 z, void* data);

    cVYRCellAutomatonGrid() = default;
    cVYRCellAutomatonGrid(const cVYRCellAutomatonGrid&) = delete;
    cVYRCellAutomatonGrid& operator=(const cVYRCellAutomatonGrid&) = delete;

    // A side of 0 is 16 cells.
    void Resize(Uint32 width, Uint32 depth, bool randomise);
    void Randomise();
    // Every cell dead.
    void Clear();
    // By the paint mode; a cell outside the grid, negative ones too, changes nothing.
    void SetCell(Sint32 x, Sint32 z);
    // One generation; each new cell goes to the live or the dead callback.
    void Step();
    void Free();

    bool IsLive(Sint32 x, Sint32 z) const;
    bool Contains(Sint32 x, Sint32 z) const;
    Uint32 GetWidth() const { return mWidth; }
    Uint32 GetDepth() const { return mDepth; }
    ePaintMode GetPaintMode() const { return mPaintMode; }
    void SetPaintMode(ePaintMode mode) { mPaintMode = mode; }
    void SetCallbacks(tCellCallback live, tCellCallback dead, void* data)
    {
        mLive = live;
        mDead = dead;
        mpData = data;
    }

private:
    Uint8 _Source(Uint32 x, Uint32 z) const { return mCurrent[z * mWidth + x]; }

    ePaintMode mPaintMode = kPaintDraw;
    Uint32 mWidth = 0;
    Uint32 mDepth = 0;
    std::vector<Uint8> mCurrent;
    std::vector<Uint8> mNext;
    tCellCallback mLive = nullptr;
    tCellCallback mDead = nullptr;
    void* mpData = nullptr;
};

// A hidden toy of the city view: the automaton runs on the terrain's cells, drawn green over the
// city, one generation on every animation tick, also while another control covers it. The left
// button draws or erases cells, C, Delete and Backspace clear, R fills at random.
class cVYRCellAutomatonTool : public cVYRViewInputControl
{
public:
    static constexpr Uint32 kTickPriority = 255;
    static constexpr Uint32 kKeyBackspace = 0x08;
    static constexpr Uint32 kKeyC = 0x43;
    static constexpr Uint32 kKeyDelete = 0x2e;
    static constexpr Uint32 kKeyR = 0x52;

    cVYRCellAutomatonTool();

    bool Init() override;
    bool Shutdown() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    // Every message is a tick: one generation.
    bool DoControlMessage(cIKWMessage* message) override;

    cVYRCellAutomatonGrid& GetGrid() { return mGrid; }
    cVYRGridOverlay* GetOverlay() const { return mpOverlay.get(); }
    // The overlay's cells anew from the current generation.
    void RebuildOverlay();

protected:
    ~cVYRCellAutomatonTool() override;

private:
    static void _AddLiveCell(Sint32 x, Sint32 z, void* tool);
    bool _PickCell(Sint32 x, Sint32 y, Uint32 flags, Sint32 (&cell)[2]) const;

    cKWRefPtr<cITRNTerrain> mpTerrain;
    Float32 mCellSize = 1.0f;
    Float32 mCellReciprocal = 1.0f;
    Sint32 mLastCell[2] = {-1, -1};
    cVYRCellAutomatonGrid mGrid;
    cKWRefPtr<cVYRGridOverlay> mpOverlay;
    cVYRGridOverlay::tCells mLiveCells;
};
