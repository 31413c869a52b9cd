#pragma once

#include "ui/window/KWWin.h"
#include "util/KWRect.h"

class cIKWBitmap;

// The wheel's window id inside the "Pick color" dialog.
constexpr Uint32 kVYRColorWheelID = 0x4a0cb6a1;

// Draws the colour 0xAARRGGBB laid with its alpha over a checkerboard of the greys 224 and 192
// in 4 by 4 cells, into the rectangle of the surface.
void VYRDrawColorSwatch(cIKWBitmap* surface, const KWRect& rect, Uint32 colour);

// Runs the modal "Pick color" dialog on the colour and answers the colour the wheel holds when
// it ends, changed or not.
Uint32 PickColor(Uint32 colour);

// The colour wheel: a hue ring whose distance from the centre sets the opacity, a triangle for
// saturation and grey level, and a swatch of the colour at the right.
class cVYRWinColorWheel final : public KWWin
{
public:
    // Opacity and a pure hue: the largest channel 1, the smallest 0.
    struct sHue
    {
        float opacity = 1.0f;
        float red = 1.0f;
        float green = 0.0f;
        float blue = 0.0f;
    };

    cVYRWinColorWheel() = default;

    void SetColor(Uint32 colour);
    Uint32 GetColor() const { return mColour; }
    static Uint32 ComposeColor(const sHue& hue, float s, float t);

    bool OnDraw() override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    // The wheel at the window-local origin's place (left, top) of the surface, and the swatch
    // from there to the right edge.
    void DrawInto(cIKWBitmap* surface, Sint32 left, Sint32 top, Sint32 right);
    // From the window's area, as every draw does first.
    void ComputeGeometry();
    // At a window-local point; forced takes the nearest ring edge for points off the ring.
    bool RingTest(Sint32 x, Sint32 y, bool forced, sHue& hue) const;
    bool TriangleTest(Sint32 x, Sint32 y, bool forced);

    const sHue& GetHue() const { return mHue; }
    float GetSaturation() const { return mSaturation; }
    float GetGrey() const { return mGrey; }
    float GetCentreX() const { return mCentreX; }
    float GetCentreY() const { return mCentreY; }
    float GetOuterRadius() const { return mOuterRadius; }
    float GetInnerRadius() const { return mInnerRadius; }
    const KWRect& GetTriangleBox() const { return mTriangle; }
    bool IsDragging() const { return mbRingDrag || mbTriangleDrag; }

private:
    ~cVYRWinColorWheel() override = default;

    bool mbRingDrag = false;
    bool mbTriangleDrag = false;
    sHue mHue;
    float mSaturation = 0.0f;
    float mGrey = 0.0f;
    float mCentreX = 0.0f;
    float mCentreY = 0.0f;
    float mOuterRadius = 0.0f;
    float mInnerRadius = 0.0f;
    KWRect mTriangle{0, 0, 0, 0};
    Uint32 mColour = 0;
};
