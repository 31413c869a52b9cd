#pragma once

#include "render/context/cVYRDrawStateBits.h"
#include "render/context/cVYRMeshRecord.h"
#include "render/context/cVYRTextureUnitState.h"
#include "render/models/cIVYRModelDrawable.h"

#include <vector>

class cIKWGDriver;
class cIKWUnknown;
class cIVYRLightingManager;
class cIVYRModelGeometry;
class cIVYRRenderSettings;
class cVYRCameraControl;
class cVYRViewProjection;
class cVYRViewTransform;
struct cVYRMaterial;
struct cVYRMaterialStage;

// Everything of the 3D view draws through this context. It caches the driver's render state in
// one word and the texture units' settings in records, sending the driver only what changes, and
// it composes the view and model transforms into the model-view matrix. The city renderer owns
// one, fills in the links and calls Init once the driver exists.
class cVYRDrawContext
{
public:
    cVYRDrawContext();
    cVYRDrawContext(const cVYRDrawContext&) = delete;
    cVYRDrawContext& operator=(const cVYRDrawContext&) = delete;

    // Once, after the driver is set: the driver's units, the presets and the palette.
    void Init();
    bool IsInitialised() const { return mbInitialised; }

    // Links; none is held.
    void SetDriver(cIKWGDriver* driver) { mpDriver = driver; }
    cIKWGDriver* GetDriver() const { return mpDriver; }
    void SetRenderSettings(cIVYRRenderSettings* settings) { mpSettings = settings; }
    void SetCameraControl(cVYRCameraControl* camera) { mpCamera = camera; }
    cVYRCameraControl* GetCameraControl() const { return mpCamera; }
    void SetViewTransform(cVYRViewTransform* view) { mpViewTransform = view; }
    cVYRViewTransform* GetViewTransform() const { return mpViewTransform; }
    // Null without a lit scene.
    cIVYRLightingManager* GetLighting() const { return mpLighting; }
    void SetSceneLighting(cIVYRLightingManager* lighting) { mpLighting = lighting; }
    // Added to the texture ids whose low 4 bits are 0.
    Uint32 GetTextureDetail() const { return mTextureDetail; }
    void SetTextureDetail(Uint32 detail) { mTextureDetail = detail; }

    // Render state.
    void ApplyDrawState(const cVYRDrawStateBits& state);
    // The top of the stack, or preset A when it is empty.
    void ApplyTopDrawState();
    std::vector<cVYRDrawStateBits>& GetDrawStateStack() { return mStateStack; }
    const cVYRDrawStateBits& GetDefaultDrawState() const { return mPresetA; }
    const cVYRDrawStateBits& GetTintDrawState() const { return mPresetB; }
    const cVYRTextureCombine& GetCombineA() const { return mCombineA; }
    const cVYRTextureCombine& GetCombineB() const { return mCombineB; }
    Uint32 GetCachedState() const { return mCache; }
    void SetColourWrite(bool on);
    void SetDepthWrite(bool on);
    void SetDepthTest(bool on);
    void SetFaceCulling(bool on);
    void SetBlending(bool on);
    void SetAlphaTest(bool on);
    void SetDepthFunc(Uint32 function);
    // kDontCare keeps that factor.
    void SetBlendFunc(Uint32 source, Uint32 destination);
    void SetAlphaFunc(Uint32 function, Float32 reference);
    void SetTexturing(bool on, Uint32 unit);

    // Texture units; a unit at or above the record count is ignored.
    void BindTexture(Uint32 texture, Uint32 unit);
    void SetTextureEnvMode(Uint32 mode, Uint32 unit);
    void SetTextureCombine(const cVYRTextureCombine& combine, Uint32 unit);
    // The constant colour of the selected unit.
    void SetTexEnvColour(const Float32 (&rgba)[4]);
    void SetTexGen(Uint32 mode, Uint32 unit);
    void SetTextureAddressing(Uint32 wrapS, Uint32 wrapT, Uint32 unit);
    void SetTextureFiltering(Uint32 magFilter, Uint32 minFilter, Uint32 unit);
    // Texture coordinates from eye space through the first two rows of m.
    void SetTexCoordProjection(const Float32 (&m)[16], Uint32 unit);
    void ResetTextureUnit(Uint32 unit);
    // Puts the driver into a known state: every unit and every state field is sent again.
    void ResetAllTextureUnits();
    Uint32 GetTextureUnitCount() const { return mDriverUnits; }
    // Whether the driver combines texture stages (add signed among them).
    bool HasTextureCombine() const { return mbTextureCombine; }
    Uint32 GetUnitRecordCount() const { return static_cast<Uint32>(mUnits.size()); }
    const cVYRTextureUnitState* GetUnitRecord(Uint32 unit) const;
    // Preset B with combine B on unit 0, whose constant colour becomes the palette entry; an
    // index past the palette does nothing.
    void ApplyTintPreset(Uint32 paletteIndex);
    // Unit 1's texture drawn again on unit 0 over the first pass: depth equal, no alpha test,
    // blended by unit 1's mode. Only while unit 1 is texturing.
    void PrepareSecondPass();

    // Transforms.
    void SetViewProjection(cVYRViewProjection* projection);
    cVYRViewProjection* GetViewProjection() const { return mpProjection; }
    // Loads the view matrix unless it is loaded already.
    void FetchViewTransform();
    void InvalidateViewMatrix() { mbViewMatrixLoaded = false; }
    void SetModelTransform(const cVYRModelTransform& model);
    // A general row-major model matrix.
    void LoadModelMatrix(const Float32 (&m)[16]);
    void GetModelViewMatrix(Float32 (&out)[16]) const;
    void SetDepthOffset(Sint32 level);
    Sint32 GetDepthOffset() const { return mDepthOffsetLevel; }
    // An offset handed to the view projection as it is, not by level; until the next level is
    // set, the level reads kDepthOffsetByValue.
    void SetDepthOffsetValue(Float32 offset);
    static constexpr Sint32 kDepthOffsetByValue = -0x7fffffff - 1;
    // The texture scale setting that overlays and occupants set and restore around their
    // drawing. The view keeps no texture scale of its own to scale it by, so a setting loads
    // no texture matrix: coordinates stay as the callers give them.
    void SetTextureScale(Sint32 value) { mTextureScale = value; }
    Sint32 GetTextureScale() const { return mTextureScale; }

    // Lighting, opacity, fog.
    void SetLighting(bool on);
    bool IsLightingOn() const { return mbLighting; }
    void OverrideAmbientColour(const Float32 (&rgb)[3]);
    void ModulateAmbientColour(const Float32 (&rgb)[3]);
    // The light at the object, or the saved ambient colour, times the tint when given.
    void ApplyMaterial(cIKWUnknown* object, const Float32 (*tint)[3]);
    void RestoreAmbientColour();
    // The light vector of a surface lit by its direction, a unit vector in view space: kept, and
    // handed to the driver as the constant colour, mapped from [-1, 1] into [0, 1] as the
    // combiners' three-component dot product reads it.
    void SetScaledVector(const Float32 (&vector)[3]);
    const Float32 (&GetScaledVector() const)[3] { return mScaledVector; }
    void SetOpacity(Float32 alpha);
    void ResetOpacity() { SetOpacity(1.0f); }
    // The light scale the terrain's and the city's drawing set is this same opacity.
    void SetLightScale(Float32 scale) { SetOpacity(scale); }
    void ResetLightScale() { ResetOpacity(); }
    // kVYRUnknownFogValue as start or end leaves it alone; a null colour too.
    void SetFog(bool on, const Float32 (*rgba)[4], Float32 start, Float32 end);

    // Drawing.
    void SetVertexStream(Uint32 vertexFormat, Uint32 ignored, const void* vertices);
    void DrawArrays(Uint32 primitive, Uint32 vertexFormat, Uint32 vertexCount,
                    const void* vertices);
    void SetIndexBase(Uint32 /*ignored*/, const Uint16* indices) { mpIndexBase = indices; }
    void DrawIndexedFromBase(Uint32 primitive, Uint32 firstIndex, Uint32 indexCount);
    void DrawIndexed(Uint32 primitive, Uint32 indexCount, const Uint16* indices);
    // While line drawing is on, indexed triangles are drawn as their edges (outlines over
    // what was filled).
    void SetLineDrawing(bool on) { mbLineDrawing = on; }
    bool IsLineDrawing() const { return mbLineDrawing; }
    // From the vertex stream as it was set.
    void DrawArraysDirect(Uint32 primitive, Uint32 first, Uint32 count);
    void DrawMesh(const cVYRMeshRecord& mesh);
    // A blended box {min x, y, z, max x, y, z}, each face shaded by a fixed light; nothing when
    // min x exceeds max x.
    void DrawBox(const Float32 (&box)[6], const Float32 (&rgba)[4]);

    // One model instance, part by part: normal, or tinted in the palette colour of its draw
    // info. Models too small on screen, and tinted grey ones, are not drawn.
    void DrawModel(const cIVYRModelDrawable& instance, const cIVYRModelGeometry& model,
                   const cVYRModelDrawInfo& info, bool tinted);
    // The draw state and texture units of one part.
    void DrawModelPart(const cVYRMaterial& material, const cVYRModelDrawInfo& info);
    void DrawModelPartTinted(const cVYRMaterial& material, const cVYRModelDrawInfo& info);

    // Fields of the renderer, carried for the code that draws.
    Uint32 subPass = 0;
    Sint32 rendererValues[2] = {0, 0};
    Float32 zoomValue = 0.0f;
    // Read by billboards: the world length of a pixel when the renderer gives one (0 when not),
    // and the factor that scales it.
    Float32 pixelSize = 0.0f;
    Float32 pixelScale = 1.0f;
    Sint32 zoom = 0;
    Sint32 rotation = 0;
    Uint32 passCode = 0;
    Uint32 drawLayer = 0;
    // A drawable that needs another round of the view (translucent parts after the opaque ones)
    // asks while it draws; the renderer takes the request after each Draw.
    void RequestDrawAgain() { mbDrawAgain = true; }
    bool TakeDrawAgainRequest()
    {
        const bool again = mbDrawAgain;
        mbDrawAgain = false;
        return again;
    }

    // Highlight colours, RGBA; an index past the palette does nothing.
    static constexpr Uint32 kPaletteSize = 11;
    void SetPaletteColour(Uint32 index, const Float32 (&rgba)[4]);
    const Float32* GetPaletteColour(Uint32 index) const;
    std::vector<Float32> palette;

private:
    bool _MayUseUnit(Uint32 unit) const;
    bool _HasUnit(Uint32 unit) const { return unit < mUnits.size(); }
    bool _GetBool(Uint32 id) const;
    Sint32 _GetInt(Uint32 id) const;
    void _Capability(Uint32 capability, bool on);
    void _LoadProjection();
    void _CopyViewTransform();
    void _LoadTransform(const cVYRModelTransform& transform);
    void _SetAmbient(Float32 r, Float32 g, Float32 b);
    void _BindModelStage(const cVYRMaterialStage& stage, Uint32 unit);

    bool mbInitialised = false;
    Uint32 mTextureDetail = 0;
    cIKWGDriver* mpDriver = nullptr;
    cIVYRRenderSettings* mpSettings = nullptr;
    cVYRViewProjection* mpProjection = nullptr;
    cVYRCameraControl* mpCamera = nullptr;
    cVYRViewTransform* mpViewTransform = nullptr;
    cIVYRLightingManager* mpLighting = nullptr;
    bool mbMultitexture = false;
    bool mbTextureCombine = false;
    Uint32 mDriverUnits = 1;
    Uint32 mCache = 0;
    cVYRDrawStateBits mPresetA;
    bool mbLighting = false;
    bool mbLineDrawing = false;
    std::vector<Uint16> mLineIndices;
    Float32 mSavedAmbient[3] = {1.0f, 1.0f, 1.0f};
    Float32 mScaledVector[3] = {0.0f, 0.0f, 1.0f};
    bool mbFog = false;
    Float32 mFogColour[4];
    Float32 mFogStart;
    Float32 mFogEnd;
    Sint32 mDepthOffsetLevel = 0;
    Sint32 mTextureScale = 0;
    cVYRTextureCombine mCombineA;
    cVYRDrawStateBits mPresetB;
    cVYRTextureCombine mCombineB;
    std::vector<cVYRTextureUnitState> mUnits;
    bool mbViewMatrixLoaded = false;
    cVYRModelTransform mModel;
    cVYRModelTransform mView;
    Float32 mLoadedMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<cVYRDrawStateBits> mStateStack;
    bool mbAmbientOverridden = false;
    const Uint16* mpIndexBase = nullptr;
    // Kept between models so that drawing a part allocates nothing.
    cVYRMeshVertexBuffer mModelVertices;
    cVYRMeshRecord mModelMesh;
    bool mbDrawAgain = false;
};

// The largest float, standing for a fog value not known yet.
constexpr Float32 kVYRUnknownFogValue = 3.4028235e38f;

// A cell rectangle {x0, y0, x1, y1}, inclusive, turned to a view rotation over extents W and H;
// a rotation outside 0 to 3 leaves out unwritten.
void VYRRotateCellRect(const Sint32 (&in)[4], Sint32 (&out)[4], Sint32 rotation, Sint32 width,
                       Sint32 height);
