#include "automata/controllers/cVYRAutomataGenerator.h"

#include "automata/cIVYRAutomaton.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"

#include <vector>

namespace
{

const cVYRAutomataGeneratorTemplate* GeneratorTemplateOf(const cVYRAutomataControllerTemplate* t)
{
    return t && t->mType == kVYRAutomataGeneratorCID
               ? static_cast<const cVYRAutomataGeneratorTemplate*>(t)
               : nullptr;
}

void GeneratorWriteDayTime(cIKWWriteStream& stream, const cVYRDayTime& time)
{
    stream.WriteFloat32(time.mHour);
    stream.WriteUint16(time.mDay);
}

void GeneratorReadDayTime(cIKWReadStream& stream, cVYRDayTime& time)
{
    stream.ReadFloat32(&time.mHour);
    stream.ReadUint16(&time.mDay);
}

} // namespace

cIKWUnknown* cVYRAutomataGenerator::Create()
{
    return static_cast<cIVYRAutomataController*>(new cVYRAutomataGenerator());
}

Uint32 cVYRAutomataGenerator::GetClassID() const
{
    return kVYRAutomataGeneratorCID;
}

Float32 cVYRAutomataGenerator::GetRadius() const
{
    const cVYRAutomataGeneratorTemplate* own = GeneratorTemplateOf(mTemplate);
    return own ? own->mMaxRadius : cVYRAutomataController::GetRadius();
}

void cVYRAutomataGenerator::SetTemplate(cVYRAutomataControllerTemplate* controllerTemplate)
{
    cVYRAutomataController::SetTemplate(controllerTemplate);
    if (!controllerTemplate)
        return;
    mLifetimeCount = 0;
    mGroupQuota = 0;
    if (const cVYRAutomataGeneratorTemplate* own = GeneratorTemplateOf(controllerTemplate))
    {
        mLifetimeCount = own->mLifetimeCount;
        mGroupQuota = mRandom.Range(own->mGroupCount[0], own->mGroupCount[1]);
    }
}

void cVYRAutomataGenerator::GetAutomataGroups(std::vector<Uint32>& ids) const
{
    if (const cVYRAutomataGeneratorTemplate* own = GeneratorTemplateOf(mTemplate))
        ids = own->mGroupIds;
}

void cVYRAutomataGenerator::SetActive(bool on)
{
    if (!on && mInitialized && GeneratorTemplateOf(mTemplate) &&
        HasFlag(kVYRControllerDestroyAutomata))
        ReleaseAutomata(true);
    mAutomataCount = static_cast<Uint32>(mAutomata.size());
    cVYRAutomataController::SetActive(on);
}

bool cVYRAutomataGenerator::IsExpired() const
{
    return cVYRAutomataController::IsExpired() ||
           (mLifetimeCount != 0 && mGeneratedTotal >= mLifetimeCount);
}

bool cVYRAutomataGenerator::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kOwnVersion);
    cVYRAutomataController::Write(stream);
    GeneratorWriteDayTime(stream, mAccumulated);
    GeneratorWriteDayTime(stream, mInterval);
    stream.WriteUint32(mCurrentGroup);
    stream.WriteUint32(mGeneratedInGroup);
    return !stream.IsFailed();
}

bool cVYRAutomataGenerator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kOwnVersion)
        return false;
    if (!cVYRAutomataController::Read(stream))
        return false;
    GeneratorReadDayTime(stream, mAccumulated);
    GeneratorReadDayTime(stream, mInterval);
    stream.ReadUint32(&mCurrentGroup);
    stream.ReadUint32(&mGeneratedInGroup);
    return !stream.IsFailed();
}
