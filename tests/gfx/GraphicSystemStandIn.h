#pragma once

// A graphics system service that reports a display format, and a fixture that registers it
// with a framework of its own while a test runs.

#include "framework/cKWFrameWork.h"
#include "framework/cKWSystemService.h"
#include "gfx/2d/KWPixelFormats.h"
#include "gfx/2d/cKWBitmap.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "resdb/cKWPixelFormat.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

class cGraphicSystemStandIn : public cKWSystemService, public cIKWGraphicSystem
{
public:
    cGraphicSystemStandIn() : cKWSystemService(kKWGraphicSystem_SystemServiceID, 1500000) {}

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWGraphicSystemIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWGraphicSystem*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    bool CreateBitmap(cIKWBitmap** out) override
    {
        ++bitmapsMade;
        cIKWUnknown* made = makesBitmaps ? cKWBitmap::Create() : nullptr;
        return made && made->QueryInterface(kKWBitmapIID, reinterpret_cast<void**>(out));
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
    Uint32 GetTotalVideoMemory(Uint32) override { return 0; }

    cKWPixelFormat format{kKWPixelFormat_X1R5G5B5};
    bool makesBitmaps = true;
    int bitmapsMade = 0;
};

// The same system with its driver host, which reports the display's depth.
class cGraphicSystemWithHost : public cGraphicSystemStandIn, public cIKWGraphicDriverHost
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWGraphicDriverHostIID)
            return cGraphicSystemStandIn::QueryInterface(iid, out);
        *out = static_cast<cIKWGraphicDriverHost*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cGraphicSystemStandIn::AddRef(); }
    Uint32 Release() override { return cGraphicSystemStandIn::Release(); }
    cIKWGDriver* GetDriver() override { return nullptr; }
    void GetDisplayPixelLayout(KWDisplayPixelLayout& out) override
    {
        askedFlags = out.flags;
        out.flags = (out.flags & ~0x3fu) | depth;
    }

    Uint32 depth = 32;
    Uint32 askedFlags = 0;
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

    cKWFrameWork frameWork;
    cKWRefPtr<cGraphicSystemStandIn> system;
};
