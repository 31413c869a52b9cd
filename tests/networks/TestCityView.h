#pragma once

#include "gameui/cIVYRView3DWin.h"
#include "util/cIKWString.h"

#include <string>
#include <vector>

// A city view over flat ground: screen positions are world x and z, the picked height is what
// the test sets.
class cTestCityView : public cIVYRView3DWin
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Pick(Sint32 screenX, Sint32 screenY, Float32 (&point)[3], Uint32) override
    {
        point[0] = static_cast<Float32>(screenX);
        point[1] = height;
        point[2] = static_cast<Float32>(screenY);
        return picks;
    }
    bool PickAtHeight(Sint32 screenX, Sint32 screenY, Float32 planeHeight,
                      Float32 (&point)[3]) override
    {
        planes.push_back(planeHeight);
        point[0] = static_cast<Float32>(screenX);
        point[1] = planeHeight;
        point[2] = static_cast<Float32>(screenY);
        return true;
    }
    void SetPointerText(Uint32 id, Sint32, Sint32, const cIKWString& text, Uint32) override
    {
        pointerId = id;
        pointerText = text.ToChar();
    }
    void ClearPointerText(Uint32 id) override
    {
        if (id == pointerId)
            pointerText.clear();
        ++clears;
    }
    void SetCostDisplay(bool on) override { costDisplay = on; }
    void ShowCost(Sint64 cost) override
    {
        shownCost = cost;
        costDisplay = true;
    }

    cVYRViewInputControl* GetCurrentInputControl() const override { return current; }
    bool PopInputControl(bool quiet) override
    {
        pops.push_back(quiet);
        return current != nullptr;
    }
    void OnControlDragBegin() override { ++dragBegins; }
    Uint32 GetCameraRotation() const override { return cameraRotation; }

    Float32 height = 0.0f;
    bool picks = true;
    std::vector<Float32> planes;
    Uint32 pointerId = 0;
    std::string pointerText;
    int clears = 0;
    bool costDisplay = false;
    Sint64 shownCost = -1;
    cVYRViewInputControl* current = nullptr;
    std::vector<bool> pops;
    int dragBegins = 0;
    Uint32 cameraRotation = 0;
};
