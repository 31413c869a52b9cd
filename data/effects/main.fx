# The effects the game plays by name. Most carry no pictures or sounds of their own yet: each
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
# The marked ground of a tutorial's task, washed in yellow until the task ends.
effect selection_yellow
  decalEffect -color 255 216 32 120
end

# The disasters of the God panel's menu, set off where the player clicks: the building there
# catches fire, or poison spills on the ground.
effect disaster_fire_trigger
  gameEffect -single -burn 100
end
effect disaster_toxic_trigger
  gameEffect -single -toxic 1
end

# A burning building's flames, by the fire's stage, on its roof and on its walls; their
# particles are not drawn.
effect fire_1
end
effect fire_2
end
effect fire_3
end
effect fire_4
end
effect fire_5
end
effect wfire_1
end
effect wfire_2
end
effect wfire_3
end
effect wfire_4
end
effect wfire_5
end
# A toxic spill's poison on its cell.
effect toxic_disaster_fx
end
# A fire crew's water or foam, in a full or a sputtering stream, and its splash where it lands.
effect water_stream
end
effect water_sputter
end
effect water_splash
end
effect foam_stream
end
effect foam_sputter
end
effect foam_splash
end
