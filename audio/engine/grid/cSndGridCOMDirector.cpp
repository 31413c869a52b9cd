/*
 * Ties five grid class ids to their creators in the constructor, so the director that
 * GetSndGridCOMDirector hands out has a complete registry from its first use.
 */
#include "audio/engine/grid/cSndGridCOMDirector.h"

#include "audio/engine/grid/cSndGridCell.h"
#include "audio/engine/grid/cSndGridPlayer.h"
#include "audio/engine/grid/cSndGridScatter.h"
#include "audio/engine/grid/cSndGridTable.h"
#include "audio/engine/grid/cSndGridVoice.h"

cSndGridCOMDirector::cSndGridCOMDirector()
{
    RegisterClass(kSndGridPlayerClassID, cSndGridPlayer::Create);
    RegisterClass(kSndGridTableClassID, cSndGridTable::Create);
    RegisterClass(kSndGridScatterClassID, cSndGridScatter::Create);
    RegisterClass(kSndGridCellClassID, cSndGridCell::Create);
    RegisterClass(kSndGridVoiceClassID, cSndGridVoice::Create);
}

cSndGridCOMDirector* GetSndGridCOMDirector()
{
    static cSndGridCOMDirector director;
    return &director;
}
