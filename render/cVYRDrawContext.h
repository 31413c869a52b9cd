#pragma once

// The draw context moved to render/context/.
#include "render/context/cVYRDrawContext.h"
