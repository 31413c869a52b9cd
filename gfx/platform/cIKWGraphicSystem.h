#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWCanvas;
class cIKWDisplaySurface;
class cIKWString;
struct cKWPixelFormat;

constexpr Uint32 kKWGraphicSystem_SystemServiceID = 0xc416025c;
constexpr Uint32 kKWGraphicSystemIID = 0x0073283c;
constexpr Sint32 kKWGraphicSystemPriority = 1500000;
// Sent when the driver's textures were lost: whoever holds one fills it again.
constexpr Uint32 kPGLMessage_RestoreTextures = 0x8acaa95f;

// A requested display mode: width and height in pixels, bits per pixel, then four words that
// travel with it.
struct KWDisplayMode
{
    Uint32 width = 0;
    Uint32 height = 0;
    Uint32 bitsPerPixel = 0;
    Uint32 extra[4] = {};
};

// The graphics system service through which the game reaches the display: bitmaps, the display
// mode, the canvas window, the software cursor, the per-frame update, modal bookkeeping and the
// colour models. Operations that need the display bitmap, a driver or the canvas answer false,
// 0 or nothing without it.
class cIKWGraphicSystem : public cIKWUnknown
{
public:
    // A new, empty memory bitmap with one reference; false when none can be made.
    virtual bool CreateBitmap(cIKWBitmap** out) = 0;
    // The same bitmap in another of its interfaces.
    virtual bool CreateBitmapAs(Uint32 iid, void** out) = 0;
    // A flag that is only kept.
    virtual bool GetOption() = 0;
    virtual void SetOption(bool option) = 0;
    // The display bitmap's surface and the bitmap 2D drawing goes into; no reference added.
    virtual cIKWDisplaySurface* GetDisplaySurface() = 0;
    virtual cIKWBitmap* GetDrawBitmap() = 0;
    // The display bitmap's pixel format; {1, 16} while there is no display bitmap.
    virtual void GetPixelFormat(cKWPixelFormat* out) = 0;
    // Width, height and bits per pixel of the desktop.
    virtual void GetDesktopMode(Uint32 out[3]) = 0;
    // The mode asked for before start-up (640 x 480 x 16 until set).
    virtual void GetDefaultMode(KWDisplayMode& out) = 0;
    virtual bool IsFullScreen() = 0;
    // Always false.
    virtual bool GetDisplayFlag() = 0;
    // No reference added.
    virtual cIKWCanvas* GetCanvas() = 0;
    virtual bool QueryCanvas(Uint32 iid, void** out) = 0;
    virtual void GetDisplayRect(KWRect* out) = 0;
    // The frame: repaint, software cursor, present. Nothing while a modal dialog runs.
    virtual bool Update() = 0;
    virtual void EnterModal() = 0;
    virtual void LeaveModal() = 0;
    virtual bool IsModal() = 0;
    // Answers the button that closed the box, 0 when none could be shown.
    virtual Sint32 ShowMessageBox(const cIKWString& text, const cIKWString& caption) = 0;
    virtual Uint32 GetFreeVideoMemory(Uint32 kind) = 0;
    virtual Uint32 GetTotalVideoMemory(Uint32 kind) = 0;
    virtual Uint32 GetVideoMemory(Uint32 kind, bool free) = 0;
    virtual void Reserved25() = 0;
    // Writes 0 to both.
    virtual bool GetReservedPair(Uint32* a, Uint32* b) = 0;

    virtual Uint32 GetDriverCount() = 0;
    // The second and third lines of the driver's description.
    virtual bool GetDriverInfo(cIKWString& name, cIKWString& version, Uint32 index) = 0;
    virtual bool GetCurrentDriverInfo(cIKWString& name, cIKWString& version) = 0;

    // Calls nest: the software cursor is drawn while every hide has been matched by a show.
    virtual void ShowSoftwareCursor(bool show) = 0;
    // Not referenced.
    virtual void SetCursorBitmap(cIKWBitmap* bitmap, Uint16 hotX, Uint16 hotY) = 0;
    virtual bool IsSystemCursorShown() = 0;
    // The mouse in the canvas window's client coordinates.
    virtual bool GetCursorPosition(Sint32* x, Sint32* y) = 0;

    // The display bitmap's colour packing.
    virtual Uint32 MakeDisplayColor(Uint8 red, Uint8 green, Uint8 blue) = 0;
    virtual bool MakeDisplayColorTo(Uint32* out, Uint8 red, Uint8 green, Uint8 blue) = 0;
    virtual bool SplitDisplayColor(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) = 0;

    // The colour models of KWColorModels.h.
    virtual void RGBToHSVFloat(Uint8 r, Uint8 g, Uint8 b, float* h, float* s, float* v) = 0;
    virtual void RGBToHSV(Uint8 r, Uint8 g, Uint8 b, Uint8* h, Uint8* s, Uint8* v) = 0;
    virtual void HSVToRGBFloat(float h, float s, float v, Uint8* r, Uint8* g, Uint8* b) = 0;
    virtual void HSVToRGB(Uint8 h, Uint8 s, Uint8 v, Uint8* r, Uint8* g, Uint8* b) = 0;
    virtual void RGBToHLSFloat(Uint8 r, Uint8 g, Uint8 b, float* h, float* l, float* s) = 0;
    virtual void RGBToHLS(Uint8 r, Uint8 g, Uint8 b, Uint8* h, Uint8* l, Uint8* s) = 0;
    virtual void HLSToRGBFloat(float h, float l, float s, Uint8* r, Uint8* g, Uint8* b) = 0;
    virtual void HLSToRGB(Uint8 h, Uint8 l, Uint8 s, Uint8* r, Uint8* g, Uint8* b) = 0;
    virtual void RGBToCMY(Uint8 r, Uint8 g, Uint8 b, Uint8* c, Uint8* m, Uint8* y) = 0;
    virtual void CMYToRGB(Uint8 c, Uint8 m, Uint8 y, Uint8* r, Uint8* g, Uint8* b) = 0;
    virtual void RGBToCMYK(Uint8 r, Uint8 g, Uint8 b, Uint8* c, Uint8* m, Uint8* y, Uint8* k) = 0;
    virtual void CMYKToRGB(Uint8 c, Uint8 m, Uint8 y, Uint8 k, Uint8* r, Uint8* g, Uint8* b) = 0;

    // Three words that stay 0.
    virtual void GetStatistics(Uint32 out[3]) = 0;
    // No frame times are recorded: all three write 0.
    virtual void GetFrameRate(float* out) = 0;
    virtual void GetFrameRate2(float* out) = 0;
    virtual void GetFrameRate3(float* out) = 0;

    // Settings for the start-up, kept for every graphics system of the program.
    virtual void SetDefaultMode(const KWDisplayMode& mode) = 0;
    virtual void SetReservedByte(Uint8 value) = 0;
    virtual void SetStartWindowed(bool windowed) = 0;
    virtual void SetReservedWord(Uint32 value) = 0;
    virtual void SetReservedWords(const Uint32 values[8]) = 0;

    virtual Uint32 Reserved58() = 0;
    virtual Uint32 Reserved59() = 0;
    virtual Uint32 Reserved60() = 0;
    virtual void Reserved61(Uint32 value) = 0;
    virtual void Reserved62(Uint32 value) = 0;
    virtual void Reserved63(Uint32 value) = 0;
    virtual void Reserved64(Uint32 value) = 0;
    virtual void Reserved65() = 0;

    // The canvas window's life as the canvas reports it.
    virtual void OnCanvasCreated() = 0;
    virtual void OnCanvasDestroyed() = 0;
    virtual void OnCanvasRecreated() = 0;
};

// The graphics system service, asked once and kept without a reference; null while no such
// service is registered.
cIKWGraphicSystem* KWGetCachedGraphicSystem();
