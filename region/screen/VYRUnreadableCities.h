#pragma once

// The region screen's words on city files it could not read: the list the screen shows once
// when it opens, and the name put into a text.

#include "region/cIVYRRegion.h"

#include <vector>

class cIKWString;

// The caption, and a text that names each file (without its folder) and why it could not be
// read, one a line after the lead; past the few the message dialog shows, the rest are counted.
void VYRDescribeUnreadableCityFiles(const std::vector<sVYRUnreadableCityFile>& files,
                                    cIKWString& caption, cIKWString& text);
// The first "%s" of the text becomes the name (or number); the name is taken as it stands, never as
// a format.
void VYRReplaceFileNameToken(cIKWString& text, const cIKWString& name);
