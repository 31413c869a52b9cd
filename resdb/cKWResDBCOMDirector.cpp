/*
 * Ties the class ids of the resource database module to functions that create the objects, and
 * starts the module by putting its resource manager into the framework. The constructor fills the
 * registry first, so OnStart can ask for the manager by class id like a client would. OnStart then
 * registers that one object twice, as a system service and as a tick service, and reports failure
 * if either step is refused.
 */
#include "resdb/cKWResDBCOMDirector.h"

#include "framework/KWLog.h"
#include "framework/cKWDirectoryWatcher.h"
#include "framework/cKWFrameWork.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWCohort.h"
#include "resdb/cKWCohortFactory.h"
#include "resdb/cKWDBSegmentDirectory.h"
#include "resdb/cKWDBSegmentDirectoryFiles.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWKeyFileFactory.h"
#include "resdb/cKWObjectFileAdapter.h"
#include "resdb/cKWPersistObjectCollector.h"
#include "resdb/cKWPersistReadRecord.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWPersistTextWriteRecord.h"
#include "resdb/cKWPersistWriteRecord.h"
#include "resdb/cKWRawDataResourceFactory.h"
#include "resdb/cKWRecordCompressor.h"
#include "resdb/cKWResourceKeyList.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "resdb/cVYRPropPlacementProperties.h"
#include "resdb/cVYRPropPlacementPropertiesFactory.h"
#include "util/cKWRefPtr.h"

#include <new>

namespace
{

// The three functions here do the work of a static Create for their classes. Each casts through
// one named interface, which fixes the path by which the object becomes a cIKWUnknown. When memory
// runs out the nothrow new gives null, and the cast keeps it null.
cIKWUnknown* _CreateRecordCompressor()
{
    return static_cast<cIKWRecordCompressor*>(new (std::nothrow) cKWRecordCompressor);
}

cIKWUnknown* _CreatePackedFileSegment()
{
    return static_cast<cIKWDBSegment*>(new (std::nothrow) cKWDBSegmentPackedFile);
}

cIKWUnknown* _CreateObjectFileAdapter()
{
    return static_cast<cIKWStreamAdapter*>(new (std::nothrow) cKWObjectFileAdapter);
}

} // namespace

cKWResDBCOMDirector::cKWResDBCOMDirector()
{
    // Each entry passes a creating function and not an object, so none of these classes is
    // constructed while the registry is being filled.
    RegisterClass(kKWResourceKeyListCID, cKWResourceKeyList::Create);
    RegisterClass(kKWPersistResourceManagerCID, cKWPersistResourceManager::Create);
    RegisterClass(kKWRecordCompressorClassID, _CreateRecordCompressor);
    RegisterClass(kKWExemplarCID, cKWExemplar::Create);
    RegisterClass(kKWCohortCID, cKWCohort::Create);
    RegisterClass(kKWExemplarFactoryCID, cKWExemplarFactory::Create);
    RegisterClass(kKWCohortFactoryCID, cKWCohortFactory::Create);
    RegisterClass(kKWDBSegmentPackedFileCID, _CreatePackedFileSegment);
    RegisterClass(kKWObjectFileAdapterCID, _CreateObjectFileAdapter);
    // Folder segments and raw data resources
    RegisterClass(kKWDBSegmentDirectoryFilesCID, cKWDBSegmentDirectoryFiles::Create);
    RegisterClass(kKWDBSegmentDirectoryCID, cKWDBSegmentDirectory::Create);
    RegisterClass(kKWRawDataResourceFactoryCID, cKWRawDataResourceFactory::Create);
    // Text resources
    RegisterClass(kKWTextResourceFactoryCID, cKWTextResourceFactory::Create);
    // Key files
    RegisterClass(kKWKeyFileFactoryCID, cKWKeyFileFactory::Create);
    // Serialisation records
    RegisterClass(kKWPersistReadRecordCID, cKWPersistReadRecord::Create);
    RegisterClass(kKWPersistWriteRecordCID, cKWPersistWriteRecord::Create);
    RegisterClass(kKWPersistObjectCollectorCID, cKWPersistObjectCollector::Create);
    RegisterClass(kKWPersistTextWriteRecordCID, cKWPersistTextWriteRecord::Create);
    // Prop placement properties
    RegisterClass(kVYRPropPlacementPropertiesFactoryCID,
                  cVYRPropPlacementPropertiesFactory::Create);
    // The directory watcher, a framework object the module's director makes
    RegisterClass(kKWDirectoryWatcherCID, cKWDirectoryWatcher::Create);
}

bool cKWResDBCOMDirector::OnStart(cIKWCOM*)
{
    cKWFrameWork* frameWork = KWFrameWork();
    void* created = nullptr;
    // The framework is tested first, so without one no manager is created. A null pointer counts
    // as a failure even when GetClassObject returns true.
    if (!frameWork ||
        !GetClassObject(kKWPersistResourceManagerCID, kKWSystemServiceIID, &created) || !created)
    {
        KWLogError("Error: cKWResDBCOMDirector::OnStart : could not create the resource manager "
                   "(%08x)\n",
                   kKWPersistResourceManagerCID);
        return false;
    }
    cKWRefPtr<cIKWSystemService> manager;
    // The object was asked for as kKWSystemServiceIID, so the untyped pointer may be cast to
    // cIKWSystemService and to no other interface. Attach takes over the reference that came with
    // it instead of adding one, and manager gives it up on every return below.
    manager.Attach(static_cast<cIKWSystemService*>(created));
    // AddTickService runs only after the framework has accepted the object as a system service; a
    // refusal by either ends the start.
    if (!frameWork->AddSystemService(manager) || !frameWork->AddTickService(manager))
    {
        KWLogError("Error: cKWResDBCOMDirector::OnStart : could not add the resource manager "
                   "service (%08x)\n",
                   kKWPersistResourceManagerServiceID);
        return false;
    }
    return true;
}

cKWResDBCOMDirector* KWGetResDBCOMDirector()
{
    // The language runs this construction once, even when several threads make the first call
    // together. The director belongs to this function, so callers must not delete the pointer.
    static cKWResDBCOMDirector director;
    return &director;
}
