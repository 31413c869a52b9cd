#pragma once

#include "city/VYRPooledClass.h"
#include "city/cIVYRSignpostOccupant.h"
#include "city/cVYRPropOccupant.h"
#include "render/models/cVYRModelOwner.h"
#include "resdb/cVYROccupantTransform.h"
#include "util/cPXString.h"

#include <memory>
#include <vector>

class cVYRSharedTextTexture;
class cVYRViewTransform;
struct cVYRTexture;

// A framed board on a short post with a line of text, facing the camera and keeping its size on
// screen; while its text is edited a cursor blinks on it. It is its own render object.
class cVYRSignpostOccupant : public cIVYRSignpostOccupant,
                             public cVYRPropOccupant,
                             public cVYRModelOwner,
                             public cVYRPooled<cVYRSignpostOccupant, 16, 46>
{
public:
    static constexpr Uint16 kVersion = 2;
    // Records of this version carry a value after the text that nothing reads.
    static constexpr Uint16 kVersionWithExtraValue = 1;
    static constexpr Uint32 kTickPriority = 128;
    static constexpr Uint32 kBlinkMilliseconds = 499;
    // Set on a new sign; its meaning lies with the sign's owners.
    static constexpr Uint8 kNewSignFlag = 0x10;
    static constexpr Uint32 kTextFont = 0x2c1fd612;
    static constexpr Uint32 kFramePieces = 10;
    static constexpr Uint32 kFrameTextureGroup = 0x1abe787d;
    // The texture of each frame piece: corners, top and bottom edges (the side edges share them
    // turned), the post and its foot.
    static constexpr Uint32 kFrameTextures[kFramePieces] = {
        0x8b4a6560, 0x8b4a6561, 0x8b4a6562, 0x8b4a6563, 0x8b4a6564,
        0x8b4a6565, 0x8b4a6564, 0x8b4a6565, 0x8b4a6566, 0x8b4a6567};
    // 0xAARRGGBB.
    static constexpr Uint32 kBackgroundColour = 0xffbeac90;
    static constexpr Uint32 kHighlightedBackgroundColour = 0xccffffff;
    static constexpr Uint32 kCursorColour = 0xff6a554e;
    static constexpr Float32 kZoomFactors[5] = {0.5f, 0.75f, 1.0f, 1.5f, 2.0f};
    // Never kept in the view's static layer: its highlight and cursor change while the city
    // around it stays.
    static constexpr Uint32 kPassFlags = 3;

    // What a rebuild reads of the city view's camera.
    struct sView
    {
        Float32 pixelSize = 1; // world units of one screen pixel at the current zoom
        Sint32 zoomLevel = 2;
        Float32 direction[2] = {0, 1}; // the horizontal components of the viewing direction
    };
    struct sTexturedVertex
    {
        Float32 x, y, z, u, v;
    };
    // The colour as the driver takes it: a word 0xAARRGGBB.
    struct sColouredVertex
    {
        Float32 x, y, z;
        Uint32 colour;
    };
    using sTexturedQuad = sTexturedVertex[4];
    using sColouredQuad = sColouredVertex[4];

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;

    cVYRSignpostOccupant();

    static cIKWUnknown* Create();

    // The render object's id is not answered.
    bool QueryInterface(Uint32 iid, void** out) override;
    // One count for the whole object: the model owner's is never used.
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }
    cIVYROccupant* GetOccupant() override { return this; }

    void SetText(const cIKWString& text) override;
    void GetText(cIKWString& out) const override;
    using cVYROccupant::SetHighlight;
    void SetHighlight(bool on) override;
    void SetEditing(bool on) override;

    // The view's filter, the cursor blink and the camera's changes, then the prop's step.
    bool DoMessage(cIKWMessage* message) override;

    bool Init() override;
    // Also takes the sign out of the renderer, which would otherwise keep it.
    bool Shutdown() override;
    void SetPosition(Float32 x, Float32 y, Float32 z) override;
    // The shown bit joins and leaves the renderer; signs hidden keep it clear.
    void SetFlagByte(Uint8 value) override;

    // The render object stands for the sign itself.
    cIKWUnknown* GetAssociatedObject() const override
    {
        return const_cast<cIVYROccupant*>(static_cast<const cIVYROccupant*>(this));
    }
    void SetAssociatedObject(cIKWUnknown*) override {}
    void GetLocalBounds(Float32 (&box)[6]) const override;
    void GetWorldBounds(Float32 (&box)[6]) const override;
    void GetFirstTextureID(Uint32& out) const override { out = 0; }
    void GetTransform(cVYRModelTransform& out) const override;
    void SetTransform(const cVYRModelTransform& transform) override;
    // The board, then the post: a hit no farther than the query's nearest becomes the nearest.
    bool HitTest(cVYRRayHitQuery& query) const override;
    // The text area, the text, the cursor while it is on, then the frame; one pass. A sign
    // laid out before there was a view is laid out for the current one first.
    bool Draw(cVYRDrawContext& context, Uint32 pass) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses versions above its own.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRSignpostOccupantCID; }

    static sView ViewOf(const cVYRViewTransform& view);
    // Lays out the quads and the bounds for the camera, faces it and tells the occupant manager
    // and the renderer.
    void Rebuild(const sView& view);

    bool IsHighlighted() const;
    bool IsEditing() const { return mbEditing; }
    bool IsCursorOn() const { return mbCursorOn; }
    const cVYROccupantTransform& GetTransform() const { return mTransform; }
    const sTexturedQuad& GetFrameQuad(Uint32 piece) const { return mFrameQuads[piece]; }
    const std::vector<sTexturedVertex>& GetTextQuads() const { return mTextQuads; }
    const sColouredQuad& GetBackgroundQuad() const { return mBackgroundQuad; }
    const sColouredQuad& GetCursorQuad() const { return mCursorQuad; }
    size_t GetTextBlockCount() const { return mTextBlocks.size(); }
    // The driver texture of a frame piece; 0 when its texture is missing.
    Uint32 GetFrameTextureName(Uint32 piece) const;
    // Minimum then maximum corner.
    const Float32 (&GetBoardHitBox() const)[2][3] { return mBoardHitBox; }
    const Float32 (&GetPostHitBox() const)[2][3] { return mPostHitBox; }

private:
    ~cVYRSignpostOccupant() override;
    void _Rebuild();
    void _RebuildText();
    void _ReleaseText();
    void _LoadFrameTextures();
    void _ReleaseFrameTextures();
    void _Recolour();
    void _Notify(Uint32 what);
    void _Blink(Uint32 milliseconds);
    void _ListenToView(bool listen);

    cPXString mText;
    bool mbEditing = false;
    bool mbCursorOn = false;
    // Laid out for a camera; a layout without one waits for the first draw.
    bool mbLaidOut = false;
    Uint32 mBlinkMs = 0;
    cVYROccupantTransform mTransform;
    Float32 mLocalBounds[2][3] = {{1, 1, 1}, {0, 0, 0}};
    Float32 mWorldBounds[2][3] = {{1, 1, 1}, {0, 0, 0}};
    Float32 mBoardHitBox[2][3] = {{1, 1, 1}, {0, 0, 0}};
    Float32 mPostHitBox[2][3] = {{1, 1, 1}, {0, 0, 0}};
    // Kept apart, so that a signpost still fits its pool's block.
    std::unique_ptr<sTexturedQuad[]> mFrameQuads{new sTexturedQuad[kFramePieces]()};
    std::vector<sTexturedVertex> mTextQuads;
    sColouredQuad mBackgroundQuad = {};
    sColouredQuad mCursorQuad = {};
    cVYRTexture* mFrameTextures[kFramePieces] = {};
    std::vector<cVYRSharedTextTexture*> mTextBlocks;
};
