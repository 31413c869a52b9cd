#include "networks/placement/cVYRIntersectionPlacementControl.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "effects/cIVYREffectsManager.h"
#include "gameui/cIVYRView3DWin.h"
#include "gfx/platform/cIKWCanvas.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "networks/rules/IntersectionRule.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr Float32 kIntersectionControlCell = 16.0f;
// The tool whose cells the rules are laid into.
constexpr Uint32 kIntersectionControlToolType = kVYRNetworkHighway;

const IntersectionRule* _IntersectionControlRule(Uint32 id)
{
    const auto it = gIntersectionRules.find(id);
    return it == gIntersectionRules.end() ? nullptr : &it->second;
}

} // namespace

cVYRIntersectionPlacementControl::cVYRIntersectionPlacementControl(Uint32 ruleId) : mRuleId(ruleId)
{
    mControlId = kIdNoPlacement;
}

cVYRIntersectionPlacementControl::~cVYRIntersectionPlacementControl() = default;

cIVYRNetworkPlacementTool* cVYRIntersectionPlacementControl::_Tool()
{
    auto* networks = VYRGetCachedCitySubsystemAs<cIVYRNetworkManager>(kVYRSubsystemNetworkManager);
    return networks ? networks->GetNetworkTool(kIntersectionControlToolType, false) : nullptr;
}

bool cVYRIntersectionPlacementControl::RuleFitsCity(const IntersectionRule& rule, Sint32 x,
                                                    Sint32 z, Sint32 cellsX, Sint32 cellsZ) const
{
    return cellsX > 0 && cellsZ > 0 &&
           rule.IsInsideCity(x, z, static_cast<Uint32>(cellsX), static_cast<Uint32>(cellsZ));
}

bool cVYRIntersectionPlacementControl::TryRule(cIVYRNetworkPlacementTool& tool, Sint32 x, Sint32 z,
                                               Uint32 ruleId, bool build)
{
    auto* placement = dynamic_cast<cVYRNetworkPlacementTool*>(&tool);
    return placement && placement->PlaceIntersectionAt(static_cast<Uint32>(x),
                                                       static_cast<Uint32>(z), ruleId, build);
}

bool cVYRIntersectionPlacementControl::Init()
{
    if (mbInitialized)
        return true;
    mCursorId = kIdNoPlacement;
    const bool result = cVYRViewInputControl::Init();
    InitNetworkInput();
    return result;
}

bool cVYRIntersectionPlacementControl::Shutdown()
{
    if (!mbInitialized)
        return true;
    ClearTooltip(kTooltipId);
    ShutdownNetworkInput();
    _DropPreview();
    return cVYRViewInputControl::Shutdown();
}

void cVYRIntersectionPlacementControl::_DropPreview()
{
    if (mpPreview)
        mpPreview->Stop(0);
    mpPreview.Reset();
    mPreviewName.clear();
}

void cVYRIntersectionPlacementControl::_CollectRing()
{
    mRing.clear();
    // A ring from a plug-in's rules may not lead back to its start: no rule is walked twice.
    Uint32 id = mRuleId;
    do
    {
        const IntersectionRule* rule = _IntersectionControlRule(id);
        if (!rule || std::any_of(mRing.begin(), mRing.end(),
                                 [id](const tRingRule& walked) { return walked.first == id; }))
            break;
        mRing.emplace_back(id, rule);
        id = rule->nextRotation;
    } while (id != mRuleId);
}

bool cVYRIntersectionPlacementControl::_Search(cIVYRNetworkPlacementTool* tool, Sint32 hoveredX,
                                               Sint32 hoveredZ)
{
    if (!tool)
        return false;
    const cIVYRCity* city = VYRGetCity();
    const Sint32 cellsX = city ? city->GetCellCountX() : 0;
    const Sint32 cellsZ = city ? city->GetCellCountZ() : 0;
    // Every probe walks the same ring, so it is looked up once.
    _CollectRing();
    for (const auto& probe : kProbes)
        for (const auto& [id, rule] : mRing)
        {
            const Sint32 x = hoveredX - rule->handleX + probe[0];
            const Sint32 z = hoveredZ - rule->handleZ + probe[1];
            if (!RuleFitsCity(*rule, x, z, cellsX, cellsZ))
                continue;
            tool->Reset();
            const bool placed = TryRule(*tool, x, z, id, false);
            if (!placed && rule == mpCurrentRule && tool->HasFailureReason())
            {
                cPXString text;
                tool->GetFailureReasonText(text);
                mTooltip = text.ToChar();
            }
            if (placed)
                mCost = static_cast<Sint64>(tool->EstimateCost());
            if (!mpCurrentRule || placed)
                mpCurrentRule = rule;
            tool->Reset();
            if (placed)
            {
                mCellX = x;
                mCellZ = z;
                mRuleId = id;
                return true;
            }
        }
    return false;
}

void cVYRIntersectionPlacementControl::_ShowTooltip()
{
    cIVYRView3DWin* view = GetView();
    if (mbPlaceable)
    {
        cPXString text;
        if (!cVYRLocalizedString::Load(text, kVYRNetworkFailureTextGroup,
                                       mpCurrentRule->placeQueryText, nullptr))
            text.FromChar(kMissingText);
        mTooltip = text.ToChar();
        SetCursor(kIdPlacement);
        if (view)
        {
            view->SetToolTip(kTooltipId, 0, &text, nullptr, 0);
            view->ShowAmountLabel(VYRCostLabelAmount(mCost));
        }
        return;
    }
    if (view)
    {
        view->FreezeCostLabel(false);
        if (mTooltip.empty())
            view->RemoveToolTip(kTooltipId);
        else
        {
            const cPXString text(mTooltip.c_str());
            view->SetToolTip(kTooltipId, 0, &text, nullptr, 0);
        }
    }
    SetCursor(kIdNoPlacement);
}

void cVYRIntersectionPlacementControl::_UpdatePreview()
{
    const IntersectionRule* rule = mpCurrentRule;
    if (!rule || rule->pieces.empty() || rule->previewEffect.empty())
    {
        _DropPreview();
        return;
    }
    const IntersectionPiece& piece = rule->pieces.front();
    const Float32 x = (mCellX + 0.5f) * kIntersectionControlCell + piece.x;
    const Float32 z = (mCellZ + 0.5f) * kIntersectionControlCell + piece.z;
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    const Float32 sizeX = terrain ? terrain->GetCellCountX() * kIntersectionControlCell : 0.0f;
    const Float32 sizeZ = terrain ? terrain->GetCellCountZ() * kIntersectionControlCell : 0.0f;
    if (x < 0 || z < 0 || x > sizeX || z > sizeZ)
    {
        _DropPreview();
        return;
    }
    const Float32 y = terrain->GetAltitude(x, z) + 0.5f;
    const std::string name = rule->previewEffect + (mbPlaceable ? "" : kRedSuffix);
    if (name != mPreviewName)
    {
        _DropPreview();
        mpPreview = CreateEffect(name);
        if (mpPreview)
        {
            mPreviewName = name;
            mpPreview->Start(0);
        }
    }
    if (!mpPreview)
        return;
    const Float32 at[3] = {x, y, z};
    cVYRModelTransform transform;
    PlaceIntersectionPreview(piece, at, transform);
    mpPreview->SetTransform(transform);
}

bool cVYRIntersectionPlacementControl::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    mMouse[0] = x;
    mMouse[1] = y;
    Float32 point[3];
    bool moved = false;
    if (!Snap(x, y, point, moved) || HasMouseCapture())
    {
        _DropPreview();
        StopOutline();
        HideCellOverlay();
        return false;
    }
    if (!moved)
        return false;
    ShowOverlayAt(point);
    PlaceOutline(point, mCellSize);

    const Sint32 hoveredX = static_cast<Sint32>(std::floor(point[0] / kIntersectionControlCell));
    const Sint32 hoveredZ = static_cast<Sint32>(std::floor(point[2] / kIntersectionControlCell));
    mCellX = hoveredX;
    mCellZ = hoveredZ;
    mbPlaceable = false;
    mpCurrentRule = nullptr;
    mTooltip.clear();
    cIVYRNetworkPlacementTool* tool = _Tool();
    if (tool)
        tool->Init();
    mbPlaceable = _Search(tool, hoveredX, hoveredZ);
    if (tool)
        tool->Shutdown();
    _ShowTooltip();
    const auto* budget =
        VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    if (mbPlaceable && budget && budget->GetTotalFunds() < mCost)
        mbPlaceable = false;
    if (!mbPlaceable && mpCurrentRule)
    {
        // The preview of a rule that cannot be placed sits where probing began, under the mouse.
        mCellX = hoveredX - mpCurrentRule->handleX;
        mCellZ = hoveredZ - mpCurrentRule->handleZ;
    }
    _UpdatePreview();
    // The window drops the keys pressed and released while the search ran.
    if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
        if (cIKWCanvas* canvas = system->GetCanvas())
            canvas->FlushKeyboardInput();
    return false;
}

bool cVYRIntersectionPlacementControl::OnKeyDown(Uint32 key, Uint32 flags)
{
    if (!IsCurrent())
        return false;
    if (key == kKeyEscape)
    {
        Deactivate();
        return true;
    }
    if (key != kKeyTab && key != kKeyEnd && key != kKeyHome)
        return false;
    if (const IntersectionRule* rule = _IntersectionControlRule(mRuleId))
    {
        if (key == kKeyTab)
            mRuleId = (flags & kFlagShift) ? rule->prevType : rule->nextType;
        else
            mRuleId = key == kKeyEnd ? rule->nextRotation : rule->prevRotation;
    }
    // Far from any cell, so that the same cell counts as a move.
    mLastPoint[0] = 1.0e10f;
    OnMouseMove(mMouse[0], mMouse[1], flags);
    return true;
}

bool cVYRIntersectionPlacementControl::OnMouseDown(Sint32, Sint32, Uint32)
{
    CaptureMouse();
    StopOutline();
    if (!mbPlaceable || !mpCurrentRule)
    {
        PlaySound(kSoundNothingFits);
        return false;
    }
    if (cIVYRNetworkPlacementTool* tool = _Tool())
    {
        tool->Init();
        tool->Reset();
        TryRule(*tool, mCellX, mCellZ, mRuleId, true);
        tool->Reset();
        tool->Shutdown();
    }
    if (auto* budget =
            VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator))
        budget->SpendFunds(mCost);
    PlaySound(kSoundBuilt);
    return false;
}

bool cVYRIntersectionPlacementControl::OnMouseUp(Sint32, Sint32, Uint32)
{
    ReleaseMouse();
    StartOutline();
    if (!mbPlaceable)
        PlaySound(kSoundFailedRelease);
    mbPlaceable = false;
    return false;
}

bool cVYRIntersectionPlacementControl::OnMouseLeave()
{
    ReleaseMouse();
    StopOutline();
    _DropPreview();
    HideCellOverlay();
    ClearTooltip(kTooltipId);
    return true;
}
