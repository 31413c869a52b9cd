/*
 * Fills one class registry with the automata module's class ids and the functions that make their
 * objects. A constant table pairs each id with a function, and the director's constructor walks
 * the table once, handing each pair to the base's RegisterClass. GetAutomataModuleDirector builds
 * the director on its first call, so registration happens then and is not repeated. A new automata
 * class needs a row in the table to be registered here.
 */
#include "automata/cVYRAutomataModuleDirector.h"

#include "automata/aircraft/cVYRAircraft.h"
#include "automata/aircraft/cVYRAirplane.h"
#include "automata/aircraft/cVYRHelicopter.h"
#include "automata/controllers/cVYRAutomataAttractor.h"
#include "automata/controllers/cVYRAutomataControllerManager.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/controllers/cVYRAutomataGenerator.h"
#include "automata/drive/cVYRPlayerDriveControl.h"
#include "automata/ground/cVYRMassTransitTrain.h"
#include "automata/ground/cVYRMayorLimo.h"
#include "automata/ground/cVYRTank.h"
#include "automata/ground/cVYRTrailerVehicle.h"
#include "automata/ground/cVYRTrain.h"
#include "automata/ground/cVYRTrainCar.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/pedestrians/cVYRPedestrian.h"
#include "automata/pedestrians/cVYRPedestrianOneShot.h"
#include "automata/pedestrians/cVYRRiotPolice.h"
#include "automata/pedestrians/cVYRZurFireCrew.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "automata/script/cVYRAutomataScriptSystem.h"
#include "automata/situations/cVYRCitySituationManager.h"
#include "automata/vehicles/cVYRAmbulance.h"
#include "automata/vehicles/cVYRBus.h"
#include "automata/vehicles/cVYRCarjackedVehicle.h"
#include "automata/vehicles/cVYRFireTruck.h"
#include "automata/vehicles/cVYRGetawayVan.h"
#include "automata/vehicles/cVYRPatrolCar.h"
#include "automata/water/cVYRWatercraft.h"

namespace
{

// A row may name a static Create member or a free function such as VYRCreateVehicleManager. Both
// fit the same pointer type because a static member function takes no object.
struct sAutomataClass
{
    Uint32 classId;
    KWClassCreateFunc create;
};

// In the module's order of registration.
const sAutomataClass kAutomataClasses[] = {
    {kVYRAutomataScriptSystemCID, cVYRAutomataScriptSystem::Create},
    {kVYRVehicleManagerCID, VYRCreateVehicleManager},
    {kVYRPedestrianManagerCID, VYRCreatePedestrianManager},
    {kVYRAircraftManagerCID, VYRCreateAircraftManager},
    {kVYRWatercraftManagerCID, VYRCreateWatercraftManager},
    {kVYRVehicleCID, cVYRVehicle::Create},
    {kVYRFireTruckCID, cVYRFireTruck::Create},
    {kVYRPatrolCarCID, cVYRPatrolCar::Create},
    {kVYRTrainCarCID, cVYRTrainCar::Create},
    {kVYRTrainCID, cVYRTrain::Create},
    {kVYRTrailerVehicleCID, cVYRTrailerVehicle::Create},
    {kVYRGetawayVanCID, cVYRGetawayVan::Create},
    {kVYRBusCID, cVYRBus::Create},
    {kVYRCarjackedVehicleCID, cVYRCarjackedVehicle::Create},
    {kVYRTankCID, cVYRTank::Create},
    {kVYRMayorLimoCID, cVYRMayorLimo::Create},
    {kVYRAmbulanceCID, cVYRAmbulance::Create},
    {kVYRMassTransitTrainCID, cVYRMassTransitTrain::Create},
    {kVYRPedestrianCID, cVYRPedestrian::Create},
    {kVYRPedestrianOneShotCID, cVYRPedestrianOneShot::Create},
    {kVYRFireCrewCID, cVYRZurFireCrew::Create},
    {kVYRRiotPoliceCID, cVYRRiotPolice::Create},
    {kVYRAircraftCID, cVYRAircraft::Create},
    {kVYRHelicopterCID, cVYRHelicopter::Create},
    {kVYRAirplaneCID, cVYRAirplane::Create},
    {kVYRWatercraftCID, VYRCreateWatercraft},
    {kVYRAutomataControllerManagerCID, cVYRAutomataControllerManager::Create},
    {kVYRAutomataAttractorCID, cVYRAutomataAttractor::Create},
    {kVYRAutomataGeneratorCID, cVYRAutomataGenerator::Create},
    {kVYRCitySituationManagerCID, cVYRCitySituationManager::Create},
    {kVYRPlayerDriveControlCID, cVYRPlayerDriveControl::Create},
};

} // namespace

// The result of KWGetCOMDirector is dropped; the call is made only for its effect, and it has to
// stay ahead of the registrations.
cVYRAutomataModuleDirector::cVYRAutomataModuleDirector()
{
    // The framework's own director comes first, before any module's.
    KWGetCOMDirector();
    for (const sAutomataClass& entry : kAutomataClasses)
        RegisterClass(entry.classId, entry.create);
}

// Later calls return the same address. The object has static storage, so a caller must not delete
// it.
cVYRAutomataModuleDirector* GetAutomataModuleDirector()
{
    // C++ runs this initialisation once, and a second thread that arrives meanwhile waits for it
    // to end. Nothing the constructor calls may come back into this function, since re-entering
    // the initialisation of a local static is undefined.
    static cVYRAutomataModuleDirector director;
    return &director;
}
