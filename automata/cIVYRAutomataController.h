#pragma once

#include "util/cIKWUnknown.h"

#include <vector>

class cIVYRAutomaton;
class cIVYROccupant;
class cVYRAutomataControllerTemplate;
struct cVYRAutomataStateTemplate;
struct cVYRDayTime;

constexpr Uint32 kVYRAutomataControllerIID = 0x6a1857f8;

// A generator or attractor placed on an occupant or at a point: the controller manager drives it,
// and the automata whose states it owns call it.
class cIVYRAutomataController : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual Uint32 GetClassID() const = 0;
    // The occupant it stands on, without a new reference.
    virtual cIVYROccupant* GetOccupant() const = 0;
    virtual const char* GetTemplateName() const = 0;
    virtual cVYRAutomataControllerTemplate* GetTemplate() const = 0;
    virtual Float32 GetRadius() const = 0;
    // Active, enabled and visible, and not waiting out its delay.
    virtual bool IsRunning() const = 0;
    virtual void GetPosition(Float32 (&point)[3]) const = 0;
    virtual bool HasFlag(Uint32 mask) const = 0;
    virtual void SetFlag(Uint32 mask, bool on) = 0;
    virtual void SetOccupant(cIVYROccupant* occupant) = 0;
    virtual void SetTemplate(cVYRAutomataControllerTemplate* controllerTemplate) = 0;
    virtual void GetAutomataGroups(std::vector<Uint32>& ids) const = 0;
    virtual void SetPosition(const Float32 (&point)[3]) = 0;
    virtual void SetActive(bool on) = 0;
    virtual void SetLifetime(Float32 seconds) = 0;
    virtual void GetArea(Float32 (&minimum)[3], Float32 (&maximum)[3]) const = 0;
    virtual void GetBoundsWithRadius(Float32 (&minimum)[3], Float32 (&maximum)[3]) const = 0;
    virtual void GetLotFrontPoint(Float32 (&point)[3]) const = 0;
    // The distance, when asked for, is to where the way from the centre leaves the area.
    virtual bool IsInRange(const Float32 (&point)[3], Float32* distance) const = 0;
    // The manager's clock moved on by an hour.
    virtual void OnDayTimeStep(const cVYRDayTime& now, const cVYRDayTime& elapsed) = 0;
    virtual void EvaluateTriggers() = 0;
    virtual void ApplyTemplateSettings() = 0;
    virtual bool UpdateVisibility() = 0;
    // True when the controller ran the state's step itself.
    virtual bool OnStateUpdate(cIVYRAutomaton* automaton, Uint32 stateId, Float32 dt) = 0;
    virtual bool OnStateEntered(cIVYRAutomaton* automaton, Uint32 stateId) = 0;
    // The answer is the state change's own.
    virtual bool OnStateLeft(cIVYRAutomaton* automaton, Uint32 stateId) = 0;
    virtual bool OnAutomatonGone(cIVYRAutomaton* automaton) = 0;
    // The state an automaton at that distance and point is to take, or none.
    virtual const cVYRAutomataStateTemplate* ChooseStateTemplate(Float32 distance,
                                                                 const Float32 (&point)[3]) = 0;
    virtual bool IsFull() const = 0;
    // Cells x0, z0, x1, z1 of the controller grid it covers.
    virtual Uint8* GetCellRect() = 0;
    virtual bool IsExpired() const = 0;
    virtual bool CanBeRemoved() const = 0;
    virtual bool IsActive() const = 0;
    virtual void Update(Float32 elapsedMs, const void* tickData, const cVYRDayTime& elapsed) = 0;
};
