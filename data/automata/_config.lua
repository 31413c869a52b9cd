-- The automata of the city. The road vehicles' group is built in; this adds to it how one of
-- its cars handles once the player takes it over, and the homes its cars come from, beside
-- which one is put on the road when the player asks to drive a car and none drives yet.
-- Speeds are in world units (a cell is 16) per millisecond, turns in radians: a taken car tops
-- out at 0.025 (90 km/h) on a road and at half that off it, and backs up only off the road.
-- While a pedal is held the speed changes each tick by the tick's length times the rate times
-- the tick's seconds, so at thirty ticks a second full speed is about three seconds away.
automata_group = {
  vehicle = {
    class_id = 0x896e714a,
    source_building = "0x1000",
    playerdrive = {
      -- The view keeps to the three closest zoom levels, and starts at the player's own: a
      -- change of zoom as the car is taken leaves the view looking past it.
      MinZoom = 4,
      MaxSpeed = 0.025,
      MinSpeed = -0.006,
      AccelPerSecond = 0.00025,
      DecelPerSecond = 0.0005,
      OffRoadSpeedModifier = 0.5,
      -- Let go of both pedals and the car rolls to a stop in five seconds from full speed.
      DecaySpeedPerSec = 0.005,
      MaxTurnAngle = 0.6,
      -- Off the road the wheel turns at 1.5 a second at rest and at 0.8 at full speed.
      OffRoadTurnAngleRange = { 1.5, 0.8 },
      TurnPerSec = 1.5,
      RestoreTurnPerSec = 3.0,
      -- Steered further than this at a junction, the car takes the exit it is steered towards.
      TurnAngleThreshhold = 0.35,
      GripPercentage = 0.35,
      RelativeDensity = 1.0,
      HitPoints = 300
    }
  },
  -- The police station's cars, which the station sends out as patrol cars where the player
  -- dispatches them.
  police_car = {
    group_id = 0x4228,
    class_id = 0x4a222b98
  },
  -- The police station's riot vans, which the station sends instead while a disaster is on:
  -- at the spot each puts an officer on foot into the street.
  riot_van = {
    group_id = 0x4207,
    class_id = 0x4a222b98
  },
  -- The fire station's engines, which the station sends to a fire or wherever else the player
  -- dispatches them.
  fire_engine = {
    group_id = 0x4202,
    class_id = 0xaa222b83
  },
  -- The airstrip's light airplane, which stands on its runway until the player flies it. Its
  -- exemplar lists it in the aircraft group too, so that an airplane the player leaves lands,
  -- taxis home and waits to be flown again instead of being sent away for good.
  light_airplane = {
    group_id = 0x4306,
    class_id = 0xcbeb4f62
  },
  -- The cargo dock's work boat, moored in front of its quay until the player steers it.
  work_boat = {
    group_id = 0x4416,
    class_id = 0x096e75f5,
    -- A boat answers the keys only with a table of its own. Its hull keeps the water's handling;
    -- the speed here is that handling's top speed, so the driving panel's bar fills at it.
    playerdrive = {
      MinZoom = 4,
      MaxSpeed = 0.3,
      MinSpeed = -0.1
    }
  },
  -- The elementary school's bus, a road vehicle that stops to let waiting walkers board.
  school_bus = {
    group_id = 0x4240,
    class_id = 0xaa9f4a3d
  },
  -- The train station's trains, which run along the rail, and the cars each pulls.
  train = {
    group_id = 0x4215,
    class_id = 0x8a41625a
  },
  train_car = {
    group_id = 0x4201,
    class_id = 0x4a416254
  }
}

-- What a school sends out: its bus leaves the school on the roads round it every three minutes
-- of the clock, two at most on the road, while the school's bus line in the budget is funded.
generator = {
  k6_bus_out = {
    automata = { "school_bus" },
    follow_roads = true,
    use_lot_facing = true,
    radius = { 16, 64 },
    count = 1,
    max_count = 2,
    rate = 20,
    rate_scale = 1
  },
  -- A train station sends a train out along the rail within three cells of it four times an
  -- hour of the clock, one at a time.
  train_out = {
    automata = { "train" },
    follow_rail = true,
    radius = { 16, 48 },
    count = 1,
    max_count = 1,
    rate = 4,
    rate_scale = 1
  }
}

-- The buildings the automata come from, by their occupant group: elementary schools and train
-- stations. The trains go out from a group of the train stations' own: the transit menu lists
-- its stops by the transit group 0x1300, which the bus stops share, and a bus stop sends no train.
occupant_group = {
  elementary_school = {
    group_id = 0x150f,
    controllers = { "k6_bus_out" }
  },
  train_station = {
    group_id = 0x1305,
    controllers = { "train_out" }
  }
}
