#pragma once

#include "util/PXTypes.h"

#include <span>

class cIKWMessageServer;
class cIKWMessageTarget;
class cIKWUnknown;

// Registers the target for every id, at the given server or, when it is null, at the default
// one. False when there is no server or the target is null.
bool KWAddNotifications(cIKWMessageTarget* target, cIKWMessageServer* server, const Uint32* ids,
                        Uint32 count);
bool KWRemoveNotifications(cIKWMessageTarget* target, cIKWMessageServer* server, const Uint32* ids,
                           Uint32 count);
bool KWAddNotifications(std::span<const Uint32> ids, cIKWMessageTarget* target,
                        cIKWMessageServer* server = nullptr);
bool KWRemoveNotifications(std::span<const Uint32> ids, cIKWMessageTarget* target,
                           cIKWMessageServer* server = nullptr);

// A message of the type with the four data words and the object in slot 2. SendGameMessage
// posts it to the default server (not urgent), SendGameMessageNow delivers it at once; both
// answer false without a message server or when no message can be made.
bool SendGameMessage(Uint32 type, Uint32 data1 = 0, Uint32 data2 = 0, Uint32 data3 = 0,
                     Uint32 data4 = 0, cIKWUnknown* object = nullptr);
bool SendGameMessageNow(Uint32 type, Uint32 data1 = 0, Uint32 data2 = 0, Uint32 data3 = 0,
                        Uint32 data4 = 0, cIKWUnknown* object = nullptr);
