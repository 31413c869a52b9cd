#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWContextBitmap.h"
#include "tests/gfx/DrawTestSupport.h"
#include "tests/gfx/TiledTextureStandIn.h"
#include "ui/cIKWGlyphRenderer.h"

#include <gtest/gtest.h>

namespace
{

// Any object that is not a bitmap.
class cNotABitmap : public cIKWUnknown
{
public:
    // Refusing every interface is what makes a renderer request for this object fail.
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is constant because the object lives on the stack and must not delete itself.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
};

// A factory that never makes a renderer and counts the questions.
class cRefusingFactory : public cIKW2DRendererFactory
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // Counts down without deleting, since the object has static storage.
    Uint32 Release() override { return --refs; }
    bool CreateRenderer(cIKWUnknown*, cIKW2DRenderer**) override
    {
        // Counted before refusing, so a test can tell "asked and declined" from "never asked".
        ++asked;
        return false;
    }

    Uint32 refs = 1;
    int asked = 0;
};

class GraphicsService : public cDrawTest
{
};

} // namespace

TEST_F(GraphicsService, AnswersItsThreeInterfaces)
{
    for (Uint32 iid : {kKWUnknownIID, kKWSystemServiceIID, kKW2DGraphicsServiceIID})
    {
        cKWRefPtr<cIKWUnknown> out;
        EXPECT_TRUE(service->QueryInterface(iid, out.AsPPVoid())) << iid;
    }
    cKWRefPtr<cIKW2DGraphicsService> found;
    ASSERT_TRUE(Get2DGraphicsService(found));
    // The cast compares like with like: an object with several bases can have a different address
    // for each.
    EXPECT_EQ(found.get(), static_cast<cIKW2DGraphicsService*>(service.get()));
}

TEST_F(GraphicsService, TheDefaultFactoryMakesSpanRenderersForBitmapsOnly)
{
    cKWRefPtr<cIKWBitmap> bitmap = Bitmap(4, 4, kKWPixelFormat_R5G6B5);
    cKWRefPtr<cIKW2DRenderer> renderer;
    ASSERT_TRUE(service->CreateRenderer(bitmap, renderer.AsOutParam()));
    EXPECT_TRUE(renderer->SetTarget(bitmap)) << "a renderer of its own, not yet attached";

    cNotABitmap plain;
    // Starting from a known non-null pointer shows that a failed call leaves the output alone,
    // rather than clearing it.
    cIKW2DRenderer* untouched = renderer.get();
    cIKW2DRenderer* out = untouched;
    EXPECT_FALSE(service->CreateRenderer(&plain, &out));
    EXPECT_EQ(out, untouched);
}

TEST_F(GraphicsService, TheFactoryAddedLastIsAskedFirst)
{
    // The service keeps its factories until it goes, after the test body.
    static cRefusingFactory refusing;
    // The static object survives a repeated run in the same process, so its count starts over
    // here.
    refusing.asked = 0;
    // Must come before the refusing factory is added, so that the refusing one is last. The
    // request then goes to the refusing factory, which declines, and on to the recording one. Had
    // the recording factory been asked first, the count would stay 0.
    Record();
    service->AddRendererFactory(&refusing);
    cKWRefPtr<cIKWBitmap> bitmap = Bitmap(2, 2, kKWPixelFormat_A8R8G8B8);
    cKWRefPtr<cIKW2DRenderer> renderer;
    ASSERT_TRUE(service->CreateRenderer(bitmap, renderer.AsOutParam()));
    EXPECT_EQ(refusing.asked, 1);
    EXPECT_EQ(renderer.get(), static_cast<cIKW2DRenderer*>(factory.last.get()))
        << "the recording factory, added after the default one, answers before it";
}

TEST_F(GraphicsService, StaleTexturesGoOnEveryFifthFrame)
{
    cTiledTextureStandIn updatedAt10, everyFrame, never;
    service->RegisterImage(&updatedAt10);
    service->RegisterImage(&everyFrame);
    service->RegisterImage(&never);
    std::vector<Uint32> deletedAt;
    // Each OnIdle advances the frame count by one, so the count equals the loop's frame at the top
    // of every turn.
    for (Uint32 frame = 0; frame <= 20; ++frame)
    {
        EXPECT_EQ(service->GetFrameCount(), frame);
        // Updates come before OnIdle, so the purge at frame 10 sees a texture used in that same
        // frame and spares it. At 15 it is five frames old and goes; at 20 nothing is left to
        // delete, so 15 is the only entry.
        if (frame == 10)
            updatedAt10.Update(frame);
        everyFrame.Update(frame);
        const Uint32 before = updatedAt10.deleted;
        EXPECT_TRUE(service->OnIdle(frame));
        if (updatedAt10.deleted != before)
            deletedAt.push_back(frame);
    }
    EXPECT_EQ(deletedAt, std::vector<Uint32>{15}) << "not at frame 10's purge, at frame 15's";
    EXPECT_EQ(everyFrame.deleted, 0u);
    EXPECT_EQ(never.deleted, 0u) << "a texture without textures has nothing to delete";
    service->UnregisterImage(&updatedAt10);
    service->UnregisterImage(&everyFrame);
    service->UnregisterImage(&never);
}

TEST_F(GraphicsService, TheFrameListRunsTheServiceUntilShutdown)
{
    frameWork.Tick();
    frameWork.Tick();
    EXPECT_EQ(service->GetFrameCount(), 2u);
    service->Shutdown();
    frameWork.Tick();
    EXPECT_EQ(service->GetFrameCount(), 2u);
}

TEST_F(GraphicsService, ALostDeviceTakesEveryTextureAndUnknownTexturesChangeNothing)
{
    cTiledTextureStandIn first, second, stranger;
    service->RegisterImage(&first);
    service->RegisterImage(&second);
    // Removing a texture that was never registered must leave the two registered ones in place.
    service->UnregisterImage(&stranger);
    // Neither texture was ever updated, yet both are told to delete: this path does not look at
    // age or use as the idle purge does.
    service->ReleaseAllTextures();
    EXPECT_EQ(first.deleted, 1u);
    EXPECT_EQ(second.deleted, 1u);
    EXPECT_EQ(stranger.deleted, 0u);

    service->UnregisterImage(&first);
    service->ReleaseAllTextures();
    EXPECT_EQ(first.deleted, 1u) << "an unregistered texture is no longer asked";
    EXPECT_EQ(second.deleted, 2u);
    service->UnregisterImage(&second);
}

TEST_F(GraphicsService, ContextBitmapsNeedASizeAndTheGraphicsSystem)
{
    // Only compared, never dereferenced.
    cIKWBitmap* const sentinel = reinterpret_cast<cIKWBitmap*>(0x1234);
    cIKWBitmap* out = sentinel;
    EXPECT_FALSE(service->CreateContextBitmap(&out, 8, 8, kKWPixelFormat_R5G6B5))
        << "no graphics system makes the bitmap";
    // With a graphics system present, the next refusal can only come from the zero width.
    UseDisplay(kKWPixelFormat_R5G6B5);
    EXPECT_FALSE(service->CreateContextBitmap(&out, 0, 8, kKWPixelFormat_R5G6B5));
    EXPECT_EQ(out, sentinel);

    ASSERT_TRUE(service->CreateContextBitmap(&out, 8, 6, kKWPixelFormat_A8R8G8B8));
    cKWRefPtr<cIKWBitmap> bitmap;
    // Takes over the reference the call handed out, without adding another.
    bitmap.Attach(out);
    EXPECT_EQ(bitmap->GetWidth(), 8u);
    EXPECT_EQ(bitmap->GetHeight(), 6u);
    cKWPixelFormat format;
    bitmap->GetPixelFormat(format);
    // The display is R5G6B5, so this shows that the requested format decides, not the display's.
    EXPECT_EQ(format, cKWPixelFormat(kKWPixelFormat_A8R8G8B8));
    cKWRefPtr<cIKWContextBitmap> context;
    ASSERT_TRUE(bitmap->QueryInterface(kKWContextBitmapIID, context.AsPPVoid()));
    EXPECT_EQ(context->GetBitmap(), bitmap.get());

    // Left, top, right, bottom, with the right edge exclusive: x runs over 2 and 3, so pixel (3,
    // 2) is filled and (4, 2) keeps the first clear.
    const KWRect clip{2, 1, 4, 3};
    ASSERT_TRUE(bitmap->Lock(kKWBitmapLockWrite));
    // A null rectangle clears the whole bitmap, giving the pixels outside the clip a known value.
    EXPECT_TRUE(bitmap->Clear(0, nullptr));
    EXPECT_TRUE(bitmap->Clear(0xff00ff00, &clip));
    EXPECT_EQ(bitmap->GetPixel(2, 1), 0xff00ff00u);
    EXPECT_EQ(bitmap->GetPixel(3, 2), 0xff00ff00u);
    EXPECT_EQ(bitmap->GetPixel(4, 2), 0xff000000u) << "pixel values are drawn opaque";
    EXPECT_EQ(bitmap->GetPixel(1, 1), 0xff000000u);
    bitmap->Unlock(kKWBitmapLockWrite);
}

TEST_F(GraphicsService, TheModuleDirectorMakesItsClassesAndStartsTheService)
{
    // The context bitmap class appears twice because it must answer for both its own interface and
    // the plain bitmap one.
    const struct
    {
        Uint32 classId;
        Uint32 iid;
    } classes[] = {
        {kKW2DDrawContextCID, kKW2DDrawContextIID},
        {kKW2DGraphicsServiceCID, kKW2DGraphicsServiceIID},
        {kKWContextBitmapCID, kKWContextBitmapIID},
        {kKWContextBitmapCID, kKWBitmapIID},
        {kKWTextRendererCID, kKWIIDGlyphRenderer},
        {kKWBitmapCID, kKWBitmapIID},
    };
    for (const auto& c : classes)
    {
        cKWRefPtr<cIKWUnknown> made;
        EXPECT_TRUE(KWGet2DCOMDirector()->GetClassObject(c.classId, c.iid, made.AsPPVoid()))
            << std::hex << c.classId;
        EXPECT_TRUE(made) << std::hex << c.classId;
    }

    // The fixture's service leaves the framework first, so that the lookup below finds the one
    // OnStart makes.
    frameWork.RemoveSystemService(service);
    EXPECT_TRUE(KWGet2DCOMDirector()->OnStart(&com));
    cKWRefPtr<cIKW2DGraphicsService> started;
    ASSERT_TRUE(Get2DGraphicsService(started));
    EXPECT_NE(started.get(), static_cast<cIKW2DGraphicsService*>(service.get()));
    cKWRefPtr<cIKWSystemService> asService;
    ASSERT_TRUE(started->QueryInterface(kKWSystemServiceIID, asService.AsPPVoid()));
    EXPECT_EQ(asService->GetServicePriority(), 1500000);
    // Undoes the registration made by OnStart, through the interface the framework's list takes.
    frameWork.RemoveSystemService(asService);
}
