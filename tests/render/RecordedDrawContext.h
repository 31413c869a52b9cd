#pragma once

#include "render/context/cVYRDrawContext.h"
#include "render/settings/cVYRRenderSettings.h"
#include "tests/render/RecordingDriver.h"

// A draw context as the renderer sets one up, with default render settings, that draws on a
// driver noting its calls.
struct cRecordedDrawContext
{
    cRecordedDrawContext()
    {
        context.SetDriver(&driver);
        context.SetRenderSettings(&settings);
        context.Init();
    }
    cRecordedDrawContext(const cRecordedDrawContext&) = delete;
    cRecordedDrawContext& operator=(const cRecordedDrawContext&) = delete;

    cRecordingDriver driver;
    cVYRRenderSettings settings;
    cVYRDrawContext context;
};
