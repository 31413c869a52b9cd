/*
 * Plays a list of named effects one after another, each for a random time between its step's two
 * bounds. The description holds the steps and options and reads and writes them; the instances it
 * creates do the playing. Start rewinds or resumes, and Update advances the clock, retires the
 * current child and creates the next through the effects manager. Children that were stopped
 * softly are held in a separate list until they run out, so that a hard stop can still reach them.
 */
#include "effects/cVYREffectSequence.h"

#include "city/VYRCityGlobals.h"
#include "effects/VYREffectsGlobals.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <new>

namespace
{

void SequenceStore(cVYREffectTransform& stored, const cVYREffectTransform& given)
{
    const Uint8 serial = stored.serial;
    stored = given;
    stored.serial = static_cast<Uint8>(serial + 1);
}

} // namespace

bool cVYREffectSequenceDescription::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIVYREffectDescription*>(this);
    AddRef();
    return true;
}

cIVYREffectInstance* cVYREffectSequenceDescription::CreateInstance()
{
    auto* instance = new (std::nothrow) cVYREffectSequenceInstance(this);
    // Gives the caller the first reference; a failed allocation returns null.
    if (instance)
        instance->AddRef();
    return instance;
}

bool cVYREffectSequenceDescription::Write(cIKWWriteStream& stream) const
{
    // Read takes the fields in this same order, so the two must change together.
    stream.WriteUint16(kVersion);
    stream.WriteUint32(static_cast<Uint32>(steps.size()));
    for (const sStep& step : steps)
    {
        stream.WriteFloat32(step.minimum);
        stream.WriteFloat32(step.maximum);
        stream.WriteString(step.name);
    }
    stream.WriteUint32(options);
    return !stream.IsFailed();
}

bool cVYREffectSequenceDescription::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    Uint32 count = 0;
    stream.ReadUint16(&version);
    stream.ReadUint32(&count);
    steps.clear();
    // The count comes from the file: steps are made only as their bytes arrive.
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        sStep step;
        // A step cut short by the end of the data is dropped; whole steps before it stay.
        if (!stream.ReadFloat32(&step.minimum) || !stream.ReadFloat32(&step.maximum) ||
            !stream.ReadString(step.name))
            break;
        steps.push_back(std::move(step));
    }
    stream.ReadUint32(&options);
    // Unknown option bits from the file are discarded.
    options &= kLoop | kNoOverlap | kHardStart;
    return !stream.IsFailed();
}

// ---- Instance

cVYREffectSequenceInstance::cVYREffectSequenceInstance(cVYREffectSequenceDescription* description)
    : mpDescription(description),
      mChildStartMode(
          description && (description->options & cVYREffectSequenceDescription::kHardStart) ? 1
                                                                                            : 0),
      mChildStopMode(
          description && (description->options & cVYREffectSequenceDescription::kNoOverlap) ? 1 : 0)
{
}

cVYREffectSequenceInstance::~cVYREffectSequenceInstance()
{
    // Stops the lingering children as well as the current one; they would otherwise play on with
    // nobody here to stop them.
    Stop(1);
}

bool cVYREffectSequenceInstance::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYREffectInstanceIID)
        return false;
    *out = static_cast<cIVYREffectInstance*>(this);
    AddRef();
    return true;
}

void cVYREffectSequenceInstance::Start(Uint32 mode)
{
    // Update indexes the steps without a check, so an instance without any must not become active.
    if (!mpDescription || mpDescription->steps.empty())
    {
        mbActive = false;
        return;
    }
    mbActive = true;
    // Mode 0 rewinds; another mode on an instance started before resumes at the kept step and
    // time.
    if (mode == 0 || mbFresh)
    {
        mElapsed = 0;
        mStepIndex = 0;
        mNextTime = 0;
    }
    mbFresh = false;
}

void cVYREffectSequenceInstance::Stop(Uint32 mode)
{
    if (mpChild)
    {
        mpChild->Stop(mode);
        mpChild.Reset();
    }
    // A soft stop leaves the lingering children to run out by themselves.
    if (mode != 0)
    {
        for (const cKWRefPtr<cIVYREffect>& child : mLingering)
            if (child->IsRunning())
                child->Stop(mode);
        mLingering.clear();
    }
    mbActive = false;
}

void cVYREffectSequenceInstance::SetTransform(const cVYREffectTransform& local,
                                              const cVYREffectTransform& parent)
{
    // Only stored: a child already playing keeps its place, and the next one created gets the new
    // one.
    SequenceStore(mLocal, local);
    SequenceStore(mParent, parent);
}

void cVYREffectSequenceInstance::_DropFinishedLingering()
{
    mLingering.erase(std::remove_if(mLingering.begin(), mLingering.end(),
                                    [](const cKWRefPtr<cIVYREffect>& child)
                                    { return !child->IsRunning(); }),
                     mLingering.end());
}

void cVYREffectSequenceInstance::Update(Float32 dt)
{
    if (!mbActive)
    {
        // A sequence that has ended still has to let go of its children as they finish.
        _DropFinishedLingering();
        return;
    }
    mElapsed += dt;
    if (mElapsed < mNextTime)
        return;
    const std::vector<cVYREffectSequenceDescription::sStep>& steps = mpDescription->steps;
    // Zero means that no step has begun, so the first one plays without advancing the index.
    if (mNextTime > 0)
    {
        if (++mStepIndex >= steps.size())
        {
            if ((mpDescription->options & cVYREffectSequenceDescription::kLoop) == 0)
            {
                Stop(mChildStopMode);
                return;
            }
            mStepIndex = 0;
        }
        if (mpChild && mpChild->IsRunning())
        {
            mpChild->Stop(mChildStopMode);
            if (mChildStopMode == 0)
            {
                // Keeps the softly stopped child while it fades under its successor; one that has
                // already finished is dropped again at once.
                mLingering.push_back(mpChild);
                _DropFinishedLingering();
            }
        }
        mpChild.Reset();
    }
    const cVYREffectSequenceDescription::sStep& step = steps[mStepIndex];
    // Added to the planned time and not to mElapsed, so late frames do not add up. Steps of 2 and
    // 3 seconds end at 2 and 5, even if the first change comes at 2.1.
    mNextTime += static_cast<Float32>(VYRSequenceRandom().RangeDouble(step.minimum, step.maximum));
    // A step without a name is a pause. Its time is already set, so the sequence moves on, as it
    // does when creating the child fails below.
    if (step.name.IsEmpty())
        return;
    mpChild.Reset();
    auto* manager = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    cIVYREffect* child = nullptr;
    if (!manager || !manager->CreateEffect(step.name.ToChar(), &child) || !child)
        return;
    mpChild.Attach(child);
    // Both halves of the placement are set before the start, so the child does not begin at a
    // default place.
    mpChild->Place(mLocal);
    mpChild->SetTransform(mParent);
    mpChild->Start(mChildStartMode);
}
