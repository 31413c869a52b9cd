#pragma once

#include "city/VYRPooledClass.h"
#include "networks/underground/cVYRUndergroundOccupant.h"

// A piece of subway tunnel: a buried piece whose tube is the subway's, with the quad of the track
// bed that the trains' paths are laid on. Subway pieces come from a pool of their own.
class cVYRSubwayOccupant : public cVYRUndergroundOccupant,
                           public cVYRPooled<cVYRSubwayOccupant, 16, 90>
{
public:
    static constexpr Uint16 kVersion = 2;
    static constexpr Uint32 kModelInstanceBase = 0x07000000;
    // The trains run this far below the track bed's quad.
    static constexpr Float32 kSurfaceDrop = 0.5f;
    // The path resources of the pieces.
    static constexpr Uint32 kPathType = 0x296678f7;
    static constexpr Uint32 kPathGroup = 0xa966883f;
    static constexpr Uint32 kPathInstanceBase = 0x06000000;

    using cVYRPooled<cVYRSubwayOccupant, 16, 90>::operator new;
    using cVYRPooled<cVYRSubwayOccupant, 16, 90>::operator delete;
    using cVYRPooled<cVYRSubwayOccupant, 16, 90>::GetPool;

    cVYRSubwayOccupant() = default;
    // A subway piece of count 0.
    static cIKWUnknown* Create();
    static const cVYRTubeDescriptor& GetDescriptor();

    bool QueryInterface(Uint32 iid, void** out) override;
    bool InitWithCorners(const Float32 (&corners)[4][3]) override;
    bool Init() override;

    // Fetched once the tube exists; null while the piece has none.
    cIVYRPathInfo* GetPathInfo() override;
    // The track bed's height under the point.
    Float32 GetHeightAt(Float32 x, Float32 z) const override;
    const cVYRTubeDescriptor* GetTubeDescriptor() const override;
    Uint32 GetNetworkType() const override { return kVYRNetworkSubway; }
    Uint32 GetModelInstanceBase() const override { return kModelInstanceBase; }
    // Straight and end pieces take the quad from the tube's bed, the others from the cap.
    void UpdateSurfaceQuad() override;
    Uint32 GetDrawKey() const override;

    // The instance of the piece's path resource.
    Uint32 GetPathInstance() const;
    const VYRNetworkVertex (&GetSurfaceQuad() const)[4] { return mSurfaceQuad; }

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRSubwayOccupantCID; }

protected:
    ~cVYRSubwayOccupant() override = default;

private:
    static void _InitSubwayStatics();

    VYRNetworkVertex mSurfaceQuad[4];
};
