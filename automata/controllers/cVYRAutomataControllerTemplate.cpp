/*
 * Makes a generator or attractor template for a controller class id; another id logs an error and
 * answers null, so callers must test the result.
 */
#include "automata/controllers/cVYRAutomataControllerTemplate.h"

#include "framework/KWLog.h"

cVYRAutomataControllerTemplate::cVYRAutomataControllerTemplate(const cPXString& name, Uint32 type)
    : mName(name), mType(type), mControllerClassId(type)
{
    // Equal end points hold the factor at 1 all day.
    mTimeOfDay.SetPoints({{0.0f, 1.0f}, {24.0f, 1.0f}});
}

cVYRAutomataControllerTemplate* VYRNewControllerTemplate(const cPXString& name, Uint32 type)
{
    if (type == kVYRAutomataGeneratorCID)
        return new cVYRAutomataGeneratorTemplate(name);
    if (type == kVYRAutomataAttractorCID)
        return new cVYRAutomataAttractorTemplate(name);
    KWLogError("Couldn't create a controller template for controller type %d!\n",
               static_cast<int>(type));
    return nullptr;
}
