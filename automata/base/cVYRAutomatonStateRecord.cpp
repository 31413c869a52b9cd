/*
 * Saves and loads the state records of automatons, creates them by state id and lets go of what
 * they hold when a state ends. Each derived record writes the common base part first and its own
 * fields after it, and its Read takes them back in the same order. The stream carries no field
 * names or sizes, so any difference between a Write and its Read shifts everything that follows.
 * Single writes go unchecked; the stream's failure state is tested at the end.
 */
#include "automata/base/cVYRAutomatonStateRecord.h"

#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"
#include "resdb/VYRStreamHelpers.h"

namespace
{

// Written at the head of the base part. Derived Read methods are not told which version was found,
// so their own fields have no version test.
constexpr Uint16 kStateRecordVersion = 3;
// The stored order of state 14's five values.
constexpr int kState14Order[5] = {0, 3, 2, 1, 4};

// A transient controller is made again by whoever needs it: it goes as a null reference.
cIKWUnknown* StateRecordSavedTarget(cIVYRAutomataController* target)
{
    // Null is still written as a reference, so the record keeps its layout whether or not the
    // target is saved.
    return target && !target->HasFlag(kVYRControllerTransient) ? target : nullptr;
}

} // namespace

// Releases the target and stops the state's sound; a sound of 0 means there is none to stop.
void cVYRAutomatonStateRecord::End(cIVYRAutomaton& automaton)
{
    mTarget.Reset();
    if (mSound != 0)
        automaton.StopSound(mSound);
}

bool cVYRAutomatonStateRecord::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kStateRecordVersion);
    VYRWriteObjectRef(stream, StateRecordSavedTarget(mTarget.get()));
    stream.WriteUint32(mIndex);
    stream.WriteFloat32(mDuration);
    VYRWriteBool(stream, mLocked);
    stream.WriteUint32(mSound);
    stream.WriteUint32(mAnimation);
    stream.WriteUint32(mSavedFlags);
    return !stream.IsFailed();
}

bool cVYRAutomatonStateRecord::Read(cIKWReadStream& stream)
{
    // The template is not part of the stream, so a pointer from before the load must not survive
    // it.
    mTemplate = nullptr;
    Uint16 version = 0;
    // Versions 0 to 3 are accepted. A record marked 4 is refused, since its layout is unknown
    // here.
    if (!stream.ReadUint16(&version) || version > kStateRecordVersion)
        return false;
    // The old reference is dropped first because the reader fills the raw pointer slot directly.
    mTarget.Reset();
    if (!VYRReadObjectRef(stream, kVYRAutomataControllerIID, mTarget.AsPPVoid(), false))
        return false;
    stream.ReadUint32(&mIndex);
    stream.ReadFloat32(&mDuration);
    VYRReadBool(stream, mLocked);
    stream.ReadUint32(&mSound);
    stream.ReadUint32(&mAnimation);
    // Older records end after mAnimation. For version 2 nothing is read here and mSavedFlags keeps
    // the value it had.
    if (version >= 3)
        stream.ReadUint32(&mSavedFlags);
    return !stream.IsFailed();
}

bool cVYRAutomatonState8::Write(cIKWWriteStream& stream)
{
    // The result of the base write is not needed here: a failure there is picked up by the
    // IsFailed test at the end.
    cVYRAutomatonStateRecord::Write(stream);
    stream.WriteSint32(mValues[0]);
    stream.WriteSint32(mValues[1]);
    stream.WriteUint8(mByte);
    return !stream.IsFailed();
}

bool cVYRAutomatonState8::Read(cIKWReadStream& stream)
{
    // Stops when the base part fails, because the stream would no longer stand at the start of
    // this record's own fields.
    if (!cVYRAutomatonStateRecord::Read(stream))
        return false;
    stream.ReadSint32(&mValues[0]);
    stream.ReadSint32(&mValues[1]);
    stream.ReadUint8(&mByte);
    return !stream.IsFailed();
}

// Adds the heading and both timers, so a loaded automaton goes on with the turn and walk times it
// had.
bool cVYRAutomatonWanderState::Write(cIKWWriteStream& stream)
{
    cVYRAutomatonStateRecord::Write(stream);
    VYRWriteTriple(stream, mHeading);
    stream.WriteFloat32(mTurnTimer);
    stream.WriteFloat32(mWalkTimer);
    return !stream.IsFailed();
}

bool cVYRAutomatonWanderState::Read(cIKWReadStream& stream)
{
    if (!cVYRAutomatonStateRecord::Read(stream))
        return false;
    VYRReadTriple(stream, mHeading);
    stream.ReadFloat32(&mTurnTimer);
    stream.ReadFloat32(&mWalkTimer);
    return !stream.IsFailed();
}

bool cVYRAutomatonState14::Write(cIKWWriteStream& stream)
{
    cVYRAutomatonStateRecord::Write(stream);
    // The second float written is mValues[3] and the fourth is mValues[1]. Read walks the same
    // table, so each value returns to its own slot; changing the table would swap values in
    // existing saves.
    for (int i : kState14Order)
        stream.WriteFloat32(mValues[i]);
    return !stream.IsFailed();
}

bool cVYRAutomatonState14::Read(cIKWReadStream& stream)
{
    if (!cVYRAutomatonStateRecord::Read(stream))
        return false;
    for (int i : kState14Order)
        stream.ReadFloat32(&mValues[i]);
    return !stream.IsFailed();
}

bool cVYRAutomatonHopState::Write(cIKWWriteStream& stream)
{
    cVYRAutomatonStateRecord::Write(stream);
    stream.WriteFloat32(mGroundHeight);
    stream.WriteFloat32(mVerticalSpeed);
    return !stream.IsFailed();
}

bool cVYRAutomatonHopState::Read(cIKWReadStream& stream)
{
    if (!cVYRAutomatonStateRecord::Read(stream))
        return false;
    stream.ReadFloat32(&mGroundHeight);
    stream.ReadFloat32(&mVerticalSpeed);
    return !stream.IsFailed();
}

bool cVYRAutomatonControlledState::Write(cIKWWriteStream& stream)
{
    cVYRAutomatonStateRecord::Write(stream);
    stream.WriteFloat32(mExtra);
    return !stream.IsFailed();
}

// The on-times of the controls are not in the stream. They are set before the base part is read,
// so they are cleared even when the load fails.
bool cVYRAutomatonControlledState::Read(cIKWReadStream& stream)
{
    // No key is held down when a saved city opens.
    for (sControl& control : mControls)
        control.mOnTime = -1.0f;
    if (!cVYRAutomatonStateRecord::Read(stream))
        return false;
    stream.ReadFloat32(&mExtra);
    return !stream.IsFailed();
}

bool cVYRAutomatonState17::Write(cIKWWriteStream& stream)
{
    cVYRAutomatonStateRecord::Write(stream);
    for (Float32(&point)[3] : mPoints)
        VYRWriteTriple(stream, point);
    return !stream.IsFailed();
}

bool cVYRAutomatonState17::Read(cIKWReadStream& stream)
{
    if (!cVYRAutomatonStateRecord::Read(stream))
        return false;
    // The loop variable is a reference to the three floats, so the triple is read straight into
    // mPoints and not into a copy.
    for (Float32(&point)[3] : mPoints)
        VYRReadTriple(stream, point);
    return !stream.IsFailed();
}

bool cVYRAutomatonAttachedModelState::Write(cIKWWriteStream& stream)
{
    cVYRAutomatonStateRecord::Write(stream);
    // Model parts are made again by their state, never saved: the reference is kept for the
    // record's layout.
    VYRWriteObjectRef(stream, nullptr);
    // The mode is stored in 16 bits, so only values up to 65535 come back unchanged.
    stream.WriteUint16(static_cast<Uint16>(mMode));
    VYRWriteBool(stream, mHold);
    return !stream.IsFailed();
}

bool cVYRAutomatonAttachedModelState::Read(cIKWReadStream& stream)
{
    if (!cVYRAutomatonStateRecord::Read(stream))
        return false;
    // Reads past the stored reference so that the stream stands at the mode. The local pointer
    // releases whatever was read, and mModel is not touched.
    cKWRefPtr<cIKWUnknown> part;
    if (!VYRReadObjectRef(stream, kKWUnknownIID, part.AsPPVoid(), false))
        return false;
    // Read through a 16-bit local to match the width written, then widened into mMode.
    Uint16 mode = 0;
    stream.ReadUint16(&mode);
    mMode = mode;
    VYRReadBool(stream, mHold);
    return !stream.IsFailed();
}

bool cVYRAutomatonState21::Write(cIKWWriteStream& stream)
{
    cVYRAutomatonStateRecord::Write(stream);
    // Only the first element of mValues is saved, and Read restores just that one.
    stream.WriteFloat32(mValues[0]);
    return !stream.IsFailed();
}

bool cVYRAutomatonState21::Read(cIKWReadStream& stream)
{
    if (!cVYRAutomatonStateRecord::Read(stream))
        return false;
    stream.ReadFloat32(&mValues[0]);
    return !stream.IsFailed();
}

bool cVYRAutomatonWaitState::Write(cIKWWriteStream& stream)
{
    cVYRAutomatonStateRecord::Write(stream);
    VYRWriteObjectRef(stream, mOther.get());
    return !stream.IsFailed();
}

// Fails as a whole when the reference to the other automaton cannot be read; mOther has already
// been let go by then.
bool cVYRAutomatonWaitState::Read(cIKWReadStream& stream)
{
    if (!cVYRAutomatonStateRecord::Read(stream))
        return false;
    mOther.Reset();
    if (!VYRReadObjectRef(stream, kVYRAutomatonIID, mOther.AsPPVoid(), false))
        return false;
    return !stream.IsFailed();
}

// The reference is counted on the model's drawable, not on the model itself. The new one is taken
// before the old one is released: setting the same model again moves the count from 1 to 2 and
// back to 1, never through 0. Passing null just lets the current model go.
void cVYRAutomatonAttachedModelState::SetModel(cIVYRAnimatedModel* model)
{
    if (model)
        model->GetDrawable()->AddRef();
    if (mModel)
        mModel->GetDrawable()->Release();
    mModel = model;
}

// Stops and drops the effect, then lets the base release the target and stop the sound. With
// mEffect reset, a second call skips the effect.
void cVYRAutomatonCollisionState::End(cIVYRAutomaton& automaton)
{
    if (mEffect)
    {
        mEffect->Stop(1);
        mEffect.Reset();
    }
    cVYRAutomatonStateRecord::End(automaton);
}

// Returns a new record of the type that belongs to the id, and the caller takes ownership. The
// records do not write their id, so whoever loads one must know it beforehand and create the
// matching type, or Read would expect the wrong fields. A new record type with fields of its own
// needs a case here.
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
        case kVYRStateCollision:
            return new cVYRAutomatonCollisionState(id);
        case 21:
            return new cVYRAutomatonState21(id);
        case kVYRStateWaitForAutomaton:
            return new cVYRAutomatonWaitState(id);
        default:
            // Ids without data of their own use the plain base record, so an unknown id also gets
            // a record and not null.
            return new cVYRAutomatonStateRecord(id);
    }
}
