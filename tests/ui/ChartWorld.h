#pragma once

// The control world with the real font service behind it: DejaVu Sans answers for the chart
// families "arial", "helvetica", "windings" and "dingbats", as the default data set's aliases
// make it do. Charts draw on 32-bit memory surfaces of the test's.
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontSamples.h"

#include "gfx/2d/cKWBitmap.h"
#include "ui/charts/KWWinChart.h"
#include "ui/fonts/cKWFontManager.h"
#include "ui/fonts/cKWGlyphRenderer.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

constexpr Uint32 kChartWhite = 0xffffff;

class cChartWorld : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        fonts->Init();
        fonts->SetGlyphRenderer(renderer.get());
        ASSERT_TRUE(fonts->AddFontFile(cPXString(FontSamples::kDejaVuSans)));
        for (const char* family : {"arial", "helvetica", "windings", "dingbats"})
            fonts->AddAlias(cPXString("DejaVu Sans"), cPXString(family));
        ASSERT_TRUE(frameWork.AddSystemService(fonts.get()));
    }
    void TearDown() override
    {
        for (const cKWRefPtr<KWWinChart>& chart : charts)
            chart->Shutdown();
        charts.clear();
        frameWork.RemoveSystemService(fonts.get());
        fonts->Shutdown();
        cControlDrawWorld::TearDown();
    }

    // A chart of the kind at (0, 0) of the size, kept until the test ends.
    template <typename T>
    T* Make(Sint32 width, Sint32 height)
    {
        T* chart = new T(&manager, manager.GetKeyboardState());
        charts.emplace_back(chart);
        chart->SetArea(0, 0, width, height);
        return chart;
    }
    static cKWRefPtr<cKWBitmap> Surface(Uint32 width, Uint32 height, Uint32 fill = 0x00808080)
    {
        cKWRefPtr<cKWBitmap> surface(new cKWBitmap);
        EXPECT_TRUE(surface->Create(width, height, cKWPixelFormat(kKWPixelFormat_X8R8G8B8)));
        surface->Clear(fill, nullptr);
        return surface;
    }
    static Uint32 At(cIKWBitmap* surface, Sint32 x, Sint32 y)
    {
        return surface->GetPixel(Uint32(x), Uint32(y)) & 0xffffff;
    }
    // Pixels of the area, right and bottom exclusive, that have the colour.
    static Uint32 CountColor(cIKWBitmap* surface, const KWRect& area, Uint32 color)
    {
        Uint32 found = 0;
        for (Sint32 y = std::max(area.top, 0);
             y < std::min<Sint32>(area.bottom, Sint32(surface->GetHeight())); ++y)
            for (Sint32 x = std::max(area.left, 0);
                 x < std::min<Sint32>(area.right, Sint32(surface->GetWidth())); ++x)
                if (At(surface, x, y) == color)
                    ++found;
        return found;
    }
    // Pixels of the area whose channels are all darker than mid grey: text and lines in black.
    static Uint32 CountDark(cIKWBitmap* surface, const KWRect& area)
    {
        Uint32 found = 0;
        for (Sint32 y = std::max(area.top, 0);
             y < std::min<Sint32>(area.bottom, Sint32(surface->GetHeight())); ++y)
            for (Sint32 x = std::max(area.left, 0);
                 x < std::min<Sint32>(area.right, Sint32(surface->GetWidth())); ++x)
            {
                const Uint32 p = At(surface, x, y);
                if (((p >> 16) & 0xff) < 0x60 && ((p >> 8) & 0xff) < 0x60 && (p & 0xff) < 0x60)
                    ++found;
            }
        return found;
    }
    static std::vector<Uint32> Pixels(cIKWBitmap* surface)
    {
        std::vector<Uint32> out;
        for (Uint32 y = 0; y < surface->GetHeight(); ++y)
            for (Uint32 x = 0; x < surface->GetWidth(); ++x)
                out.push_back(surface->GetPixel(x, y));
        return out;
    }

    cKWRefPtr<cKWFontManager> fonts{new cKWFontManager};
    cKWRefPtr<cKWGlyphRenderer> renderer{new cKWGlyphRenderer};
    std::vector<cKWRefPtr<KWWinChart>> charts;
};
