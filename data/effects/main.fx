# The effects the game plays by name. They carry no pictures or sounds of their own yet: each
# runs and ends, so whatever asks for one finds it.

# Behind the region picture.
effect region_global
end

# Where the player places a building, by the lot's size.
effect placement_effects_1x1
end
effect placement_effects_2x2
end
effect placement_effects_3x3
end
effect placement_effects_4x4
end

# A tutorial step done or failed.
effect success_effect
end
effect failure_effect
end
# The marked ground of a tutorial's task.
effect selection_yellow
end

# The disasters of the God panel's menu, set off where the player clicks: the building there
# catches fire, or poison spills on the ground.
effect disaster_fire_trigger
  gameEffect -single -burn 100
end
effect disaster_toxic_trigger
  gameEffect -single -toxic 1
end
