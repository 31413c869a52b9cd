// The city buildings' models, as the data set makes them, drawn by the city renderer: each kind
// of building in the same colour and on the same lot, so that only its shape tells the kinds
// apart, as a player tells them apart in the city.

#include "tests/render/ModelTestSupport.h"
#include "tests/render/RendererPixelsFixture.h"
#include "tests/render/RendererRig.h"

#include "city/cIVYROccupantAttachment.h"
#include "city/cVYRBuildingOccupant.h"
#include "programs/makedata/VYRBoxModel.h"
#include "render/models/cIVYRAnimatedModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kCivicPixelsSide = 128;

struct sCivicShape
{
    const char* name;
    eVYRCivicShape shape;
};

constexpr sCivicShape kCivicShapes[] = {
    {"police", eVYRCivicShape::kPolice},       {"jail", eVYRCivicShape::kJail},
    {"firehouse", eVYRCivicShape::kFirehouse}, {"clinic", eVYRCivicShape::kClinic},
    {"school", eVYRCivicShape::kSchool},       {"hall", eVYRCivicShape::kHall},
    {"park", eVYRCivicShape::kPark},           {"plaza", eVYRCivicShape::kPlaza},
    {"tank", eVYRCivicShape::kTank},           {"incinerator", eVYRCivicShape::kIncinerator},
    {"shelter", eVYRCivicShape::kShelter},     {"airstrip", eVYRCivicShape::kAirstrip},
    {"dock", eVYRCivicShape::kDock},           {"clocktower", eVYRCivicShape::kClockTower},
    {"villa", eVYRCivicShape::kVilla},
};

class CivicModelPixels : public RendererPixels
{
protected:
    void SetUp() override
    {
        StartDriver(false);
        if (HasFatalFailure())
            return;
        rig.settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kRenderDynamicView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
        rig.Start(driver.get(), kCivicPixelsSide, kCivicPixelsSide, 2.0f);
        if (HasFatalFailure())
            return;
        rig.render->SetFogEnabled(false);
    }
    void TearDown() override
    {
        // The building shown last still holds its drawable, which holds the building.
        for (const cKWRefPtr<cVYRBuildingOccupant>& building : buildings)
            static_cast<cIVYROccupant*>(building.get())->GetOrCreateAttachment()->Clear();
        drawables.clear();
        buildings.clear();
        rig.Stop();
        RendererPixels::TearDown();
    }

    // The frame with the building of the shape alone in view, standing at the view's centre.
    std::vector<Uint32> Draw(eVYRCivicShape shape)
    {
        // The building before leaves the view.
        if (!buildings.empty())
        {
            cIVYROccupantAttachment* before =
                static_cast<cIVYROccupant*>(buildings.back().get())->GetOrCreateAttachment();
            before->RemoveItem(drawables.back());
            before->SetVisible(false);
        }
        sVYRCivicModel civic;
        civic.shape = shape;
        civic.width = civic.depth = 40.0f;
        civic.height = 20.0f;
        civic.colour = 0xc08040;
        bool read = false;
        reads.push_back(std::make_unique<cModelReadRig>());
        cKWRefPtr<cVYRModelResource> model = reads.back()->Read(VYRMakeCivicModel(civic), read);
        KWSetFrameWork(&frameWork);
        EXPECT_TRUE(read);
        if (!model)
            return {};
        models.push_back(model);
        const cKWRefPtr<cIVYRModelDrawable> drawable = VYRCreateAnimatedDrawable(*model, 0);
        // Made with no reference; the pointer takes the first.
        const cKWRefPtr<cVYRBuildingOccupant> building(static_cast<cVYRBuildingOccupant*>(
            static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create())));
        cVYRModelTransform transform;
        drawable->GetTransform(transform);
        transform.translation[0] = 2048.0f;
        transform.translation[1] = 0.0f;
        transform.translation[2] = 2048.0f;
        transform.kind |= cVYRModelTransform::kTranslationSet;
        drawable->SetTransform(transform);
        drawable->SetPassFlags(drawable->GetPassFlags() | 0x40);
        drawable->SetAssociatedObject(static_cast<cIVYROccupant*>(building.get()));
        cIVYROccupantAttachment* attachment =
            static_cast<cIVYROccupant*>(building.get())->GetOrCreateAttachment();
        EXPECT_NE(attachment, nullptr);
        if (!attachment)
            return {};
        attachment->AddItem(drawable);
        attachment->SetVisible(true);
        attachment->SetActive(true);
        buildings.push_back(building);
        drawables.push_back(drawable);
        return rig.Frame(driver.get(), kCivicPixelsSide, kCivicPixelsSide);
    }

    std::vector<std::unique_ptr<cModelReadRig>> reads;
    std::vector<cKWRefPtr<cVYRModelResource>> models;
    std::vector<cKWRefPtr<cVYRBuildingOccupant>> buildings;
    std::vector<cKWRefPtr<cIVYRModelDrawable>> drawables;
};

// The pixels where either frame shows its building and the two differ, out of those where
// either shows one.
double ShareApart(const std::vector<Uint32>& a, const std::vector<Uint32>& b,
                  const std::vector<Uint32>& empty)
{
    size_t shown = 0, apart = 0;
    for (size_t i = 0; i < empty.size(); ++i)
    {
        const bool either = a[i] != empty[i] || b[i] != empty[i];
        shown += either;
        apart += either && a[i] != b[i];
    }
    return shown ? double(apart) / double(shown) : 0.0;
}

} // namespace

// Each kind of city building, in one colour on one lot, is drawn in a shape of its own: every
// two of them differ over a good part of what they cover of the view.
TEST_F(CivicModelPixels, EachKindOfCityBuildingHasAShapeOfItsOwn)
{
    const std::vector<Uint32> empty = rig.Frame(driver.get(), kCivicPixelsSide, kCivicPixelsSide);
    ASSERT_EQ(empty.size(), size_t(kCivicPixelsSide) * kCivicPixelsSide);
    std::vector<std::vector<Uint32>> frames;
    for (const sCivicShape& shape : kCivicShapes)
    {
        frames.push_back(Draw(shape.shape));
        ASSERT_EQ(frames.back().size(), empty.size()) << shape.name;
        size_t covered = 0;
        for (size_t i = 0; i < empty.size(); ++i)
            covered += frames.back()[i] != empty[i];
        EXPECT_GT(covered, 150u) << shape.name << " is seen";
    }
    for (size_t i = 0; i < frames.size(); ++i)
        for (size_t j = i + 1; j < frames.size(); ++j)
            EXPECT_GT(ShareApart(frames[i], frames[j], empty), 0.3)
                << kCivicShapes[i].name << " and " << kCivicShapes[j].name << " look alike";
}
