#pragma once

#include "framework/cIKWMessageTarget.h"
#include "gameui/cIVYRCustomView.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIVYRNetworkOccupant;
class cIVYROccupant;

// The custom view of the underground maps: while a map is shown the surface networks turn
// translucent, so that the pipes or tunnels below them can be seen, and the pieces built
// meanwhile follow; closing the map restores every piece it dimmed. The concrete views name the
// class of the pieces of their map.
class cVYRUndergroundCustomView : public cIVYRCustomView, public cIKWMessageTarget
{
public:
    // What the view dims: every surface network type.
    static constexpr Uint32 kSurfaceTypes = 0x1f4f;
    static constexpr Uint8 kDimAlpha = 0x40;

    cVYRUndergroundCustomView(const cVYRUndergroundCustomView&) = delete;
    cVYRUndergroundCustomView& operator=(const cVYRUndergroundCustomView&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Dims every surface piece of the city and listens for new ones.
    bool Init() override;
    // Stops listening; built pieces become opaque again, previews stay translucent.
    bool Shutdown() override;
    void Update() override {}
    // Dims a surface piece as it is inserted.
    bool DoMessage(cIKWMessage* message) override;

    Uint32 GetPieceClassID() const { return mPieceClassId; }
    const std::vector<cKWRefPtr<cIVYRNetworkOccupant>>& GetDimmedPieces() const { return mDimmed; }

    // A network piece on the surface, not one kept as bare triangles.
    static bool IsSurfacePiece(const cIVYRNetworkOccupant& piece);

protected:
    explicit cVYRUndergroundCustomView(Uint32 pieceClassId) : mPieceClassId(pieceClassId) {}
    virtual ~cVYRUndergroundCustomView() = default;

private:
    // Dims a surface piece that the walk over the city found; the walk goes on.
    static bool _DimFound(cIVYROccupant* occupant, void* context);
    // Translucent, listed, and announced as changed.
    void _Dim(cKWRefPtr<cIVYRNetworkOccupant> piece);

    Uint32 mRefCount = 0;
    std::vector<cKWRefPtr<cIVYRNetworkOccupant>> mDimmed;
    Uint32 mPieceClassId = 0;
};
