/*
 * Lets a test check one piece of 2D drawing twice, as a list of text entries and as finished
 * pixels. The fixture installs the global framework and object factory, starts the graphics
 * service and undoes this in reverse order. After Record, the service can take renderers from the
 * recording factory, which keeps a reference to the newest one so its log outlives the draw
 * context. A recording renderer writes an entry and then, with a few exceptions, passes the call
 * to its inner span renderer. Record has to run before the renderer under test is made.
 */
#pragma once

// The 2D drawing road in tests: a framework with the 2D graphics service, an object factory over
// the 2D module's director, memory bitmaps, and a renderer that writes down what the draw context
// asks of it, drawing through a span renderer when it has a target.

#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "gfx/2d/cIKW2DRendererFactory.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "gfx/2d/cKW2DDrawContext.h"
#include "gfx/2d/cKW2DGraphicsService.h"
#include "gfx/2d/cKWBitmap.h"
#include "gfx/blit/cKWSpanRenderer.h"
#include "tests/gfx/GraphicSystemStandIn.h"
#include "util/cKWRefPtr.h"

#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

// Makes the 2D module's classes, and other classes through a function the test gives.
class cDrawTestCOM : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are constant because the object is a plain member of the fixture, so releasing it
    // must not delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        *out = nullptr;
        // The test's function is asked first, so it can replace a class of the 2D module as well
        // as add new ones. When it returns false the director gets the request, and its answer is
        // final.
        if (other && other(classId, iid, out))
            return true;
        return KWGet2DCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

    std::function<bool(Uint32, Uint32, void**)> other;
};

// How a recording renderer answers DrawPrimitive.
enum class eRecordedAnswers
{
    // As the span renderer: triangles, quads and polygons while antialiasing is on.
    kSoftware,
    // Every primitive drawn.
    kAll,
    // Every type unknown.
    kNone,
};

class cRecordingRenderer : public cIKW2DRenderer
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID && iid != kKW2DRendererIID)
            return false;
        *out = static_cast<cIKW2DRenderer*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    // The count starts at zero and the first holder raises it to one. Releasing at one or zero
    // deletes the object, so the count never wraps below zero.
    Uint32 Release() override
    {
        if (refs > 1)
            return --refs;
        delete this;
        return 0;
    }

    bool SetTarget(cIKWUnknown* bitmap) override
    {
        Log("target");
        return inner->SetTarget(bitmap);
    }
    void ReleaseTarget() override
    {
        Log("release target");
        inner->ReleaseTarget();
    }
    // Not logged, so reading the target's size leaves no entry among the calls a test compares.
    void GetTargetRect(KWRect& out) const override { inner->GetTargetRect(out); }
    void SetClipRect(const KWRect& clip) override
    {
        Log("clip " + Rect(clip));
        inner->SetClipRect(clip);
    }
    void SetColors(Uint32 first, Uint32 count, const Uint32* argb) override
    {
        std::ostringstream text;
        // The hex switch comes after the two counts, so they stay decimal while the colours are
        // hexadecimal without a prefix. Setting one colour 0xffff0000 at index 0 logs "colors 0 1
        // ffff0000".
        text << "colors " << first << " " << count << std::hex;
        for (Uint32 i = 0; i < count; ++i)
            text << " " << argb[i];
        Log(text.str());
        inner->SetColors(first, count, argb);
    }
    void SetBlendMode(Sint32 mode) override
    {
        Log("blend " + std::to_string(mode));
        inner->SetBlendMode(mode);
    }
    void SetModulate(bool modulate) override
    {
        Log(std::string("modulate ") + (modulate ? "on" : "off"));
        inner->SetModulate(modulate);
    }
    void SetAntialias(bool on) override
    {
        Log(std::string("antialias ") + (on ? "on" : "off"));
        antialias = on;
        inner->SetAntialias(on);
    }
    // Recorded only: the inner renderer never hears of the width, so it cannot affect the pixels a
    // test compares.
    void SetLineWidth(float width) override { Log("width " + Number(width)); }
    void SetGradient(const float* gradient, float x0, float y0) override
    {
        Log(gradient ? "gradient" : "no gradient");
        inner->SetGradient(gradient, x0, y0);
    }
    bool SetSource(cIKWUnknown* bitmap, float x, float y, float scaleX, float scaleY,
                   KWRect& out) override
    {
        if (!bitmap)
        {
            Log("no source");
            return inner->SetSource(bitmap, x, y, scaleX, scaleY, out);
        }
        Log("source " + Number(x) + " " + Number(y) + " " + Number(scaleX) + " " + Number(scaleY));
        // Set before the refusal check, so a test can see which bitmap was offered even when it
        // was turned down. The cast is unchecked, so callers must pass a bitmap.
        lastSource = static_cast<cIKWBitmap*>(bitmap);
        if (refusesSources)
        {
            // Clears the inner source before refusing; otherwise a source from an earlier call
            // would stay in force for the next primitive.
            inner->SetSource(nullptr, 0, 0, 1, 1, out);
            return false;
        }
        return inner->SetSource(bitmap, x, y, scaleX, scaleY, out);
    }
    void ClearTileRect() override
    {
        Log("no tile");
        inner->ClearTileRect();
    }
    void SetTileRect(const KWRect& tile) override
    {
        Log("tile " + Rect(tile));
        inner->SetTileRect(tile);
    }
    void Flush() override { Log("flush"); }
    void UnlockTarget() override
    {
        Log("unlock");
        inner->UnlockTarget();
    }
    void LockTarget() override
    {
        Log("lock");
        inner->LockTarget();
    }
    bool GetTargetDesc(KWSurfaceDesc& out) const override
    {
        // With showsPixels off the caller gets an empty description and false, as from a target
        // whose pixels cannot be reached directly.
        if (!showsPixels)
        {
            out = {};
            return false;
        }
        return inner->GetTargetDesc(out);
    }
    void ReleaseTargetDesc() override { Log("release desc"); }
    Uint32 DrawPrimitive(Uint32 type, const KWPoint2f* vertices, Sint32 count) override
    {
        std::string text = "prim " + std::to_string(type);
        for (Sint32 i = 0; i < count; ++i)
            text += " " + Number(vertices[i].x) + "," + Number(vertices[i].y);
        Log(text);
        // For kAll and kNone the answer is given without touching the inner renderer, so the entry
        // is the only trace and the bitmap stays as it was. Only kSoftware goes on to draw.
        switch (answers)
        {
            case eRecordedAnswers::kAll:
                return kKW2DRendererDrawn;
            case eRecordedAnswers::kNone:
                return kKW2DRendererUnknownType;
            case eRecordedAnswers::kSoftware:
                break;
        }
        return inner->DrawPrimitive(type, vertices, count);
    }
    void DrawSpans(const KWSpan* spans, Uint32 count) override
    {
        std::string text = "spans";
        // Each span is written as the high half of start, then the low halves of start and end. A
        // start of 0x00050002 with an end of 0x0005000a becomes "5:2-10"; the high half of end is
        // not shown.
        for (Uint32 i = 0; i < count; ++i)
            text += " " + std::to_string(spans[i].start >> 16) + ":" +
                    std::to_string(spans[i].start & 0xffff) + "-" +
                    std::to_string(spans[i].end & 0xffff);
        Log(text);
        inner->DrawSpans(spans, count);
    }

    // The entries that begin with the prefix.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        // The match is anchored at the start of the entry, so "lock" does not find "unlock" and
        // "source" does not find "no source". An empty prefix returns the whole log.
        std::vector<std::string> found;
        for (const std::string& entry : log)
            if (entry.compare(0, prefix.size(), prefix) == 0)
                found.push_back(entry);
        return found;
    }
    static std::string Number(float value)
    {
        // Stream formatting drops trailing zeros, so 1.0f reads "1" and 0.5f reads "0.5", where
        // std::to_string would give "1.000000".
        std::ostringstream text;
        text << value;
        return text.str();
    }
    static std::string Rect(const KWRect& rect)
    {
        return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
               std::to_string(rect.right) + "," + std::to_string(rect.bottom);
    }
    void Log(const std::string& entry) { log.push_back(entry); }

    Uint32 refs = 0;
    std::vector<std::string> log;
    eRecordedAnswers answers = eRecordedAnswers::kSoftware;
    bool showsPixels = true;
    // The factory does not copy this setting, so a test sets it on the renderer itself once that
    // exists.
    bool refusesSources = false;
    bool antialias = false;
    // A plain pointer that does not keep the bitmap alive; use it only while the test still holds
    // the bitmap.
    cIKWBitmap* lastSource = nullptr;
    cKWRefPtr<cKWSpanRenderer> inner{new cKWSpanRenderer};
};

// Makes recording renderers and keeps the last one made.
class cRecordingFactory : public cIKW2DRendererFactory
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    // The bitmap is ignored, so the factory accepts every target. Settings are copied at this
    // moment, and changing them on the factory later does not reach renderers already made.
    bool CreateRenderer(cIKWUnknown*, cIKW2DRenderer** out) override
    {
        ++made;
        last = new cRecordingRenderer;
        last->answers = answers;
        last->showsPixels = showsPixels;
        // This reference belongs to the caller and is separate from the one held in last.
        last->AddRef();
        *out = last.get();
        return true;
    }

    // The starting count stands for the fixture that owns the factory as a member; Release only
    // counts and never deletes.
    Uint32 refs = 1;
    int made = 0;
    eRecordedAnswers answers = eRecordedAnswers::kSoftware;
    bool showsPixels = true;
    cKWRefPtr<cRecordingRenderer> last;
};

class cDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both globals are set before the service is registered and started, so that lookups made
        // during those steps find this test's objects.
        KWSetFrameWork(&frameWork);
        KWSetCOM(&com);
        ASSERT_TRUE(frameWork.AddSystemService(service));
        ASSERT_TRUE(service->Init());
    }
    void TearDown() override
    {
        // The service shuts down while the framework and object factory are still installed; they
        // are cleared last. The display system is removed only if UseDisplay made one.
        service->Shutdown();
        frameWork.RemoveSystemService(service);
        if (system)
            frameWork.RemoveSystemService(system);
        KWSetCOM(nullptr);
        KWSetFrameWork(nullptr);
    }

    // Renderers come from the recording factory from now on.
    void Record(eRecordedAnswers answers = eRecordedAnswers::kSoftware)
    {
        factory.answers = answers;
        service->AddRendererFactory(&factory);
    }
    // A graphics system whose display has the format.
    void UseDisplay(Uint32 code)
    {
        system = new cGraphicSystemStandIn;
        // The format is in place before registration, so whoever finds the system through the
        // framework already sees it.
        system->format = cKWPixelFormat(code);
        ASSERT_TRUE(frameWork.AddSystemService(system));
    }
    static cKWRefPtr<cIKWBitmap> Bitmap(Uint32 width, Uint32 height, Uint32 code, Uint32 fill = 0)
    {
        cKWRefPtr<cIKWBitmap> bitmap(new cKWBitmap);
        // EXPECT is used because ASSERT needs a function returning void. A failed Create is
        // reported here and the test carries on.
        EXPECT_TRUE(bitmap->Create(width, height, cKWPixelFormat(code)));
        bitmap->Clear(fill, nullptr);
        return bitmap;
    }
    static cKWRefPtr<cKW2DDrawContext> Context(cIKWBitmap* target)
    {
        cKWRefPtr<cKW2DDrawContext> context(new cKW2DDrawContext);
        context->SetTarget(target);
        return context;
    }
    // Rows of the bitmap, each pixel a character: '.' for the value 0, '#' for the given one, '?'
    // for any other.
    static std::vector<std::string> Picture(const cIKWBitmap& bitmap, Uint32 value)
    {
        std::vector<std::string> rows;
        for (Uint32 y = 0; y < bitmap.GetHeight(); ++y)
        {
            std::string row;
            for (Uint32 x = 0; x < bitmap.GetWidth(); ++x)
            {
                const Uint32 pixel = bitmap.GetPixel(x, y);
                // Zero is tested first, so passing 0 as the value never yields '#'. With value 7,
                // the pixels 0, 7, 9 give ".#?".
                row += pixel == 0 ? '.' : pixel == value ? '#' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }

    cKWFrameWork frameWork;
    cDrawTestCOM com;
    cKWRefPtr<cKW2DGraphicsService> service{new cKW2DGraphicsService};
    cRecordingFactory factory;
    cKWRefPtr<cGraphicSystemStandIn> system;
};
