/*
 * Joins the parts that make up class lookup: two constant tables, a small forwarding director and
 * the game's own registry object. The first call of VYRGetCOMDirector runs the constructor, which
 * sets two tool hooks on the city view, hands the forwarding director and then the module
 * directors to the framework's root, adopts two directors as children and registers the table of
 * game classes. OnStart comes later and walks the module table a second time to start the rows
 * marked for it. Both tables are read strictly from top to bottom, so the place of a row decides
 * when it is adopted, started or registered.
 */
#include "city/cVYRCOMDirector.h"

#include "advisors/advice/cVYRAdvice.h"
#include "advisors/advice/cVYRAdviceNeghborDeal.h"
#include "advisors/advice/cVYRAdviceSubject.h"
#include "advisors/advice/cVYRCitySituationAdvice.h"
#include "advisors/advice/cVYRRewardAdvice.h"
#include "advisors/advisors/cVYRAdvisorCityPlanning.h"
#include "advisors/advisors/cVYRAdvisorCitySituations.h"
#include "advisors/advisors/cVYRAdvisorFinance.h"
#include "advisors/advisors/cVYRAdvisorHQ.h"
#include "advisors/advisors/cVYRAdvisorSafety.h"
#include "advisors/advisors/cVYRAdvisorTraffic.h"
#include "advisors/advisors/cVYRAdvisorUtility.h"
#include "advisors/avatars/cVYRMyPell.h"
#include "advisors/avatars/cVYRMyPellAdvice.h"
#include "advisors/avatars/cVYRMyPellAgentSimulator.h"
#include "advisors/avatars/cVYRMyPellBalloonAdvice.h"
#include "advisors/avatars/cVYRMyStreetPell.h"
#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "advisors/cVYRAdvisorBase.h"
#include "advisors/cVYRAdvisorSystem.h"
#include "advisors/clock/cVYR24HourClock.h"
#include "advisors/tutorial/cVYRTutorialSystem.h"
#include "automata/cVYRAutomataModuleDirector.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "automata/paths/cVYRPathInfoFactory.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRBusinessUnit.h"
#include "city/cVYRCity.h"
#include "city/cVYRCityDetailManager.h"
#include "city/cVYRConstructionOccupant.h"
#include "city/cVYRDefaultOccupantFilter.h"
#include "city/cVYRDemolition.h"
#include "city/cVYRFireOccupant.h"
#include "city/cVYRFloraOccupant.h"
#include "city/cVYRFoundationOccupant.h"
#include "city/cVYRLandfillOccupant.h"
#include "city/cVYRLot.h"
#include "city/cVYRLotBaseTextureOccupant.h"
#include "city/cVYRLotConfigurationManager.h"
#include "city/cVYRLotRetainingWallOccupant.h"
#include "city/cVYRNetworkOccupantFilter.h"
#include "city/cVYROccupant.h"
#include "city/cVYROccupantManager.h"
#include "city/cVYROccupantModelManager.h"
#include "city/cVYROccupantTypeFilter.h"
#include "city/cVYROccupantTypesFilter.h"
#include "city/cVYROccupantTypesFilterHashed.h"
#include "city/cVYRPropManager.h"
#include "city/cVYRPropOccupant.h"
#include "city/cVYRPropOccupantAutomataController.h"
#include "city/cVYRPropOccupantBurntBuilding.h"
#include "city/cVYRPropOccupantTerrainDecal.h"
#include "city/cVYRPropOccupantVisualEffect.h"
#include "city/cVYRPylonOccupant.h"
#include "city/cVYRRealisticOccupantFilter.h"
#include "city/cVYRSignpostOccupant.h"
#include "city/cVYRTextDecalOccupant.h"
#include "city/cVYRTextQueryOccupantFilter.h"
#include "city/cVYRToxicOccupant.h"
#include "city/cVYRViewLevelOccupantFilter.h"
#include "city/cVYRZoneManager.h"
#include "city/cVYRZurGrid.h"
#include "editors/properties/cVYREditorCOMDirector.h"
#include "effects/cVYRDisasterLayer.h"
#include "effects/cVYREffectsManager.h"
#include "effects/cVYREffectsResource.h"
#include "framework/KWLog.h"
#include "framework/cIKWCOM.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gameui/common/cVYRWinTruncatingText.h"
#include "gameui/datamap/cVYRMapViewOccupantFilter.h"
#include "gameui/debug/cKWLuaDebugPanelWin.h"
#include "gameui/debug/cKWLuaScriptListWin.h"
#include "gameui/debug/cKWLuaScriptViewWin.h"
#include "gameui/panels/VYRGameDirectors.h"
#include "gameui/screens/cVYRWinIntroVideoScreen.h"
#include "gameui/screens/cVYRWinSplashScreen.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "gfx/platform/cKWGraphicsCOMDirector.h"
#include "image/cKWImageCOMDirector.h"
#include "networks/cVYRNetworkLayoutCustomView.h"
#include "networks/cVYRNetworkManager.h"
#include "networks/lots/cVYRNetworkLotManager.h"
#include "networks/occupants/cVYRNetworkBridgeOccupant.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "networks/occupants/cVYRNetworkOccupantWithPreBuiltModel.h"
#include "networks/occupants/cVYRNetworkTunnelOccupant.h"
#include "networks/placement/cVYRIntersectionPlacementControl.h"
#include "networks/placement/cVYRNetworkDrawControl.h"
#include "networks/power/cVYRPowerLineOccupant.h"
#include "networks/power/cVYRPowerPoleOccupant.h"
#include "networks/underground/cVYRPipeConnectionOccupant.h"
#include "networks/underground/cVYRPipeCustomView.h"
#include "networks/underground/cVYRPipeOccupant.h"
#include "networks/underground/cVYRSubwayConnectionOccupant.h"
#include "networks/underground/cVYRSubwayCustomView.h"
#include "networks/underground/cVYRSubwayOccupant.h"
#include "region/cVYRNation.h"
#include "region/cVYRRegionalCity.h"
#include "render/cIVYRModelResource.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/models/cIVYRTextureImage.h"
#include "render/models/cVYRBillboardResources.h"
#include "render/models/cVYRMaterialService.h"
#include "render/models/cVYRModelResourceFactory.h"
#include "render/models/cVYRTextureImageFactory.h"
#include "render/textures/cVYRTextureManager.h"
#include "resdb/cKWResDBCOMDirector.h"
#include "resdb/cKWResDBImageCOMDirector.h"
#include "script/KWScriptCOMDirector.h"
#include "simulation/budget/cVYRBudgetSimulator.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/demand/cVYRDemand.h"
#include "simulation/demand/cVYRDemandSimulator.h"
#include "simulation/development/cVYRBuildingDevelopmentSimulator.h"
#include "simulation/development/cVYRGrowthDeveloper.h"
#include "simulation/development/cVYRZoneDeveloper.h"
#include "simulation/dispatch/cVYRDispatchManager.h"
#include "simulation/dispatch/cVYRFirePlaneDispatchSource.h"
#include "simulation/dispatch/cVYRPoliceHelicopterDispatchSource.h"
#include "simulation/driver/cVYRSimulator.h"
#include "simulation/flammability/cVYRFlammabilitySimulator.h"
#include "simulation/flora/cVYRFloraSimulator.h"
#include "simulation/history/cVYRHistoryWarehouse.h"
#include "simulation/industrial/cVYRIndustrialSimulator.h"
#include "simulation/landfill/cVYRLandfillDeveloper.h"
#include "simulation/landvalue/cVYRLandValueSimulator.h"
#include "simulation/lots/cVYRLotDeveloper.h"
#include "simulation/neighbours/cVYRNeighborConnection.h"
#include "simulation/neighbours/cVYRNeighborDeal.h"
#include "simulation/neighbours/cVYRNeighborsSimulator.h"
#include "simulation/ordinances/cVYROrdinanceKinds.h"
#include "simulation/ordinances/cVYROrdinanceSimple.h"
#include "simulation/ordinances/cVYROrdinanceSimulator.h"
#include "simulation/parks/cVYRParkManager.h"
#include "simulation/plumbing/cVYRPlumbingSimulator.h"
#include "simulation/pollution/cVYRPollutionSimulator.h"
#include "simulation/ports/cVYRAirportDeveloper.h"
#include "simulation/ports/cVYRSeaportDeveloper.h"
#include "simulation/power/cVYRPowerSimulator.h"
#include "simulation/props/cVYRPropDeveloper.h"
#include "simulation/props/cVYRWealthRequester.h"
#include "simulation/residential/cVYRResidentialSimulator.h"
#include "simulation/services/cVYRAuraSimulator.h"
#include "simulation/services/cVYRCivicBuildingSimulator.h"
#include "simulation/services/cVYRCommercialSimulator.h"
#include "simulation/services/cVYRCrimeSimulator.h"
#include "simulation/services/cVYRFireProtectionSimulator.h"
#include "simulation/services/cVYRPoliceSimulator.h"
#include "simulation/tracts/cVYRTractDeveloper.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"
#include "simulation/weather/cVYRWeatherSimulator.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/view/cTRNTerrainView.h"
#include "terrain/water/cTRNSurfaceWater.h"
#include "ui/fonts/cKWFontDirector.h"
#include "ui/ime/cIKWWinIMECandidates.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "web/www/cKWWWWDirector.h"

namespace
{

// The module directors adopted before the game's classes, in this order. Each later module
// adds its row here as its director comes to exist.
struct sModuleDirector
{
    // A function rather than a stored pointer, so building the table creates no director; the
    // getter runs only when the constructor or OnStart reaches the row. The lambdas capture
    // nothing, which is what lets them convert to this plain pointer type, and their written
    // return type turns whatever director type a getter returns into the common interface. The
    // getter is called again on each walk, so it has to hand back the same director each time, or
    // the one started would not be the one adopted.
    cIKWCOMDirector* (*get)();
    // Read by OnStart alone. The constructor adopts a row whatever this says, so false means the
    // module's classes are offered to the root while its OnStart is not called from here. The font
    // row is such a case: its director is adopted, yet the service is made elsewhere. Set it to
    // true when a module has to add a service to the framework before others can use it, and place
    // the row after the modules it depends on.
    bool start;
};

// The resource database's director makes the resource manager service when it starts.
const sModuleDirector kModuleDirectors[] = {
    {[]() -> cIKWCOMDirector* { return KWGetResDBCOMDirector(); }, true},
    {[]() -> cIKWCOMDirector* { return KWGetResDBImageCOMDirector(); }, false},
    // The image IO and the picture reader and writer.
    {[]() -> cIKWCOMDirector* { return KWGetImageCOMDirector(); }, false},
    // Installs the movie clips' frame decoder when it starts.
    {[]() -> cIKWCOMDirector* { return KWGetScriptCOMDirector(); }, false},
    {[]() -> cIKWCOMDirector* { return KWGet2DCOMDirector(); }, true},
    // The developer editors: adds the exemplar registry service when it starts.
    {[]() -> cIKWCOMDirector* { return GetEditorCOMDirector(); }, true},
    {[]() -> cIKWCOMDirector* { return KWGetMarkupCOMDirector(); }, false},
    // The layout module's director adds the window layout service when it starts.
    {[]() -> cIKWCOMDirector* { return KWGetWinLayoutCOMDirector(); }, true},
    // Adds the graphics system and the canvas, which the texture manager needs, when it starts.
    {[]() -> cIKWCOMDirector* { return KWGetGraphicsCOMDirector(); }, true},
    // Not started: the application makes the font service itself.
    {[]() -> cIKWCOMDirector* { return KWGetFontDirector(); }, false},
    // Adds the window manager and the window builder when it starts.
    {[]() -> cIKWCOMDirector* { return GetWinModuleDirector(); }, true},
    // Automata, their managers, controllers and the automata script system.
    {[]() -> cIKWCOMDirector* { return GetAutomataModuleDirector(); }, true},
    // The WWW module's registry, which holds the HTML window.
    {[]() -> cIKWCOMDirector* { return KWGetWWWWDirector(); }, true},
};

// The game's window classes that must win over a module registering the same id: asked
// before the modules, it answers these ids only, from the game's window class director.
class cVYRPreferredWindowClasses final : public cKWCOMDirector
{
public:
    // Answers by forwarding, since this director registers no classes of its own. For an id it
    // does not know it returns false and leaves the out pointer unwritten, so a caller must not
    // read the pointer after a false. For the preferred id the result is exactly what the window
    // class director returns, false included.
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // The whole list of preferred ids is this one comparison. Another window class that must
        // win over a module's registration needs its id admitted here as well as a registration in
        // the window class director, because the forward below can only find what that director
        // holds.
        if (classId != kKWWinIMECandidatesClassID)
            return false;
        // The interface id and the out pointer go through untouched, so which interface is
        // returned, and on what terms, is settled by the window class director. The constructor of
        // cVYRCOMDirector also adopts that same director as a child, so the class has one
        // registration that can be reached by two routes, and this is the early one.
        return GetWindowClassDirector()->GetClassObject(classId, iid, out);
    }
    // Succeeds without calling the callback. The preferred class is registered with the window
    // class director, so listing it here too would show the same id from two places.
    bool EnumClassObjects(KWClassEnumCallback, void*) override { return true; }
};

// Hands out one shared object by reference. The constructor passes its address to the root
// director, so the object has to outlive that call, which a local variable of the constructor
// would not.
cVYRPreferredWindowClasses& PreferredWindowClasses()
{
    // Made on the first call, inside the constructor of cVYRCOMDirector, and so finished before
    // that object is. Static objects are destroyed in the reverse order of their completion, which
    // means this one is still there while the game's registry is being destroyed.
    static cVYRPreferredWindowClasses director;
    return director;
}

// One row pairs a class id with the function that makes an object of that class. Several ids may
// share a function: the Bool8 and the Uint8 grid both use cVYRZurGridUint8::Create, so asking for
// either gives the same kind of grid. The ordinance rows go the other way, with one template
// giving a separate Create for each id. There the id is written twice, once as the key and once as
// the template argument, and the two must be equal, or an object would be made for another id than
// the one asked for.
struct sGameClass
{
    // The key a class is asked for by. It has to be different in each row, since a lookup by id
    // has nothing else to tell two rows apart. An ordinance with its own implementation class
    // takes the id from that class's kClassID, which keeps the key and the template argument in
    // step.
    Uint32 classId;
    // Only the address of the function is taken, so filling the table constructs no game object. A
    // class whose Create has a different signature does not fit the table and fails to compile,
    // which catches a wrong row early.
    KWClassCreateFunc create;
};

// The game's classes in their order of registration. The message classes come with the
// framework's own director; the rest is added by each module as its classes come to exist.
const sGameClass kGameClasses[] = {
    {kVYRTextureManagerCID, cVYRTextureManager::Create},
    {kVYRTextureImageFactoryCID, cVYRTextureImageFactory::Create},
    {kVYRMaterialServiceCID, cVYRMaterialService::Create},
    {kVYRModelResourceFactoryID, cVYRModelResourceFactory::Create},
    {kVYRBillboardResourceFactoryID, cVYRBillboardResourceFactory::Create},
    {kVYRPathInfoFactoryCID, cVYRPathInfoFactory::Create},
    {kVYR24HourClockCID, cVYR24HourClock::Create},
    {kVYRCityCID, cVYRCity::Create},
    {kVYRCameraControlCID, cVYRCameraControl::Create},
    {kVYRNationCID, cVYRNation::Create},
    {kVYRRegionalCityCID, cVYRRegionalCity::Create},
    {kVYRZurGridBool8CID, cVYRZurGridUint8::Create},
    {kVYRZurGridUint8CID, cVYRZurGridUint8::Create},
    {kVYRZurGridSint8CID, cVYRZurGridSint8::Create},
    {kVYRZurGridUint16CID, cVYRZurGridUint16::Create},
    {kVYRZurGridSint16CID, cVYRZurGridSint16::Create},
    {kVYRZurGridUint32CID, cVYRZurGridUint32::Create},
    {kVYRZurGridSint32CID, cVYRZurGridSint32::Create},
    {kVYRZurGridUint64CID, cVYRZurGridUint64::Create},
    {kVYRZurGridSint64CID, cVYRZurGridSint64::Create},
    {kVYRZurGridFloat32CID, cVYRZurGridFloat32::Create},
    {kVYRZurGridFloat64CID, cVYRZurGridFloat64::Create},
    {kVYROccupantCID, cVYROccupant::Create},
    {kVYROccupantManagerCID, cVYROccupantManager::Create},
    {kVYROccupantFilterCID, cVYROccupantFilter::Create},
    {kVYROccupantTypeFilterCID, cVYROccupantTypeFilter::Create},
    {kVYROccupantTypesFilterCID, cVYROccupantTypesFilter::Create},
    {kVYROccupantTypesFilterHashedCID, cVYROccupantTypesFilterHashed::Create},
    {kVYRViewLevelOccupantFilterCID, cVYRViewLevelOccupantFilter::Create},
    {kVYRNetworkOccupantFilterCID, cVYRNetworkOccupantFilter::Create},
    {kVYRDefaultOccupantFilterCID, cVYRDefaultOccupantFilter::Create},
    {kVYRRealisticOccupantFilterCID, cVYRRealisticOccupantFilter::Create},
    {kVYRStringSpecificationOccupantFilterCID, cVYRStringSpecificationOccupantFilter::Create},
    {kVYRMapViewOccupantFilterCID, cVYRMapViewOccupantFilter::Create},
    {kVYRZoneManagerCID, cVYRZoneManager::Create},
    {kVYRTrafficNetworkMapCID, cVYRTrafficNetworkMap::Create},
    {kVYRLotCID, cVYRLot::Create},
    {kVYRBusinessUnitCID, cVYRBusinessUnit::Create},
    {kVYRPropOccupantCID, cVYRPropOccupant::Create},
    {kVYRPropOccupantTerrainDecalCID, cVYRPropOccupantTerrainDecal::Create},
    {kVYRPropOccupantVisualEffectCID, cVYRPropOccupantVisualEffect::Create},
    {kVYRPropOccupantAutomataControllerCID, cVYRPropOccupantAutomataController::Create},
    {kVYRPropOccupantBurntBuildingCID, cVYRPropOccupantBurntBuilding::Create},
    {kVYRSignpostOccupantCID, cVYRSignpostOccupant::Create},
    {kVYRPylonOccupantCID, cVYRPylonOccupant::Create},
    {kVYRPropManagerCID, cVYRPropManager::Create},
    {kVYRTextDecalOccupantCID, cVYRTextDecalOccupant::Create},
    {kVYRLotConfigurationManagerCID, cVYRLotConfigurationManager::Create},
    {kVYRCityDetailManagerCID, cVYRCityDetailManager::Create},
    {kVYREffectsManagerCID, cVYREffectsManager::Create},
    {kVYREffectsResourceFactoryCID, cVYREffectsResourceFactory::Create},
    {kVYRDisasterLayerCID, cVYRDisasterLayer::Create},
    {kVYRDemolitionCID, cVYRDemolition::Create},
    {kVYRBuildingOccupantCID, cVYRBuildingOccupant::Create},
    {kVYRToxicOccupantCID, cVYRToxicOccupant::Create},
    {kVYRLandfillOccupantCID, cVYRLandfillOccupant::Create},
    {kVYRFloraOccupantCID, cVYRFloraOccupant::Create},
    {kVYRFireOccupantCID, cVYRFireOccupant::Create},
    {kVYROccupantModelManagerCID, cVYROccupantModelManager::Create},
    {kVYRConstructionOccupantCID, cVYRConstructionOccupant::Create},
    {kVYRLotBaseTextureOccupantCID, cVYRLotBaseTextureOccupant::Create},
    {kVYRFoundationOccupantCID, cVYRFoundationOccupant::Create},
    {kVYRLotRetainingWallOccupantCID, cVYRLotRetainingWallOccupant::Create},
    {kVYRSimulatorCID, cVYRSimulator::Create},
    {kTRNTerrainCID, cTRNTerrain::Create},
    {kTRNSurfaceWaterCID, cTRNSurfaceWater::Create},
    {kTRNTerrainViewCID, cTRNTerrainView::Create},
    {kVYRNetworkManagerCID, cVYRNetworkManager::Create},
    {kVYRDemandCID, cVYRDemand::Create},
    {kVYRHistoryWarehouseCID, cVYRHistoryWarehouse::Create},
    {kVYRDemandSimulatorCID, cVYRDemandSimulator::Create},
    {kVYRBuildingDevelopmentSimulatorCID, cVYRBuildingDevelopmentSimulator::Create},
    {kVYRGrowthDeveloperCID, cVYRGrowthDeveloper::Create},
    {kVYRLotDeveloperCID, cVYRLotDeveloper::Create},
    {kVYRTractDeveloperCID, cVYRTractDeveloper::Create},
    {kVYRZoneDeveloperCID, cVYRZoneDeveloper::Create},
    {kVYRNetworkOccupantCID, cVYRNetworkOccupant::Create},
    {kVYRNetworkPreBuiltOccupantCID, cVYRNetworkOccupantWithPreBuiltModel::Create},
    {kVYRNetworkTunnelOccupantCID, cVYRNetworkTunnelOccupant::Create},
    {kVYRNetworkBridgeOccupantCID, cVYRNetworkBridgeOccupant::Create},
    {kVYRNetworkLotManagerCID, cVYRNetworkLotManager::Create},
    {kVYRNetworkLayoutCustomViewCID, cVYRNetworkLayoutCustomView::Create},
    {kVYRPipeOccupantCID, cVYRPipeOccupant::Create},
    {kVYRPipeConnectionOccupantCID, cVYRPipeConnectionOccupant::Create},
    {kVYRDispatchManagerCID, cVYRDispatchManager::Create},
    {kVYRFirePlaneDispatchSourceCID, cVYRFirePlaneDispatchSource::Create},
    {kVYRPoliceHelicopterDispatchSourceCID, cVYRPoliceHelicopterDispatchSource::Create},
    {kVYRBudgetSimulatorCID, cVYRBudgetSimulator::Create},
    {kVYRDepartmentBudgetCID, cVYRDepartmentBudget::Create},
    {kVYRLineItemCID, cVYRLineItem::Create},
    {kVYRFireProtectionSimulatorCID, cVYRFireProtectionSimulator::Create},
    {kVYRPoliceSimulatorCID, cVYRPoliceSimulator::Create},
    {kVYRCommercialSimulatorCID, cVYRCommercialSimulator::Create},
    {kVYRCrimeSimulatorCID, cVYRCrimeSimulator::Create},
    {kVYRPowerPoleOccupantCID, cVYRPowerPoleOccupant::Create},
    {kVYRPowerLineOccupantCID, cVYRPowerLineOccupant::Create},
    {kVYRCivicBuildingSimulatorCID, cVYRCivicBuildingSimulator::Create},
    {kVYRAuraSimulatorCID, cVYRAuraSimulator::Create},
    {kVYRPowerSimulatorCID, cVYRPowerSimulator::Create},
    {kVYRPlumbingSimulatorCID, cVYRPlumbingSimulator::Create},
    {kVYRSubwayOccupantCID, cVYRSubwayOccupant::Create},
    {kVYRSubwayConnectionOccupantCID, cVYRSubwayConnectionOccupant::Create},
    {kVYRPipeCustomViewCID, cVYRPipeCustomView::Create},
    {kVYRSubwayCustomViewCID, cVYRSubwayCustomView::Create},
    {kVYRResidentialSimulatorCID, cVYRResidentialSimulator::Create},
    {kVYRNeighborsSimulatorCID, cVYRNeighborsSimulator::Create},
    {kVYRNeighborConnectionCID, cVYRNeighborConnection::Create},
    {kVYRNeighborDealCID, cVYRNeighborDeal::Create},
    {kVYRLandValueSimulatorCID, cVYRLandValueSimulator::Create},
    {kVYRLandfillDeveloperCID, cVYRLandfillDeveloper::Create},
    {kVYRFlammabilitySimulatorCID, cVYRFlammabilitySimulator::Create},
    {kVYRFloraSimulatorCID, cVYRFloraSimulator::Create},
    {kVYRIndustrialSimulatorCID, cVYRIndustrialSimulator::Create},
    {kVYRPollutionSimulatorCID, cVYRPollutionSimulator::Create},
    {kVYRTrafficSimulatorCID, cVYRTrafficSimulator::Create},
    {kVYRWeatherSimulatorCID, cVYRWeatherSimulator::Create},
    {kVYROrdinanceSimpleCID, cVYROrdinanceSimple::Create},
    {0xa2bf1ddc, cVYROrdinanceKind<0xa2bf1ddc>::Create},
    {0xa2bf1e43, cVYROrdinanceKind<0xa2bf1e43>::Create},
    {0x00d0723d, cVYROrdinanceKind<0x00d0723d>::Create},
    {0x62bf1daa, cVYROrdinanceKind<0x62bf1daa>::Create},
    {0xe0d0722e, cVYROrdinanceKind<0xe0d0722e>::Create},
    {0x22f6e81b, cVYROrdinanceKind<0x22f6e81b>::Create},
    {0x82b9999b, cVYROrdinanceKind<0x82b9999b>::Create},
    {0xa2bf1de5, cVYROrdinanceKind<0xa2bf1de5>::Create},
    {0xc2f6e81f, cVYROrdinanceKind<0xc2f6e81f>::Create},
    {0xc2bf1e04, cVYROrdinanceKind<0xc2bf1e04>::Create},
    {0x02bf1dfa, cVYROrdinanceKind<0x02bf1dfa>::Create},
    {0xc2bf1dc5, cVYROrdinanceKind<0xc2bf1dc5>::Create},
    {cVYROrdinanceLineItem::kClassID,
     cVYROrdinanceKind<cVYROrdinanceLineItem::kClassID, cVYROrdinanceLineItem>::Create},
    {cVYROrdinanceTwoLineItems::kClassID,
     cVYROrdinanceKind<cVYROrdinanceTwoLineItems::kClassID, cVYROrdinanceTwoLineItems>::Create},
    {cVYROrdinanceDepartment::kClassID,
     cVYROrdinanceKind<cVYROrdinanceDepartment::kClassID, cVYROrdinanceDepartment>::Create},
    {cVYROrdinanceParks::kClassID,
     cVYROrdinanceKind<cVYROrdinanceParks::kClassID, cVYROrdinanceParks>::Create},
    {cVYROrdinanceLandfill::kClassID,
     cVYROrdinanceKind<cVYROrdinanceLandfill::kClassID, cVYROrdinanceLandfill>::Create},
    {cVYROrdinanceDemolishing::kClassID,
     cVYROrdinanceKind<cVYROrdinanceDemolishing::kClassID, cVYROrdinanceDemolishing>::Create},
    {cVYROrdinancePolice::kClassID,
     cVYROrdinanceKind<cVYROrdinancePolice::kClassID, cVYROrdinancePolice>::Create},
    {cVYROrdinancePollution::kClassID,
     cVYROrdinanceKind<cVYROrdinancePollution::kClassID, cVYROrdinancePollution>::Create},
    {kVYROrdinanceSimulatorCID, cVYROrdinanceSimulator::Create},
    {kVYRParkManagerCID, cVYRParkManager::Create},
    {kVYRAirportDeveloperCID, cVYRAirportDeveloper::Create},
    {kVYRSeaportDeveloperCID, cVYRSeaportDeveloper::Create},
    {kVYRPropDeveloperCID, cVYRPropDeveloper::Create},
    {kVYRWealthRequesterCID, cVYRWealthRequester::Create},
    {kVYRAdvisorSystemCID, cVYRAdvisorSystem::Create},
    {kVYRAdviceCID, cVYRAdvice::Create},
    {kVYRMyPellBalloonAdviceCID, cVYRMyPellBalloonAdvice::Create},
    {kVYRMyPellAdviceCID, cVYRMyPellAdvice::Create},
    {kVYRAdviceSubjectCID, cVYRAdviceSubject::Create},
    {kVYRTutorialSystemCID, cVYRTutorialSystem::Create},
    {kVYRAdvisorCID, cVYRAdvisor::Create},
    {kVYRAdvisorBaseCID, cVYRAdvisorBase::Create},
    {kVYRCitySituationAdviceCID, cVYRCitySituationAdvice::Create},
    {kVYRRewardAdviceCID, cVYRRewardAdvice::Create},
    {kVYRAdviceNeghborDealCID, cVYRAdviceNeghborDeal::Create},
    {kVYRAdvisorCitySituationsCID, cVYRAdvisorCitySituations::Create},
    {kVYRAdvisorUtilityCID, cVYRAdvisorUtility::Create},
    {kVYRAdvisorCityPlanningCID, cVYRAdvisorCityPlanning::Create},
    {kVYRAdvisorFinanceCID, cVYRAdvisorFinance::Create},
    {kVYRAdvisorHQCID, cVYRAdvisorHQ::Create},
    {kVYRAdvisorSafetyCID, cVYRAdvisorSafety::Create},
    {kVYRAdvisorTrafficCID, cVYRAdvisorTraffic::Create},
    {kVYRMyPellCID, cVYRMyPell::Create},
    {kVYRMyStreetPellCID, cVYRMyStreetPell::Create},
    {kVYRMyPellAgentSimulatorCID, cVYRMyPellAgentSimulator::Create},
    {kVYRMyPellDispatchCID, cVYRMyPellDispatch::Create},
    {kVYRView3DWinClassID, cVYRView3DWin::Create},
    {kVYRWinIntroVideoScreenClassID, cVYRWinIntroVideoScreen::Create},
    {kVYRWinSplashScreenClassID, cVYRWinSplashScreen::Create},
    {kVYRWinTruncatingTextClassID, cVYRWinTruncatingText::Create},
    {kKWLuaScriptListWinCID, cKWLuaScriptListWin::Create},
    {kKWLuaScriptViewWinCID, cKWLuaScriptViewWin::Create},
    {kKWLuaCallStackWinCID, cKWLuaCallStackWin::Create},
    {kKWLuaWatchWinCID, cKWLuaWatchWin::Create},
    {kKWLuaBreakpointListWinCID, cKWLuaBreakpointListWin::Create},
};

} // namespace

// Does the work that must happen once in the life of the program: the hooks, the adoption and the
// registration. Starting the module directors is left to OnStart, because that has to be repeated
// for each framework. The hooks come first and depend on nothing else here, so they are set even
// when there is no root director. Their lambdas capture nothing and so hold no reference to this
// object.
cVYRCOMDirector::cVYRCOMDirector()
{
    // The city view lays networks with the network library's tools, which it cannot name.
    cVYRView3DWin::NetworkToolMaker() = [](Uint32 networkType) -> cVYRViewInputControl*
    { return new cVYRNetworkDrawControl(networkType); };
    // Same arrangement as the hook above, but keyed by a rule id instead of a network type. Each
    // call allocates a new control and returns it as the base type the view works with; no pointer
    // to it is kept here, so the receiver is the only one that can dispose of it. Both hooks must
    // be in place before the view is asked for a tool, which is why they are set as early as the
    // construction of this registry.
    cVYRView3DWin::IntersectionToolMaker() = [](Uint32 ruleId) -> cVYRViewInputControl*
    { return new cVYRIntersectionPlacementControl(ruleId); };
    // Without a root director the modules are not adopted, but construction goes on: the two child
    // directors and the game's classes below are still added to this object, and can be found by
    // asking it directly. OnStart does not depend on this branch, since it takes the directors
    // from the table and not from the root.
    if (cKWCOMDirector* root = KWGetCOMDirector())
    {
        // Has to stay ahead of the loop. Its purpose is to be asked before any module, and added
        // later it would come after a module that registers the same id, whose class would then be
        // the one found.
        root->AddDirector(&PreferredWindowClasses());
        // All rows are adopted, those with start set to false included, because a module's classes
        // can be wanted even when it has no service to start. Nothing is started in this loop, so
        // the classes of the whole table are on offer before the first module's OnStart runs and
        // may look for a class of a later row.
        for (const sModuleDirector& module : kModuleDirectors)
            root->AddDirector(module.get());
    }
    // The game's window classes, then its graphics drivers.
    cIKWCOM* com = KWGetCOM();
    // These two become children of this registry and not of the root, and they are absent from the
    // module table, so OnStart below does not reach them. They are therefore started here, once,
    // with the framework that KWGetCOM returns at this moment. The start hangs on the result of
    // AddDirector: a director that was not accepted is left unstarted. The result of their OnStart
    // is not looked at, so a failure there does not stop the construction.
    for (cKWCOMDirector* own : {GetWindowClassDirector(), GetGraphicsDriverDirector()})
        if (AddDirector(own))
            own->OnStart(com);
    // Comes last, when the modules and the child directors are already in place. The rows are
    // handed over one by one in table order, and a new game class needs only its include and a row
    // in the table, with no change to this loop.
    for (const sGameClass& entry : kGameClasses)
        RegisterClass(entry.classId, entry.create);
}

// Goes through the whole table even after a failure, so one broken module does not keep the later
// ones from starting. If the second of the marked modules fails, the third and those after it are
// still started, and the result is false. There is no memory of earlier calls: a second call with
// another framework calls OnStart again on the same directors, so a module marked for starting has
// to accept being started more than once.
bool cVYRCOMDirector::OnStart(cIKWCOM* com)
{
    // Module directors that make services start with every framework that adopts the game's
    // classes, not only with the first.
    bool started = true;
    for (const sModuleDirector& module : kModuleDirectors)
    {
        // Fetched once per row and kept, so that the director named in the log is the one whose
        // start failed. For a marked row the pointer is used without a test, so its getter must
        // return a real director.
        cIKWCOMDirector* director = module.get();
        // The flag is tested first, and the short circuit then skips the call, so an unmarked
        // module is passed over without counting as a failure. Services appear in table order: the
        // resource database starts before the graphics director, and that one before the window
        // director.
        if (module.start && !director->OnStart(com))
        {
            // Logged once for each module that fails, with the director's id in hexadecimal, since
            // the single result returned at the end cannot tell which of them it was or how many.
            KWLogError("Error: cVYRCOMDirector::OnStart : A module director did not start "
                       "(%08x)\n",
                       director->GetDirectorID());
            // Only ever goes from true to false. A later module that starts well does not set it
            // back, so one failure anywhere in the table decides the result.
            started = false;
        }
    }
    // True when no marked module reported a failure. On false the modules that did start stay
    // started; nothing is rolled back here.
    return started;
}

// The way to reach the registry, and also what triggers the adoption of the modules: until
// somebody calls this, the root has received none of them from here and the view's tool hooks are
// not set by this code. It has to be called before the first lookup of a game class.
cVYRCOMDirector& VYRGetCOMDirector()
{
    // The language makes sure that the constructor runs once, even if two threads arrive together.
    // The constructor must not lead back into this function, though: entering the initialisation
    // of a static again from the same thread is undefined behaviour. So none of the module
    // getters, nor the OnStart of the two child directors, may call VYRGetCOMDirector while it
    // runs.
    static cVYRCOMDirector director;
    return director;
}
