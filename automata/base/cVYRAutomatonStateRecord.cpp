#include "automata/base/cVYRAutomatonStateRecord.h"

#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"

void cVYRAutomatonStateRecord::End(cIVYRAutomaton& automaton)
{
    mTarget.Reset();
    if (mSound != 0)
        automaton.StopSound(mSound);
}

void cVYRAutomatonAttachedModelState::SetModel(cIVYRAnimatedModel* model)
{
    if (model)
        model->GetDrawable()->AddRef();
    if (mModel)
        mModel->GetDrawable()->Release();
    mModel = model;
}

cVYRAutomatonStateRecord* VYRCreateStateRecord(Uint32 id)
{
    switch (id)
    {
        case 8:
            return new cVYRAutomatonState8(id);
        case kVYRStateWander:
            return new cVYRAutomatonWanderState(id);
        case 14:
            return new cVYRAutomatonState14(id);
        case kVYRStateHop:
            return new cVYRAutomatonHopState(id);
        case kVYRStateControlled:
            return new cVYRAutomatonControlledState(id);
        case 17:
            return new cVYRAutomatonState17(id);
        case kVYRStateAttachedModel:
            return new cVYRAutomatonAttachedModelState(id);
        case 21:
            return new cVYRAutomatonState21(id);
        case kVYRStateWaitForAutomaton:
            return new cVYRAutomatonWaitState(id);
        default:
            return new cVYRAutomatonStateRecord(id);
    }
}
