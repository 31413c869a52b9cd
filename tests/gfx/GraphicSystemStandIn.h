#pragma once

// A graphics system service that reports a display format, and a fixture that registers it
// with a framework of its own while a test runs.

#include "framework/cKWFrameWork.h"
#include "framework/cKWSystemService.h"
#include "gfx/2d/KWPixelFormats.h"
#include "gfx/2d/cKWBitmap.h"
#include "gfx/platform/cKWGraphicSystemW32.h"
#include "resdb/cKWPixelFormat.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

// The platform's graphics system, not started, with a display format and a desktop of the
// test's choice and without its driver host.
class cGraphicSystemStandIn : public cKWGraphicSystemW32
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kKWGraphicDriverHostIID)
            return false;
        return cKWGraphicSystemW32::QueryInterface(iid, out);
    }
    bool CreateBitmap(cIKWBitmap** out) override
    {
        ++bitmapsMade;
        return makesBitmaps && cKWGraphicSystemW32::CreateBitmap(out);
    }
    void GetPixelFormat(cKWPixelFormat* out) override { *out = format; }
    bool SplitDisplayColor(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) override
    {
        return KWSplitColor(format.code, value, red, green, blue);
    }
    void GetDesktopMode(Uint32 out[3]) override
    {
        out[0] = 1024;
        out[1] = 768;
        out[2] = 32;
    }

    cKWPixelFormat format{kKWPixelFormat_X1R5G5B5};
    bool makesBitmaps = true;
    int bitmapsMade = 0;
};

// The same system with its driver host, which reports the display's depth.
class cGraphicSystemWithHost : public cGraphicSystemStandIn
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        return cKWGraphicSystemW32::QueryInterface(iid, out);
    }
    void GetDisplayPixelLayout(KWDisplayPixelLayout& out) override
    {
        askedFlags = out.flags;
        out.flags = (out.flags & ~0x3fu) | depth;
    }

    Uint32 depth = 32;
    Uint32 askedFlags = 0;
};

// The system with its driver host, whose current driver is the test's.
class cGraphicSystemWithDriver : public cGraphicSystemWithHost
{
public:
    cIKWGDriver* GetDriver() override { return driver; }
    cIKWGDriver* driver = nullptr;
};

class cGraphicSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { KWSetFrameWork(&frameWork); }
    void TearDown() override
    {
        if (system)
            frameWork.RemoveSystemService(system);
        KWSetFrameWork(nullptr);
    }
    void Register(cGraphicSystemStandIn* stand)
    {
        system = stand;
        ASSERT_TRUE(frameWork.AddSystemService(system));
    }
    void RegisterWithDriver(cIKWGDriver* driver)
    {
        auto* withDriver = new cGraphicSystemWithDriver;
        withDriver->driver = driver;
        Register(withDriver);
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cGraphicSystemStandIn> system;
};
