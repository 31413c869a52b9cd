#pragma once

#include "networks/placement/cVYRNetworkInputControl.h"

#include <string>
#include <utility>
#include <vector>

class cIVYRNetworkPlacementTool;
struct IntersectionRule;

// Places one ready-made intersection: it follows the mouse from cell to cell, looks for a nearby
// origin and a rotation at which the rule can be built, previews it (in red where nothing fits or
// money is short) with a tooltip of its text and cost, and builds it on a click.
class cVYRIntersectionPlacementControl : public cVYRNetworkInputControl
{
public:
    static constexpr Uint32 kIdNoPlacement = 0x88e70b76;
    static constexpr Uint32 kIdPlacement = 0x417ee36b;
    static constexpr Uint32 kTooltipId = 0xea282ca4;
    static constexpr Uint32 kSoundNothingFits = 0x495a6d86;
    static constexpr Uint32 kSoundBuilt = 0xea5ec59f;
    static constexpr Uint32 kSoundFailedRelease = 0xaa62c9d5;
    static constexpr const char* kMissingText = "## Intersection placement string missing ##";
    static constexpr const char* kRedSuffix = "_red";
    // The probe origins around the hovered cell, in the order they are tried.
    static constexpr Sint32 kProbes[5][2] = {{0, 0}, {1, 0}, {0, -1}, {-1, 0}, {0, 1}};

    explicit cVYRIntersectionPlacementControl(Uint32 ruleId);

    bool Init() override;
    bool Shutdown() override;
    // Tab turns to the next type (Shift: the previous), End and Home to the next and previous
    // rotation; Escape ends the control.
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseLeave() override;

    Uint32 GetRuleID() const { return mRuleId; }
    const IntersectionRule* GetCurrentRule() const { return mpCurrentRule; }
    bool IsPlaceable() const { return mbPlaceable; }
    Sint32 GetCellX() const { return mCellX; }
    Sint32 GetCellZ() const { return mCellZ; }
    Sint64 GetCost() const { return mCost; }
    const std::string& GetTooltipText() const { return mTooltip; }
    const std::string& GetPreviewName() const { return mPreviewName; }
    cIVYREffect* GetPreviewEffect() const { return mpPreview.get(); }

protected:
    ~cVYRIntersectionPlacementControl() override;

    // The rule's own operations over the placement tool.
    // Whether the rule at the origin lies inside a city of the size.
    virtual bool RuleFitsCity(const IntersectionRule& rule, Sint32 x, Sint32 z, Sint32 cellsX,
                              Sint32 cellsZ) const;
    // Lays the rule's cells into the tool at the origin and tests them, or builds them.
    virtual bool TryRule(cIVYRNetworkPlacementTool& tool, Sint32 x, Sint32 z, Uint32 ruleId,
                         bool build);

private:
    // Walks the rotation ring at every probe origin; true when a rule can be placed.
    bool _Search(cIVYRNetworkPlacementTool* tool, Sint32 hoveredX, Sint32 hoveredZ);
    // Fills mRing with the rotation ring from the current rule.
    void _CollectRing();
    void _ShowTooltip();
    void _UpdatePreview();
    void _DropPreview();
    // The tool of the intersections, not made for the control.
    static cIVYRNetworkPlacementTool* _Tool();

    Uint32 mRuleId;
    const IntersectionRule* mpCurrentRule = nullptr;
    Sint32 mCellX = 0;
    Sint32 mCellZ = 0;
    Sint64 mCost = 0;
    std::string mTooltip;
    std::string mPreviewName;
    cKWRefPtr<cIVYREffect> mpPreview;
    bool mbPlaceable = false;
    Sint32 mMouse[2] = {};
    // The ring of the current search with the rules' ids; a member only so that its storage
    // serves every move.
    using tRingRule = std::pair<Uint32, const IntersectionRule*>;
    std::vector<tRingRule> mRing;
};
