// A plug-in whose director, when it starts, calls utility code that the game program itself
// never calls, and reports what it computed (as a warning, since the log opens after the
// plug-ins load).

#include "framework/KWLog.h"
#include "framework/cKWCOMDirector.h"
#include "util/PXScanConvert.h"
#include "util/cPXMersenneTwister.h"
#include "util/cPXRectBitGrid.h"

#include <vector>

namespace
{

class cUtilityPlugInDirector : public cKWCOMDirector
{
public:
    Uint32 GetDirectorID() const override { return 0x7e570300; }
    bool OnStart(cIKWCOM*) override
    {
        cPXMersenneTwister random(5489);
        cPXRectBitGrid cells(4, 4, false);
        cells.Set(1, 2, true);
        cells.Grow();
        const float triangle[] = {0.0f, 0.0f, 8.0f, 0.0f, 0.0f, 8.0f};
        std::vector<KWCoverageSpan> spans;
        PXScanConvertPolygon(spans, triangle, 3);
        KWLogWarning("Warning: UtilityPlugIn started: %u %d %d\n", random.Next(),
                     cells.IsSet(1, 1) ? 1 : 0, spans.empty() ? 0 : 1);
        return true;
    }
};

} // namespace

extern "C" cIKWCOMDirector* KWDllGetKWCOMDirector()
{
    static cUtilityPlugInDirector director;
    return &director;
}
