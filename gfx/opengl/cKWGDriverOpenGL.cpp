/*
 * Carries out the driver interface on top of OpenGL: the driver's own enumeration values are
 * checked against tables, turned into OpenGL constants and passed on to the current context. Init
 * lists the display modes and registers the window class, SetDisplayMode then makes a window and a
 * context, and _Activate reads what that context can do before drawing starts. SetVertexArray must
 * come before a draw, since the draw calls work from the format, stride and address it records.
 * The window, the context and the loaded extension functions are shared by the whole process,
 * while the mode list, texture unit records and stored error belong to the driver object. Refused
 * arguments are kept as a stored error that GetError hands out later.
 */
#include "gfx/opengl/cKWGDriverOpenGL.h"

#include "gfx/2d/cIKWBitmap.h"
#include "gfx/driver/KWTextureCombiner.h"
#include "gfx/driver/KWVertexFormat.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "platform/PXPlatformDisplay.h"
#include "util/cKWRefPtr.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <set>

namespace
{

// Registration, window creation and unregistration all use this one name, so Init can tell from it
// whether the class is already taken.
constexpr char kOpenGLClassName[] = "GDriverClass--OpenGL";
constexpr char kOpenGLWindowTitle[] = "GDriverWindow--OpenGL";
// The fixed first lines of the driver's description. It must end in a newline because _RebuildInfo
// appends the vendor and renderer lines directly to it.
constexpr char kOpenGLInfoHead[] = "Kelvor 3D GDriver\nOpenGL\n1.1\n";

using PFNKWNEWBUFFERREGIONPROC = GLuint(APIENTRYP)(GLenum type);
using PFNKWDELETEBUFFERREGIONPROC = void(APIENTRYP)(GLuint region);
using PFNKWREADBUFFERREGIONPROC = void(APIENTRYP)(GLuint region, GLint x, GLint y, GLsizei width,
                                                  GLsizei height);
using PFNKWDRAWBUFFERREGIONPROC = void(APIENTRYP)(GLuint region, GLint x, GLint y, GLsizei width,
                                                  GLsizei height, GLint xDest, GLint yDest);
using PFNKWBUFFERREGIONENABLEDPROC = GLuint(APIENTRYP)();

// The extension entry points the driver calls; null while not loaded.
struct sOpenGLEntryPoints
{
    // Stays null without GL_ARB_multitexture, and ActiveTexture then accepts unit 0 alone.
    PFNGLACTIVETEXTUREARBPROC activeTexture = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC clientActiveTexture = nullptr;
    PFNKWNEWBUFFERREGIONPROC newBufferRegion = nullptr;
    PFNKWDELETEBUFFERREGIONPROC deleteBufferRegion = nullptr;
    PFNKWREADBUFFERREGIONPROC readBufferRegion = nullptr;
    PFNKWDRAWBUFFERREGIONPROC drawBufferRegion = nullptr;
    PFNKWBUFFERREGIONENABLEDPROC bufferRegionEnabled = nullptr;
    // UpdateTexture needs this and the next pointer for block-compressed data, and refuses such
    // data while either is null.
    PFNGLCOMPRESSEDTEXIMAGE2DARBPROC compressedTexImage2D = nullptr;
    PFNGLCOMPRESSEDTEXSUBIMAGE2DARBPROC compressedTexSubImage2D = nullptr;
};

// One driver window exists at a time, so these are the process's.
cKWGDriverOpenGL* gOpenGLDriverUnderConstruction = nullptr;
// Null while no window is open. SwapBuffers and _LeaveMode test it before they touch the window.
sPXWindow* gOpenGLWindow = nullptr;
sPXGLContext* gOpenGLContext = nullptr;
sPXDisplaySettings gOpenGLSavedDesktop;
sOpenGLEntryPoints gOpenGL;
// Names to strike from the context's extension list. _Activate applies them, so a change shows at
// the next mode set and not in a context already running.
std::set<std::string> gOpenGLHiddenExtensions;

// The slot's own type decides the cast, so one template serves function pointers of different
// signatures. A context must be current when this runs, as OpenGL functions are looked up for a
// context.
template <typename T>
void _GLLoadEntryPoint(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(PXGetGLProcAddress(name));
}

// Empties the error flags so that a later glGetError speaks about the calls made after this one.
// The bound of 8 ends the loop even if glGetError goes on reporting an error.
void _GLClearErrors()
{
    // A context keeps one flag per kind of error; the loop ends when none is set.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}

// Translation tables of the driver's enumerations, value by value.
constexpr GLenum kGLPrimitive[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_POINTS,
                                   GL_LINES,     GL_LINE_STRIP,     GL_QUADS,        GL_QUAD_STRIP};
// Indexed by the driver's type value. DrawElements checks and translates its index type here,
// while _GLReadIndex interprets the same value on the processor's side, so the two must agree.
constexpr GLenum kGLType[] = {GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT,
                              GL_INT,  GL_UNSIGNED_INT,  GL_FLOAT, GL_DOUBLE};
// Shared by the depth, stencil and alpha tests.
constexpr GLenum kGLCompare[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                 GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr GLenum kGLStencilOp[] = {GL_ZERO, GL_KEEP, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT};
// Serves the blend factors and also the operands of the texture combiner in SetCombineOperand, so
// a change of order here affects both.
constexpr GLenum kGLBlend[] = {GL_ZERO,
                               GL_ONE,
                               GL_SRC_COLOR,
                               GL_ONE_MINUS_SRC_COLOR,
                               GL_SRC_ALPHA,
                               GL_ONE_MINUS_SRC_ALPHA,
                               GL_DST_ALPHA,
                               GL_ONE_MINUS_DST_ALPHA,
                               GL_DST_COLOR,
                               GL_ONE_MINUS_DST_COLOR,
                               GL_SRC_ALPHA_SATURATE};
constexpr GLenum kGLShade[] = {GL_FLAT, GL_SMOOTH};
// A table of one entry, so 0 is the one target that passes the check.
constexpr GLenum kGLTarget[] = {GL_TEXTURE_2D};
// The ATI table below must keep this table's length and order: TexImage2D checks the index against
// this one and then uses it on either.
constexpr GLenum kGLInternalFormat[] = {GL_RGB5,
                                        GL_RGB8,
                                        GL_RGBA4,
                                        GL_RGB5_A1,
                                        GL_RGBA8,
                                        GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
                                        GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
                                        GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
// 16-bit formats are promoted to 8 bits a channel on ATI's drivers.
constexpr GLenum kGLInternalFormatATI[] = {GL_RGB8,
                                           GL_RGB8,
                                           GL_RGBA8,
                                           GL_RGBA8,
                                           GL_RGBA8,
                                           GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
                                           GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
                                           GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
// The compressed formats must stay at the end, because UpdateTexture treats each value from
// kKWGDriverPixelFormat_DXT1 upwards as block-compressed.
constexpr GLenum kGLPixelFormat[] = {GL_RGB,
                                     GL_RGBA,
                                     GL_BGR_EXT,
                                     GL_BGRA_EXT,
                                     GL_ALPHA,
                                     GL_LUMINANCE,
                                     GL_LUMINANCE_ALPHA,
                                     GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
                                     GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
                                     GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
                                     GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
// Types without a counterpart here pass as GL_RGBA, which OpenGL refuses.
constexpr GLenum kGLPixelType[] = {GL_BYTE,
                                   GL_UNSIGNED_BYTE,
                                   GL_SHORT,
                                   GL_UNSIGNED_SHORT,
                                   GL_INT,
                                   GL_UNSIGNED_INT,
                                   GL_FLOAT,
                                   GL_DOUBLE,
                                   GL_UNSIGNED_SHORT_4_4_4_4,
                                   GL_UNSIGNED_SHORT_5_5_5_1,
                                   GL_RGBA,
                                   GL_RGBA,
                                   GL_UNSIGNED_INT_8_8_8_8,
                                   GL_UNSIGNED_SHORT_4_4_4_4_REV,
                                   GL_RGBA,
                                   GL_RGBA};
// The parameters PixelStorei can set, which are also the ones that GetBooleanv, GetIntegerv and
// GetFloatv can read back.
constexpr GLenum kGLStateParameter[] = {GL_UNPACK_ROW_LENGTH};
constexpr GLenum kGLTexEnvTarget[] = {GL_TEXTURE_ENV};
constexpr GLenum kGLTexEnvParameter[] = {GL_TEXTURE_ENV_MODE, GL_TEXTURE_ENV_COLOR};
// TexEnvi looks its value up here, so it can set a mode but not a colour; colours go through
// TexEnvfv.
constexpr GLenum kGLTexEnvMode[] = {GL_REPLACE, GL_MODULATE,    GL_DECAL,
                                    GL_BLEND,   GL_COMBINE_EXT, GL_COMBINE4_NV};
// The parameter names for TexParameteri. The values are in a separate table, and which value suits
// which parameter is left to OpenGL to judge.
constexpr GLenum kGLTexParameter[] = {GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER,
                                      GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
// The levels a texture's chain is looked through for: those of the largest texture any context
// holds (16384 texels a side).
constexpr GLint kGLLevelsAsked = 15;

// Clamping keeps to the texture's own edge texels, as the DirectX and software drivers clamp: a
// filtered edge that took in the border colour drew a seam between neighbouring squares.
constexpr GLenum kGLTexValue[] = {GL_NEAREST,
                                  GL_LINEAR,
                                  GL_CLAMP_TO_EDGE,
                                  GL_REPEAT,
                                  GL_NEAREST_MIPMAP_NEAREST,
                                  GL_LINEAR_MIPMAP_NEAREST,
                                  GL_NEAREST_MIPMAP_LINEAR,
                                  GL_LINEAR_MIPMAP_LINEAR};
constexpr GLenum kGLFogParameter[] = {GL_FOG_MODE,  GL_FOG_COLOR, GL_FOG_DENSITY,
                                      GL_FOG_START, GL_FOG_END,   GL_FOG_COORDINATE_SOURCE_EXT};
// Holds fog modes and the coordinate source side by side. Fogi takes its value from here, while
// numbers such as density and colour go through Fogfv.
constexpr GLenum kGLFogValue[] = {GL_EXP, GL_EXP2, GL_LINEAR, GL_FOG_COORDINATE_EXT};
// Capability 7 has no counterpart: 0.
constexpr GLenum kGLCapability[] = {GL_ALPHA_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE,
                                    GL_BLEND,      GL_TEXTURE_2D, GL_FOG,          0};
constexpr GLenum kGLMatrixMode[] = {GL_MODELVIEW, GL_PROJECTION};
constexpr GLenum kGLCombineMode[] = {GL_COMBINE_RGB_EXT, GL_COMBINE_ALPHA_EXT};
constexpr GLenum kGLCombineFunction[] = {GL_REPLACE,        GL_MODULATE,        GL_ADD,
                                         GL_ADD_SIGNED_EXT, GL_INTERPOLATE_EXT, GL_DOT3_RGB_EXT};
constexpr GLenum kGLCombineSource[] = {GL_TEXTURE, GL_PREVIOUS_EXT, GL_CONSTANT_EXT,
                                       GL_PRIMARY_COLOR_EXT};
// Entries 0 to 3 are the colour arguments and 4 to 7 the alpha ones, so argument 5 is source 1 of
// the alpha channel. The operand table below has the same layout.
constexpr GLenum kGLCombineSourceArg[] = {
    GL_SOURCE0_RGB_EXT,   GL_SOURCE1_RGB_EXT,   GL_SOURCE2_RGB_EXT,   GL_SOURCE3_RGB_NV,
    GL_SOURCE0_ALPHA_EXT, GL_SOURCE1_ALPHA_EXT, GL_SOURCE2_ALPHA_EXT, GL_SOURCE3_ALPHA_NV};
constexpr GLenum kGLCombineOperandArg[] = {
    GL_OPERAND0_RGB_EXT,   GL_OPERAND1_RGB_EXT,   GL_OPERAND2_RGB_EXT,   GL_OPERAND3_RGB_NV,
    GL_OPERAND0_ALPHA_EXT, GL_OPERAND1_ALPHA_EXT, GL_OPERAND2_ALPHA_EXT, GL_OPERAND3_ALPHA_NV};
constexpr GLenum kGLCombineScaleName[] = {GL_RGB_SCALE_EXT, GL_ALPHA_SCALE};
// Floats because SetCombineScale passes the address of an entry to glTexEnvfv. Scale index 2, for
// example, multiplies the combiner's result by 4.
constexpr GLfloat kGLCombineScale[] = {1.0f, 2.0f, 4.0f};
// A kind is passed to the extension as its index plus one: kind 0 goes out as 1.
constexpr GLenum kGLBufferRegionKind[] = {1, 2, 3};
// The order is relied on by SetLightColor, which pairs its three colour pointers with these
// entries by position.
constexpr GLenum kGLLightParam[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR};
// The first four entries match the order of the colour pointers in SetMaterial. Shininess stands
// last because it is a single number and is set separately there.
constexpr GLenum kGLMaterialParam[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION,
                                       GL_SHININESS};

// Takes the table's length from the array type, so the check follows when entries are added. The
// value is unsigned, so one comparison is enough: a negative number converted on the way in
// becomes large and fails. It has to come before the table is indexed.
template <typename T, size_t tCount>
bool _GLInTable(const T (&)[tCount], Uint32 value)
{
    return value < tCount;
}

// Reads an index of a widenable type; false for the float types.
bool _GLReadIndex(const void* indices, Uint32 type, Sint32 i, Sint64& out)
{
    // The position i counts elements, not bytes. The cases below scale it by the element's size,
    // which is why the base is kept as a byte pointer.
    const auto* p = static_cast<const Uint8*>(indices);
    switch (type)
    {
        case kKWGDriverType_Byte:
            out = static_cast<Sint8>(p[i]);
            return true;
        case kKWGDriverType_UnsignedByte:
            out = p[i];
            return true;
        case kKWGDriverType_Short:
        case kKWGDriverType_UnsignedShort:
        {
            Uint16 v;
            // Copied rather than read through a Uint16 pointer, so the index buffer may start at
            // an odd address.
            std::memcpy(&v, p + 2 * static_cast<size_t>(i), 2);
            // The same bits give different numbers by type: 0xffff is -1 as a Short and 65535 as
            // an UnsignedShort. The 64-bit result holds both signed and unsigned 32-bit indices
            // without loss.
            out = type == kKWGDriverType_Short ? static_cast<Sint64>(static_cast<Sint16>(v)) : v;
            return true;
        }
        case kKWGDriverType_Int:
        case kKWGDriverType_UnsignedInt:
        {
            Uint32 v;
            std::memcpy(&v, p + 4 * static_cast<size_t>(i), 4);
            out = type == kKWGDriverType_Int ? static_cast<Sint64>(static_cast<Sint32>(v)) : v;
            return true;
        }
        default:
            // DrawElements stops its listing loop at this answer, so no colours are swapped for an
            // index type that cannot be read here.
            return false;
    }
}

} // namespace

// Gives null when memory runs out, since the allocation does not throw. The cast picks the
// cIKWGDriver side of the object, the same one QueryInterface returns for kKWUnknownIID, so the
// two pointers compare equal.
cIKWUnknown* cKWGDriverOpenGL::Create()
{
    auto* driver = new (std::nothrow) cKWGDriverOpenGL;
    return driver ? static_cast<cIKWGDriver*>(driver) : nullptr;
}

// Works from its arguments alone and touches no display. On a 32-bit desktop of 1024 x 768 with
// settings 640 x 480, 1024 x 768 and 1280 x 1024 it lists four modes: 640 x 480 full screen as 0,
// 640 x 480 in a window as 1, and the two larger ones full screen as 2 and 3.
std::vector<GDriverDisplayMode>
cKWGDriverOpenGL::BuildDisplayModes(const sPXDisplaySettings& desktop,
                                    const std::vector<sPXDisplaySettings>& settings)
{
    std::vector<GDriverDisplayMode> modes;
    // A desktop of fewer than 15 bits gives an empty list, which leaves SetDisplayMode with no
    // index to accept.
    if (desktop.bitsPerPixel < 15)
        return modes;
    GDriverDisplayMode mode;
    if (desktop.bitsPerPixel > 16)
    {
        // A desktop of 24 bits is described as 32 too: the colour masks are the same and the top
        // byte is then alpha.
        mode.bitsPerPixel = 32;
        mode.alphaMask = 0xff000000;
        mode.redMask = 0xff0000;
        mode.greenMask = 0xff00;
        mode.blueMask = 0xff;
    }
    else
    {
        // Desktops of 15 and 16 bits share this layout: five bits each of red, green and blue from
        // the top down, with one alpha bit at the bottom. The four masks together cover 0xffff
        // without overlap.
        mode.bitsPerPixel = 16;
        mode.alphaMask = 0x0001;
        mode.redMask = 0xf800;
        mode.greenMask = 0x07c0;
        mode.blueMask = 0x003e;
    }
    // These values are set before any context exists. _Activate later overwrites the texture unit
    // count and fills in the extension flags, while the stencil and double-buffer values decide
    // what SetDisplayMode asks the window for.
    mode.hasStencil = 1;
    mode.doubleBuffered = 1;
    mode.textureUnits = 1;
    mode.perspectiveTextures = 1;
    mode.hardwareRendering = 1;
    for (const sPXDisplaySettings& setting : settings)
    {
        // The comparison is with the desktop's own depth, not the rounded one in the mode, so on a
        // 24-bit desktop a setting of 32 bits is left out.
        if (setting.bitsPerPixel != desktop.bitsPerPixel)
            continue;
        // A display can list one size several times, for instance once per refresh rate. The first
        // one is kept, as the mode has no field filled here that would tell them apart.
        const bool listed =
            std::any_of(modes.begin(), modes.end(),
                        [&](const GDriverDisplayMode& m)
                        { return m.width == setting.width && m.height == setting.height; });
        if (listed)
            continue;
        mode.width = setting.width;
        mode.height = setting.height;
        // The index must equal the position in the list: GetDisplayMode, SetDisplayMode and
        // _Activate all use it to look the mode up.
        mode.index = static_cast<Uint32>(modes.size());
        mode.fullScreen = 1;
        modes.push_back(mode);
        // A window is offered when both sides are strictly smaller than the desktop's. A size
        // equal to the desktop in one direction would leave no room for the frame.
        if (setting.width < desktop.width && setting.height < desktop.height)
        {
            mode.index = static_cast<Uint32>(modes.size());
            mode.fullScreen = 0;
            modes.push_back(mode);
        }
    }
    return modes;
}

// Null or an empty name brings back the full list. Names collect over several calls, and a name
// added twice counts once.
void cKWGDriverOpenGL::HideExtension(const char* name)
{
    if (!name || !*name)
        gOpenGLHiddenExtensions.clear();
    else
        gOpenGLHiddenExtensions.insert(name);
}

// The description starts with its fixed head so that GetDriverInfo has text to return before a
// context can name its vendor and renderer.
cKWGDriverOpenGL::cKWGDriverOpenGL() : mInfo(kOpenGLInfoHead) {}

cKWGDriverOpenGL::~cKWGDriverOpenGL() = default;

// Each interface is a different base of the object and may sit at a different address. The cast
// has to be made to the exact base before the pointer is stored as void, because afterwards the
// adjustment can no longer be made.
bool cKWGDriverOpenGL::QueryInterface(Uint32 iid, void** out)
{
    void* part = nullptr;
    switch (iid)
    {
        case kKWGDriverBufferRegionIID:
            part = static_cast<cIKWGDriverBufferRegion*>(this);
            break;
        case kKWGDriverScreenCaptureIID:
            part = static_cast<cIKWGDriverScreenCapture*>(this);
            break;
        case kKWGDriverLightingIID:
            part = static_cast<cIKWGDriverLighting*>(this);
            break;
        case kKWUnknownIID:
        case kKWGDriverIID:
            part = static_cast<cIKWGDriver*>(this);
            break;
        default:
            // An unknown identifier leaves both the caller's pointer and the reference count as
            // they were.
            return false;
    }
    *out = part;
    // The pointer handed out counts as a reference, so the caller owes one Release for each
    // success.
    AddRef();
    return true;
}

Uint32 cKWGDriverOpenGL::AddRef()
{
    return ++mRefCount;
}

// The last reference deletes the object, and 0 is returned from a constant since the member is
// gone by then. The destructor is defaulted and closes no window, so Shutdown has to come before
// the last Release.
Uint32 cKWGDriverOpenGL::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

// Drawing

void cKWGDriverOpenGL::_SetUpTexCoordArrays()
{
    // The number of coordinate sets in the vertex. With one set, a unit asking for set 0 reads the
    // array and a unit asking for set 1 gets none.
    const Uint32 pairs = KWGetVertexElementCount(mVertexFormat, kKWVertexElement_TexCoord2);
    for (Uint32 u = 0; u < mUnitCount; ++u)
    {
        sTextureUnit& unit = mUnits[u];
        // A unit generating its coordinates, or asking for a set the vertex lacks, reads no
        // array: it must not read past the vertex.
        const bool fromArray = unit.texturing && unit.texCoordIndex < pairs;
        // Units that neither need an array nor have one enabled are passed over. Otherwise the
        // client-side unit is selected first, because the enable, pointer and disable calls below
        // act on whichever unit is selected.
        if (fromArray || unit.texCoordArrayOn)
        {
            if (gOpenGL.clientActiveTexture)
                gOpenGL.clientActiveTexture(GL_TEXTURE0_ARB + u);
        }
        if (fromArray)
        {
            if (!unit.texCoordArrayOn)
            {
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                unit.texCoordArrayOn = true;
            }
            const void* address =
                static_cast<const Uint8*>(mVertices) +
                KWGetVertexElementOffset(mVertexFormat, kKWVertexElement_TexCoord2,
                                         unit.texCoordIndex);
            if (address != unit.lastTexCoords)
            {
                glTexCoordPointer(2, GL_FLOAT, static_cast<GLsizei>(mStride), address);
                unit.lastTexCoords = address;
            }
        }
        else if (unit.texCoordArrayOn)
        {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            unit.texCoordArrayOn = false;
            // Forgetting the address makes the next draw that enables this array give OpenGL its
            // pointer again.
            unit.lastTexCoords = nullptr;
        }
    }
}

// Gives the address of the first vertex's colour; stepping by the stride from there reaches the
// others. It is meaningful while the current vertex format has a colour, which the callers make
// sure of through mbColorArrayOn.
Uint8* cKWGDriverOpenGL::_ColorBase() const
{
    // The caller's array is writable during a draw and gets its bytes back after it.
    return static_cast<Uint8*>(const_cast<void*>(mVertices)) +
           KWGetVertexElementOffset(mVertexFormat, kKWVertexElement_Color, 0);
}

// OpenGL takes byte 0 as red and byte 2 as blue, and the caller's vertices hold them the other way
// round: 33 22 11 ff becomes 11 22 33 ff. A second call with the same list restores the bytes. A
// vertex must not appear twice in one list, as it would be swapped back before the draw.
void cKWGDriverOpenGL::_SwapColors(const std::vector<Uint32>& vertices)
{
    if (!mbColorArrayOn)
        return;
    Uint8* base = _ColorBase();
    for (const Uint32 vertex : vertices)
    {
        // Widened before the multiplication so that a high vertex number times the stride is not
        // cut to 32 bits on a 64-bit build.
        Uint8* colour = base + static_cast<size_t>(vertex) * mStride;
        std::swap(colour[0], colour[2]);
    }
}

// The counterpart of _SwapColors for a consecutive run, where no list of vertices is needed. It
// has the same property of undoing itself when called twice with the same range.
void cKWGDriverOpenGL::_SwapColorRange(Sint32 first, Sint32 count)
{
    if (!mbColorArrayOn)
        return;
    Uint8* colour = _ColorBase() + static_cast<size_t>(first) * mStride;
    for (Sint32 i = 0; i < count; ++i, colour += mStride)
        std::swap(colour[0], colour[2]);
}

void cKWGDriverOpenGL::DrawArrays(Uint32 primitive, Sint32 first, Sint32 count)
{
    if (!_GLInTable(kGLPrimitive, primitive))
        return _StoreError(GL_INVALID_ENUM);
    // A negative range would swap colours outside the caller's array.
    if (first < 0 || count < 0)
        return _StoreError(GL_INVALID_VALUE);
    // No array has been given yet through SetVertexArray, or null was given, so there is nothing
    // to draw from.
    if (!mVertices)
        return _StoreError(GL_INVALID_OPERATION);
    _SetUpTexCoordArrays();
    // The order of swap, draw and swap back matters: OpenGL must find red first while it reads,
    // and the caller must find its own bytes afterwards.
    _SwapColorRange(first, count);
    glDrawArrays(kGLPrimitive[primitive], first, count);
    // Takes a pending error flag out of OpenGL and drops it, so it will not turn up in a later
    // GetError. OpenGL has finished reading client arrays when the draw call returns, so the
    // colours can be put back right after.
    glGetError();
    _SwapColorRange(first, count);
}

void cKWGDriverOpenGL::DrawElements(Uint32 primitive, Sint32 count, Uint32 indexType,
                                    const void* indices)
{
    if (!_GLInTable(kGLPrimitive, primitive) || !_GLInTable(kGLType, indexType))
        return _StoreError(GL_INVALID_ENUM);
    if (count < 0)
        return _StoreError(GL_INVALID_VALUE);
    // Null indices are accepted with a count of 0, where nothing is read.
    if (!mVertices || (count > 0 && !indices))
        return _StoreError(GL_INVALID_OPERATION);
    _SetUpTexCoordArrays();
    // Stays empty when the vertices carry no colour, and both swap calls then have nothing to do.
    std::vector<Uint32> listed;
    if (mbColorArrayOn)
    {
        listed.reserve(static_cast<size_t>(count));
        Sint64 index = 0;
        // Reads the index list once on the processor to learn which vertices the draw will touch.
        // Negative indices are left out, since swapping there would write in front of the caller's
        // array.
        for (Sint32 i = 0; i < count && _GLReadIndex(indices, indexType, i, index); ++i)
            if (index >= 0)
                listed.push_back(static_cast<Uint32>(index));
        // Neighbouring triangles share vertices: the indices 0 1 2 2 1 3 become 0 1 2 3. With the
        // repeats left in, vertices 1 and 2 would be swapped twice and drawn with red and blue
        // exchanged.
        std::sort(listed.begin(), listed.end());
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    }
    _SwapColors(listed);
    glDrawElements(kGLPrimitive[primitive], count, kGLType[indexType], indices);
    glGetError();
    _SwapColors(listed);
}

// Records the array for later draws and copies nothing, so the vertices must stay in place until
// the last draw that uses them. They must also be writable when the format has a colour, because
// the draw calls swap bytes in them.
void cKWGDriverOpenGL::SetVertexArray(Sint32 vertexFormat, Uint32 stride, const void* vertices)
{
    // A stride of 0 stands for vertices packed without gaps, so the format's own size is used. The
    // real number is needed, as the colour swapping steps by it.
    if (stride == 0)
        stride = KWGetVertexFormatSize(vertexFormat);
    const auto* base = static_cast<const Uint8*>(vertices);
    // The position is expected at the very start of the vertex, as three floats; this is why no
    // offset is looked up for it.
    glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), vertices);
    if (KWGetVertexElementCount(vertexFormat, kKWVertexElement_Normal) != 0)
    {
        // The flag mirrors OpenGL's own state and saves an enable call when it would change
        // nothing. It holds as long as this array is switched nowhere else, and _CreateContext
        // sets it back for a new context.
        if (!mbNormalArrayOn)
        {
            glEnableClientState(GL_NORMAL_ARRAY);
            mbNormalArrayOn = true;
        }
        glNormalPointer(GL_FLOAT, static_cast<GLsizei>(stride),
                        base + KWGetVertexElementOffset(vertexFormat, kKWVertexElement_Normal, 0));
    }
    else if (mbNormalArrayOn)
    {
        glDisableClientState(GL_NORMAL_ARRAY);
        mbNormalArrayOn = false;
    }
    if (KWGetVertexElementCount(vertexFormat, kKWVertexElement_Color) != 0)
    {
        if (!mbColorArrayOn)
        {
            glEnableClientState(GL_COLOR_ARRAY);
            mbColorArrayOn = true;
        }
        // Four bytes a vertex, read as red, green, blue, alpha. The caller's order differs, which
        // the draw calls make up for by swapping.
        glColorPointer(4, GL_UNSIGNED_BYTE, static_cast<GLsizei>(stride),
                       base + KWGetVertexElementOffset(vertexFormat, kKWVertexElement_Color, 0));
    }
    else
    {
        if (mbColorArrayOn)
        {
            glDisableClientState(GL_COLOR_ARRAY);
            mbColorArrayOn = false;
        }
        // With no colour array OpenGL uses its current colour for each vertex. White leaves
        // textures unchanged when they are multiplied by it, instead of tinting them with whatever
        // was set before.
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // The draw calls take these three together, so they are replaced together, after the OpenGL
    // pointers have been set.
    mVertexFormat = vertexFormat;
    mStride = stride;
    mVertices = vertices;
}

// This and the four calls after it hand over to shared functions on vertex formats. They read no
// driver state, so they work before a mode is set.
Uint32 cKWGDriverOpenGL::TranslateVertexFormat(Sint32 code)
{
    return KWTranslateVertexFormat(code);
}

Uint32 cKWGDriverOpenGL::BuildVertexFormat(Uint32 count, const Uint32* elementTypes)
{
    return KWBuildVertexFormat(count, elementTypes);
}

Uint32 cKWGDriverOpenGL::GetVertexFormatSize(Sint32 format)
{
    return KWGetVertexFormatSize(format);
}

Uint32 cKWGDriverOpenGL::GetVertexElementOffset(Sint32 format, Uint32 elementType, Uint32 index)
{
    return KWGetVertexElementOffset(format, elementType, index);
}

Uint32 cKWGDriverOpenGL::GetVertexElementCount(Sint32 format, Uint32 elementType)
{
    return KWGetVertexElementCount(format, elementType);
}

// State

void cKWGDriverOpenGL::Clear(Uint32 mask)
{
    // The flags are translated one by one and cleared in a single call. Bits outside these three
    // are ignored, and while the scissor test is on the clearing stays inside its rectangle.
    GLbitfield bits = 0;
    if (mask & kKWGDriverClearColor)
        bits |= GL_COLOR_BUFFER_BIT;
    if (mask & kKWGDriverClearDepth)
        bits |= GL_DEPTH_BUFFER_BIT;
    if (mask & kKWGDriverClearStencil)
        bits |= GL_STENCIL_BUFFER_BIT;
    glClear(bits);
}

void cKWGDriverOpenGL::ClearColor(float r, float g, float b, float a)
{
    glClearColor(r, g, b, a);
}

void cKWGDriverOpenGL::ClearDepth(double depth)
{
    glClearDepth(depth);
}

void cKWGDriverOpenGL::ClearStencil(Sint32 value)
{
    glClearStencil(value);
}

// One switch for red, green, blue and alpha together; the channels cannot be masked apart.
void cKWGDriverOpenGL::ColorMask(bool write)
{
    glColorMask(write, write, write, write);
}

void cKWGDriverOpenGL::DepthFunc(Uint32 compareFunction)
{
    if (!_GLInTable(kGLCompare, compareFunction))
        return _StoreError(GL_INVALID_ENUM);
    glDepthFunc(kGLCompare[compareFunction]);
}

void cKWGDriverOpenGL::DepthMask(bool write)
{
    glDepthMask(write);
}

void cKWGDriverOpenGL::StencilFunc(Uint32 compareFunction, Sint32 reference, Uint32 mask)
{
    // Without a stencil buffer the call is dropped before its arguments are looked at, so a bad
    // value raises no error there. The other stencil functions also do nothing in such a mode.
    if (!mCurrentMode.hasStencil)
        return;
    if (!_GLInTable(kGLCompare, compareFunction))
        return _StoreError(GL_INVALID_ENUM);
    glStencilFunc(kGLCompare[compareFunction], reference, mask);
}

void cKWGDriverOpenGL::StencilMask(Uint32 mask)
{
    if (mCurrentMode.hasStencil)
        glStencilMask(mask);
}

void cKWGDriverOpenGL::StencilOp(Uint32 fail, Uint32 depthFail, Uint32 pass)
{
    if (!mCurrentMode.hasStencil)
        return;
    // The three operations are checked before any is passed on, so a bad one leaves the previous
    // setting whole.
    if (!_GLInTable(kGLStencilOp, fail) || !_GLInTable(kGLStencilOp, depthFail) ||
        !_GLInTable(kGLStencilOp, pass))
        return _StoreError(GL_INVALID_ENUM);
    glStencilOp(kGLStencilOp[fail], kGLStencilOp[depthFail], kGLStencilOp[pass]);
}

void cKWGDriverOpenGL::BlendFunc(Uint32 sourceFactor, Uint32 destinationFactor)
{
    if (!_GLInTable(kGLBlend, sourceFactor) || !_GLInTable(kGLBlend, destinationFactor))
        return _StoreError(GL_INVALID_ENUM);
    glBlendFunc(kGLBlend[sourceFactor], kGLBlend[destinationFactor]);
}

void cKWGDriverOpenGL::AlphaFunc(Uint32 compareFunction, float reference)
{
    if (!_GLInTable(kGLCompare, compareFunction))
        return _StoreError(GL_INVALID_ENUM);
    glAlphaFunc(kGLCompare[compareFunction], reference);
}

void cKWGDriverOpenGL::ShadeModel(Uint32 mode)
{
    if (!_GLInTable(kGLShade, mode))
        return _StoreError(GL_INVALID_ENUM);
    glShadeModel(kGLShade[mode]);
}

// Binds on the texture unit that is selected at the moment. BindTextureToUnit is the form that
// names the unit.
void cKWGDriverOpenGL::BindTexture(Uint32 target, Uint32 texture)
{
    if (!_GLInTable(kGLTarget, target))
        return _StoreError(GL_INVALID_ENUM);
    glBindTexture(kGLTarget[target], texture);
}

// Works on the texture bound to the selected unit, one level at a time, and then shortens that
// texture's chain to the levels present. Levels should therefore be given from 0 upwards without
// gaps, since the search for the last one stops at the first that is absent.
void cKWGDriverOpenGL::TexImage2D(Uint32 target, Sint32 level, Uint32 internalFormat, Sint32 width,
                                  Sint32 height, Sint32 border, Uint32 pixelFormat,
                                  Uint32 pixelType, const void* pixels)
{
    if (!_GLInTable(kGLTarget, target) || !_GLInTable(kGLInternalFormat, internalFormat) ||
        !_GLInTable(kGLPixelFormat, pixelFormat) || !_GLInTable(kGLPixelType, pixelType))
        return _StoreError(GL_INVALID_ENUM);
    const GLenum internal =
        mbATI ? kGLInternalFormatATI[internalFormat] : kGLInternalFormat[internalFormat];
    glTexImage2D(kGLTarget[target], level, static_cast<GLint>(internal), width, height, border,
                 kGLPixelFormat[pixelFormat], kGLPixelType[pixelType], pixels);
    // The chain ends at the last of the levels given so far, so that a mipmapped filter finds
    // the texture complete.
    GLint last = 0;
    for (GLint side = 0; last + 1 < kGLLevelsAsked; ++last)
    {
        // A level that was never given reports a width of 0. With levels of 64, 32 and 16 texels
        // present, the widths found are 32, 16 and 0, and last stays at 2.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, last + 1, GL_TEXTURE_WIDTH, &side);
        if (side == 0)
            break;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, last);
}

void cKWGDriverOpenGL::PixelStorei(Uint32 parameter, Sint32 value)
{
    if (!_GLInTable(kGLStateParameter, parameter))
        return _StoreError(GL_INVALID_ENUM);
    glPixelStorei(kGLStateParameter[parameter], value);
}

// Passes the numbers on as they are. For the colour parameter OpenGL reads four floats from the
// pointer.
void cKWGDriverOpenGL::TexEnvfv(Uint32 target, Uint32 parameter, const float* values)
{
    if (!_GLInTable(kGLTexEnvTarget, target) || !_GLInTable(kGLTexEnvParameter, parameter))
        return _StoreError(GL_INVALID_ENUM);
    glTexEnvfv(kGLTexEnvTarget[target], kGLTexEnvParameter[parameter], values);
}

// The value is looked up among the modes, so it is an index into kGLTexEnvMode and not an OpenGL
// constant.
void cKWGDriverOpenGL::TexEnvi(Uint32 target, Uint32 parameter, Uint32 value)
{
    if (!_GLInTable(kGLTexEnvTarget, target) || !_GLInTable(kGLTexEnvParameter, parameter) ||
        !_GLInTable(kGLTexEnvMode, value))
        return _StoreError(GL_INVALID_ENUM);
    glTexEnvi(kGLTexEnvTarget[target], kGLTexEnvParameter[parameter],
              static_cast<GLint>(kGLTexEnvMode[value]));
}

// Applies to the texture bound to the selected unit and stays with that texture, not with the
// unit.
void cKWGDriverOpenGL::TexParameteri(Uint32 target, Uint32 parameter, Uint32 value)
{
    if (!_GLInTable(kGLTarget, target) || !_GLInTable(kGLTexParameter, parameter) ||
        !_GLInTable(kGLTexValue, value))
        return _StoreError(GL_INVALID_ENUM);
    glTexParameteri(kGLTarget[target], kGLTexParameter[parameter],
                    static_cast<GLint>(kGLTexValue[value]));
}

// For fog settings that are numbers. OpenGL reads four floats for the colour and one for the
// others.
void cKWGDriverOpenGL::Fogfv(Uint32 parameter, const float* values)
{
    if (!_GLInTable(kGLFogParameter, parameter))
        return _StoreError(GL_INVALID_ENUM);
    glFogfv(kGLFogParameter[parameter], values);
}

void cKWGDriverOpenGL::Fogi(Uint32 parameter, Uint32 value)
{
    if (!_GLInTable(kGLFogParameter, parameter) || !_GLInTable(kGLFogValue, value))
        return _StoreError(GL_INVALID_ENUM);
    glFogi(kGLFogParameter[parameter], static_cast<GLint>(kGLFogValue[value]));
}

// Puts the complete lighting state back from the stored members, so its callers can change one of
// them and need not know the rest. It also switches lighting on and light 0 off, which overrides
// earlier calls to EnableLighting and EnableLight for these two.
void cKWGDriverOpenGL::_ApplyLighting()
{
    // The ambient light alone lights, as on the other drivers: light 0's white would add the
    // vertex colour a second time wherever the colour drives the diffuse material as well.
    glEnable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    // Called with the stored flags to bring OpenGL's colour tracking back in line with them before
    // the fixed material colours are given.
    ColorMaterial(mbColorMaterialAmbient, mbColorMaterialDiffuse);
    const GLfloat ambient[4] = {mAmbient[0], mAmbient[1], mAmbient[2], 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // Red, not white: with the vertex colour driving the ambient material it is replaced.
    const GLfloat materialAmbient[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, materialAmbient);
    // OpenGL takes the alpha of a lit vertex from the diffuse material, so this is where
    // mMaterialAlpha takes effect. Its colour is black and adds no light. When the vertex colour
    // drives the diffuse material, the vertex's alpha is used instead.
    const GLfloat materialDiffuse[4] = {0.0f, 0.0f, 0.0f, mMaterialAlpha};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, materialDiffuse);
}

void cKWGDriverOpenGL::SetAmbientColor(float r, float g, float b)
{
    mAmbient[0] = r;
    mAmbient[1] = g;
    mAmbient[2] = b;
    _ApplyLighting();
}

void cKWGDriverOpenGL::SetMaterialAlpha(float alpha)
{
    mMaterialAlpha = alpha;
    _ApplyLighting();
}

// Decides which material colours follow the vertex colour. The choice is remembered because
// _ApplyLighting has to repeat it each time the ambient light or the alpha changes.
void cKWGDriverOpenGL::ColorMaterial(bool ambient, bool diffuse)
{
    mbColorMaterialAmbient = ambient;
    mbColorMaterialDiffuse = diffuse;
    // OpenGL has no tracking value for neither, so that case is expressed by turning the tracking
    // off.
    if (!ambient && !diffuse)
    {
        glDisable(GL_COLOR_MATERIAL);
        return;
    }
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, ambient && diffuse ? GL_AMBIENT_AND_DIFFUSE
                                       : ambient          ? GL_AMBIENT
                                                          : GL_DIFFUSE);
}

void cKWGDriverOpenGL::GenTextures(Sint32 n, Uint32* textures)
{
    glGenTextures(n, textures);
}

void cKWGDriverOpenGL::DeleteTextures(Sint32 n, const Uint32* textures)
{
    glDeleteTextures(n, textures);
}

// A name from GenTextures does not count as a texture until it has been bound once.
bool cKWGDriverOpenGL::IsTexture(Uint32 texture)
{
    return glIsTexture(texture) == GL_TRUE;
}

void cKWGDriverOpenGL::PrioritizeTextures(Sint32 n, const Uint32* textures, const float* priorities)
{
    glPrioritizeTextures(n, textures, priorities);
}

bool cKWGDriverOpenGL::AreTexturesResident(Sint32 n, const Uint32* textures, Uint8* residences)
{
    return glAreTexturesResident(n, textures, residences) == GL_TRUE;
}

// Covers the model and projection matrices. SetTextureMatrix selects the texture matrix by itself
// and leaves it selected, so call this again before loading another matrix after it.
void cKWGDriverOpenGL::MatrixMode(Uint32 mode)
{
    if (!_GLInTable(kGLMatrixMode, mode))
        return _StoreError(GL_INVALID_ENUM);
    glMatrixMode(kGLMatrixMode[mode]);
}

void cKWGDriverOpenGL::LoadMatrixf(const float* m)
{
    glLoadMatrixf(m);
}

void cKWGDriverOpenGL::LoadIdentity()
{
    glLoadIdentity();
}

void cKWGDriverOpenGL::SwapBuffers()
{
    // Flushed in every mode, because in a single-buffered one there is no swap to push the drawing
    // out.
    glFlush();
    if (mCurrentMode.doubleBuffered && gOpenGLWindow)
        PXSwapGLBuffers(gOpenGLWindow);
}

void cKWGDriverOpenGL::Enable(Uint32 capability)
{
    if (!_GLInTable(kGLCapability, capability))
        return _StoreError(GL_INVALID_ENUM);
    // Texturing is switched for each unit separately, and the record is what _SetUpTexCoordArrays
    // goes by when it decides which units need coordinates. It must follow each switch, in Disable
    // as well.
    if (capability == kKWGDriverCap_Texture)
        mUnits[mCurrentUnit].texturing = true;
    // A capability without a counterpart is accepted and does nothing; it raises no error.
    if (kGLCapability[capability] != 0)
        glEnable(kGLCapability[capability]);
}

void cKWGDriverOpenGL::Disable(Uint32 capability)
{
    if (!_GLInTable(kGLCapability, capability))
        return _StoreError(GL_INVALID_ENUM);
    if (capability == kKWGDriverCap_Texture)
        mUnits[mCurrentUnit].texturing = false;
    if (kGLCapability[capability] != 0)
        glDisable(kGLCapability[capability]);
}

// An invalid value answers false and also leaves an error, while the capability without a
// counterpart answers false with no error.
bool cKWGDriverOpenGL::IsEnabled(Uint32 capability)
{
    if (!_GLInTable(kGLCapability, capability))
    {
        _StoreError(GL_INVALID_ENUM);
        return false;
    }
    return kGLCapability[capability] != 0 && glIsEnabled(kGLCapability[capability]) == GL_TRUE;
}

void cKWGDriverOpenGL::GetBooleanv(Uint32 parameter, Uint8* out)
{
    if (!_GLInTable(kGLStateParameter, parameter))
        return _StoreError(GL_INVALID_ENUM);
    glGetBooleanv(kGLStateParameter[parameter], out);
}

void cKWGDriverOpenGL::GetIntegerv(Uint32 parameter, Sint32* out)
{
    if (!_GLInTable(kGLStateParameter, parameter))
        return _StoreError(GL_INVALID_ENUM);
    glGetIntegerv(kGLStateParameter[parameter], out);
}

void cKWGDriverOpenGL::GetFloatv(Uint32 parameter, float* out)
{
    if (!_GLInTable(kGLStateParameter, parameter))
        return _StoreError(GL_INVALID_ENUM);
    glGetFloatv(kGLStateParameter[parameter], out);
}

// Returns one error and forgets it. Codes are counted from 1: GL_INVALID_ENUM, 0x500, comes back
// as 1, GL_INVALID_VALUE as 2 and GL_OUT_OF_MEMORY, 0x505, as 6, with 0 for no error.
Uint32 cKWGDriverOpenGL::GetError()
{
    Uint32 error = mError;
    mError = 0;
    // Init sets this flag while there is no context to ask, so the first call after it answers
    // from the stored error alone and makes no OpenGL call.
    if (mbReportStoredOnly)
        mbReportStoredOnly = false;
    else if (error != 0)
        glGetError();
    else
        error = glGetError();
    return error == 0 ? 0 : error - 0x4ff;
}

void cKWGDriverOpenGL::ActiveTexture(Uint32 unit)
{
    // With a single unit there is nothing to switch: unit 0 is accepted in silence and any other
    // number is an error.
    if (!mCurrentMode.multitexture || !gOpenGL.activeTexture)
    {
        if (unit != 0)
            _StoreError(GL_INVALID_VALUE);
        return;
    }
    if (unit >= mUnitCount)
        return _StoreError(GL_INVALID_VALUE);
    // The record must follow OpenGL's selection, because Enable, Disable and SetTexCoordIndex file
    // their settings under this unit.
    mCurrentUnit = unit;
    gOpenGL.activeTexture(GL_TEXTURE0_ARB + unit);
}

void cKWGDriverOpenGL::SetTexCoordIndex(Uint32 index)
{
    // Kept with its generation flag. A value with the flag exceeds the number of sets a vertex
    // has, so _SetUpTexCoordArrays gives such a unit no array.
    mUnits[mCurrentUnit].texCoordIndex = index;
    // The whole eye-space position is generated, as the other drivers pass it: a projection
    // through the texture matrix (the decals') reads the depth and w too, which would
    // otherwise stay 0 and 1.
    static constexpr GLenum kCoordinates[4] = {GL_S, GL_T, GL_R, GL_Q};
    static constexpr GLenum kGenerations[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                               GL_TEXTURE_GEN_Q};
    // The low three bits carry the number of the set and the bits above them how coordinates are
    // made, so the former are masked off before the comparison.
    if ((index & ~7u) == kKWGDriverTexCoordEyeLinear)
        for (int i = 0; i < 4; ++i)
        {
            GLfloat plane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            // The four planes together form an identity matrix: plane 0 is 1 0 0 0 and yields x,
            // plane 1 is 0 1 0 0 and yields y, and so on.
            plane[i] = 1.0f;
            glEnable(kGenerations[i]);
            // OpenGL multiplies each plane by the inverse of the modelview matrix in force at this
            // call. The result is the plain eye-space position when that matrix is the identity at
            // that time.
            glTexGenfv(kCoordinates[i], GL_EYE_PLANE, plane);
            glTexGeni(kCoordinates[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        }
    else
        for (const GLenum generation : kGenerations)
            glDisable(generation);
}

// Acts on the selected texture unit. Null restores the identity, and the texture matrix stays
// selected afterwards, so MatrixMode has to be called before another matrix is loaded.
void cKWGDriverOpenGL::SetTextureMatrix(const float* m, Uint32 inputCount, Uint32 outputCount,
                                        Uint32 flags)
{
    glMatrixMode(GL_TEXTURE);
    if (!m)
    {
        glLoadIdentity();
        return;
    }
    if ((flags & 3) == 1 && inputCount == 4 && outputCount == 2)
    {
        // A two-coordinate transform: the third and fourth outputs pass through.
        GLfloat copy[16];
        std::memcpy(copy, m, sizeof(copy));
        // OpenGL stores matrices by column, so elements 2, 6, 10 and 14 make the third output and
        // 3, 7, 11 and 15 the fourth. Zeroing these and setting 10 and 15 to 1 makes the outputs
        // equal to the third and fourth inputs, while the first two rows stay the caller's.
        for (const int i : {2, 3, 6, 7, 11, 14})
            copy[i] = 0.0f;
        copy[10] = 1.0f;
        copy[15] = 1.0f;
        glLoadMatrixf(copy);
        return;
    }
    // Counts below four that were not handled above load nothing, so the matrix loaded earlier
    // remains in force. Flags of 1 with an input count of 3 end here, for example.
    if (((flags & 1) && inputCount < 4) || ((flags & 2) && outputCount < 4))
        return;
    glLoadMatrixf(m);
}

// Common gate of the four combiner setters. The flag comes from the context's extension list
// through _Activate, and a failed test leaves GL_INVALID_VALUE for GetError.
bool cKWGDriverOpenGL::_CombineSupported()
{
    if (mCurrentMode.textureCombine)
        return true;
    _StoreError(GL_INVALID_VALUE);
    return false;
}

// The channel is 0 for colour and 1 for alpha, and the scale is an index into 1, 2 and 4 rather
// than the factor itself.
void cKWGDriverOpenGL::SetCombineScale(Uint32 channel, Uint32 scale)
{
    if (!_CombineSupported())
        return;
    if (!_GLInTable(kGLCombineScaleName, channel) || !_GLInTable(kGLCombineScale, scale))
        return _StoreError(GL_INVALID_ENUM);
    glTexEnvfv(GL_TEXTURE_ENV, kGLCombineScaleName[channel], &kGLCombineScale[scale]);
}

void cKWGDriverOpenGL::SetCombineOperand(Uint32 argument, Uint32 operand)
{
    if (!_CombineSupported())
        return;
    // The operand is looked up among the blend factors, which contain the source colour and alpha
    // constants that combiner operands use. A factor that is no valid operand passes this check
    // and is left for OpenGL to refuse.
    if (!_GLInTable(kGLCombineOperandArg, argument) || !_GLInTable(kGLBlend, operand))
        return _StoreError(GL_INVALID_ENUM);
    glTexEnvi(GL_TEXTURE_ENV, kGLCombineOperandArg[argument],
              static_cast<GLint>(kGLBlend[operand]));
}

// The argument number selects both the channel and the place: 0 to 3 for colour, 4 to 7 for alpha.
void cKWGDriverOpenGL::SetCombineSource(Uint32 argument, Uint32 source)
{
    if (!_CombineSupported())
        return;
    if (!_GLInTable(kGLCombineSourceArg, argument) || !_GLInTable(kGLCombineSource, source))
        return _StoreError(GL_INVALID_ENUM);
    glTexEnvi(GL_TEXTURE_ENV, kGLCombineSourceArg[argument],
              static_cast<GLint>(kGLCombineSource[source]));
}

// Sets the function for one channel of the selected unit. It shows an effect while that unit's
// environment mode is one of the combine modes, set through TexEnvi.
void cKWGDriverOpenGL::SetCombineMode(Uint32 channel, Uint32 function)
{
    if (!_CombineSupported())
        return;
    if (!_GLInTable(kGLCombineMode, channel) || !_GLInTable(kGLCombineFunction, function))
        return _StoreError(GL_INVALID_ENUM);
    glTexEnvi(GL_TEXTURE_ENV, kGLCombineMode[channel],
              static_cast<GLint>(kGLCombineFunction[function]));
}

void cKWGDriverOpenGL::BindTextureToUnit(Uint32 texture, Uint32 unit)
{
    // The driver's unit follows the selection, so that later unit operations and the
    // coordinate arrays address the unit the texture went to. A refused unit binds nothing:
    // the texture would land on whichever unit happens to be selected.
    const bool single = !mCurrentMode.multitexture || !gOpenGL.activeTexture;
    // In single-texture mode unit 0 passes. With four units, units 0 to 3 pass and 4 is refused
    // before anything is selected.
    if (single ? unit != 0 : unit >= mUnitCount)
        return _StoreError(GL_INVALID_VALUE);
    ActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// Selects the unit in order to ask about it and does not go back, so later unit operations address
// this one.
Uint32 cKWGDriverOpenGL::GetBoundTexture(Uint32 unit)
{
    ActiveTexture(unit);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    return static_cast<Uint32>(bound);
}

// Textures

Uint32 cKWGDriverOpenGL::CreateTexture(Uint32 internalFormat, Uint32 width, Uint32 height,
                                       Uint32 levels, Uint32)
{
    if (!_GLInTable(kGLInternalFormat, internalFormat))
    {
        _StoreError(GL_INVALID_ENUM);
        return 0;
    }
    // A request for 0 levels is treated as one level, so levels - 1 below cannot wrap around.
    levels = std::max<Uint32>(levels, 1);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    Uint32 maxLevels = 1;
    // Counts how often the largest side can be halved. With a limit of 2048 the shift reaches 0 at
    // 12, which allows 12 levels, from 2048 down to 1.
    while ((static_cast<Uint32>(maxSize) >> maxLevels) != 0)
        ++maxLevels;
    // A texture the context cannot hold gets no name, rather than one without storage.
    if (width > static_cast<Uint32>(maxSize) || height > static_cast<Uint32>(maxSize) ||
        levels > maxLevels)
    {
        _StoreError(GL_INVALID_VALUE);
        return 0;
    }
    // The new texture remains bound to the selected unit when the function returns, replacing what
    // was bound there.
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    Uint32 w = width;
    Uint32 h = height;
    for (Uint32 level = 0; level < levels; ++level)
    {
        // The null pointer reserves storage without filling it. The contents are undefined until
        // UpdateTexture brings pixels.
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level),
                     static_cast<GLint>(kGLInternalFormat[internalFormat]), static_cast<GLsizei>(w),
                     static_cast<GLsizei>(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Each side is halved but stays at least 1: 64 x 16 goes on through 32 x 8, 16 x 4, 8 x 2
        // and 4 x 1 to 2 x 1 and 1 x 1.
        w = std::max<Uint32>(w / 2, 1);
        h = std::max<Uint32>(h / 2, 1);
    }
    // The chain ends at its last level: a mipmapped filter on a chain short of one texel would
    // leave the texture incomplete, and OpenGL would draw without it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    return name;
}

// Replaces a rectangle of one existing level, and leaves the texture bound to the selected unit.
// The level's size and format are asked from OpenGL, so the caller does not pass them and a
// mismatch is caught before the pixels are read.
void cKWGDriverOpenGL::UpdateTexture(Uint32 texture, Sint32 level, Sint32 x, Sint32 y, Sint32 width,
                                     Sint32 height, Uint32 pixelFormat, Uint32 pixelType,
                                     Sint32 rowLength, const void* pixels)
{
    if (!_GLInTable(kGLPixelFormat, pixelFormat) || !_GLInTable(kGLPixelType, pixelType))
        return _StoreError(GL_INVALID_ENUM);
    // Old errors are cleared before and after the binding, so that the check below sees nothing
    // but the result of the level query.
    _GLClearErrors();
    glBindTexture(GL_TEXTURE_2D, texture);
    _GLClearErrors();
    GLint levelWidth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &levelWidth);
    // A level that does not exist ends the call without a stored error.
    if (glGetError() != GL_NO_ERROR || levelWidth == 0)
        return;
    GLint levelHeight = 0;
    GLint levelFormat = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &levelHeight);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT, &levelFormat);
    // The rectangle and its bytes come from texture files: one that leaves the level would
    // have the upload read or write past what is there.
    const Sint64 right = static_cast<Sint64>(x) + width;
    const Sint64 bottom = static_cast<Sint64>(y) + height;
    if (x < 0 || y < 0 || width < 0 || height < 0 || right > levelWidth || bottom > levelHeight)
        return _StoreError(GL_INVALID_VALUE);
    // An upload that covers the level can define it anew, while a part has to be written into the
    // existing image. The two need different OpenGL calls.
    const bool whole = x == 0 && y == 0 && width == levelWidth && height == levelHeight;
    if (pixelFormat >= kKWGDriverPixelFormat_DXT1)
    {
        // Blocks cover 4 x 4 pixels; only a level's own edge may cut one.
        const bool onBlocks = x % 4 == 0 && y % 4 == 0 && (width % 4 == 0 || right == levelWidth) &&
                              (height % 4 == 0 || bottom == levelHeight);
        if (!onBlocks)
            return _StoreError(GL_INVALID_VALUE);
        if (!gOpenGL.compressedTexImage2D || !gOpenGL.compressedTexSubImage2D)
            return _StoreError(GL_INVALID_OPERATION);
        // A 4 x 4 block takes 8 bytes in DXT1 and 16 in DXT3 and DXT5.
        const Sint32 blockBytes = pixelFormat <= kKWGDriverPixelFormat_DXT1Alpha ? 8 : 16;
        // Partly filled blocks count whole. For 10 x 6 pixels in DXT1 that is 3 x 2 blocks of 8
        // bytes, or 48 bytes.
        const GLsizei size = ((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
        if (whole)
            gOpenGL.compressedTexImage2D(GL_TEXTURE_2D, level, kGLPixelFormat[pixelFormat], width,
                                         height, 0, size, pixels);
        else
            gOpenGL.compressedTexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height,
                                            kGLPixelFormat[pixelFormat], size, pixels);
        return;
    }
    // The length of a source row in pixels, for a rectangle cut out of a wider image; 0 means rows
    // as wide as the rectangle. The setting stays in OpenGL after the call.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    // The level is defined again in the internal format it already has, so it goes on matching the
    // other levels of its chain.
    if (whole)
        glTexImage2D(GL_TEXTURE_2D, level, levelFormat, width, height, 0,
                     kGLPixelFormat[pixelFormat], kGLPixelType[pixelType], pixels);
    else
        glTexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, kGLPixelFormat[pixelFormat],
                        kGLPixelType[pixelType], pixels);
}

void cKWGDriverOpenGL::SetTextureCombiner(const GDriverCombinerDesc* desc, Uint32 unit)
{
    KWSetTextureCombiner(*this, desc, unit);
}

// Display modes, window and context

Uint32 cKWGDriverOpenGL::GetDisplayModeCount()
{
    return static_cast<Uint32>(mModes.size());
}

void cKWGDriverOpenGL::GetCurrentDisplayMode(GDriverDisplayMode* out)
{
    *out = mCurrentMode;
}

void cKWGDriverOpenGL::GetDisplayMode(Uint32 index, GDriverDisplayMode* out)
{
    // A bad index leaves the caller's structure untouched and stores an error.
    if (index >= mModes.size())
        return _StoreError(GL_INVALID_VALUE);
    *out = mModes[index];
}

// Goes back to having no mode, which an index of 0xffffffff marks. It can be called when no window
// is open, since both of its steps test whether there is something to undo.
void cKWGDriverOpenGL::_LeaveMode()
{
    if (mCurrentMode.index != 0xffffffff && gOpenGLWindow)
    {
        // The loaded functions belong to the context and are forgotten before it goes. Then the
        // context is released before the window it draws into is destroyed.
        gOpenGL = sOpenGLEntryPoints();
        _ReleaseContext();
        PXDestroyWindow(gOpenGLWindow);
        gOpenGLWindow = nullptr;
        mCurrentMode.index = 0xffffffff;
    }
    // Tested apart from the window, and restored after the window has gone. The flag makes sure
    // that a resolution this driver did not change is left alone.
    if (mbResolutionChanged)
    {
        PXRestoreScreenResolution();
        mbResolutionChanged = false;
    }
}

// Closes the current window, if there is one, and opens another for the given mode; -1 just
// closes. After a failure no mode is set and GetError reports GL_OUT_OF_MEMORY, so a caller should
// check the error or the current mode before drawing.
void cKWGDriverOpenGL::SetDisplayMode(Sint32 index, PXWindowProcedure clientProcedure, bool show,
                                      Uint32)
{
    if (index == -1)
        return _LeaveMode();
    // The cast turns negative numbers other than -1 into very large ones, so the one comparison
    // refuses them too.
    if (static_cast<Uint32>(index) >= mModes.size())
        return _StoreError(GL_INVALID_VALUE);
    if (mCurrentMode.index != 0xffffffff)
        _LeaveMode();
    // The procedure and the mode are stored before the window is made, because _WindowProcedure
    // reads both and may be called while the creation is still going on.
    mClientProcedure = clientProcedure ? clientProcedure : PXDefaultWindowProcedure;
    mCurrentMode = mModes[static_cast<Uint32>(index)];

    sPXWindowDesc desc;
    desc.className = kOpenGLClassName;
    desc.title = kOpenGLWindowTitle;
    desc.width = mCurrentMode.width;
    desc.height = mCurrentMode.height;
    desc.pixelFormat.colorBits = mCurrentMode.bitsPerPixel;
    desc.pixelFormat.depthBits = 16;
    // Eight bits of stencil or none, following the mode. The depth buffer is always requested with
    // 16 bits.
    desc.pixelFormat.stencilBits = mCurrentMode.hasStencil ? 8 : 0;
    desc.pixelFormat.doubleBuffered = mCurrentMode.doubleBuffered != 0;
    bool made = false;
    if (mCurrentMode.fullScreen)
    {
        PXGetDesktopDisplaySettings(gOpenGLSavedDesktop);
        // If the display refuses the resolution, no window is attempted and the failure is handled
        // at the end with the others.
        if (PXChangeScreenResolution(mCurrentMode.width, mCurrentMode.height))
        {
            mbResolutionChanged = true;
            // Messages can arrive before the window has its user data. Until then _WindowProcedure
            // finds the driver through this pointer, so it must be set before the window is
            // created.
            gOpenGLDriverUnderConstruction = this;
            desc.style = kPXWindowStyleFullScreen;
            gOpenGLWindow = PXCreateWindow(desc);
            made = gOpenGLWindow && _CreateContext(gOpenGLWindow);
            // Undone in the reverse order of making: context, window, resolution. _CreateContext
            // cleans up nothing itself when it fails.
            if (!made)
            {
                _ReleaseContext();
                PXDestroyWindow(gOpenGLWindow);
                gOpenGLWindow = nullptr;
                PXRestoreScreenResolution();
                mbResolutionChanged = false;
            }
        }
    }
    else
    {
        // The window layer sizes the client area; the frame comes on top of it.
        gOpenGLDriverUnderConstruction = this;
        desc.style = kPXWindowStyleFramed;
        gOpenGLWindow = PXCreateWindow(desc);
        made = gOpenGLWindow && _CreateContext(gOpenGLWindow);
        if (!made)
        {
            _ReleaseContext();
            PXDestroyWindow(gOpenGLWindow);
        }
    }
    // Cleared on each path, also where _CreateContext was never reached or gave up early. Left
    // set, it would claim the messages of later windows for this driver.
    gOpenGLDriverUnderConstruction = nullptr;
    if (!made)
    {
        gOpenGLWindow = nullptr;
        _StoreError(GL_OUT_OF_MEMORY);
        mCurrentMode.index = 0xffffffff;
        return;
    }
    // Needs the window alone, so it can come before _Activate has read the extensions.
    if (show)
        PXShowWindow(gOpenGLWindow);
    _Activate(static_cast<Uint32>(index));
}

// Makes the context current and checks that it can cover the window. On false the window and
// whatever context was made are left to SetDisplayMode to release.
bool cKWGDriverOpenGL::_CreateContext(sPXWindow* window)
{
    // From here on the window itself knows its driver, so _WindowProcedure no longer depends on
    // the global pointer.
    PXSetWindowUserData(window, this);
    gOpenGLContext = PXCreateGLContext(window);
    if (!gOpenGLContext || !PXMakeGLContextCurrent(window, gOpenGLContext))
        return false;
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PXGetWindowClientSize(window, width, height);
    // A client area larger than the biggest viewport could not be drawn in full, so the mode is
    // refused.
    if (width > static_cast<std::uint32_t>(maxViewport[0]) ||
        height > static_cast<std::uint32_t>(maxViewport[1]))
        return false;
    const auto* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    // The blank belongs to the test: a vendor string has to begin with ATI as a separate word.
    // TexImage2D then chooses the table with 8 bits a channel.
    mbATI = vendor && std::strncmp(vendor, "ATI ", 4) == 0;
    // Positions are part of each vertex format here, so this array stays on for the life of the
    // context. Normals and colours start off in a new context, and the two flags are set to match.
    glEnableClientState(GL_VERTEX_ARRAY);
    mbNormalArrayOn = false;
    mbColorArrayOn = false;
    _GLClearErrors();
    gOpenGLDriverUnderConstruction = nullptr;
    return true;
}

// The context is taken off the thread first and deleted afterwards. SetDisplayMode also calls this
// after a failed creation, when there may be no context at all.
void cKWGDriverOpenGL::_ReleaseContext()
{
    PXMakeGLContextCurrent(nullptr, nullptr);
    PXDeleteGLContext(gOpenGLContext);
    gOpenGLContext = nullptr;
}

// Compares whole names. A plain text search in the extension string would also find a name that is
// the beginning of a longer one.
bool cKWGDriverOpenGL::_HasExtension(const char* name) const
{
    return std::find(mExtensions.begin(), mExtensions.end(), name) != mExtensions.end();
}

// Needs the new context to be current, as it asks that context for its extensions and limits. The
// results go into the mode records, where the other methods look before they use a feature.
void cKWGDriverOpenGL::_Activate(Uint32 index)
{
    mExtensions.clear();
    if (const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)))
    {
        // Each space ends a name.
        std::string name;
        for (const char* p = list; *p; ++p)
        {
            if (*p != ' ')
            {
                name += *p;
                continue;
            }
            mExtensions.push_back(name);
            name.clear();
        }
        // The last name may have no space after it and would be lost without this step.
        if (!name.empty())
            mExtensions.push_back(name);
        // Done before any extension is looked up, so a hidden one has its functions left unloaded
        // and its mode flags at 0.
        for (const std::string& hidden : gOpenGLHiddenExtensions)
            mExtensions.erase(std::remove(mExtensions.begin(), mExtensions.end(), hidden),
                              mExtensions.end());
    }
    gOpenGL = sOpenGLEntryPoints();
    // An address is fetched when the extension is listed. A name lookup alone is no proof, since
    // some systems return an address for functions the context does not support.
    if (_HasExtension("GL_ARB_multitexture"))
    {
        _GLLoadEntryPoint(gOpenGL.activeTexture, "glActiveTextureARB");
        _GLLoadEntryPoint(gOpenGL.clientActiveTexture, "glClientActiveTextureARB");
    }
    if (_HasExtension("GL_KTX_buffer_region"))
    {
        _GLLoadEntryPoint(gOpenGL.newBufferRegion, "glNewBufferRegion");
        _GLLoadEntryPoint(gOpenGL.deleteBufferRegion, "glDeleteBufferRegion");
        _GLLoadEntryPoint(gOpenGL.readBufferRegion, "glReadBufferRegion");
        _GLLoadEntryPoint(gOpenGL.drawBufferRegion, "glDrawBufferRegion");
        _GLLoadEntryPoint(gOpenGL.bufferRegionEnabled, "glBufferRegionEnabled");
    }
    if (_HasExtension("GL_ARB_texture_compression"))
    {
        _GLLoadEntryPoint(gOpenGL.compressedTexImage2D, "glCompressedTexImage2DARB");
        _GLLoadEntryPoint(gOpenGL.compressedTexSubImage2D, "glCompressedTexSubImage2DARB");
    }
    const Uint8 multitexture = _HasExtension("GL_ARB_multitexture");
    Uint32 units = 1;
    if (multitexture)
    {
        // Starts at 1, so the count is still usable if the query fails. A context reporting 16
        // units is cut to the size of the record array, and a report below 1 is raised to 1.
        GLint reported = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &reported);
        // The driver keeps records for eight units.
        units = std::clamp<Uint32>(static_cast<Uint32>(std::max<GLint>(reported, 1)), 1, kMaxUnits);
    }
    mUnitCount = units;
    // Written into each mode and not just the active one, so that a caller listing the modes after
    // this sees what the hardware offers.
    for (GDriverDisplayMode& mode : mModes)
    {
        mode.multitexture = multitexture;
        mode.textureCombine = _HasExtension("GL_EXT_texture_env_combine");
        mode.textureCombine4 = _HasExtension("GL_NV_texture_env_combine4");
        mode.fogCoordinate = _HasExtension("GL_EXT_fog_coord");
        // Both are needed: the first brings the upload functions, the second the DXT formats.
        mode.compressedTextures = _HasExtension("GL_ARB_texture_compression") &&
                                  _HasExtension("GL_EXT_texture_compression_s3tc");
        mode.textureUnits = units;
    }
    // Copied a second time because SetDisplayMode took its copy before these flags were known.
    mCurrentMode = mModes[index];
    _RebuildInfo();
}

void cKWGDriverOpenGL::_RebuildInfo()
{
    // Started afresh each time, so switching modes repeatedly does not pile up vendor lines.
    mInfo = kOpenGLInfoHead;
    for (const GLenum which : {GL_VENDOR, GL_RENDERER})
    {
        if (const auto* text = reinterpret_cast<const char*>(glGetString(which)))
            mInfo += text;
        // Added even when the string is missing, so the number of lines stays the same for whoever
        // splits the text.
        mInfo += '\n';
    }
}

// Handles messages of driver windows: it finds the driver object, adjusts the projection on a size
// change and passes the message on to the client's procedure, whose result is returned.
std::intptr_t cKWGDriverOpenGL::_WindowProcedure(sPXWindow* window, const sPXWindowMessage& message)
{
    cKWGDriverOpenGL* driver = gOpenGLDriverUnderConstruction;
    // While a window is being made, the pointer is also written into it, so the lookup works once
    // the global is cleared.
    if (driver)
        PXSetWindowUserData(window, driver);
    else
        driver = static_cast<cKWGDriverOpenGL*>(PXGetWindowUserData(window));
    // Neither source knows a driver, so the message is answered with 0 and goes no further.
    if (!driver)
        return 0;
    if (message.type == kPXWindowMessageSize)
    {
        // A pixel projection with y downwards over the mode's area.
        const auto width = static_cast<GLsizei>(driver->mCurrentMode.width);
        const auto height = static_cast<GLsizei>(driver->mCurrentMode.height);
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // In a 640 x 480 mode the point 0, 0 falls on the upper left corner and 640, 480 on the
        // lower right one. Near 1 and far -1 make the depth scale exactly 1, so z passes through
        // unchanged.
        glOrtho(0, width, height, 0, 1, -1);
        glMatrixMode(GL_MODELVIEW);
    }
    return driver->mClientProcedure ? driver->mClientProcedure(window, message) : 0;
}

// Brings the object into its starting state, lists the modes and registers the window class. It
// opens no window and makes no OpenGL call, as there is no context yet.
void cKWGDriverOpenGL::Init()
{
    // A list that is already filled means the driver is running, and resetting the records now
    // would part them from the open context.
    if (!mModes.empty())
        return;
    mError = 0;
    // Until a context exists glGetError must not be asked, so the first GetError is limited to the
    // stored value.
    mbReportStoredOnly = true;
    mVertexFormat = 0;
    mStride = 0;
    mVertices = nullptr;
    mbColorArrayOn = false;
    mUnitCount = 1;
    mCurrentUnit = 0;
    for (sTextureUnit& unit : mUnits)
        unit = sTextureUnit();
    mCurrentMode.index = 0xffffffff;
    mbResolutionChanged = false;

    sPXDisplaySettings desktop;
    if (!PXGetDesktopDisplaySettings(desktop) || desktop.bitsPerPixel < 15)
        return;
    std::vector<sPXDisplaySettings> settings;
    sPXDisplaySettings setting;
    // The display settings are numbered from 0, and the first number that is refused ends the
    // list.
    for (Uint32 i = 0; PXGetDisplaySettings(i, setting); ++i)
        settings.push_back(setting);
    mModes = BuildDisplayModes(desktop, settings);

    if (PXIsWindowClassRegistered(kOpenGLClassName))
        return _StoreError(GL_OUT_OF_MEMORY);
    if (!PXRegisterWindowClass(kOpenGLClassName, _WindowProcedure))
    {
        mModes.clear();
        _StoreError(GL_OUT_OF_MEMORY);
        return;
    }
    // Remembers that this object made the registration, so that Shutdown does not take away a
    // class registered by someone else.
    mbOwnsWindowClass = true;
}

void cKWGDriverOpenGL::Shutdown()
{
    // The window has to be closed before its class can be unregistered. Going through
    // SetDisplayMode with -1 also restores the screen resolution.
    if (!mModes.empty() && mCurrentMode.index != 0xffffffff)
        SetDisplayMode(-1, nullptr, false, 0);
    // An empty list is what lets a later Init run again.
    mModes.clear();
    // A display that lists no size of its depth leaves no modes, yet the class is taken.
    if (mbOwnsWindowClass)
        PXUnregisterWindowClass(kOpenGLClassName);
    mbOwnsWindowClass = false;
}

// The slope factor is 0, so surfaces are shifted by the same amount whatever their tilt. Being
// unsigned, the value can push depth away from the viewer but not towards it.
void cKWGDriverOpenGL::PolygonOffset(Uint32 units)
{
    glPolygonOffset(0.0f, static_cast<GLfloat>(units));
}

// Shared by the six DrawPixels calls below. They draw nothing, and the caller learns of it through
// GetError, where GL_INVALID_OPERATION comes back as 3.
void cKWGDriverOpenGL::_UnsupportedImageDraw()
{
    _StoreError(GL_INVALID_OPERATION);
}

void cKWGDriverOpenGL::DrawPixels(Sint32, Sint32, Sint32, Sint32, Uint32, Uint32, const void*, bool,
                                  const void*)
{
    _UnsupportedImageDraw();
}

void cKWGDriverOpenGL::DrawPixelsScaled(Sint32, Sint32, Sint32, Sint32, Sint32, Sint32, Uint32,
                                        Uint32, const void*, bool, const void*)
{
    _UnsupportedImageDraw();
}

void cKWGDriverOpenGL::DrawPixelsWithColor(Sint32, Sint32, Sint32, Sint32, Uint32, Uint32,
                                           const void*, bool, const void*, Uint32)
{
    _UnsupportedImageDraw();
}

void cKWGDriverOpenGL::DrawPixelsScaledWithColor(Sint32, Sint32, Sint32, Sint32, Sint32, Sint32,
                                                 Uint32, Uint32, const void*, bool, const void*,
                                                 Uint32)
{
    _UnsupportedImageDraw();
}

void cKWGDriverOpenGL::DrawPixelsWithColor2(Sint32, Sint32, Sint32, Sint32, Uint32, Uint32,
                                            const void*, bool, const void*, Uint32)
{
    _UnsupportedImageDraw();
}

void cKWGDriverOpenGL::DrawPixelsScaledWithColor2(Sint32, Sint32, Sint32, Sint32, Sint32, Sint32,
                                                  Uint32, Uint32, const void*, bool, const void*,
                                                  Uint32)
{
    _UnsupportedImageDraw();
}

// The scissor rectangle is set along with the viewport because glClear ignores the viewport:
// without it a clear would wipe the whole window. OpenGL counts y from the bottom edge here.
void cKWGDriverOpenGL::SetViewport(Sint32 x, Sint32 y, Sint32 width, Sint32 height)
{
    glViewport(x, y, width, height);
    glScissor(x, y, width, height);
    glEnable(GL_SCISSOR_TEST);
}

// Goes back to the full area of the mode and lifts the scissor limit, so clearing reaches the
// whole window again.
void cKWGDriverOpenGL::ResetViewport()
{
    glViewport(0, 0, static_cast<GLsizei>(mCurrentMode.width),
               static_cast<GLsizei>(mCurrentMode.height));
    glDisable(GL_SCISSOR_TEST);
}

void cKWGDriverOpenGL::GetViewport(Sint32 out[4])
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Returns edges and not a size: a viewport at 10, 20 of 100 x 50 comes out as 10, 20, 110, 70.
    // The values do not fit SetViewport as they stand, because that takes a width and a height.
    out[0] = viewport[0];
    out[1] = viewport[1];
    out[2] = viewport[0] + viewport[2];
    out[3] = viewport[1] + viewport[3];
}

// The pointer goes into the driver's own string and is valid until the next mode set rebuilds it
// or the driver is deleted.
const char* cKWGDriverOpenGL::GetDriverInfo()
{
    return mInfo.c_str();
}

Uint32 cKWGDriverOpenGL::GetDriverClassID()
{
    return kKWGDriverOpenGLID;
}

bool cKWGDriverOpenGL::IsReady()
{
    return true;
}

Uint32 cKWGDriverOpenGL::DriverCommand(Uint32, void*)
{
    return 0;
}

// Buffer regions

bool cKWGDriverOpenGL::IsBufferRegionSupported()
{
    // The function being present is not enough; the extension is also asked whether it is usable
    // in the current window.
    return gOpenGL.bufferRegionEnabled && gOpenGL.bufferRegionEnabled() != 0;
}

// Gives 0 when the extension is absent or the kind is unknown, and stores no error.
Uint32 cKWGDriverOpenGL::CreateBufferRegion(Uint32 kind)
{
    if (!gOpenGL.newBufferRegion || !_GLInTable(kGLBufferRegionKind, kind))
        return 0;
    return gOpenGL.newBufferRegion(kGLBufferRegionKind[kind]);
}

void cKWGDriverOpenGL::DeleteBufferRegion(Uint32 handle)
{
    if (gOpenGL.deleteBufferRegion)
        gOpenGL.deleteBufferRegion(handle);
}

// True says that the request was passed on, not that OpenGL accepted it. The last two arguments
// have no use here, as the extension reads from one position alone.
bool cKWGDriverOpenGL::SaveBufferRegion(Uint32 handle, Sint32 x, Sint32 y, Sint32 width,
                                        Sint32 height, Sint32, Sint32)
{
    if (!gOpenGL.readBufferRegion)
        return false;
    gOpenGL.readBufferRegion(handle, x, y, width, height);
    return true;
}

// The destination is separate from the source position, so a saved part can be put back in another
// place.
bool cKWGDriverOpenGL::RestoreBufferRegion(Uint32 handle, Sint32 x, Sint32 y, Sint32 width,
                                           Sint32 height, Sint32 destinationX, Sint32 destinationY)
{
    if (!gOpenGL.drawBufferRegion)
        return false;
    gOpenGL.drawBufferRegion(handle, x, y, width, height, destinationX, destinationY);
    return true;
}

bool cKWGDriverOpenGL::IsBufferRegionValid(Uint32)
{
    return true;
}

bool cKWGDriverOpenGL::BufferRegionQueryA()
{
    return false;
}

bool cKWGDriverOpenGL::BufferRegionQueryB()
{
    return false;
}

// Deletes the object whatever its reference count says, so pointers held elsewhere are dead
// afterwards. Unlike Release it shuts the driver down first.
Uint32 cKWGDriverOpenGL::DestroyDriver()
{
    Shutdown();
    delete this;
    return 0;
}

// Screen capture

cIKWBitmap* cKWGDriverOpenGL::CaptureScreen(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                            cIKWBitmap* image)
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The right and bottom edges are worked out before x and y are raised to 0, so that the part
    // outside is really cut off: x = -10 with a width of 50 gives right = 40 and a width of 40,
    // not 50.
    const Sint64 right = std::min<Sint64>(static_cast<Sint64>(x) + width, viewport[2]);
    const Sint64 bottom = std::min<Sint64>(static_cast<Sint64>(y) + height, viewport[3]);
    x = std::max(x, 0);
    y = std::max(y, 0);
    Sint64 w = right - x;
    Sint64 h = bottom - y;
    // Nothing of the rectangle is on the screen.
    if (w <= 0 || h <= 0)
        return nullptr;
    cKWRefPtr<cIKWBitmap> made;
    // There are three cases. An image that already has pixels must be A8R8G8B8, and the capture is
    // cut to its size; an image without pixels is created further down in the captured size; with
    // no image a new one is made.
    if (image && image->IsCreated())
    {
        cKWPixelFormat format;
        image->GetPixelFormat(format);
        if (format.code != kKWPixelFormat_A8R8G8B8)
            return nullptr;
        w = std::min<Sint64>(w, image->GetWidth());
        h = std::min<Sint64>(h, image->GetHeight());
    }
    else if (!image)
    {
        cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
        cIKWBitmap* fresh = nullptr;
        if (!system || !system->CreateBitmap(&fresh) || !fresh)
            return nullptr;
        // Holds the new bitmap's reference until Detach hands it to the caller. When the caller
        // brought its own image, this stays empty and that image is returned instead.
        made.Attach(fresh);
        image = fresh;
    }
    std::unique_ptr<Uint8[]> buffer(new (std::nothrow) Uint8[static_cast<size_t>(w * h * 3)]);
    // From here on a failure still returns the image, without the captured pixels, so a non-null
    // result alone does not prove that the capture worked.
    if (!buffer)
        return made ? made.Detach() : image;
    // A double-buffered window's front buffer is the window system's: a virtual display hands
    // back black for it. The frame last drawn stays in the back buffer until the next one.
    glReadBuffer(mCurrentMode.doubleBuffered ? GL_BACK : GL_FRONT);
    // Rows are packed without padding. With OpenGL's default of 4, a row of 5 pixels would take 16
    // bytes instead of 15, and the buffer would be too small.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The caller counts y from the top and OpenGL from the bottom. In a viewport 480 high, y = 10
    // with a height of 100 is read from 480 - 10 - 100 = 370.
    glReadPixels(x, static_cast<GLint>(viewport[3] - y - h), static_cast<GLsizei>(w),
                 static_cast<GLsizei>(h), GL_RGB, GL_UNSIGNED_BYTE, buffer.get());
    if (!image->IsCreated() && !image->Create(static_cast<Uint32>(w), static_cast<Uint32>(h),
                                              cKWPixelFormat(kKWPixelFormat_A8R8G8B8)))
        return made ? made.Detach() : image;
    if (!image->Lock(0x8080))
        return made ? made.Detach() : image;
    // The first row read is the lowest on the screen, so it is written to row h - 1 and the
    // picture comes out upright. Alpha is set to full, since three channels were read.
    for (Sint64 r = 0; r < h; ++r)
    {
        const Uint8* pixel = buffer.get() + static_cast<size_t>(r * w * 3);
        for (Sint64 c = 0; c < w; ++c, pixel += 3)
            image->SetPixel(static_cast<Uint32>(c), static_cast<Uint32>(h - 1 - r),
                            0xff000000u | (Uint32(pixel[0]) << 16) | (Uint32(pixel[1]) << 8) |
                                pixel[2]);
    }
    image->Unlock(0x8080);
    return made ? made.Detach() : image;
}

// Lighting

void cKWGDriverOpenGL::EnableLighting(bool on)
{
    if (on)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
}

// Light numbers are consecutive from GL_LIGHT0, so the number is simply added; one beyond the
// context's limit is refused by OpenGL. Light 0 goes off again at the next SetAmbientColor or
// SetMaterialAlpha.
void cKWGDriverOpenGL::EnableLight(Uint32 light, bool on)
{
    if (on)
        glEnable(GL_LIGHT0 + light);
    else
        glDisable(GL_LIGHT0 + light);
}

// Sets the same OpenGL value as SetAmbientColor but does not store it, so the next _ApplyLighting
// replaces it with the stored colour.
void cKWGDriverOpenGL::SetLightModelAmbient(float r, float g, float b, float a)
{
    const GLfloat ambient[4] = {r, g, b, a};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

// A null pointer leaves that colour as it was, so one colour can be changed alone. Each pointer
// that is given must lead to four floats.
void cKWGDriverOpenGL::SetLightColor(Uint32 light, const float* ambient, const float* diffuse,
                                     const float* specular)
{
    const float* colours[3] = {ambient, diffuse, specular};
    for (Uint32 i = 0; i < 3; ++i)
        if (colours[i])
            glLightfv(GL_LIGHT0 + light, kGLLightParam[i], colours[i]);
}

// An unknown parameter is ignored and leaves no stored error, unlike in the state functions above.
void cKWGDriverOpenGL::SetLightParam(Uint32 light, Uint32 which, const float* rgba)
{
    if (_GLInTable(kGLLightParam, which))
        glLightfv(GL_LIGHT0 + light, kGLLightParam[which], rgba);
}

void cKWGDriverOpenGL::LightingReserved8(Uint32, Uint32) {}

void cKWGDriverOpenGL::LightingReserved9(Uint32, Uint32) {}

void cKWGDriverOpenGL::SetMaterial(const float* ambient, const float* diffuse,
                                   const float* specular, const float* emission, float shininess)
{
    const float* colours[4] = {ambient, diffuse, specular, emission};
    // Null pointers keep the colour in force. A colour that follows the vertex colour through
    // ColorMaterial is not held by the value given here.
    for (Uint32 i = 0; i < 4; ++i)
        if (colours[i])
            glMaterialfv(GL_FRONT_AND_BACK, kGLMaterialParam[i], colours[i]);
    // A negative shininess means leave it unchanged, as a plain float has no null to say so.
    if (shininess >= 0.0f)
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

// The number of floats read depends on the parameter: four for the colours, one for shininess.
void cKWGDriverOpenGL::SetMaterialParam(Uint32 which, const float* values)
{
    if (_GLInTable(kGLMaterialParam, which))
        glMaterialfv(GL_FRONT_AND_BACK, kGLMaterialParam[which], values);
}
