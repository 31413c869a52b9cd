/*
 * Backs every driver operation with a stub that appends the operation's own name to one shared
 * list and, where a result is due, returns a zero value. Code under test calls through the driver
 * interface, and the test then reads the list directly for order or asks for the number of times
 * one name occurs. Arguments are dropped and output pointers are left unwritten, so a test that
 * depends on either has to override that operation. An override replaces the recording as well,
 * and the name stays in the list only if the override adds it or calls the base version. The
 * interface query and the reference counting are not recorded.
 */
#pragma once

// A graphics driver that draws nothing and writes down the name of every operation called, for
// tests that check what is asked of a driver. Tests override the operations whose arguments or
// answers they need.

#include "gfx/driver/cIKWGDriver.h"

#include <string>
#include <vector>

class cRecordingDriver : public cIKWGDriver
{
public:
    // Answers for the base interface and the driver interface with the same pointer. On any other
    // id it returns false and leaves *out as the caller set it.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Both accepted ids share one path because this class has a single interface base, so one
        // cast serves for either.
        if (iid != kKWUnknownIID && iid != kKWGDriverIID)
            return false;
        *out = static_cast<cIKWGDriver*>(this);
        // The caller receives a counted reference and has to give it back with Release, otherwise
        // refs stays above the value the test expects.
        AddRef();
        return true;
    }
    // Returns the count after the increment. Neither this nor Release appears in calls, so taking
    // references does not disturb a check on the recorded order.
    Uint32 AddRef() override { return ++refs; }
    // Only counts down and never deletes the object, not even at 0. The test owns the recorder's
    // lifetime, so it can be a local variable or a fixture member and its list can still be read
    // after the code under test has let go.
    Uint32 Release() override { return --refs; }

    // The parameters are unnamed because only the fact of the call is kept. A test that cares
    // about the range drawn overrides this.
    void DrawArrays(Uint32, Sint32, Sint32) override { calls.push_back("DrawArrays"); }
    void DrawElements(Uint32, Sint32, Uint32, const void*) override
    {
        calls.push_back("DrawElements");
    }
    void SetVertexArray(Sint32, Uint32, const void*) override { calls.push_back("SetVertexArray"); }
    // The empty braces yield 0 here, as in each Uint32 operation below. Code that treats 0 as a
    // failure or as "no handle" will take that path unless a test overrides the answer.
    Uint32 TranslateVertexFormat(Sint32) override
    {
        calls.push_back("TranslateVertexFormat");
        return {};
    }
    Uint32 BuildVertexFormat(Uint32, const Uint32*) override
    {
        calls.push_back("BuildVertexFormat");
        return {};
    }
    // A size of 0 comes back for any format, so a caller that multiplies or divides by the vertex
    // size needs an override with a real value.
    Uint32 GetVertexFormatSize(Sint32) override
    {
        calls.push_back("GetVertexFormatSize");
        return {};
    }
    Uint32 GetVertexElementOffset(Sint32, Uint32, Uint32) override
    {
        calls.push_back("GetVertexElementOffset");
        return {};
    }
    Uint32 GetVertexElementCount(Sint32, Uint32) override
    {
        calls.push_back("GetVertexElementCount");
        return {};
    }
    void Clear(Uint32) override { calls.push_back("Clear"); }
    void ClearColor(float, float, float, float) override { calls.push_back("ClearColor"); }
    void ClearDepth(double) override { calls.push_back("ClearDepth"); }
    void ClearStencil(Sint32) override { calls.push_back("ClearStencil"); }
    void ColorMask(bool) override { calls.push_back("ColorMask"); }
    void DepthFunc(Uint32) override { calls.push_back("DepthFunc"); }
    void DepthMask(bool) override { calls.push_back("DepthMask"); }
    void StencilFunc(Uint32, Sint32, Uint32) override { calls.push_back("StencilFunc"); }
    void StencilMask(Uint32) override { calls.push_back("StencilMask"); }
    void StencilOp(Uint32, Uint32, Uint32) override { calls.push_back("StencilOp"); }
    void BlendFunc(Uint32, Uint32) override { calls.push_back("BlendFunc"); }
    void AlphaFunc(Uint32, float) override { calls.push_back("AlphaFunc"); }
    void ShadeModel(Uint32) override { calls.push_back("ShadeModel"); }
    void BindTexture(Uint32, Uint32) override { calls.push_back("BindTexture"); }
    void TexImage2D(Uint32, Sint32, Uint32, Sint32, Sint32, Sint32, Uint32, Uint32,
                    const void*) override
    {
        calls.push_back("TexImage2D");
    }
    void PixelStorei(Uint32, Sint32) override { calls.push_back("PixelStorei"); }
    void TexEnvfv(Uint32, Uint32, const float*) override { calls.push_back("TexEnvfv"); }
    void TexEnvi(Uint32, Uint32, Uint32) override { calls.push_back("TexEnvi"); }
    void TexParameteri(Uint32, Uint32, Uint32) override { calls.push_back("TexParameteri"); }
    void Fogfv(Uint32, const float*) override { calls.push_back("Fogfv"); }
    void Fogi(Uint32, Uint32) override { calls.push_back("Fogi"); }
    void SetAmbientColor(float, float, float) override { calls.push_back("SetAmbientColor"); }
    void SetMaterialAlpha(float) override { calls.push_back("SetMaterialAlpha"); }
    void ColorMaterial(bool, bool) override { calls.push_back("ColorMaterial"); }
    // Writes no names into the array. The caller's values stay as they were, so a test that goes
    // on to bind generated textures has to fill the array in an override.
    void GenTextures(Sint32, Uint32*) override { calls.push_back("GenTextures"); }
    void DeleteTextures(Sint32, const Uint32*) override { calls.push_back("DeleteTextures"); }
    // The empty braces yield false for the bool operations, so no texture is ever reported as
    // existing, whatever was created before.
    bool IsTexture(Uint32) override
    {
        calls.push_back("IsTexture");
        return {};
    }
    void PrioritizeTextures(Sint32, const Uint32*, const float*) override
    {
        calls.push_back("PrioritizeTextures");
    }
    // Returns false and leaves the per-texture result array untouched. A caller must not read that
    // array after this stub unless it set the values itself.
    bool AreTexturesResident(Sint32, const Uint32*, Uint8*) override
    {
        calls.push_back("AreTexturesResident");
        return {};
    }
    void MatrixMode(Uint32) override { calls.push_back("MatrixMode"); }
    void LoadMatrixf(const float*) override { calls.push_back("LoadMatrixf"); }
    void LoadIdentity() override { calls.push_back("LoadIdentity"); }
    void SwapBuffers() override { calls.push_back("SwapBuffers"); }
    void Enable(Uint32) override { calls.push_back("Enable"); }
    void Disable(Uint32) override { calls.push_back("Disable"); }
    // State is not tracked: this answers false even straight after Enable with the same argument.
    bool IsEnabled(Uint32) override
    {
        calls.push_back("IsEnabled");
        return {};
    }
    // This getter and the two after it record the query but store nothing, so the caller reads
    // back whatever its buffer held before the call.
    void GetBooleanv(Uint32, Uint8*) override { calls.push_back("GetBooleanv"); }
    void GetIntegerv(Uint32, Sint32*) override { calls.push_back("GetIntegerv"); }
    void GetFloatv(Uint32, float*) override { calls.push_back("GetFloatv"); }
    // The answer is 0 on each call, so a loop that reads errors until 0 comes back ends after one
    // recorded call.
    Uint32 GetError() override
    {
        calls.push_back("GetError");
        return {};
    }
    void ActiveTexture(Uint32) override { calls.push_back("ActiveTexture"); }
    void SetTexCoordIndex(Uint32) override { calls.push_back("SetTexCoordIndex"); }
    void SetTextureMatrix(const float*, Uint32, Uint32, Uint32) override
    {
        calls.push_back("SetTextureMatrix");
    }
    void SetCombineScale(Uint32, Uint32) override { calls.push_back("SetCombineScale"); }
    void SetCombineOperand(Uint32, Uint32) override { calls.push_back("SetCombineOperand"); }
    void SetCombineSource(Uint32, Uint32) override { calls.push_back("SetCombineSource"); }
    void SetCombineMode(Uint32, Uint32) override { calls.push_back("SetCombineMode"); }
    void BindTextureToUnit(Uint32, Uint32) override { calls.push_back("BindTextureToUnit"); }
    // Answers 0 even after BindTextureToUnit, because bindings are written down by name only and
    // not remembered per unit.
    Uint32 GetBoundTexture(Uint32) override
    {
        calls.push_back("GetBoundTexture");
        return {};
    }
    // Every texture gets the handle 0, so two created textures cannot be told apart. Tests that
    // follow a handle from creation to use override this with distinct values.
    Uint32 CreateTexture(Uint32, Uint32, Uint32, Uint32, Uint32) override
    {
        calls.push_back("CreateTexture");
        return {};
    }
    void UpdateTexture(Uint32, Sint32, Sint32, Sint32, Sint32, Sint32, Uint32, Uint32, Sint32,
                       const void*) override
    {
        calls.push_back("UpdateTexture");
    }
    void SetTextureCombiner(const GDriverCombinerDesc*, Uint32) override
    {
        calls.push_back("SetTextureCombiner");
    }
    // With 0 modes reported, a loop over the display modes has no iterations and GetDisplayMode is
    // not reached through it.
    Uint32 GetDisplayModeCount() override
    {
        calls.push_back("GetDisplayModeCount");
        return {};
    }
    // The structure is not filled in. A caller that goes on to read a width or height from it sees
    // its own earlier contents.
    void GetCurrentDisplayMode(GDriverDisplayMode*) override
    {
        calls.push_back("GetCurrentDisplayMode");
    }
    void GetDisplayMode(Uint32, GDriverDisplayMode*) override { calls.push_back("GetDisplayMode"); }
    void SetDisplayMode(Sint32, PXWindowProcedure, bool, Uint32) override
    {
        calls.push_back("SetDisplayMode");
    }
    void PolygonOffset(Uint32) override { calls.push_back("PolygonOffset"); }
    void DrawPixels(Sint32, Sint32, Sint32, Sint32, Uint32, Uint32, const void*, bool,
                    const void*) override
    {
        calls.push_back("DrawPixels");
    }
    void DrawPixelsScaled(Sint32, Sint32, Sint32, Sint32, Sint32, Sint32, Uint32, Uint32,
                          const void*, bool, const void*) override
    {
        calls.push_back("DrawPixelsScaled");
    }
    void DrawPixelsWithColor(Sint32, Sint32, Sint32, Sint32, Uint32, Uint32, const void*, bool,
                             const void*, Uint32) override
    {
        calls.push_back("DrawPixelsWithColor");
    }
    void DrawPixelsScaledWithColor(Sint32, Sint32, Sint32, Sint32, Sint32, Sint32, Uint32, Uint32,
                                   const void*, bool, const void*, Uint32) override
    {
        calls.push_back("DrawPixelsScaledWithColor");
    }
    void DrawPixelsWithColor2(Sint32, Sint32, Sint32, Sint32, Uint32, Uint32, const void*, bool,
                              const void*, Uint32) override
    {
        calls.push_back("DrawPixelsWithColor2");
    }
    void DrawPixelsScaledWithColor2(Sint32, Sint32, Sint32, Sint32, Sint32, Sint32, Uint32, Uint32,
                                    const void*, bool, const void*, Uint32) override
    {
        calls.push_back("DrawPixelsScaledWithColor2");
    }
    void SetViewport(Sint32, Sint32, Sint32, Sint32) override { calls.push_back("SetViewport"); }
    void ResetViewport() override { calls.push_back("ResetViewport"); }
    // The four values are left unwritten, also after a SetViewport call.
    void GetViewport(Sint32[4]) override { calls.push_back("GetViewport"); }
    // The empty braces yield a null pointer here, not an empty string, so code that prints or
    // copies the text needs an override.
    const char* GetDriverInfo() override
    {
        calls.push_back("GetDriverInfo");
        return {};
    }
    Uint32 GetDriverClassID() override
    {
        calls.push_back("GetDriverClassID");
        return {};
    }
    void Init() override { calls.push_back("Init"); }
    void Shutdown() override { calls.push_back("Shutdown"); }
    // Stays false even after Init has been recorded. Code that waits for a ready driver, or
    // refuses to draw without one, needs an override that returns true.
    bool IsReady() override
    {
        calls.push_back("IsReady");
        return {};
    }
    Uint32 DriverCommand(Uint32, void*) override
    {
        calls.push_back("DriverCommand");
        return {};
    }

    // The calls in order, and how often one was made.
    int Count(const std::string& name) const
    {
        // Compares whole names and is case-sensitive: after one DrawPixels and one
        // DrawPixelsScaled, Count("DrawPixels") is 1. A misspelt name gives 0 rather than an
        // error, which would let a check for "not called" pass by mistake.
        int n = 0;
        for (const std::string& call : calls)
            n += call == name;
        return n;
    }

    // Starts at 1, the reference held by whoever creates the recorder. Balanced use by the code
    // under test brings it back to 1.
    Uint32 refs = 1;
    // Grows with each recorded call and is never emptied here. A test that wants only the calls of
    // a later step clears it first.
    std::vector<std::string> calls;
};
