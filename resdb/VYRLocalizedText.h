#pragma once

#include "resdb/cKWPersistResourceKey.h"

class cIKWDBSegment;
class cIKWPropertyHolder;
class cIKWString;
class cIVYRTokenExpander;

// Localized texts are text resources whose group is shifted by the current language's number;
// a text missing in the language falls back to the base group.

// The text of the key (group shifted by the language) into out, as stored but for every bullet
// U+2022, which becomes a zero-width space U+200B. False, leaving out as it is, when neither the
// language's nor the base text exists.
bool VYRFindLocalizedText(const cKWPersistResourceKey& key, cIKWString& out);
// Every U+2022 in the text becomes U+200B, in place (both take three bytes).
void VYRReplaceBullets(cIKWString& text);

// The text of (group, instance) into out; false, with out emptied, when there is none or the
// token expansion fails.
bool VYRLoadLocalizedText(cIKWString& out, Uint32 group, Uint32 instance,
                          cIVYRTokenExpander* expander = nullptr);
// The text named by the group and instance of a resource-key property; false when the property
// is absent.
bool VYRLoadLocalizedTextFromProperty(cIKWString& out, const cIKWPropertyHolder* set,
                                      Uint32 propertyId, cIVYRTokenExpander* expander = nullptr);
// As above, on the property set of a fresh copy of the exemplar (group, instance).
bool VYRLoadLocalizedTextFromExemplar(cIKWString& out, Uint32 exemplarGroup,
                                      Uint32 exemplarInstance, Uint32 propertyId,
                                      cIVYRTokenExpander* expander = nullptr);

// The text record (text type, group, instance) of one segment into out, read as the text
// resources are; false, leaving out as it is, when the segment lacks it or it cannot be read.
bool VYRReadTextRecord(cIKWDBSegment* segment, Uint32 group, Uint32 instance, cIKWString& out);
