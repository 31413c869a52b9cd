#pragma once

#include "city/VYRGeometry.h"
#include "city/cIVYRPylonOccupant.h"
#include "city/cVYROccupant.h"
#include "framework/cIKWMessageTarget.h"
#include "render/models/cVYRModelOwner.h"
#include "resdb/cVYROccupantTransform.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <string>

class cIKWBitmap;
class cVYRViewTransform;
struct cVYRTexture;

// A marker sign on a point of the city: one quad showing a frame of a texture strip, turned to
// face the camera and sized in screen pixels, rebuilt lazily whenever the camera, its settings
// or its place change. Blinking kinds share one 500 ms clock.
class cVYRPylonOccupant : public cIVYRPylonOccupant,
                          public cIKWMessageTarget,
                          public cVYROccupant,
                          public cVYRModelOwner
{
public:
    static constexpr Uint16 kVersion = 5;
    // The oldest record read; it keeps the transform without flags.
    static constexpr Uint16 kOldestVersion = 3;
    // Records from this version on carry the icon and the owner.
    static constexpr Uint16 kVersionWithIcon = 5;
    static constexpr Uint32 kTickPriority = 128;
    static constexpr Uint32 kBlinkMilliseconds = 500;
    static constexpr Uint32 kBlinkFrame = 3;
    static constexpr Float32 kWidthPixels = 44;
    static constexpr Float32 kHeightPixels = 150;
    static constexpr Float32 kHeadPixels = 50;
    // The composite style's frames, in pixels of its base image.
    static constexpr Sint32 kCompositeFramePixels = 52;
    static constexpr Uint32 kCompositeFrames = 4;
    static constexpr Uint32 kTransparentColour = 0xff00ff;
    static constexpr Uint32 kPassFlags = 3;

    // What a rebuild reads of the city view's camera.
    struct sView
    {
        Float32 pixelSize = 1; // world units of one screen pixel at the current zoom
        Float32 pitch = 0;
        Float32 direction[2] = {0, 1}; // the horizontal components of the viewing direction
    };
    struct sVertex
    {
        Float32 x, y, z, u, v;
    };
    // 32-bit pixels, alpha in the top byte; (left, top) is the origin of the image's rectangle.
    struct sImage
    {
        Uint32* pixels = nullptr;
        Sint32 width = 0;
        Sint32 height = 0;
        Sint32 left = 0;
        Sint32 top = 0;
    };

    cVYRPylonOccupant();

    static cIKWUnknown* Create();
    // Stamps the icon centred into frames 1 to 3 of the composite base where the base is
    // nearly transparent and the icon is not magenta; nothing lands outside a frame or the base.
    static void StampIcon(sImage& base, const sImage& icon);
    // Whether the path names a plain file right in the folder (which ends in its separator).
    static bool IsResidentPicturePath(const std::string& path, const std::string& folder);

    // The drawable id reaches the model owner only after the occupant's ids.
    bool QueryInterface(Uint32 iid, void** out) override;
    // One count for the whole object: the model owner's is never used.
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }
    cIVYROccupant* GetOccupant() override { return this; }
    bool Init() override;
    bool Shutdown() override;
    void SetState(Uint32 state) override;
    Uint32 GetState() const override { return mPylonState; }
    void SetIcon(Uint32 iconInstance, const cIKWString& iconPath) override;
    void SetStyle(Uint32 style) override;
    Uint32 GetStyle() const override { return mStyle; }
    void SetKind(Uint32 kind) override;
    Uint32 GetKind() const override { return mKind; }
    void SetNumber(Uint16 number) override;
    Uint16 GetNumber() const override { return mNumber; }
    void SetExcluded(bool excluded) override { mbExcluded = excluded; }
    bool IsExcluded() const override { return mbExcluded; }
    void SetTarget(cIVYROccupant* target) override;
    cIVYROccupant* GetTarget() const override { return mpTarget; }
    void SetOwner(cIKWUnknown* owner) override;
    cIKWUnknown* GetOwner() const override { return mpOwner; }

    bool DoMessage(cIKWMessage* message) override;

    // The drawable stands for the pylon itself; a pylon has no model to hold.
    cIKWUnknown* GetAssociatedObject() const override
    {
        return const_cast<cIVYROccupant*>(static_cast<const cIVYROccupant*>(this));
    }
    void SetAssociatedObject(cIKWUnknown*) override {}
    void GetLocalBounds(Float32 (&box)[6]) const override;
    void GetWorldBounds(Float32 (&box)[6]) const override;
    void GetFirstTextureID(Uint32& out) const override { out = mTextureName; }
    void GetTransform(cVYRModelTransform& out) const override;
    void SetTransform(const cVYRModelTransform& transform) override;
    // The pick ray against the sign's head as the query's view shows it.
    bool HitTest(cVYRRayHitQuery& query) const override;
    // Two passes: the sign blended over what lies behind it without touching the depth, then
    // depth-tested and written. A rebuild the camera asked for runs first.
    bool Draw(cVYRDrawContext& context, Uint32 pass) override;

    void GetPosition(Float32 (&position)[3]) const override;
    // Takes the pylon out of the occupant manager, moves it and files it again.
    void SetPosition(Float32 x, Float32 y, Float32 z) override;
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;
    // A filed pylon enters or leaves the renderer with its visibility.
    void SetFlagAndNotify(bool visible, bool notify) override;

    // What a rebuild reads of the view.
    static sView ViewOf(const cVYRViewTransform& view);
    // Lays out the quad and the bounds for the camera, faces it and refiles the pylon.
    void Rebuild(const sView& view);
    // The ray against the sign's head, the top 50 pixels; a hit no farther than nearest
    // becomes the nearest.
    bool HitTest(const sVYRPoint3& origin, const sVYRPoint3& direction, const sView& view,
                 Float32& nearest) const;

    bool IsDirty() const { return mbDirty; }
    // The driver texture on the quad; 0 when none was found.
    Uint32 GetTextureName() const { return mTextureName; }
    bool IsBlinking() const { return mbBlink; }
    const sVertex (&GetQuad() const)[4] { return mQuad; }
    // The printed number's band and its driver texture; 0 without a number.
    const sVertex (&GetLabelQuad() const)[4] { return mLabelQuad; }
    Uint32 GetLabelTextureName() const { return mLabelTextureName; }
    const cVYROccupantTransform& GetTransform() const { return mTransform; }

    bool Write(cIKWWriteStream& stream) override;
    // Refuses versions below 3 and above its own.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRPylonOccupantCID; }

private:
    ~cVYRPylonOccupant() override;
    void _Changed();
    void _Rebuild(const sView* view);
    // With the city view's current view; without one the quad waits for it.
    void _RebuildForCurrentView();
    void _Blink(Uint32 milliseconds);
    void _Listen(bool listen);
    bool _AddToRenderer();
    void _RemoveFromRenderer();
    void _RemoveFromManager();
    // The texture of the style and kind, in place of the one held.
    void _LoadTexture();
    void _ReleaseTexture();
    // The composite's driver texture: its base picture with the icon stamped in.
    void _ComposeTexture();
    static cKWRefPtr<cIKWBitmap> _PictureResource(Uint32 group, Uint32 instance);
    cKWRefPtr<cIKWBitmap> _IconPicture() const;
    // The number's texture, made again only for another number, and its band below the sign's
    // top for the view.
    void _BuildLabel(const sView& view, Float32 height);
    void _DeleteLabel();
    bool _LabelShown() const;

    bool mbDirty = true;
    Uint32 mPylonState = 1;
    Uint32 mKind = 0;
    Uint32 mStyle = 0;
    cKWRefPtr<cIVYROccupant> mpTarget;
    cVYROccupantTransform mTransform;
    Float32 mLocalBounds[2][3] = {{1, 1, 1}, {0, 0, 0}};
    Float32 mWorldBounds[2][3] = {{1, 1, 1}, {0, 0, 0}};
    sVertex mQuad[4] = {};
    Uint16 mNumber = 0;
    bool mbBlink = false;
    bool mbExcluded = false;
    Uint32 mIconInstance = 0;
    cPXString mIconPath;
    cKWRefPtr<cIKWUnknown> mpOwner;
    cVYRTexture* mpTexture = nullptr;
    Uint32 mTextureName = 0;
    sVertex mLabelQuad[4] = {};
    Uint32 mLabelTextureName = 0;
    Uint16 mLabelNumber = 0;
    Uint32 mLabelSide = 0;
    Uint32 mLabelWidth = 0;
    Uint32 mLabelHeight = 0;
};
