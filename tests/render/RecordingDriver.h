/*
 * Stands in for a real graphics driver: nothing is drawn, and each graphics override turns its
 * arguments to text through DriverArg, hands them to Log, and returns a fixed answer where one is
 * due. Log appends one line per call to a public list, which a test compares as it stands or
 * drains with Take. Matrices and combiner descriptions don't fit in a line of text, so their
 * contents go to lists of their own. No state is tracked between calls, so a query's answer
 * doesn't depend on what was set before it. The template at the end adds a buffer region interface
 * and a viewport of chosen size.
 */
#pragma once

// A graphics driver that logs every call as "Name(arg,arg)", for tests that check exactly what
// reaches the driver.

#include "gfx/driver/cIKWGDriver.h"

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

// Gives one argument's text by its type, picked at compile time, so std::to_string is never
// instantiated for a pointer. Integers come out in decimal whatever base the caller wrote them in:
// a mask of 0xffffffff logs as "4294967295", and a signed -1 as "-1". An expected log must be
// written the same way.
template <typename T>
std::string DriverArg(T value)
{
    // Pointers log only as "p" or "null", since an address changes from run to run and would make
    // an expected log impossible to write down. A test can thus see that data was passed, but not
    // which data.
    if constexpr (std::is_same_v<T, bool>)
        return value ? "1" : "0";
    else if constexpr (std::is_floating_point_v<T>)
    {
        // With %g a float keeps six significant digits and loses trailing zeros: 1.0f logs as "1",
        // 0.5f as "0.5", and a depth of 0.9999999 also as "1". The longest such text, with sign
        // and exponent, is well within the buffer.
        char text[32];
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        return text;
    }
    else if constexpr (std::is_pointer_v<T>)
        return value ? "p" : "null";
    else if constexpr (std::is_same_v<T, const char*>)
        return value;
    else
        return std::to_string(value);
}

// Overload resolution prefers this plain function to the template for a const char*, so text logs
// as itself and not as "p". The text must not be null, as a std::string is built from it.
inline std::string DriverArg(const char* text)
{
    return text;
}

class cRecordingDriver : public cIKWGDriver
{
public:
    // Offers no further interfaces and leaves the out pointer untouched. This and the two
    // reference count methods below don't log, so the way a caller holds the driver never shows in
    // an expected log.
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is fixed and Release deletes nothing, so the driver can be a plain member or local
    // variable. Its owner must keep it alive for as long as anything still holds a pointer to it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }

    // The calls since the last Take, emptying the log.
    std::vector<std::string> Take()
    {
        // Swapping with an empty vector hands the lines over without copying and leaves the log
        // empty for the next step of a test. The matrices and combiners are not emptied here: they
        // go on growing over the driver's whole life, so their indexes don't restart after a Take.
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    // One line per logged call, oldest first. Queries such as IsEnabled or GetError log too, so
    // they count when a whole log is compared.
    std::vector<std::string> calls;
    // The 16 floats of each LoadMatrixf call, in call order, copied so that the caller may reuse
    // its array. The log line itself is just "LoadMatrixf()", so the n-th such line since
    // construction belongs to entry n here, counting both from the same end.
    std::vector<std::vector<float>> matrices;
    // A copy of each description passed to SetTextureCombiner. A call with a null description logs
    // its line but adds nothing here, so the entries match the log lines one for one only when no
    // null was passed.
    std::vector<GDriverCombinerDesc> combiners;
    // What GetCurrentDisplayMode reports. A test sets it before running code that reads the
    // current mode; SetDisplayMode does not change it.
    GDriverDisplayMode mode;

    void DrawArrays(Uint32 primitive, Sint32 first, Sint32 count) override
    {
        Log("DrawArrays", DriverArg(primitive), DriverArg(first), DriverArg(count));
    }
    void DrawElements(Uint32 primitive, Sint32 count, Uint32 indexType,
                      const void* indices) override
    {
        Log("DrawElements", DriverArg(primitive), DriverArg(count), DriverArg(indexType),
            DriverArg(indices));
    }
    void SetVertexArray(Sint32 vertexFormat, Uint32 stride, const void* vertices) override
    {
        Log("SetVertexArray", DriverArg(vertexFormat), DriverArg(stride), DriverArg(vertices));
    }
    Uint32 TranslateVertexFormat(Sint32 code) override
    {
        Log("TranslateVertexFormat", DriverArg(code));
        // Format 0 is the answer for any code, and BuildVertexFormat gives the same, so formats
        // obtained through the driver can't be told apart in later lines.
        return 0;
    }
    Uint32 BuildVertexFormat(Uint32 count, const Uint32* elementTypes) override
    {
        // Only the number of elements and the presence of the array are logged, not the element
        // types in it.
        Log("BuildVertexFormat", DriverArg(count), DriverArg(elementTypes));
        return 0;
    }
    Uint32 GetVertexFormatSize(Sint32 format) override
    {
        Log("GetVertexFormatSize", DriverArg(format));
        // Each format is said to be 16 bytes per vertex, whatever its elements. Code that steps by
        // this size puts vertex 3 at byte 48, which matters when a test lays out vertices for it.
        return 16;
    }
    Uint32 GetVertexElementOffset(Sint32 format, Uint32 elementType, Uint32 index) override
    {
        Log("GetVertexElementOffset", DriverArg(format), DriverArg(elementType), DriverArg(index));
        return 0;
    }
    Uint32 GetVertexElementCount(Sint32 format, Uint32 elementType) override
    {
        Log("GetVertexElementCount", DriverArg(format), DriverArg(elementType));
        return 0;
    }
    void Clear(Uint32 mask) override { Log("Clear", DriverArg(mask)); }
    void ClearColor(float r, float g, float b, float a) override
    {
        Log("ClearColor", DriverArg(r), DriverArg(g), DriverArg(b), DriverArg(a));
    }
    void ClearDepth(double depth) override { Log("ClearDepth", DriverArg(depth)); }
    void ClearStencil(Sint32 value) override { Log("ClearStencil", DriverArg(value)); }
    void ColorMask(bool write) override { Log("ColorMask", DriverArg(write)); }
    void DepthFunc(Uint32 compareFunction) override
    {
        Log("DepthFunc", DriverArg(compareFunction));
    }
    void DepthMask(bool write) override { Log("DepthMask", DriverArg(write)); }
    void StencilFunc(Uint32 compareFunction, Sint32 reference, Uint32 mask) override
    {
        Log("StencilFunc", DriverArg(compareFunction), DriverArg(reference), DriverArg(mask));
    }
    void StencilMask(Uint32 mask) override { Log("StencilMask", DriverArg(mask)); }
    void StencilOp(Uint32 fail, Uint32 depthFail, Uint32 pass) override
    {
        Log("StencilOp", DriverArg(fail), DriverArg(depthFail), DriverArg(pass));
    }
    void BlendFunc(Uint32 sourceFactor, Uint32 destinationFactor) override
    {
        Log("BlendFunc", DriverArg(sourceFactor), DriverArg(destinationFactor));
    }
    void AlphaFunc(Uint32 compareFunction, float reference) override
    {
        Log("AlphaFunc", DriverArg(compareFunction), DriverArg(reference));
    }
    void ShadeModel(Uint32 mode) override { Log("ShadeModel", DriverArg(mode)); }
    void BindTexture(Uint32 target, Uint32 texture) override
    {
        Log("BindTexture", DriverArg(target), DriverArg(texture));
    }
    void TexImage2D(Uint32 target, Sint32 level, Uint32 internalFormat, Sint32 width, Sint32 height,
                    Sint32 border, Uint32 pixelFormat, Uint32 pixelType,
                    const void* pixels) override
    {
        // Of the pixels only their presence is logged: a call that passes no pixel data ends in
        // "null)", one that uploads some ends in "p)".
        Log("TexImage2D", DriverArg(target), DriverArg(level), DriverArg(internalFormat),
            DriverArg(width), DriverArg(height), DriverArg(border), DriverArg(pixelFormat),
            DriverArg(pixelType), DriverArg(pixels));
    }
    void PixelStorei(Uint32 parameter, Sint32 value) override
    {
        Log("PixelStorei", DriverArg(parameter), DriverArg(value));
    }
    void TexEnvfv(Uint32 target, Uint32 parameter, const float* values) override
    {
        // Logs the first value alone, so values must point to at least one float. Two colours that
        // differ only in green, blue or alpha give the same line.
        Log("TexEnvfv", DriverArg(target), DriverArg(parameter), DriverArg(values[0]));
    }
    void TexEnvi(Uint32 target, Uint32 parameter, Uint32 value) override
    {
        Log("TexEnvi", DriverArg(target), DriverArg(parameter), DriverArg(value));
    }
    void TexParameteri(Uint32 target, Uint32 parameter, Uint32 value) override
    {
        Log("TexParameteri", DriverArg(target), DriverArg(parameter), DriverArg(value));
    }
    void Fogfv(Uint32 parameter, const float* values) override
    {
        // As with TexEnvfv, just the first float is read and logged, which is the whole value for
        // a scalar parameter but only the first component of a colour.
        Log("Fogfv", DriverArg(parameter), DriverArg(values[0]));
    }
    void Fogi(Uint32 parameter, Uint32 value) override
    {
        Log("Fogi", DriverArg(parameter), DriverArg(value));
    }
    void SetAmbientColor(float r, float g, float b) override
    {
        Log("SetAmbientColor", DriverArg(r), DriverArg(g), DriverArg(b));
    }
    void SetMaterialAlpha(float alpha) override { Log("SetMaterialAlpha", DriverArg(alpha)); }
    void ColorMaterial(bool ambient, bool diffuse) override
    {
        Log("ColorMaterial", DriverArg(ambient), DriverArg(diffuse));
    }
    void GenTextures(Sint32 n, Uint32* textures) override
    {
        // Hands out no names: the array keeps whatever the caller had in it. Code under test that
        // goes on to bind these textures will log those earlier values.
        Log("GenTextures", DriverArg(n), DriverArg(textures));
    }
    void DeleteTextures(Sint32 n, const Uint32* textures) override
    {
        Log("DeleteTextures", DriverArg(n), DriverArg(textures));
    }
    bool IsTexture(Uint32 texture) override
    {
        Log("IsTexture", DriverArg(texture));
        // True for any name, including 0 or one already passed to DeleteTextures.
        return true;
    }
    void PrioritizeTextures(Sint32 n, const Uint32* textures, const float* priorities) override
    {
        Log("PrioritizeTextures", DriverArg(n), DriverArg(textures), DriverArg(priorities));
    }
    bool AreTexturesResident(Sint32 n, const Uint32* textures, Uint8* residences) override
    {
        Log("AreTexturesResident", DriverArg(n), DriverArg(textures), DriverArg(residences));
        // Reports all textures resident through the return value alone; the residences array is
        // not written.
        return true;
    }
    void MatrixMode(Uint32 mode) override { Log("MatrixMode", DriverArg(mode)); }
    void LoadMatrixf(const float* m) override
    {
        Log("LoadMatrixf");
        // Reads exactly 16 floats from m, which must not be null.
        matrices.emplace_back(m, m + 16);
    }
    void LoadIdentity() override { Log("LoadIdentity"); }
    void SwapBuffers() override { Log("SwapBuffers"); }
    void Enable(Uint32 capability) override { Log("Enable", DriverArg(capability)); }
    void Disable(Uint32 capability) override { Log("Disable", DriverArg(capability)); }
    bool IsEnabled(Uint32 capability) override
    {
        Log("IsEnabled", DriverArg(capability));
        // Not tied to Enable and Disable: a capability just disabled still reads as enabled. Code
        // that skips redundant Enable calls by asking here would therefore never log one.
        return true;
    }
    void GetBooleanv(Uint32 parameter, Uint8* out) override
    {
        // Logs the query and writes nothing to out, as do GetIntegerv and GetFloatv below, so the
        // caller reads back what its variable held before the call.
        Log("GetBooleanv", DriverArg(parameter), DriverArg(out));
    }
    void GetIntegerv(Uint32 parameter, Sint32* out) override
    {
        Log("GetIntegerv", DriverArg(parameter), DriverArg(out));
    }
    void GetFloatv(Uint32 parameter, float* out) override
    {
        Log("GetFloatv", DriverArg(parameter), DriverArg(out));
    }
    Uint32 GetError() override
    {
        Log("GetError");
        // No call ever reports an error, so loops that drain errors until 0 end after one
        // "GetError()" line.
        return 0;
    }
    void ActiveTexture(Uint32 unit) override { Log("ActiveTexture", DriverArg(unit)); }
    void SetTexCoordIndex(Uint32 index) override { Log("SetTexCoordIndex", DriverArg(index)); }
    void SetTextureMatrix(const float* m, Uint32 inputCount, Uint32 outputCount,
                          Uint32 flags) override
    {
        // The first field tells whether a matrix was given, "m" or "none"; its values are not
        // kept, unlike those of LoadMatrixf.
        Log("SetTextureMatrix", m ? "m" : "none", DriverArg(inputCount), DriverArg(outputCount),
            DriverArg(flags));
    }
    void SetCombineScale(Uint32 channel, Uint32 scale) override
    {
        Log("SetCombineScale", DriverArg(channel), DriverArg(scale));
    }
    void SetCombineOperand(Uint32 argument, Uint32 operand) override
    {
        Log("SetCombineOperand", DriverArg(argument), DriverArg(operand));
    }
    void SetCombineSource(Uint32 argument, Uint32 source) override
    {
        Log("SetCombineSource", DriverArg(argument), DriverArg(source));
    }
    void SetCombineMode(Uint32 channel, Uint32 function) override
    {
        Log("SetCombineMode", DriverArg(channel), DriverArg(function));
    }
    void BindTextureToUnit(Uint32 texture, Uint32 unit) override
    {
        Log("BindTextureToUnit", DriverArg(texture), DriverArg(unit));
    }
    Uint32 GetBoundTexture(Uint32 unit) override
    {
        Log("GetBoundTexture", DriverArg(unit));
        // Does not follow BindTexture or BindTextureToUnit; 0 comes back after any binding.
        return 0;
    }
    Uint32 CreateTexture(Uint32 internalFormat, Uint32 width, Uint32 height, Uint32 levels,
                         Uint32 reserved) override
    {
        Log("CreateTexture", DriverArg(internalFormat), DriverArg(width), DriverArg(height),
            DriverArg(levels), DriverArg(reserved));
        // Every texture created gets the name 0, so later lines show that a texture was used but
        // not which one.
        return 0;
    }
    void UpdateTexture(Uint32 texture, Sint32 level, Sint32 x, Sint32 y, Sint32 width,
                       Sint32 height, Uint32 pixelFormat, Uint32 pixelType, Sint32 rowLength,
                       const void* pixels) override
    {
        Log("UpdateTexture", DriverArg(texture), DriverArg(level), DriverArg(x), DriverArg(y),
            DriverArg(width), DriverArg(height), DriverArg(pixelFormat), DriverArg(pixelType),
            DriverArg(rowLength), DriverArg(pixels));
    }
    void SetTextureCombiner(const GDriverCombinerDesc* desc, Uint32 unit) override
    {
        // The line carries the unit only. The description goes to the combiners list, where a test
        // can check its fields one by one.
        Log("SetTextureCombiner", DriverArg(unit));
        if (desc)
            combiners.push_back(*desc);
    }
    Uint32 GetDisplayModeCount() override
    {
        Log("GetDisplayModeCount");
        // With no modes to list, a loop over the count never reaches GetDisplayMode, which logs
        // but fills in nothing.
        return 0;
    }
    void GetCurrentDisplayMode(GDriverDisplayMode* out) override
    {
        Log("GetCurrentDisplayMode", DriverArg(out));
        if (out)
            *out = mode;
    }
    void GetDisplayMode(Uint32 index, GDriverDisplayMode* out) override
    {
        Log("GetDisplayMode", DriverArg(index), DriverArg(out));
    }
    void SetDisplayMode(Sint32 index, PXWindowProcedure clientProcedure, bool show,
                        Uint32 driverFlag) override
    {
        // Opens no window and doesn't call the procedure; the request ends as a log line.
        Log("SetDisplayMode", DriverArg(index), DriverArg(clientProcedure), DriverArg(show),
            DriverArg(driverFlag));
    }
    void PolygonOffset(Uint32 units) override { Log("PolygonOffset", DriverArg(units)); }
    void DrawPixels(Sint32 x, Sint32 y, Sint32 width, Sint32 height, Uint32 pixelFormat,
                    Uint32 pixelType, const void* pixels, bool useColorKey,
                    const void* colorKey) override
    {
        // Pixels and colour key log as present or null, so position, size and format are checked
        // here but not the image itself.
        Log("DrawPixels", DriverArg(x), DriverArg(y), DriverArg(width), DriverArg(height),
            DriverArg(pixelFormat), DriverArg(pixelType), DriverArg(pixels), DriverArg(useColorKey),
            DriverArg(colorKey));
    }
    void DrawPixelsScaled(Sint32 x, Sint32 y, Sint32 width, Sint32 height, Sint32 sourceWidth,
                          Sint32 sourceHeight, Uint32 pixelFormat, Uint32 pixelType,
                          const void* pixels, bool useColorKey, const void* colorKey) override
    {
        Log("DrawPixelsScaled", DriverArg(x), DriverArg(y), DriverArg(width), DriverArg(height),
            DriverArg(sourceWidth), DriverArg(sourceHeight), DriverArg(pixelFormat),
            DriverArg(pixelType), DriverArg(pixels), DriverArg(useColorKey), DriverArg(colorKey));
    }
    void DrawPixelsWithColor(Sint32 x, Sint32 y, Sint32 width, Sint32 height, Uint32 pixelFormat,
                             Uint32 pixelType, const void* pixels, bool useColorKey,
                             const void* colorKey, Uint32 color) override
    {
        // The colour logs in decimal: 0xff0000 ends the line as "16711680)".
        Log("DrawPixelsWithColor", DriverArg(x), DriverArg(y), DriverArg(width), DriverArg(height),
            DriverArg(pixelFormat), DriverArg(pixelType), DriverArg(pixels), DriverArg(useColorKey),
            DriverArg(colorKey), DriverArg(color));
    }
    void DrawPixelsScaledWithColor(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                   Sint32 sourceWidth, Sint32 sourceHeight, Uint32 pixelFormat,
                                   Uint32 pixelType, const void* pixels, bool useColorKey,
                                   const void* colorKey, Uint32 color) override
    {
        Log("DrawPixelsScaledWithColor", DriverArg(x), DriverArg(y), DriverArg(width),
            DriverArg(height), DriverArg(sourceWidth), DriverArg(sourceHeight),
            DriverArg(pixelFormat), DriverArg(pixelType), DriverArg(pixels), DriverArg(useColorKey),
            DriverArg(colorKey), DriverArg(color));
    }
    void DrawPixelsWithColor2(Sint32 x, Sint32 y, Sint32 width, Sint32 height, Uint32 pixelFormat,
                              Uint32 pixelType, const void* pixels, bool useColorKey,
                              const void* colorKey, Uint32 color) override
    {
        // Takes the same arguments as DrawPixelsWithColor, so only the name at the start of the
        // line tells the two apart. The names passed to Log must stay distinct for this reason.
        Log("DrawPixelsWithColor2", DriverArg(x), DriverArg(y), DriverArg(width), DriverArg(height),
            DriverArg(pixelFormat), DriverArg(pixelType), DriverArg(pixels), DriverArg(useColorKey),
            DriverArg(colorKey), DriverArg(color));
    }
    void DrawPixelsScaledWithColor2(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                    Sint32 sourceWidth, Sint32 sourceHeight, Uint32 pixelFormat,
                                    Uint32 pixelType, const void* pixels, bool useColorKey,
                                    const void* colorKey, Uint32 color) override
    {
        Log("DrawPixelsScaledWithColor2", DriverArg(x), DriverArg(y), DriverArg(width),
            DriverArg(height), DriverArg(sourceWidth), DriverArg(sourceHeight),
            DriverArg(pixelFormat), DriverArg(pixelType), DriverArg(pixels), DriverArg(useColorKey),
            DriverArg(colorKey), DriverArg(color));
    }
    void SetViewport(Sint32 x, Sint32 y, Sint32 width, Sint32 height) override
    {
        Log("SetViewport", DriverArg(x), DriverArg(y), DriverArg(width), DriverArg(height));
    }
    void ResetViewport() override { Log("ResetViewport"); }
    // Logs the call without writing the four values. Code that needs a real viewport size has to
    // run on the region driver below, which fills them in.
    void GetViewport(Sint32 out[4]) override { Log("GetViewport", DriverArg(out)); }
    const char* GetDriverInfo() override
    {
        Log("GetDriverInfo");
        return "";
    }
    Uint32 GetDriverClassID() override
    {
        Log("GetDriverClassID");
        return 0;
    }
    void Init() override { Log("Init"); }
    void Shutdown() override { Log("Shutdown"); }
    bool IsReady() override
    {
        Log("IsReady");
        // Ready from the start, with or without Init, and still so after Shutdown.
        return true;
    }
    Uint32 DriverCommand(Uint32 commandId, void* data) override
    {
        Log("DriverCommand", DriverArg(commandId), DriverArg(data));
        return 0;
    }

private:
    // Joins the name and the finished argument texts into one line and appends it. With
    // "BlendFunc", "4" and "5" the line is "BlendFunc(4,5)"; with no arguments it keeps its
    // brackets, as in "GetError()". There are no spaces after the commas, and expected lines must
    // match that.
    template <typename... Args>
    void Log(const char* name, const Args&... args)
    {
        std::string line = name;
        line += '(';
        // The fold below runs its steps left to right for each argument: separator, text, then
        // clearing this flag. The first argument thus gets no comma before it and each later one
        // gets exactly one; with an empty pack nothing is added.
        bool first = true;
        ((line += (first ? "" : ","), line += args, first = false), ...);
        line += ')';
        calls.push_back(line);
    }
};

// A recording driver that hands out its buffer regions and reports a viewport of the test's
// size.
template <typename tRegions>
class cRegionDriverOf : public cRecordingDriver
{
public:
    // Any size is taken as given; it is fixed for the driver's life and comes back only through
    // GetViewport.
    cRegionDriverOf(Sint32 width, Sint32 height) : mWidth(width), mHeight(height) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // The buffer regions are the one interface on offer. For another id the answer is false
        // and out keeps its value.
        if (iid != kKWGDriverBufferRegionIID)
            return false;
        *out = static_cast<cIKWGDriverBufferRegion*>(&regions);
        // The reference is taken on the regions object, not on the driver, so the caller owes its
        // Release there. The cast before it matters because out is a void pointer: it must hold
        // the address of the interface part, which need not be where the tRegions object starts.
        regions.AddRef();
        return true;
    }
    void GetViewport(Sint32 out[4]) override
    {
        // The origin is fixed at 0, 0. Unlike the base version this one adds no line to the log,
        // so an expected log for this driver has no GetViewport entry.
        out[0] = out[1] = 0;
        out[2] = mWidth;
        out[3] = mHeight;
    }
    // Held by value and public, so a test can inspect or prepare it directly. It lives exactly as
    // long as the driver, and interface pointers handed out by QueryInterface must not be used
    // after that.
    tRegions regions;

private:
    Sint32 mWidth;
    Sint32 mHeight;
};
