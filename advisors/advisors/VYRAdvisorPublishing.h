#pragma once

#include "util/PXTypes.h"

class cIKWUnknown;
class cIVYRAdviceSubject;

// What the concrete advisors share when they publish figures into the scripts' "game" table.
// Without an advisor system nothing is published.

void VYRPublishNumber(const char* name, double value);
// A new subject at the cell position goes with the number.
void VYRPublishAtCell(const char* name, double value, Float32 x, Float32 z);
// A new subject holding the object goes with the number; a null object publishes a nil subject.
void VYRPublishWithObject(const char* name, double value, cIKWUnknown* object);
// A new subject made through the object factory, with a reference; null when none can be made.
cIVYRAdviceSubject* VYRNewAdviceSubject();
// The funding fraction of the budget department; false when the city has no such department.
bool VYRGetDepartmentFunding(Uint32 departmentId, Float32& out);
// Publishes the department's funding as a percentage; nothing without the department.
void VYRPublishDepartmentFunding(const char* name, Uint32 departmentId);
