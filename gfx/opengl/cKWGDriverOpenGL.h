#pragma once

#include "gfx/driver/KWGDriverOverrides.h"
#include "gfx/driver/cIKWGDriver.h"
#include "util/cKWRefCount.h"

#include <string>
#include <vector>

struct sPXDisplaySettings;

// The graphics driver over OpenGL 1.1 and its extensions, drawing into a window of its own with
// one context. One driver window exists at a time: a second driver's Init fails because the
// window class is registered already. Every call needs the driver's context current, as it is
// after SetDisplayMode. Its errors are kept as OpenGL error values and reported as driver codes.
class cKWGDriverOpenGL : public cIKWGDriverBufferRegion,
                         public cIKWGDriverScreenCapture,
                         public cIKWGDriverLighting,
                         public cIKWGDriver,
                         public cPXRefCounted
{
public:
    // The cIKWGDriver part of a new driver with count 0; null when it cannot be made.
    static cIKWUnknown* Create();

    // The display-mode list that Init builds from the desktop and the display's settings.
    static std::vector<GDriverDisplayMode>
    BuildDisplayModes(const sPXDisplaySettings& desktop,
                      const std::vector<sPXDisplaySettings>& settings);

    // Makes later drivers behave as if the window system did not offer the extension; an
    // empty name offers every extension again. For tests.
    static void HideExtension(const char* name);

    cKWGDriverOpenGL();
    ~cKWGDriverOpenGL() override;

    KW_GDRIVER_OVERRIDES
    KW_GDRIVER_LIGHTING_OVERRIDES

private:
    static constexpr Uint32 kMaxUnits = 8;

    struct sTextureUnit
    {
        Uint32 texCoordIndex = 0;
        const void* lastTexCoords = nullptr;
        bool texturing = false;
        bool texCoordArrayOn = false;
    };

    static std::intptr_t _WindowProcedure(sPXWindow* window, const sPXWindowMessage& message);

    void _StoreError(Uint32 glError) { mError = glError; }
    bool _CreateContext(sPXWindow* window);
    void _ReleaseContext();
    void _Activate(Uint32 index);
    void _LeaveMode();
    void _RebuildInfo();
    bool _HasExtension(const char* name) const;
    bool _CombineSupported();
    void _SetUpTexCoordArrays();
    Uint8* _ColorBase() const;
    // Swaps red and blue of colour 0 of the listed vertices, in place.
    void _SwapColors(const std::vector<Uint32>& vertices);
    void _SwapColorRange(Sint32 first, Sint32 count);
    void _ApplyLighting();
    void _UnsupportedImageDraw();

    Uint32 mError = 0;
    bool mbReportStoredOnly = false;

    Uint32 mCurrentUnit = 0;
    Uint32 mUnitCount = 1;
    sTextureUnit mUnits[kMaxUnits];

    bool mbATI = false;
    bool mbNormalArrayOn = false;
    bool mbColorArrayOn = false;
    Sint32 mVertexFormat = 0;
    Uint32 mStride = 0;
    const void* mVertices = nullptr;

    float mAmbient[3] = {1.0f, 1.0f, 1.0f};
    float mMaterialAlpha = 0.5f;
    bool mbColorMaterialAmbient = true;
    bool mbColorMaterialDiffuse = true;

    std::vector<GDriverDisplayMode> mModes;
    // Only a driver that registered the window class unregisters it: another driver may use it.
    bool mbOwnsWindowClass = false;
    bool mbResolutionChanged = false;
    GDriverDisplayMode mCurrentMode;

    PXWindowProcedure mClientProcedure = nullptr;
    std::string mInfo;
    std::vector<std::string> mExtensions;
};
