/*
 * Gives a network piece's interface do-nothing bodies, so that a test can derive from this class
 * and override just the calls its subject makes. Setters drop their arguments and getters give
 * constants, so a value set here does not read back. The edge map is the exception: it is a real
 * member, handed out by reference. IsUsable and CarriesNetworkType hold no answer of their own but
 * ask HasAllFlags and follow what it reports. Calls that return false with output parameters leave
 * those outputs untouched, while the void ones fill them.
 */
#pragma once

#include "networks/cIVYRNetworkOccupant.h"

// A network piece for the fixtures of the piece's callers: every operation a fixture does not
// give answers nothing.
class cTestNetworkOccupant : public cIVYRNetworkOccupant
{
public:
    // Succeeds without looking at the corners, so a caller's set-up goes on, but the corner
    // heights asked for later are still zero.
    bool InitWithCorners(const Float32 (&)[4][3]) override { return true; }
    bool Shutdown() override { return true; }
    bool IsPreBuiltModelKind() const override { return false; }
    bool IsManagerTracked() const override { return false; }
    void SetManagerTracked(bool) override {}
    void SetFlags(Uint32) override {}
    void ClearFlags(Uint32) override {}
    // Stays 0 whatever SetFlags was given. A fixture whose subject reads flags back has to bring
    // the storage itself.
    Uint32 GetFlags() const override { return 0; }
    // With false, both references keep what the caller had in them, so they carry no answer.
    bool GetTagPair(Uint32&, Uint32&) const override { return false; }
    void SetTagPair(Uint32, Uint32) override {}
    Uint32 GetCustomPathIdProperty() const override { return 0; }
    void SetCustomPathId(Uint32) override {}
    bool HasPreBuiltModel() const override { return false; }
    void SetHasPreBuiltModel(bool) override {}
    // Goes by the flag and not by a stored bool, so SetUsable does not change this answer.
    bool IsUsable() const override { return HasAllFlags(kVYRNetworkFlagUsable); }
    void SetUsable(bool) override {}
    bool CarriesNetworkType(Uint32 type) const override
    {
        // Asking for all bits of an empty mask is trivially true, so a type whose bit is 0 is
        // turned away first and not reported as carried.
        const Uint32 bit = VYRNetworkTypeBit(type);
        return bit != 0 && HasAllFlags(bit);
    }
    Uint32 GetTextureId() const override { return 0; }
    Uint8 GetRotation() const override { return 0; }
    bool IsMirrored() const override { return false; }
    Uint8 GetOrientation() const override { return 0; }
    void SetTextureVariant(Uint8) override {}
    Uint8 GetTextureVariant() const override { return 0; }
    void SetOverlayTextureId(Uint32) override {}
    void SetTexture(Uint32, Uint8) override {}
    void AddTriangle(const Float32 (*)[3], const Float32 (*)[2], const Uint32 (&)[3],
                     Uint32) override
    {
    }
    bool IsModelPiece() const override { return false; }
    // The zero count tells the caller that no entry of the object array was filled; the array
    // itself is not written, even when it has room.
    void GetRenderObjects(Uint32, Uint32, cIVYRRenderObject**, Uint32, Uint32& count) override
    {
        count = 0;
    }
    void GetCornerHeights(Float32 (&heights)[4]) const override
    {
        // The loop variable is a reference, so the caller's four heights are written and not
        // copies of them.
        for (Float32& height : heights)
            height = 0;
    }
    Float32 GetCornerHeight(Uint32) const override { return 0; }
    void SetCornerHeights(const Float32 (&)[4]) override {}
    void SetEdgeWord(Uint8, Uint32) override {}
    Uint32 GetEdgeWord(Uint8) const override { return 0; }
    void SetSideCode(Uint8, Uint32, Uint8) override {}
    Uint8 GetEdgeMaskAll() const override { return 0; }
    Uint8 GetEdgeMask(Uint8) const override { return 0; }
    Uint8 GetConnectionMask(Uint8) const override { return 0; }
    Uint8 GetEdgeFlagMaskAll() const override { return 0; }
    void SetEdgeMap(const VYRNetworkEdgeMap&) override {}
    // The return type needs a real object behind it. SetEdgeMap leaves that object alone, so a
    // test fills it through this reference or through the member.
    VYRNetworkEdgeMap& GetEdgeMap() override { return edgeMap; }
    void InvalidateLighting() override {}
    bool HasConnectionOnSide(Uint32, Uint8) const override { return false; }
    cIVYRPathInfo* GetPathInfo() override { return nullptr; }
    void ReleasePathInfo() override {}
    void SetCustomPathIdField(Uint32) override {}
    Uint32 GetCustomPathId() const override { return 0; }
    Uint8 CountConnections(Uint32, Uint8, Uint8) override { return 0; }
    void AddConnection(Uint32, Uint8, Uint8) override {}
    bool UsesListedAvenueTexture() const override { return false; }
    // Gives (0, 16, 0), the same at every position. The length is 16 and not 1, so a caller that
    // needs a unit vector has to normalise it.
    void GetNormalAt(Float32, Float32, Float32 (&normal)[3]) const override
    {
        normal[0] = normal[2] = 0;
        normal[1] = 16;
    }
    void SetTranslucency(bool, Uint8) override {}
    bool GetVisualState() const override { return false; }
    void SetVisualState(bool) override {}
    bool HasVisualState() const override { return false; }
    void SetOwnerValue(Sint64) override {}
    void OnModelParam(Uint32) override {}
    // False even when the piece is compared with itself.
    bool IsSameAnchorCell(cIVYRNetworkOccupant*) override { return false; }
    bool GetFloatTag(Float32&) const override { return false; }
    void SetFloatTag(Float32) override {}
    Uint8 GetOneWayCode() const override { return 0; }
    void SetOneWayCode(Uint8) override {}
    bool GetAnchorCell(Uint32&, Uint32&) const override { return false; }
    void SetAnchorCell(Uint32, Uint32) override {}
    bool HasAlternateDrawFlag() const override { return false; }
    void SetOrientation(Uint8) override {}
    void GetCenter(Float32 (&center)[3]) const override
    {
        for (Float32& value : center)
            value = 0;
    }
    void DrawOneWayArrows(cVYRDrawContext&, bool, const cVYRDrawStateBits&, Uint8) override {}
    cVYRTexture* GetTexture(Uint32, Uint32) override { return nullptr; }
    void FlushTextureCache(cVYRDrawContext&) override {}
    void ApplyLighting(cIVYRLightingManager&) override {}
    // Both corners land on the origin, so the box has no size but is not inverted.
    void ComputeBounds(Float32 (&minimum)[3], Float32 (&maximum)[3]) override
    {
        for (int i = 0; i < 3; ++i)
            minimum[i] = maximum[i] = 0;
    }
    bool HasPathsOfKind(Uint32) override { return false; }
    bool AnswersApproach(Uint8) override { return false; }
    // The height is not written, so a caller has to test the result before using it.
    bool GetPathSurfaceHeight(Float32, Float32, Float32&) override { return false; }

    // Public, so that a test can prepare edges directly; GetEdgeMap hands out this same object.
    VYRNetworkEdgeMap edgeMap;
};
