--#-package:7a0d0001 #
-- The table the city shares with its advisors' scripts: the advisors publish the city's figures
-- (residents, jobs, coverage) in it as they read them, and the game's functions for the scripts
-- are kept in it.
game = {}

-- The advisors of the data set: a planning advisor that greets a new mayor once the city is
-- running, six more in the advisors' panel who have no advice of their own yet, and the five
-- residents the player may move into the city, each of whom says so once moved in.
advisors = { { id = 0x17, class_id = 0x2a5f877d, advice_type = 0x7a0d,
    caption = 'text@0x7a0d0000', name = 'Ilse Marek' },
  { id = 0x19, class_id = 0xeac937b4, advice_type = 0x7a19, caption = 'Utilities',
    name = 'Greta Lund' },
  { id = 0x15, class_id = 0xeac937b4, advice_type = 0x7a15, caption = 'Safety',
    name = 'Jonas Brekke' },
  { id = 0x16, class_id = 0xeac937b4, advice_type = 0x7a16, caption = 'Health',
    name = 'Mira Holm' },
  { id = 0x18, class_id = 0xeac937b4, advice_type = 0x7a18, caption = 'Finance',
    name = 'Anton Veit' },
  { id = 0x1a, class_id = 0xeac937b4, advice_type = 0x7a1a, caption = 'Traffic',
    name = 'Paul Sander' },
  { id = 0x1b, class_id = 0xeac937b4, advice_type = 0x7a1b, caption = 'Education',
    name = 'Ruth Ahlgren' },
  -- The advisor of the city's missions, which puts them on offer over the automata they are
  -- about; it has no head in the panel.
  { id = 0x1d, class_id = 0x4be372cd, advice_type = 0x7a1d, caption = 'text@0x7a1d0000',
    name = 'Missions' },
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

-- Each panel advisor's head by mood: neutral, pleased, concerned and alarmed at 0 to 3, and
-- their second animations at 4 to 7, which are the same heads.
local function head(advisor)
  local base = 0x7a0d1000 + advisor * 16
  return { advisor_type = advisor, advisor_gender = 1, [0] = base, [1] = base + 1,
    [2] = base + 2, [3] = base + 3, [4] = base, [5] = base + 1, [6] = base + 2, [7] = base + 3 }
end
advisor_heads = { head(0x19), head(0x15), head(0x16), head(0x17), head(0x18), head(0x1a),
  head(0x1b) }

advices = { { type = 0x7a0d, guid = 0x7a0d0001, class_id = 0x8a09f5f4, priority = 50, mood = 5,
    title = 'text@0x7a0d0001', message = 'text@0x7a0d0002', trigger = '1', frequency = 1,
    timeout = 1000, no_timeout = 1 },
  -- Raised by the resident on the day it moves into its home.
  { type = 0x7a0e, guid = 0x7a0e0001, class_id = 0x8a09f5f4, priority = 50, mood = 5,
    title = 'text@0x7a0e0001', message = 'text@0x7a0e0002', trigger = '1', event = 0xca3e87a8,
    frequency = 1, timeout = 1000, no_timeout = 1 },
  -- The first mission, on offer over the city's car from the start: a parcel for the next town,
  -- paid when the car has left the city within two minutes.
  { type = 0x7a1d, guid = 0x7a1d0001, class_id = 0x8be3753b, priority = 50, mood = 5,
    title = 'text@0x7a1d0001', message = 'text@0x7a1d0002', trigger = '1', frequency = 1,
    timeout = 1000, no_timeout = 1, automata_list = { 0x4002 }, condition = 2,
    time_limit = 120, success_money = 500, success_text = 'text@0x7a1d0003',
    failure_text = 'text@0x7a1d0004' } }
