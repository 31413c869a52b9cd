#pragma once

// Model files of boxes in plain colours: one box standing on the ground, the stand-in the game
// shows for a building whose own model is missing, the boxes of a construction crane, and the
// buildings that grow on the zones, put together from boxes and slopes.

#include "util/PXTypes.h"

#include <string>
#include <vector>

struct sVYRBoxModel
{
    // Across x and z, and up; the box stands centred on the origin.
    Float32 width = 16.0f;
    Float32 depth = 16.0f;
    Float32 height = 16.0f;
    // 0xRRGGBB of the walls; the roof is drawn lighter.
    Uint32 colour = 0x808080;
};

std::vector<Uint8> VYRMakeBoxModel(const sVYRBoxModel& box);

// A tower crane's top, which a construction site stands on its column: a mast from its foot at
// the origin, a jib out along -x and a counter-jib with its weight along +x, so that the
// model's extent along x is the jib's reach and the counter-jib's.
struct sVYRCraneModel
{
    Float32 jib = 20.0f;
    Float32 counterJib = 6.0f;
    Float32 mastHeight = 10.0f;
    // 0xRRGGBB of the steel; the cab and the weights keep their own.
    Uint32 colour = 0xe0b020;
};

std::vector<Uint8> VYRMakeCraneModel(const sVYRCraneModel& crane);

// A power line's pole: a post from its foot at the origin and, near its top, two cross-arms
// that cross over it along x and along z, so that a span leaving in any direction meets an arm
// where its wires hang.
struct sVYRPoleModel
{
    Float32 height = 40.0f;
    // From the post to each arm's end.
    Float32 reach = 7.0f;
    // 0xRRGGBB of the post and the arms.
    Uint32 colour = 0x7a5230;
    // Radians about the vertical that the model is turned by, as a placement turns it: x goes
    // to x cos + z sin and z to z cos - x sin. A pole placed turned by minus the view's yaw
    // stands square to the cells when its model is turned by the yaw.
    Float32 turn = 0.0f;
};

// The heights of the two arms, where the wires of every span are strung.
constexpr Float32 kVYRPoleLowerArm = 31.7f;
constexpr Float32 kVYRPoleUpperArm = 38.7f;
// The farthest a wire hangs from the post.
constexpr Float32 kVYRPoleWireReach = 6.5f;

std::vector<Uint8> VYRMakePoleModel(const sVYRPoleModel& pole);

// One cell of a bridge, its deck's top at the origin and the bridge running along z: the deck
// under the road, a parapet along each side, and by the piece's part a pier down into the water
// or, at the outer end (+z) of a ramp that climbs from the bank, an abutment. A truss carries
// steel frames above the sides of its spans and piers.
enum class eVYRBridgePart
{
    kSpan,
    kPylon,
    kEnd,
};

struct sVYRBridgeModel
{
    eVYRBridgePart part = eVYRBridgePart::kSpan;
    bool truss = false;
    // 0xRRGGBB of the deck and its piers; the parapets and frames are drawn darker.
    Uint32 colour = 0x9a9a94;
    // How far an end piece's deck climbs across its cell from the bank towards the bridge.
    Float32 rise = 0.0f;
    // Quarter turns about the vertical, as a placement turns it: a turn of one runs the bridge
    // along x.
    Uint32 turns = 0;
};

// How far below the deck's top a pier reaches, deep enough for any lake of the city; and the
// grey of the road on the deck.
constexpr Float32 kVYRBridgePierDepth = 60.0f;
constexpr Uint32 kVYRBridgeAsphalt = 0x3c3c3e;

std::vector<Uint8> VYRMakeBridgeModel(const sVYRBridgeModel& bridge);

// A traffic light: a post and a signal head whose lamps face -z, red over amber over green.
// The model has a frame for each state the traffic map gives a light: 0 lights the green lamp,
// 1 the amber one and 2 the red one.
struct sVYRSignalModel
{
    // 0xRRGGBB of the post and the head.
    Uint32 colour = 0x3a3e44;
};

std::vector<Uint8> VYRMakeSignalModel(const sVYRSignalModel& signal);

// A tree: a trunk from its foot at the origin under a crown of leaves, stepped in to a round
// top. Near zooms show the crown in four layers, far ones as one block.
struct sVYRTreeModel
{
    // To the top of the crown, and across its widest layer.
    Float32 height = 10.0f;
    Float32 crown = 6.0f;
    Uint32 trunkColour = 0x6b4a2b;
    Uint32 crownColour = 0x2f5f24;
    bool layered = true;
};

// The share of a grown tree's size that a plant of each growth stage the city shows has: a
// seedling, a young tree, a grown one and an old or burnt one. Old trees start again as
// seedlings; a burnt one stands at the last stage until it is cleared away.
constexpr Float32 kVYRTreeStageSizes[] = {0.6f, 0.8f, 1.0f, 1.0f};
constexpr Uint32 kVYRTreeStages = 4;

std::vector<Uint8> VYRMakeTreeModel(const sVYRTreeModel& tree);

// A building that grows on a lot, or a utility's: its front, with the door, faces -z.
enum class eVYRBuildingKind
{
    // Walls under a pitched roof whose ridge runs along x, a door, windows and a chimney.
    kHouse,
    // A barn under a pitched roof with a wide door, and a silo beside it.
    kFarm,
    // A flat roof, a shop window under an awning with the door in it, and windows above.
    kShop,
    // A hall under a saw-tooth roof of glazed teeth, and a chimney at a back corner.
    kFactory,
    // A tall block with a band of windows on every floor and a flat roof.
    kBlock,
};

struct sVYRBuildingModel
{
    eVYRBuildingKind kind = eVYRBuildingKind::kHouse;
    // Across x and z, and up to the top of the roof or chimney; centred on the origin.
    Float32 width = 12.0f;
    Float32 depth = 12.0f;
    Float32 height = 8.0f;
    // 1 to 3 choose the colours of the walls and roofs of the three wealths; 0 a utility's.
    Uint32 wealth = 1;
};

// The least width, depth and height a kind is built to; below them the door, the windows or
// the floors would not fit.
void VYRBuildingModelMinimum(eVYRBuildingKind kind, Float32& across, Float32& height);

std::vector<Uint8> VYRMakeBuildingModel(const sVYRBuildingModel& building);

// The shape of a city building, one for each kind of building the city runs, so that a player
// tells a police station from a clinic from a museum at a glance: each in the colour its table
// gives, its front, with the door, facing -z.
enum class eVYRCivicShape
{
    // A flat-roofed block with a white band round it and a blue and red light bar on the roof.
    kPolice,
    // A block inside a walled yard, with a watchtower at each front corner.
    kJail,
    // A hall with tall white engine doors across its front and a hose tower at a back corner.
    kFirehouse,
    // A flat-roofed block with a red cross on its roof and over its door.
    kClinic,
    // Two low wings round a yard, with a bell tower over the door and a flagpole.
    kSchool,
    // A hall on steps behind a row of columns under a gable: a library or a museum.
    kHall,
    // A lawn with trees and a path.
    kPark,
    // A paved square with a fountain in its middle.
    kPlaza,
    // A tank on four legs.
    kTank,
    // A hall beside a furnace and a tall chimney.
    kIncinerator,
    // A roof on posts over a bench, with the stop's sign.
    kShelter,
    // A runway with a hall and a control tower beside it.
    kAirstrip,
    // A quay with a shed, stacked boxes and a crane.
    kDock,
    // A tall tower with clock faces under a spire.
    kClockTower,
    // A house under a pitched roof with a columned porch.
    kVilla,
};

struct sVYRCivicModel
{
    eVYRCivicShape shape = eVYRCivicShape::kPolice;
    // Across x and z, and up to the top of the tallest part; centred on the origin.
    Float32 width = 16.0f;
    Float32 depth = 16.0f;
    Float32 height = 10.0f;
    // 0xRRGGBB of the walls (of the lawn or the paving for a park or a plaza).
    Uint32 colour = 0x808080;
};

// The shape a table names by its word ("police", "jail", "firehouse", "clinic", "school",
// "hall", "park", "plaza", "tank", "incinerator", "shelter", "airstrip", "dock", "clocktower",
// "villa"); false for another word.
bool VYRCivicShapeOf(const std::string& word, eVYRCivicShape& out);

std::vector<Uint8> VYRMakeCivicModel(const sVYRCivicModel& building);

// An airstrip's runway runs along z over its whole depth; this is its centre line's offset
// across x from the middle of a model of the width given.
Float32 VYRAirstripRunwayX(Float32 width);

// The building as a menu shows it: side by side pixels of 0xRRGGBB, row by row from the top,
// seen from above its front right corner and filling the picture on the ground colour; and the
// same of a grown or utility building and of a box.
std::vector<Uint32> VYRDrawCivicPicture(const sVYRCivicModel& building, Uint32 side, Uint32 ground);
std::vector<Uint32> VYRDrawBuildingPicture(const sVYRBuildingModel& building, Uint32 side,
                                           Uint32 ground);
std::vector<Uint32> VYRDrawBoxPicture(const sVYRBoxModel& box, Uint32 side, Uint32 ground);

// A harbour light: a white post with a lamp and a board. Its first frame, the prop's state 0,
// lights the lamp green over a plain board; its second, state 1, lights it red and shows a red
// board barred in white, the sign that no ship reaches the quay.
std::vector<Uint8> VYRMakeHarbourLightModel();

// A landfill's garbage on one cell, a heap stepped up to its top in the middle: the more of the
// cell's four corners hold garbage, the wider and higher the heap, a full cell's covering it.
std::vector<Uint8> VYRMakeGarbagePileModel(Uint32 corners, Uint32 colour);

// An advisor's head and shoulders as the advisors' panel shows it, one unit tall from the foot
// of the shoulders at the origin, looking along -z: the face's brows, eyes and mouth say the
// expression.
enum class eVYRHeadExpression
{
    // Level brows and a straight mouth.
    kNeutral,
    // Raised brows and a smile.
    kPleased,
    // Brows drawn up at the middle and a turned-down mouth.
    kConcerned,
    // Brows high, the eyes wide open and the mouth open.
    kAlarmed,
};

struct sVYRHeadModel
{
    eVYRHeadExpression expression = eVYRHeadExpression::kNeutral;
    // 0xRRGGBB of the face and neck, of the hair, and of the coat on the shoulders.
    Uint32 skin = 0xe0b090;
    Uint32 hair = 0x5a3a20;
    Uint32 clothes = 0x405080;
};

// The features stand this far in front of the face, so that they are drawn over it.
constexpr Float32 kVYRHeadFeatureLift = 0.012f;

std::vector<Uint8> VYRMakeHeadModel(const sVYRHeadModel& head);
