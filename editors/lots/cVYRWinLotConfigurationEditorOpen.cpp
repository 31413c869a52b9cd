// Opening a lot in the editor: a new lot or a checked copy of a city's lot, fitted into the plan.

#include "city/VYRCityGlobals.h"
#include "city/cVYRLotConfiguration.h"
#include "city/cVYRLotObject.h"
#include "editors/lots/VYRLotPlan.h"
#include "editors/lots/cVYRWinLotConfigurationEditor.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/view/VYRViewTypes.h"
#include "terrain/cITRNTerrain.h"
#include "ui/controls/cIKWWinBMP.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>

namespace
{

// What the check found first, as the developer is told it.
const char* const kLotEditorRepairReasons[] = {
    "\n\nReason: The family has changed.",
    "\n\nReason: The family is now empty.",
    "\n\nReason: The footprint has changed.",
    "\n\nReason: The footprint was out of bounds and needs to be fixed.",
    "\n\nReason: The center has changed.",
    "\n\nReason: The retaining walls have changed.",
};

} // namespace

// Starts a blank lot and drops the link to the previous one's file, so the next Save meets a key
// type of 0 and asks for a file first.
bool cVYRWinLotConfigurationEditor::NewLot()
{
    mSource.Clear();
    cKWRefPtr<cIVYRLotConfiguration> lot;
    // Without a manager, or when it fails or hands back null, a plain configuration is made here,
    // so the editor still gets a lot to edit.
    if (!mLotConfigurationManager ||
        !mLotConfigurationManager->CreateLotConfiguration(*lot.AsOutParam()) || !lot)
        lot = new cVYRLotConfiguration();
    mLotConfiguration = lot;
    // The selected item points into the lot that was open before, so the selection goes with it.
    SetCurrentItem(nullptr);
    if (mLotConfiguration)
    {
        mLotConfiguration->SetID(0);
        mLotConfiguration->SetName(cPXString("New Lot"));
        mLotConfiguration->SetSize(1, 1);
        mLotConfiguration->SetAngleLimit(5.0f);
        mLotConfiguration->SetMaxSlope(90.0f);
        mLotConfiguration->SetMinSlope(0.0f);
        mLotConfiguration->SetOptionFlagA(false);
    }
    // Comes after the setters, so the starting values don't count as an edit.
    SetModified(false);
    return true;
}

// Loads a copy of the stored lot and has the manager check it against the present data. Until the
// copy has arrived, the open lot stays as it was, so a failed load doesn't replace it.
bool cVYRWinLotConfigurationEditor::LoadLotConfiguration(const cKWPersistResourceKey& key)
{
    if (!mLotConfigurationManager)
        return false;
    cKWRefPtr<cIVYRLotConfiguration> copy;
    if (!mLotConfigurationManager->LoadLotConfigurationCopy(key, *copy.AsOutParam()) || !copy)
        return false;
    // The copy came with its reference.
    mLotConfiguration.Attach(copy.Detach());
    SetCurrentItem(nullptr);
    const Uint32 code = mLotConfigurationManager->ValidateLotConfiguration(mLotConfiguration);
    // A nonzero code means the check found a difference, so the lot counts as edited from the
    // start and the developer is told.
    if (code != 0)
    {
        SetModified(true);
        cPXString text("This lot has components that have changed since the last edit.");
        // Codes count from 1 and the table from 0: code 3 picks entry 2, the footprint reason. A
        // code above 6 shows the message without a reason.
        if (code >= 1 && code <= std::size(kLotEditorRepairReasons))
            text.Append(kLotEditorRepairReasons[code - 1]);
        MessageBox(text.c_str(), kNotice);
    }
    return true;
}

// Opens the lot under the key, or a new one when the key's type is 0. The lot has to be in place
// before the steps below, which read its size and contents.
bool cVYRWinLotConfigurationEditor::OpenLotConfiguration(const cKWPersistResourceKey& key)
{
    RunFirstShowSetup();
    if (key.type == 0 ? !NewLot() : !LoadLotConfiguration(key))
        return false;
    // Save writes to the location kept in mSource, so a stored lot has to be found in its file
    // too. A new lot has none yet.
    if (key.type != 0 && !mSource.FindLocationOfKey(key))
        return false;
    UpdateTitle();
    Uint32 sizeX = 0, sizeZ = 0;
    if (mLotConfiguration)
        mLotConfiguration->GetSize(sizeX, sizeZ);
    // Passes the lot's own size with modify off: nothing shrinks and nothing is marked as edited,
    // but the plan's scale and frame are fitted to it.
    SetLotSize(sizeX, sizeZ, false);
    // With an unchanged size, SetLotSize doesn't clean up, so items stored outside the lot are
    // dropped here. That does mark the lot as modified.
    RemoveItemsOutsideLot();
    PrepareDisplayArea();
    GoTo3DView();
    RebuildDisplayedLot();
    return true;
}

void cVYRWinLotConfigurationEditor::GoTo3DView()
{
    Uint32 sizeX = 2, sizeZ = 2;
    if (mLotConfiguration)
        mLotConfiguration->GetSize(sizeX, sizeZ);
    // Aims near the middle of the lot, moved by two cells on both axes. A 4 by 3 lot gives 4 / 2 +
    // 2 = 4 and, with integer division, 3 / 2 + 2 = 3.
    const Uint32 cellX = sizeX / 2 + 2;
    const Uint32 cellZ = sizeZ / 2 + 2;
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    // Takes the ground height at that corner so the camera looks at the surface; without terrain
    // it uses 0.
    const Float32 h = terrain ? terrain->GetVertexAltitude(cellX, cellZ) : 0.0f;
    cIVYR3DRender* render = VYRGetCurrent3DRender();
    if (cVYRCameraControl* camera = render ? render->GetCameraControl() : nullptr)
        camera->SetTarget(Vec3{kVYRLotCellSize * cellX, h, kVYRLotCellSize * cellZ});
}

// Resizes the lot and fits the plan to it. With modify set, an unchanged size returns early; with
// it clear, the fitting is done regardless and the lot isn't marked as edited here. Sizes are
// stored as Uint8, so they must not exceed 255.
void cVYRWinLotConfigurationEditor::SetLotSize(Uint32 sizeX, Uint32 sizeZ, bool modify)
{
    Uint32 oldX = 0, oldZ = 0;
    if (mLotConfiguration)
        mLotConfiguration->GetSize(oldX, oldZ);
    if (modify && sizeX == oldX && sizeZ == oldZ)
        return;
    // One smaller side is enough: going from 3 by 2 to 2 by 4 counts as shrinking.
    const bool shrinks = sizeX < oldX || sizeZ < oldZ;
    const bool changes = sizeX != oldX || sizeZ != oldZ;
    if (mLotConfiguration)
        mLotConfiguration->SetSize(static_cast<Uint8>(sizeX), static_cast<Uint8>(sizeZ));
    // Must follow SetSize, because the removal reads the new size back from the lot.
    if (shrinks)
        RemoveItemsOutsideLot();
    // A stored size of 0 would divide 0 by 0: the plan is fitted as for one cell.
    const Float32 x = kVYRLotCellSize * std::max<Uint32>(sizeX, 1);
    const Float32 z = kVYRLotCellSize * std::max<Uint32>(sizeZ, 1);
    cIKWWin* view = mLotView ? mLotView->GetWindow() : nullptr;
    const Sint32 width = view ? view->GetWidth() - kVYRLotPlanMargin : 0;
    const Sint32 height = view ? view->GetHeight() - kVYRLotPlanMargin : 0;
    // A view without room inside its margin keeps the scale it had.
    if (width > 0 && height > 0)
    {
        const Float32 a = static_cast<Float32>(width) / static_cast<Float32>(height);
        const Float32 r = x / z;
        // The scale is lot length per pixel. In a 400 by 200 view, a is 2: a 3 by 1 lot has r = 3
        // and is scaled by its width, while a 1 by 1 lot is scaled by its height.
        mScale = ((a <= 1.0f && r < a) || (a > 1.0f && r > a)) ? x / static_cast<Float32>(width)
                                                               : z / static_cast<Float32>(height);
        // The view can't be null here, since a missing one gives a width of 0.
        if (cIKWWin* frame = FindWindowByID(kVYRLotEditorFrameID))
        {
            // The view's left inset in the frame serves as the border on all four sides, hence 2 *
            // d. The top left corner stays put and only the right and bottom edges move.
            const Sint32 d = view->GetLeft() - frame->GetLeft();
            const Sint32 left = frame->GetLeft(), top = frame->GetTop();
            frame->SetArea(left, top, left + VYRLotPlanPixel(x, mScale) + kVYRLotPlanMargin + 2 * d,
                           top + VYRLotPlanPixel(z, mScale) + kVYRLotPlanMargin + 2 * d);
        }
    }
    if (modify && changes)
        SetModified(true);
    RefreshPlan();
}

// Drops buildings, props, flora and fences beyond the lot's present size, and returns whether
// anything went. Objects of other types stay wherever they are.
bool cVYRWinLotConfigurationEditor::RemoveItemsOutsideLot()
{
    if (!mLotConfiguration)
        return false;
    Uint32 sizeX = 0, sizeZ = 0;
    mLotConfiguration->GetSize(sizeX, sizeZ);
    const Float32 w = kVYRLotCellSize * sizeX;
    const Float32 d = kVYRLotCellSize * sizeZ;
    std::vector<cVYRLotObject>& objects = mLotConfiguration->GetObjects();
    const size_t before = objects.size();
    const bool hadCurrent = mCurrentItem != nullptr;
    std::erase_if(objects,
                  [w, d](const cVYRLotObject& object)
                  {
                      const bool placed = object.type == kVYRLotObjectBuilding ||
                                          object.type == kVYRLotObjectProp ||
                                          object.type == kVYRLotObjectFlora;
                      // Only a box wholly past an edge goes; one that straddles or just touches
                      // the edge is kept.
                      return placed && (object.minX > w || object.maxX < 0.0f || object.minZ > d ||
                                        object.maxZ < 0.0f);
                  });
    std::vector<cVYRLotExtraEntry>& fences = mLotConfiguration->GetExtraEntries();
    const size_t fencesBefore = fences.size();
    std::erase_if(fences,
                  [sizeX, sizeZ](const cVYRLotExtraEntry& fence)
                  {
                      // A fence on the far edge stays: on a lot 3 cells wide, 3 is kept and 4
                      // goes. Both sides are compared as signed, so a byte of 0xFF reads as -1 and
                      // is kept; an unsigned comparison would turn it into a huge number.
                      return static_cast<Sint8>(fence[2]) > static_cast<Sint32>(sizeX) ||
                             static_cast<Sint8>(fence[3]) > static_cast<Sint32>(sizeZ);
                  });
    const bool removed = objects.size() != before || fences.size() != fencesBefore;
    if (removed)
    {
        // The vector moved its elements: a kept pointer would name another object.
        if (hadCurrent)
            SetCurrentItem(nullptr);
        SetModified(true);
    }
    return removed;
}
