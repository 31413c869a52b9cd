// Reads arbitrary bytes as the advisor system's record, an advisor's, the city planning
// advisor's, an advice's, an advice subject's, a neighbour-deal advice's and the tutorial
// system's.
#include "advisors/advice/cVYRAdvice.h"
#include "advisors/advice/cVYRAdviceNeghborDeal.h"
#include "advisors/advice/cVYRAdviceSubject.h"
#include "advisors/advisors/cVYRAdvisorCityPlanning.h"
#include "advisors/cVYRAdvisor.h"
#include "advisors/cVYRAdvisorSystem.h"
#include "advisors/tutorial/cVYRTutorialSystem.h"
#include "fuzz/RecordFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRAdviceSubject>(data, size);
    VYRFuzzRecordRoundTrip<cVYRAdvice>(data, size);
    VYRFuzzRecordRoundTrip<cVYRAdviceNeghborDeal>(data, size);
    VYRFuzzRecordRoundTrip<cVYRTutorialSystem>(data, size);
    VYRFuzzRecordRoundTrip<cVYRAdvisor>(data, size);
    VYRFuzzRecordRoundTrip<cVYRAdvisorCityPlanning>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRAdvisorSystem>(data, size);
}
