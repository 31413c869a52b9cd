#pragma once

// Lets the resource manager of the test services make path sets.

#include "automata/paths/cIVYRPathInfo.h"
#include "automata/paths/cVYRPathInfoFactory.h"
#include "tests/resdb/ExemplarFixture.h"

inline void ServePathSets(cExemplarServices& services)
{
    const cKWRefPtr<cVYRPathInfoFactory> factory(static_cast<cVYRPathInfoFactory*>(
        static_cast<cIKWPersistResourceFactory*>(cVYRPathInfoFactory::Create())));
    EXPECT_TRUE(services.manager->RegisterFactory(kVYRPathInfoFactoryCID,
                                                  kVYRPathInfoResourceType, factory));
}
