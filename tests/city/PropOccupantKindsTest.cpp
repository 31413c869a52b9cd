#include "automata/cIVYRAutomataControllerManager.h"
#include "city/cVYRPropOccupantAutomataController.h"
#include "city/cVYRPropOccupantBurntBuilding.h"
#include "city/cVYRPropOccupantVisualEffect.h"
#include "render/VYRCurrentView.h"
#include "render/context/cVYRDrawContext.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/city/PropVariantFixture.h"
#include "tests/effects/EffectStandIns.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/RecordingDriver.h"
#include "tests/render/RenderTestSupport.h"

#include <cmath>

#include <string>

namespace
{

// Searching backwards from position 0 can match only at the very start, so this is a prefix test:
// "DrawArrays(2,0,4)" counts, and a call that merely mentions DrawArrays further on does not.
Uint32 DrawCallCount(const std::vector<std::string>& calls)
{
    return static_cast<Uint32>(std::count_if(calls.begin(), calls.end(), [](const std::string& c)
                                             { return c.rfind("DrawArrays", 0) == 0; }));
}

class PropOccupantKinds : public cPropVariantTest
{
protected:
    // A failed Write is reported without ending the test, so a caller still gets the bytes written
    // up to then.
    template <typename tProp>
    static std::vector<Uint8> RecordOf(tProp& prop)
    {
        cBytesWriteStream out;
        EXPECT_TRUE(prop.Write(out));
        return out.bytes;
    }
    // The names land on consecutive property ids, names[i] on first + i, which is how a prop finds
    // the name for state i.
    static void SetNames(cIVYROccupant* occupant, Uint32 first,
                         const std::vector<const char*>& names)
    {
        for (Uint32 i = 0; i < names.size(); ++i)
            SetPropertyString(occupant->GetPropertyHolder(), first + i, cPXString(names[i]));
    }
};

TEST_F(PropOccupantKinds, VisualEffectChoosesTheEffectOfItsState)
{
    // A null name means that only the choice is checked, not which effect it fell on.
    struct sCase
    {
        std::vector<const char*> names;
        Uint8 state;
        bool chosen;
        const char* name;
    };
    // The state is the index into the names: 0 gives "smoke" and 1 gives "steam". State 2 lies
    // past a list of two and chooses nothing, and the name "off" leaves its state without an
    // effect.
    const sCase cases[] = {
        {{"smoke", "steam"}, 0, true, "smoke"},  {{"smoke", "steam"}, 1, true, "steam"},
        {{"smoke", "steam"}, 2, false, nullptr}, {{"smoke", "off"}, 1, false, nullptr},
        {{"smoke", ""}, 1, false, nullptr},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRPropOccupantVisualEffect> effect(new cVYRPropOccupantVisualEffect());
        SetNames(effect, cVYRPropOccupantVisualEffect::kEffectNameProperty, c.names);
        // The state is set before Init, so Init has to choose by the state already held and not
        // start from 0.
        effect->SetState(c.state);
        effect->Init();
        EXPECT_EQ(effect->IsEffectChosen(), c.chosen) << int{c.state} << " " << c.names[1];
        if (c.name)
            EXPECT_EQ(effect->GetEffectName().str(), c.name);
        // Running is separate from being chosen: it is expected even in the cases where the state
        // has no effect.
        EXPECT_TRUE(effect->IsRunning()) << "it plays as soon as an effect can be made";
        // Back to state 0 brings the first effect.
        effect->SetState(0);
        EXPECT_TRUE(effect->IsEffectChosen());
        EXPECT_EQ(effect->GetEffectName().str(), "smoke");
        effect->Shutdown();
    }
}

TEST_F(PropOccupantKinds, VisualEffectByIdAndGivenNames)
{
    cKWRefPtr<cVYRPropOccupantVisualEffect> effect(new cVYRPropOccupantVisualEffect());
    cIKWPropertyHolder* properties = effect->GetPropertyHolder();
    // Ids follow the same layout as names, one property for each state: 0x77 for state 0 and 0 for
    // state 1.
    SetPropertyUint32(properties, cVYRPropOccupantVisualEffect::kEffectIDProperty, 0x77);
    SetPropertyUint32(properties, cVYRPropOccupantVisualEffect::kEffectIDProperty + 1, 0);
    effect->Init();
    EXPECT_EQ(effect->GetEffectID(), 0x77u);
    EXPECT_TRUE(effect->IsEffectChosen());
    effect->SetState(1);
    EXPECT_FALSE(effect->IsEffectChosen()) << "id 0 silences the state";

    // A record made while per-state effects are used names none.
    cKWRefPtr<cVYRPropOccupantVisualEffect> perState =
        Restored<cVYRPropOccupantVisualEffect>(RecordOf(*effect));
    EXPECT_TRUE(perState->GetEffectName().IsEmpty());
    EXPECT_EQ(perState->GetEffectID(), 0u);

    // A given name drops the per-state effects for good.
    effect->SetEffectName("dust");
    // The prop is still in state 1, which had just chosen nothing, so the given name alone brings
    // an effect back.
    EXPECT_TRUE(effect->IsEffectChosen());
    // With per-state effects this would choose id 0x77 again; the given name has to stand and the
    // id has to stay 0.
    effect->SetState(0);
    EXPECT_EQ(effect->GetEffectName().str(), "dust");
    EXPECT_EQ(effect->GetEffectID(), 0u);

    // Both calls tell whether they acted on a held effect. With none held the stop fails too, and
    // the prop goes on counting as running, which the record then carries over.
    EXPECT_FALSE(effect->StartEffect(true)) << "no effect is held";
    EXPECT_FALSE(effect->StopEffect(true));
    EXPECT_TRUE(effect->IsRunning());

    cKWRefPtr<cVYRPropOccupantVisualEffect> read =
        Restored<cVYRPropOccupantVisualEffect>(RecordOf(*effect));
    EXPECT_EQ(read->GetEffectName().str(), "dust");
    EXPECT_TRUE(read->IsRunning());
    effect->Shutdown();
}

TEST_F(PropOccupantKinds, VisualEffectPlaysItsEffectTurnedAtThePropWhileShown)
{
    // Each kind collects the parts made from its own effect, so the test can tell the smoke that
    // was replaced from the steam that followed it.
    cStandInEffectKind kind;
    cStandInEffectKind steamKind;
    const cKWRefPtr<cVYREffectsManager> effects = VYRStandInEffects("smoke", kind);
    // 0x42 is the id by which SetEffectID asks for this effect further down.
    VYRAddStandInEffect(*effects, "steam", steamKind, 0xaa6dec65, 0x42);
    testCity->subsystems[kVYRSubsystemEffectsManager] = effects.get();
    // The cached subsystem pointers are refreshed after each change of the table in this test,
    // here so that the prop finds the manager and at the end so that it is no longer reachable.
    CacheCitySubsystems();
    {
        // The inner scope drops the prop, and with it its hold on the effect, before the manager
        // is taken out and shut down.
        cKWRefPtr<cVYRPropOccupantVisualEffect> prop(new cVYRPropOccupantVisualEffect());
        SetNames(prop, cVYRPropOccupantVisualEffect::kEffectNameProperty, {"smoke"});
        // The position is given before any effect exists, so the part has to receive it when it is
        // made or at the next change of the transform.
        prop->SetPosition(40, 2, 72);
        prop->Init();
        ASSERT_NE(prop->GetEffect(), nullptr);
        ASSERT_EQ(kind.parts.size(), 1u);
        cStandInEffectPart& part = *kind.parts[0];
        EXPECT_EQ(part.starts, 0u) << "a hidden prop plays nothing yet";
        prop->SetOrientation(1);
        EXPECT_EQ(part.parent.translation[0], 40.0f);
        EXPECT_EQ(part.parent.translation[2], 72.0f);
        // Orientation 1 is a quarter turn, here by minus half pi, so this element is close to -1.
        // The comparison is exact and needs the same float angle on both sides.
        EXPECT_EQ(part.parent.rotation[0][2], std::sin(-1.5707964f));
        EXPECT_EQ(part.parent.kind,
                  cVYRModelTransform::kRotationSet | cVYRModelTransform::kTranslationSet);

        // Shown for the first time it starts from the start, later it resumes.
        const struct
        {
            Uint8 flags;
            bool active;
            Uint32 startMode;
            Uint32 stopMode;
        } shows[] = {{2, true, 0, ~0u}, {0, false, 0, 1}, {2, true, 1, 1}};
        for (const auto& show : shows)
        {
            prop->SetFlagByte(show.flags);
            EXPECT_EQ(part.active, show.active) << int{show.flags};
            EXPECT_EQ(part.startMode, show.startMode);
            EXPECT_EQ(part.stopMode, show.stopMode);
        }
        EXPECT_TRUE(prop->StopEffect(false));
        EXPECT_EQ(part.stopMode, 1u);
        EXPECT_FALSE(prop->StopEffect(true)) << "it no longer runs";
        // Passing true starts over with mode 0, unlike the mode 1 used when a hidden prop is shown
        // again.
        EXPECT_TRUE(prop->StartEffect(true));
        EXPECT_EQ(part.startMode, 0u);

        // A name by id lets the old effect finish and plays the new one where the prop is.
        prop->SetEffectID(0x42);
        // Stop mode 0 lets the effect run out, where hiding and StopEffect(false) gave 1.
        EXPECT_EQ(part.stopMode, 0u);
        ASSERT_EQ(steamKind.parts.size(), 1u);
        EXPECT_TRUE(steamKind.parts[0]->active);
        // No SetPosition follows the change of effect, so the new part must be given the prop's
        // present place as it is made.
        EXPECT_EQ(steamKind.parts[0]->parent.translation[2], 72.0f);
        prop->Shutdown();
        EXPECT_FALSE(steamKind.parts[0]->active);
        EXPECT_EQ(prop->GetEffect(), nullptr);
    }
    // The table entry and the cached pointer go first, so neither names the manager once it is
    // shut down.
    testCity->subsystems[kVYRSubsystemEffectsManager] = nullptr;
    CacheCitySubsystems();
    effects->Shutdown();
}

TEST_F(PropOccupantKinds, AutomataControllerNamesTheStatesController)
{
    cKWRefPtr<cVYRPropOccupantAutomataController> prop(new cVYRPropOccupantAutomataController());
    SetPropertyString(prop->GetPropertyHolder(),
                      cVYRPropOccupantAutomataController::kControllerNameProperty,
                      cPXString("gate"));
    prop->Init();
    EXPECT_TRUE(prop->IsActive());
    // A state other than 0 is added to the base name as "_" and its decimal number, and state 0
    // uses the bare name. Going from 3 through 0 to 12 shows that each name is built from "gate"
    // afresh and not from the previous request.
    const std::pair<Uint8, const char*> cases[] = {
        {1, "gate_1"}, {3, "gate_3"}, {0, "gate"}, {12, "gate_12"}};
    for (const auto& [state, name] : cases)
    {
        prop->SetState(state);
        EXPECT_EQ(prop->GetRequestedName().str(), name);
        EXPECT_TRUE(prop->IsActive()) << "the new controller keeps the active flag";
    }
    // The flag is cleared before the rename, so the controller asked for under the new name must
    // take over an inactive flag as well. The state is still 12, hence "door_12".
    prop->SetActive(false);
    prop->SetControllerName("door");
    EXPECT_EQ(prop->GetRequestedName().str(), "door_12");
    EXPECT_FALSE(prop->IsActive());

    // The record keeps the name and the flag; the restored prop asks for its controller again.
    const std::vector<Uint8> record = RecordOf(*prop);
    cKWRefPtr<cVYRPropOccupantAutomataController> read =
        Restored<cVYRPropOccupantAutomataController>(record);
    EXPECT_EQ(read->GetControllerName().str(), "door");
    EXPECT_FALSE(read->IsActive());
    // The restored prop has a property holder of its own, so its name property is filled in before
    // Init.
    SetPropertyString(read->GetPropertyHolder(),
                      cVYRPropOccupantAutomataController::kControllerNameProperty,
                      cPXString("door"));
    read->Init();
    // The suffix shows that the record brought back state 12 along with the name.
    EXPECT_EQ(read->GetRequestedName().str(), "door_12");
    prop->Shutdown();
    read->Shutdown();
}

TEST_F(PropOccupantKinds, AutomataControllerHoldsTheManagersControllerAndSwitchesIt)
{
    cAutomataControllersByName controllers;
    // The table is given the address of a local, so the entry is cleared before the test returns.
    testCity->subsystems[kVYRSubsystemAutomataControllerManager] = &controllers;
    cKWRefPtr<cVYRPropOccupantAutomataController> prop(new cVYRPropOccupantAutomataController());
    SetPropertyString(prop->GetPropertyHolder(),
                      cVYRPropOccupantAutomataController::kControllerNameProperty,
                      cPXString("gate"));
    prop->Init();
    ASSERT_NE(prop->GetController(), nullptr);
    EXPECT_FALSE(prop->GetController()->HasFlag(0x02)) << "switched on only once shown";
    prop->SetState(3);
    // Init made the first controller, for "gate", and the change to state 3 made the second, for
    // "gate_3".
    ASSERT_EQ(controllers.made.size(), 2u);
    EXPECT_EQ(prop->GetController(), controllers.made[1].get());
    EXPECT_TRUE(controllers.made[1]->HasFlag(0x02)) << "the new one takes the active flag";
    prop->SetActive(false);
    EXPECT_FALSE(controllers.made[1]->HasFlag(0x02));
    prop->Shutdown();
    EXPECT_EQ(prop->GetController(), nullptr);
    // The old controller is removed before the next one is made, so the prop does not hold two at
    // once. The numbers are positions in the made list, and the last removal comes from Shutdown.
    EXPECT_EQ(controllers.log,
              (std::vector<std::string>{"make gate", "remove 0", "make gate_3", "remove 1"}));
    testCity->subsystems[kVYRSubsystemAutomataControllerManager] = nullptr;
}

TEST_F(PropOccupantKinds, AutomataControllerFallsBackOnTheExemplarName)
{
    // Only the exemplar name is set, so it has to serve as the controller name too.
    cKWRefPtr<cVYRPropOccupantAutomataController> prop(new cVYRPropOccupantAutomataController());
    SetPropertyString(prop->GetPropertyHolder(),
                      cVYRPropOccupantAutomataController::kExemplarNameProperty,
                      cPXString("windmill"));
    prop->Init();
    EXPECT_EQ(prop->GetControllerName().str(), "windmill");
    EXPECT_EQ(prop->GetRequestedName().str(), "windmill");

    // With neither property there is no name to ask for, and Init leaves the prop inactive,
    // whereas a prop with a name comes out of Init active.
    cKWRefPtr<cVYRPropOccupantAutomataController> bare(new cVYRPropOccupantAutomataController());
    bare->Init();
    EXPECT_FALSE(bare->IsActive());
    EXPECT_TRUE(bare->GetRequestedName().IsEmpty());
    prop->Shutdown();
    bare->Shutdown();
}

TEST_F(PropOccupantKinds, BurntBuildingLaysAQuadOverTheFootprint)
{
    cKWRefPtr<cVYRPropOccupantBurntBuilding> patch(new cVYRPropOccupantBurntBuilding());
    // Init has to cope with having no footprint yet; the quad comes with SetFromOccupant.
    patch->Init();
    EXPECT_EQ(patch->GetGroundQuad(), nullptr) << "no quad before a building is given";

    struct sCase
    {
        Float32 minimum[3], maximum[3];
        Float32 corners[4][2];
        Float32 height;
        Float32 origin[3];
    };
    // The corners go round the footprint from minimum x and z, along x first. The quad lies 0.1
    // above the bottom of the box, so 5 gives 5.1, and the box's top plays no part. The texture
    // origin is the box minimum divided by 16: {16, 5, 32} gives {1, 0.3125, 2}.
    const sCase cases[] = {
        {{0, 0, 0}, {32, 20, 48}, {{0, 0}, {32, 0}, {32, 48}, {0, 48}}, 0.1f, {0, 0, 0}},
        {{16, 5, 32},
         {48, 9, 64},
         {{16, 32}, {48, 32}, {48, 64}, {16, 64}},
         5.1f,
         {1, 5.0f / 16, 2}},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRPropOccupant> building(new cVYRPropOccupant());
        building->SetBoundingBox(c.minimum, c.maximum);
        // The same patch takes both buildings in turn, so the second call must replace the first
        // quad.
        patch->SetFromOccupant(building);
        const cVYRPropOccupantBurntBuilding::tQuad* quad = patch->GetGroundQuad();
        ASSERT_NE(quad, nullptr);
        for (Uint32 i = 0; i < 4; ++i)
        {
            // x and z are the box's own numbers and compare exactly; the height is a sum with 0.1
            // and is allowed rounding.
            EXPECT_EQ((*quad)[i].x, c.corners[i][0]) << i;
            EXPECT_EQ((*quad)[i].z, c.corners[i][1]) << i;
            EXPECT_FLOAT_EQ((*quad)[i].y, c.height) << i;
        }
        Float32 origin[3];
        patch->GetTextureOrigin(origin);
        for (Uint32 axis = 0; axis < 3; ++axis)
            EXPECT_FLOAT_EQ(origin[axis], c.origin[axis]) << axis;
    }

    // The record keeps the footprint and the box; the restored patch lays the same quad.
    const std::vector<Uint8> record = RecordOf(*patch);
    cKWRefPtr<cVYRPropOccupantBurntBuilding> read = Restored<cVYRPropOccupantBurntBuilding>(record);
    Float32 minimum[3], maximum[3];
    // The last building was the second case, so its minimum z of 32 and maximum x of 48 are
    // expected.
    read->GetFootprint(minimum, maximum);
    EXPECT_EQ(minimum[2], 32);
    EXPECT_EQ(maximum[0], 48);
    // Reading restores only the numbers; the quad is laid by Init.
    EXPECT_EQ(read->GetGroundQuad(), nullptr);
    read->Init();
    ASSERT_NE(read->GetGroundQuad(), nullptr);
    for (Uint32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ((*read->GetGroundQuad())[i].x, (*patch->GetGroundQuad())[i].x);
        EXPECT_EQ((*read->GetGroundQuad())[i].z, (*patch->GetGroundQuad())[i].z);
        EXPECT_EQ((*read->GetGroundQuad())[i].y, (*patch->GetGroundQuad())[i].y);
    }
    read->Shutdown();
    EXPECT_EQ(read->GetGroundQuad(), nullptr);
    patch->Shutdown();
}

// The patch draws itself: shown it enters the renderer, and it lays the zoom level's ground
// texture over its quad as one fan through the draw context.
TEST_F(PropOccupantKinds, BurntBuildingDrawsItsGroundTextureWhileShown)
{
    cKWRefPtr<cModelTestTextures> textures{new cModelTestTextures()};
    // 0x77 is the texture's name, which comes back as the material key and, in decimal, as 119 in
    // the driver's calls.
    textures->byKey = {{0xa9f0e710, 0x77}};
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    cTestRenderScene scene;
    VYRSetCurrent3DRender(&scene);
    cKWRefPtr<cVYRPropOccupantBurntBuilding> patch(new cVYRPropOccupantBurntBuilding());
    cKWRefPtr<cVYRPropOccupant> building(new cVYRPropOccupant());
    building->SetBoundingBox({16, 5, 32}, {48, 9, 64});
    // Here the building is given before Init, the other order from the footprint test; both must
    // end in a usable patch.
    patch->SetFromOccupant(building);
    patch->Init();
    // The single registered entry has to serve all five zoom levels.
    for (Uint32 zoom = 0; zoom < 5; ++zoom)
        ASSERT_NE(patch->GetZoomTexture(zoom), nullptr) << zoom;
    EXPECT_EQ(patch->GetMaterialKey(), 0x77u);

    // The scene holds drawables by that base's pointer, so the patch is converted once and the
    // same pointer is used for comparing and drawing.
    cIVYRModelDrawable* drawable = patch.get();
    patch->SetFlagByte(kVYROccupantFlagShown);
    EXPECT_EQ(scene.held, std::set<cIVYRModelDrawable*>{drawable});
    // A change of another bit while the prop stays shown must leave it in the scene.
    patch->SetFlagByte(kVYROccupantFlagShown | 1);
    EXPECT_EQ(scene.held.size(), 1u);
    Float32 box[6];
    drawable->GetWorldBounds(box);
    // The bounds are the building's whole box, minimum first and then maximum, and not just the
    // flat quad at 5.1.
    EXPECT_EQ(std::vector<Float32>(box, box + 6), (std::vector<Float32>{16, 5, 32, 48, 9, 64}));

    cRecordingDriver driver;
    driver.mode.textureUnits = 1;
    cVYRDrawContext context;
    context.SetDriver(&driver);
    context.Init();
    context.zoom = 3;
    // Taking the calls discards those made while the context was set up.
    driver.Take();
    EXPECT_TRUE(drawable->Draw(context, 0));
    std::vector<std::string> calls;
    // Keeping three kinds of call pins their order without tying the test to other state the
    // context may set.
    for (const std::string& call : driver.Take())
        if (call.rfind("BindTextureToUnit", 0) == 0 || call.rfind("DrawArrays", 0) == 0 ||
            call.rfind("SetTextureMatrix", 0) == 0)
            calls.push_back(call);
    // The texture is bound, its matrix set, the quad's four vertices are drawn from index 0, and
    // the matrix is taken off again so that it does not reach the next drawable.
    EXPECT_EQ(calls, (std::vector<std::string>{"BindTextureToUnit(119,0)", "SetTextureMatrix(m,4,2,1)",
                                               "DrawArrays(2,0,4)", "SetTextureMatrix(none,3,2,1)"}));
    // A later pass still reports success but must not lay the quad a second time.
    EXPECT_TRUE(drawable->Draw(context, 1));
    EXPECT_EQ(DrawCallCount(driver.Take()), 0u) << "one pass";

    patch->SetFlagByte(0);
    EXPECT_TRUE(scene.held.empty());

    // Without the ground texture nothing is drawn and the key is 0.
    patch->Shutdown();
    EXPECT_EQ(patch->GetZoomTexture(3), nullptr);
    // The entry goes while the patch is shut down, so the next Init looks the texture up and finds
    // none.
    textures->byKey.clear();
    patch->Init();
    patch->SetFromOccupant(building);
    driver.Take();
    EXPECT_TRUE(drawable->Draw(context, 0));
    EXPECT_EQ(DrawCallCount(driver.Take()), 0u);
    EXPECT_EQ(patch->GetMaterialKey(), 0u);
    patch->Shutdown();
    // The scene is a local set as the current renderer, so that pointer is cleared before the
    // scene is destroyed.
    VYRSetCurrent3DRender(nullptr);
    frameWork.RemoveSystemService(textures);
}

} // namespace
