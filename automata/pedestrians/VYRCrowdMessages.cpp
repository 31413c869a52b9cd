/*
 * Wraps an occupant and two data words in a new message, zeroes the other two words and posts it,
 * returning before any message is made when no server is available.
 */
#include "automata/pedestrians/VYRCrowdMessages.h"
#include "city/cIVYROccupant.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"

void VYRPostOccupantMessage(Uint32 type, cIVYROccupant* occupant, Uint32 data1, Uint32 data2)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    message->SetObject(2, occupant);
    message->SetData1(data1);
    message->SetData2(data2);
    message->SetData3(0);
    message->SetData4(0);
    server->Post(message, false);
}
