// A frame of 2,000 placed instances of one two-material textured model of 512 triangles, drawn
// through the model draw lists, the draw context and the OpenGL driver on the offscreen context,
// against a plain OpenGL loop that loads the same matrices, binds the same textures and calls
// glDrawElements over the same arrays on the same context; both end in glFinish. The counter
// gives the ratio. Goal: within 1.5 times the plain loop.
#include "tests/gfx/OpenGLTestSupport.h"
#include "tests/render/ModelTestSupport.h"

#include "render/context/cVYRDrawContext.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cIVYRModelGeometry.h"
#include "render/settings/cVYRRenderSettings.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace
{

using cModelTimer = std::chrono::steady_clock;
// Placed 50 to a row, which makes 40 full rows.
constexpr Uint32 kModelInstances = 2000;
// A grid of 16 x 8 cells, two triangles each, per mesh; two meshes.
constexpr Uint32 kGridX = 16;
// 16 x 8 x 2 gives 256 triangles a mesh, so the two meshes together have 512.
constexpr Uint32 kGridZ = 8;

sTestModel _BenchModel()
{
    sTestModel model;
    model.major = 1;
    model.minor = 5;
    const Uint32 types[2] = {kKWVertexElement_Position, kKWVertexElement_TexCoord1};
    sTestVertexBuffer grid;
    grid.format = static_cast<Sint32>(KWBuildVertexFormat(2, types));
    // Both bounds are inclusive because a row of 16 cells needs 17 vertices: 17 x 9 = 153 in all,
    // well within 16-bit indices.
    for (Uint32 z = 0; z <= kGridZ; ++z)
        for (Uint32 x = 0; x <= kGridX; ++x)
            grid.positions.push_back({Float32(x) * 0.25f, Float32(z) * 0.25f, 0.0f});
    model.vertexBuffers = {grid};
    sTestIndexBuffer indices;
    for (Uint32 z = 0; z < kGridZ; ++z)
        for (Uint32 x = 0; x < kGridX; ++x)
        {
            // The cell's first corner, with b one row of 17 vertices further on. For x = 2, z = 1,
            // a is 19 and b is 36, giving the triangles 19, 20, 36 and 20, 37, 36. Both wind the
            // same way.
            const Uint16 a = static_cast<Uint16>(z * (kGridX + 1) + x);
            const Uint16 b = static_cast<Uint16>(a + kGridX + 1);
            for (const Uint16 i : {a, Uint16(a + 1), b, Uint16(a + 1), Uint16(b + 1), b})
                indices.indices.push_back(i);
        }
    model.indexBuffers = {indices};
    // One run covers the whole index buffer: 128 cells of 6 indices, 768 in all.
    model.primitiveLists = {{{0, 0, static_cast<Uint32>(indices.indices.size())}}};
    // The same two ids are entered in the rig's texture table by sModelScene before the model is
    // read; change them together.
    for (const Sint32 id : {0x100, 0x200})
    {
        sTestMaterial material;
        material.flags = 0x22;
        sTestTexture texture;
        texture.id = id;
        material.textures = {texture};
        model.materials.push_back(material);
    }
    // Both meshes use the same buffers and primitive list and differ only in their material, so
    // each instance needs two draws with a texture change between them.
    model.meshes = {{"a", 0, {{0, 0, 0, 0}}}, {"b", 0, {{0, 0, 0, 1}}}};
    return model;
}

// The offscreen driver, two textures and the placed instances, made once.
struct sModelScene
{
    sModelScene()
    {
        // The last argument 0 keeps a value that is already in the environment, so another video
        // driver can be chosen from outside. It has to be set before the display mode is.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        KWSetFrameWork(&frameWork);
        PXSetDisplaySource(&display);
        driver = _NewDriver();
        stand = new cGraphicSystemStandIn;
        frameWork.AddSystemService(stand);
        driver->Init();
        driver->SetDisplayMode(1, _ClientProcedure, true, 0);
        std::vector<Uint32> pixels(64 * 64, 0xff808080);
        // Both textures get the same grey pixels but separate names, so the binds in the plain
        // loop do switch textures.
        for (Uint32& name : textureNames)
        {
            name = driver->CreateTexture(kKWGDriverInternalFormat_RGBA8, 64, 64, 1, 0);
            driver->UpdateTexture(name, 0, 0, 0, 64, 64, kKWGDriverPixelFormat_BGRA,
                                  kKWGDriverType_UnsignedByte, 64, pixels.data());
        }
        // Reading and placing the model run under the rig's framework, while the driver was set up
        // under this scene's own. The scene's framework is put back below, before the draw context
        // is initialised.
        KWSetFrameWork(&rig.frameWork);
        rig.textures->byId[0x100] = textureNames[0];
        rig.textures->byId[0x200] = textureNames[1];
        bool read = false;
        model = rig.Read(_BenchModel(), read);
        // A missing model or a failed placement leaves fewer than kModelInstances entries. Nothing
        // is reported here; BM_ModelFrame checks the count before it draws.
        for (Uint32 i = 0; model && i < kModelInstances; ++i)
        {
            void* out = nullptr;
            if (!model->CreatePlacedModel(0, &out))
                break;
            cKWRefPtr<cIVYRModelDrawable> placed;
            placed.Attach(static_cast<cIVYRModelDrawable*>(out));
            cVYRModelTransform transform;
            // Instance 123 lands at x = 23, y = 2. Every instance gets its own translation, so
            // neither side can reuse one matrix for all.
            transform.translation[0] = Float32(i % 50);
            transform.translation[1] = Float32(i / 50);
            transform.kind = cVYRModelTransform::kTranslationSet;
            placed->SetTransform(transform);
            instances.push_back(placed);
        }
        KWSetFrameWork(&frameWork);
        context.SetDriver(driver.get());
        context.SetRenderSettings(&settings);
        context.Init();
    }

    // Members are destroyed in reverse order, so the context, instances, model and rig go before
    // the driver, and the display and framework go last. Keep that order when adding a member.
    cKWFrameWork frameWork;
    cTestDisplay display;
    cKWRefPtr<cIKWGDriver> driver;
    cKWRefPtr<cGraphicSystemStandIn> stand;
    Uint32 textureNames[2] = {0, 0};
    cModelReadRig rig;
    cKWRefPtr<cVYRModelResource> model;
    std::vector<cKWRefPtr<cIVYRModelDrawable>> instances;
    cVYRRenderSettings settings;
    cVYRDrawContext context;
};

sModelScene& _Scene()
{
    // Built on the first call and kept until the program ends. The benchmark library may run a
    // benchmark function several times while it settles the iteration count, and this keeps the
    // setup from being repeated.
    static sModelScene scene;
    return scene;
}

void _DrawThroughContext(sModelScene& scene)
{
    for (const cKWRefPtr<cIVYRModelDrawable>& placed : scene.instances)
        placed->Draw(scene.context, 0);
    // Waits until the drawing is done, so the time covers the rendering and none of it spills into
    // the plain loop's share.
    glFinish();
}

// The same matrices, binds and element draws, straight to OpenGL.
void _DrawPlain(sModelScene& scene)
{
    void* out = nullptr;
    if (scene.instances.empty() ||
        !scene.instances[0]->QueryInterface(kVYRModelGeometryIID, &out))
        return;
    // The parts are taken from the first instance and used for all of them, which holds because
    // every instance was placed from the same model.
    auto* parts = static_cast<cIVYRModelGeometry*>(out);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // glLoadMatrixf replaces whichever matrix is current, so the model-view matrix has to be
    // selected before the loop.
    glMatrixMode(GL_MODELVIEW);
    for (const cKWRefPtr<cIVYRModelDrawable>& placed : scene.instances)
    {
        cVYRModelTransform t;
        placed->GetTransform(t);
        // OpenGL takes matrices by column, so each group of four holds one column of the scaled
        // rotation and the last group holds the translation. For instance 123 that last group
        // begins 23, 2.
        const GLfloat m[16] = {t.scale * t.rotation[0][0], t.scale * t.rotation[1][0],
                               t.scale * t.rotation[2][0], 0,
                               t.scale * t.rotation[0][1], t.scale * t.rotation[1][1],
                               t.scale * t.rotation[2][1], 0,
                               t.scale * t.rotation[0][2], t.scale * t.rotation[1][2],
                               t.scale * t.rotation[2][2], 0,
                               t.translation[0], t.translation[1], t.translation[2], 1};
        glLoadMatrixf(m);
        for (Uint32 p = 0; p < parts->GetPartCount(); ++p)
        {
            const cVYRModelPart& part = *parts->GetPart(p);
            const cVYRMaterial& material = *parts->GetMaterial(p);
            glBindTexture(GL_TEXTURE_2D, material.stages[0].texture->names[0]);
            // The arrays are passed as plain memory addresses. A vertex starts with three position
            // floats, 12 bytes, so its texture coordinates begin at byte 12, and the stride steps
            // to the next vertex.
            const Uint8* vertices = part.vertices->data.data();
            glVertexPointer(3, GL_FLOAT, part.vertices->stride, vertices);
            glTexCoordPointer(2, GL_FLOAT, part.vertices->stride, vertices + 12);
            // run.first counts indices, not bytes; adding it to the typed index pointer does the
            // scaling.
            for (const cVYRPrimitive& run : part.primitives->primitives)
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count), GL_UNSIGNED_SHORT,
                               part.indices->indices.data() + run.first);
        }
    }
    glFinish();
    // Gives back the reference obtained through QueryInterface above.
    parts->Release();
}

void BM_ModelFrame(benchmark::State& state)
{
    sModelScene& scene = _Scene();
    if (scene.instances.size() != kModelInstances)
    {
        state.SkipWithError("the scene could not be made");
        return;
    }
    // The first frames build the driver's caches and the texture uploads: keep them out.
    _DrawThroughContext(scene);
    _DrawPlain(scene);
    double ours = 0;
    double plain = 0;
    for (auto _ : state)
    {
        // The middle reading ends one side and starts the other. As each side finishes with
        // glFinish, work queued by the first is not charged to the second.
        const auto start = cModelTimer::now();
        _DrawThroughContext(scene);
        const auto middle = cModelTimer::now();
        _DrawPlain(scene);
        const auto end = cModelTimer::now();
        ours += std::chrono::duration<double>(middle - start).count();
        plain += std::chrono::duration<double>(end - middle).count();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / frames * 1000.0;
    state.counters["plain_ms"] = plain / frames * 1000.0;
    state.counters["ratio"] = plain > 0 ? ours / plain : 0.0;
}
// Runs for at least two seconds, so that single slow frames weigh less in the averages.
BENCHMARK(BM_ModelFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
