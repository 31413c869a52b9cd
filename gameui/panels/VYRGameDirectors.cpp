/*
 * Fills two tables that pair class ids with the functions making the objects, one for window
 * classes and one for graphics drivers. Each director registers its rows in its constructor, and
 * the two functions at the end hand out one shared director each. Nothing is created here until a
 * row's function is called by its id.
 */
#include "gameui/panels/VYRGameDirectors.h"

#include "editors/VYREditorWindows.h"
#include "gameui/common/cVYRWinAdviceList.h"
#include "gameui/common/cVYRWinAlertBorder.h"
#include "gameui/common/cVYRWinGenTransparent.h"
#include "gameui/common/cVYRWinIMECandidates.h"
#include "gameui/common/cVYRWinImageFileChooser.h"
#include "gameui/common/cVYRWinTrendBar.h"
#include "gameui/common/cVYRWinTruncatingText.h"
#include "gameui/datamap/cVYRWinMapView.h"
#include "gameui/minimap/cVYRWinAuraBar.h"
#include "gameui/minimap/cVYRWinMiniMap.h"
#include "gameui/minimap/cVYRWinRCI.h"
#include "gameui/panels/cVYRWinImageGauge.h"
#include "gfx/directx/cKWGDriverDirectX.h"
#include "gfx/opengl/cKWGDriverOpenGL.h"
#include "gfx/software/cKWGDriverSoftware.h"

namespace
{
// The two building choosers are known by id, but no window is made.
cIKWUnknown* DirectorsMakeNothing()
{
    // The id has a row, yet making it gives null, so whoever asks for one of these classes must be
    // ready for no object.
    return nullptr;
}

class cVYRWindowClassDirector final : public cKWCOMDirector
{
public:
    cVYRWindowClassDirector()
    {
        // In the game's table order; classes not built yet have no row.
        RegisterClass(kVYRWinAdviceListClassID, cVYRWinAdviceList::Create);
        RegisterClass(kVYRWinMiniMapClassID, cVYRWinMiniMap::Create);
        RegisterClass(kVYRWinAuraBarClassID, cVYRWinAuraBar::Create);
        RegisterClass(kVYRWinAlertBorderClassID, cVYRWinAlertBorder::Create);
        // The game's static text is the one that cuts what runs out of its box.
        RegisterClass(kVYRWinStaticTextClassID, cVYRWinTruncatingText::Create);
        RegisterClass(kVYRWinMapViewClassID, cVYRWinMapView::Create);
        // The lot and network lot windows come from free functions, so this code needs no
        // knowledge of their classes.
        RegisterClass(kVYRWinLotConfigurationChooserCID, VYRCreateLotConfigurationChooser);
        RegisterClass(kVYRWinLotConfigurationEditorCID, VYRCreateLotConfigurationEditor);
        RegisterClass(kVYRWinNetworkLotChooserCID, VYRCreateNetworkLotChooser);
        RegisterClass(kVYRWinNetworkLotEditorCID, VYRCreateNetworkLotEditor);
        RegisterClass(kVYRWinBuildingFamilyChooserClassID, DirectorsMakeNothing);
        RegisterClass(kVYRWinBuildingChooserClassID, DirectorsMakeNothing);
        // The factory answers the window side of the object; its demand interface is then asked
        // for through QueryInterface.
        RegisterClass(kVYRWinRCIClassID, cVYRWinRCI::Create);
        RegisterClass(cVYRWinTrendBar::kClassID, cVYRWinTrendBar::Create);
        RegisterClass(kVYRWinGenTransparentClassID, cVYRWinGenTransparent::Create);
        RegisterClass(kVYRWinImageGaugeClassID, cVYRWinImageGauge::Create);
        RegisterClass(kVYRWinImageFileChooserID, cVYRWinImageFileChooser::Create);
        RegisterClass(kKWWinIMECandidatesClassID, cVYRWinIMECandidates::Create);
    }
    Uint32 GetDirectorID() const override { return kVYRWindowClassDirectorID; }
};

// Registering a driver does not start it. All three have a row, and the id asked for decides which
// one is made.
class cVYRGraphicsDriverDirector final : public cKWCOMDirector
{
public:
    cVYRGraphicsDriverDirector()
    {
        RegisterClass(kKWGDriverOpenGLID, cKWGDriverOpenGL::Create);
        RegisterClass(kKWGDriverSoftwareID, cKWGDriverSoftware::Create);
        RegisterClass(kKWGDriverDirectXID, cKWGDriverDirectX::Create);
    }
    Uint32 GetDirectorID() const override { return kVYRGraphicsDriverDirectorID; }
};
} // namespace

cKWCOMDirector* GetWindowClassDirector()
{
    // The constructor has run before the address is handed out, so callers find the table filled.
    // The static owns the director: the pointer must not be deleted.
    static cVYRWindowClassDirector director;
    return &director;
}

cKWCOMDirector* GetGraphicsDriverDirector()
{
    static cVYRGraphicsDriverDirector director;
    return &director;
}
