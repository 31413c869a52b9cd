/*
 * Checks the filter that picks occupants whose model still has to be loaded for a given zoom and
 * rotation. An occupant is left out once its attachment records both figures; with one of them, or
 * without an attachment, it is accepted.
 */
#include "city/cIVYROccupantAttachment.h"
#include "city/cVYRModelNeedsLoadingFilter.h"
#include "tests/city/OccupantFixture.h"

#include <gtest/gtest.h>

TEST(ModelNeedsLoadingFilter, AcceptsUnlessTheAttachmentRecordsTheZoomAndTheRotation)
{
    // The zoom sets bit zoom + 2 and the rotation bit rotation + 7, so (4, 3) gives bits 6 and 10.
    EXPECT_EQ(cVYRModelNeedsLoadingFilter::MaskFor(0, 0), (1u << 2) + (1u << 7));
    EXPECT_EQ(cVYRModelNeedsLoadingFilter::MaskFor(4, 3), (1u << 6) + (1u << 10));
    // Figures off the word, at the ends of the range too, set no bit.
    EXPECT_EQ(cVYRModelNeedsLoadingFilter::MaskFor(INT32_MAX, 0), 1u << 7);
    // Adding the offset to INT32_MAX would overflow a signed 32-bit number, so the range has to be
    // settled without that sum.
    EXPECT_EQ(cVYRModelNeedsLoadingFilter::MaskFor(0, INT32_MAX), 1u << 2);
    EXPECT_EQ(cVYRModelNeedsLoadingFilter::MaskFor(INT32_MIN, INT32_MIN), 0u);
    // Just past both ends: -3 + 2 is bit -1 and 25 + 7 is bit 32.
    EXPECT_EQ(cVYRModelNeedsLoadingFilter::MaskFor(-3, 25), 0u);

    struct sCase
    {
        const char* name;
        bool attachment;
        Uint32 zoomMask;
        Uint32 rotationMask;
        Sint32 zoom;
        Sint32 rotation;
        bool accepted;
    } cases[] = {
        {"no attachment", false, 0, 0, 2, 1, true},
        {"nothing recorded", true, 0, 0, 2, 1, true},
        {"both recorded", true, 1u << 2, 1u << 1, 2, 1, false},
        {"every zoom and rotation", true, 0x1F, 0xF, 4, 3, false},
        {"zoom only", true, 1u << 2, 1u << 0, 2, 1, true},
        {"rotation only", true, 1u << 3, 1u << 1, 2, 1, true},
        {"other zoom and rotation", true, 1u << 0, 1u << 3, 4, 0, true},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
        if (c.attachment)
        {
            cIVYROccupantAttachment* attachment = occupant->GetOrCreateAttachment();
            ASSERT_NE(attachment, nullptr);
            // The attachment's masks count from bit 0, without MaskFor's offsets: zoom 2 is 1 << 2
            // and rotation 1 is 1 << 1.
            attachment->SetField5(c.zoomMask);
            attachment->SetField4(c.rotationMask);
        }
        cKWRefPtr<cVYRModelNeedsLoadingFilter> filter(new cVYRModelNeedsLoadingFilter());
        filter->SetZoomAndRotation(c.zoom, c.rotation);
        EXPECT_EQ(filter->IsOccupantIncluded(occupant), c.accepted) << c.name;
    }
}
