--#-package:7a0d0001 #
-- The table the city shares with its advisors' scripts: the advisors publish the city's figures
-- (residents, jobs, coverage) in it as they read them, and the game's functions for the scripts
-- are kept in it.
game = {}

-- The advisors of the data set: a planning advisor that greets a new mayor once the city is
-- running, and the five residents the player may move into the city, each of whom says so once
-- moved in. The planner's head in the advisors' panel is a box of the colour of its mood:
-- neutral, pleased, concerned, alarmed, each with a second animation of a lighter shade.
advisors = { { id = 0x17, class_id = 0x2a5f877d, advice_type = 0x7a0d,
    caption = 'text@0x7a0d0000', name = 'Ilse Marek' },
  { id = 0x7a0e0001, class_id = 0x4a1dbbbf, advice_type = 0x7a0e, caption = 'text@0x7a0e0000',
    name = 'Resident' },
  { id = 0x7a0e0002, class_id = 0x4a1dbbbf, advice_type = 0x7a0e, caption = 'text@0x7a0e0000',
    name = 'Resident' },
  { id = 0x7a0e0003, class_id = 0x4a1dbbbf, advice_type = 0x7a0e, caption = 'text@0x7a0e0000',
    name = 'Resident' },
  { id = 0x7a0e0004, class_id = 0x4a1dbbbf, advice_type = 0x7a0e, caption = 'text@0x7a0e0000',
    name = 'Resident' },
  { id = 0x7a0e0005, class_id = 0x4a1dbbbf, advice_type = 0x7a0e, caption = 'text@0x7a0e0000',
    name = 'Resident' } }

advisor_heads = { { advisor_type = 0x17, advisor_gender = 1,
    [0] = 0x7a0d1000, [1] = 0x7a0d1001, [2] = 0x7a0d1002, [3] = 0x7a0d1003,
    [4] = 0x7a0d1004, [5] = 0x7a0d1005, [6] = 0x7a0d1006, [7] = 0x7a0d1007 } }

advices = { { type = 0x7a0d, guid = 0x7a0d0001, class_id = 0x8a09f5f4, priority = 50, mood = 5,
    title = 'text@0x7a0d0001', message = 'text@0x7a0d0002', trigger = '1', frequency = 1,
    timeout = 1000, no_timeout = 1 },
  -- Raised by the resident on the day it moves into its home.
  { type = 0x7a0e, guid = 0x7a0e0001, class_id = 0x8a09f5f4, priority = 50, mood = 5,
    title = 'text@0x7a0e0001', message = 'text@0x7a0e0002', trigger = '1', event = 0xca3e87a8,
    frequency = 1, timeout = 1000, no_timeout = 1 } }
