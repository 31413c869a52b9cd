--#-package:7a0d0001 #
-- The table the city shares with its advisors' scripts: the advisors publish the city's figures
-- (residents, jobs, coverage) in it as they read them, and the game's functions for the scripts
-- are kept in it.
game = {}

-- The advisors of the data set: a planning advisor that greets a new mayor once the city is
-- running, six more in the advisors' panel, each of the kind that publishes the figures its own
-- advice reads (health and education both read the city's services), and the five residents
-- the player may move into the city, each of whom says so once moved in.
advisors = { { id = 0x17, class_id = 0x2a5f877d, advice_type = 0x7a0d,
    caption = 'text@0x7a0d0000', name = 'Ilse Marek' },
  { id = 0x19, class_id = 0xca2c2a2f, advice_type = 0x7a19, caption = 'Utilities',
    name = 'Greta Lund' },
  { id = 0x15, class_id = 0xea19e825, advice_type = 0x7a15, caption = 'Safety',
    name = 'Jonas Brekke' },
  { id = 0x16, class_id = 0x6a5f8755, advice_type = 0x7a16, caption = 'Health',
    name = 'Mira Holm' },
  { id = 0x18, class_id = 0xaa5292d7, advice_type = 0x7a18, caption = 'Finance',
    name = 'Anton Veit' },
  { id = 0x1a, class_id = 0x4a3ad3e1, advice_type = 0x7a1a, caption = 'Traffic',
    name = 'Paul Sander' },
  { id = 0x1b, class_id = 0x6a5f8755, advice_type = 0x7a1b, caption = 'Education',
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

-- A figure the advisors published, or 0 before they have.
local function figure(name) return game[name] or 0 end

-- Whether the city's residents are more than twice its jobs (about half of them work), or those
-- of one wealth four times the jobs that hire them (their workers twice those jobs), in a town of
-- any size: a hamlet of forty homes without a job
-- empties as surely as a city. The residents of low wealth work in corner shops, farms and
-- works, those of middle wealth in shops and factories, those of high wealth in boutiques and
-- laboratories. The first few homes, which come before any job, are let be.
function homes_lack_jobs()
  local residents = figure('g_city_r_population')
  if residents > 30 and
      residents > 2 * (figure('g_city_c_population') + figure('g_city_i_population')) then
    return true
  end
  local wealths = {
    { figure('g_city_r1_population'), figure('g_city_cs1_population') +
      figure('g_city_ir_population') + figure('g_city_id_population') },
    { figure('g_city_r2_population'), figure('g_city_cs2_population') +
      figure('g_city_im_population') },
    { figure('g_city_r3_population'), figure('g_city_cs3_population') +
      figure('g_city_iht_population') } }
  for _, wealth in ipairs(wealths) do
    if wealth[1] > 30 and wealth[1] > 4 * wealth[2] then return true end
  end
  return false
end

-- The cells zoned for homes, shops or works.
local function zoned_cells()
  local cells = 0
  for _, kind in ipairs({ 'rzone_ld', 'rzone_md', 'rzone_hd', 'czone_ld', 'czone_md',
      'czone_hd', 'izone_r', 'izone_l', 'izone_h' }) do
    cells = cells + figure('g_num_' .. kind .. '_tiles')
  end
  return cells
end

-- Whether what holds has held in two of the months the advisors counted, by its key.
local months_held = {}
local function held_two_months(key, holds)
  local seen = months_held[key] or { month = nil, count = 0 }
  months_held[key] = seen
  local month = game.g_month
  if month and month ~= seen.month then
    seen.month = month
    seen.count = holds and seen.count + 1 or 0
  end
  return seen.count >= 2 and holds
end

-- Whether the city has had zoned land and nothing to bring it power, or water, for two months
-- the advisors counted: nothing grows on it then, so no building is there to be counted in the
-- dark or dry. The first month is the new mayor's, who zones before building a plant or pump.
function zones_lack(source)
  return held_two_months(source, zoned_cells() > 0 and figure(source) == 0)
end

-- Whether the city has a plant, or a pump, and yet more than a quarter of its zoned land, and
-- more than a block of it, has none of what they give, for two months the advisors counted: a
-- district that no power line or pipe reaches.
function zones_cut_off(source, lacking)
  return held_two_months(lacking,
    figure(source) > 0 and figure(lacking) > math.max(16, zoned_cells() / 4))
end

-- Whether more than a tenth of the city's buildings have no water.
function buildings_lack_water()
  local dry = figure('g_unwatered_building_count')
  return dry > 0.1 * (dry + figure('g_watered_building_count')) and dry > 5
end

-- Whether the buildings on the networks ask for more than the plants or pumps there give.
function demand_above_capacity(demand, capacity)
  return figure(capacity) > 0 and figure(demand) > figure(capacity)
end

-- Whether the homes whose residents find no way to a job, which show the no-road sign before
-- they empty, are a tenth of the city's buildings, and more than two: a home or two left without
-- a road in a grown city is no cause to warn it.
function homes_cut_off()
  local lots = figure('g_car_zot_count')
  return lots > 2 and lots > 0.1 * figure('g_num_buildings')
end

-- Whether any tax rate stands at 12 percent or more, where the residents and firms of that kind
-- begin to stay away.
function taxes_are_high()
  for _, group in ipairs({ 'r_low', 'r_med', 'r_high', 'cs_low', 'cs_med', 'cs_high', 'co_med',
      'co_high', 'i_resource', 'i_dirty', 'i_manufacturing', 'i_hightech' }) do
    if figure('g_tax_rate_' .. group) >= 12 then return true end
  end
  return false
end

-- Whether a service the city has reaches too little of it: stations there are, but their cover
-- is thin. A city of a few hundred residents is left to its first station.
function cover_is_thin(count, coverage, share)
  return figure('g_population') > 300 and figure(count) > 0 and
    (game[coverage] or 100) < share
end

-- Whether the city's income has been below its expenses in each of the last three months the
-- advisors counted.
local months_short = { month = nil, count = 0 }
function spending_more_than_earning()
  local month = game.g_month
  if month and month ~= months_short.month and game.g_income_monthly and
      game.g_expense_monthly then
    months_short.month = month
    if game.g_income_monthly < game.g_expense_monthly then
      months_short.count = months_short.count + 1
    else
      months_short.count = 0
    end
  end
  return months_short.count >= 3
end

-- A panel advisor's warning, in the colour of bad news (mood 1) or blinking as an alarm
-- (mood 0); its title and text are the two texts after its own number.
local function warning(type, guid, mood, title, message, trigger)
  return { type = type, guid = guid, class_id = 0x8a09f5f4, priority = 40, mood = mood,
    title = title, message = message, trigger = trigger, frequency = 30, timeout = 60 }
end

-- The same advice, shown once in a city's life.
local function once(advice)
  advice.once = 1
  return advice
end

advices = { { type = 0x7a0d, guid = 0x7a0d0001, class_id = 0x8a09f5f4, priority = 50, mood = 5,
    title = 'text@0x7a0d0001', message = 'text@0x7a0d0002', trigger = '1', frequency = 1,
    timeout = 1000, no_timeout = 1 },
  -- The panel advisors' warnings, each up while its figure stays bad (for two months at most)
  -- and back a month after it went. A figure not yet published reads as harmless.
  warning(0x7a19, 0x7a190010, 1, 'text@0x7a190011', 'text@0x7a190012',
    '(game.g_unpowered_building_count or 0) > 0'),
  warning(0x7a19, 0x7a190030, 1, 'text@0x7a190031', 'text@0x7a190032',
    "zones_lack('g_power_plant_count') or " ..
    "zones_cut_off('g_power_plant_count', 'g_unpowered_zone_count')"),
  warning(0x7a19, 0x7a190040, 1, 'text@0x7a190041', 'text@0x7a190042',
    "buildings_lack_water() or zones_cut_off('g_water_source_count', 'g_unwatered_zone_count')"),
  -- A city may grow its first homes without a pump for good: it is told of the zones it leaves
  -- without water once.
  once(warning(0x7a19, 0x7a190080, 1, 'text@0x7a190041', 'text@0x7a190042',
    "zones_lack('g_water_source_count')")),
  warning(0x7a19, 0x7a190050, 0, 'text@0x7a190051', 'text@0x7a190052',
    "demand_above_capacity('g_power_consumed', 'g_power_production_capacity')"),
  warning(0x7a19, 0x7a190060, 1, 'text@0x7a190061', 'text@0x7a190062',
    "demand_above_capacity('g_water_consumed', 'g_water_production_capacity')"),
  -- The air's pollution, as the zoned land averages it: a plant and works beside the homes and
  -- the traffic of a small city give a few hundred to three thousand, a city thick with smoke
  -- more.
  warning(0x7a19, 0x7a190020, 1, 'text@0x7a190021', 'text@0x7a190022',
    '(game.ga_air_pollution or 0) > 3500'),
  -- The water's pollution: works and a plant beside a small city's pumps give a hundred or two.
  warning(0x7a19, 0x7a190070, 1, 'text@0x7a190071', 'text@0x7a190072',
    '(game.ga_water_pollution or 0) > 600'),
  warning(0x7a15, 0x7a150010, 1, 'text@0x7a150011', 'text@0x7a150012',
    '(game.g_population or 0) > 300 and (game.g_police_station_count or 0) == 0'),
  warning(0x7a15, 0x7a150020, 1, 'text@0x7a150021', 'text@0x7a150022',
    '(game.g_population or 0) > 300 and (game.g_fire_station_count or 0) == 0'),
  -- The crime the city averages on its zoned land, out of 255: a police station's watch keeps a
  -- grown city of a few thousand under a hundred. The few homes of a hamlet, far from any
  -- watch, average high on little land; like the stations' warnings, this one waits for a town.
  warning(0x7a15, 0x7a150030, 1, 'text@0x7a150031', 'text@0x7a150032',
    '(game.g_population or 0) > 300 and (game.ga_crime or 0) > 120'),
  warning(0x7a15, 0x7a150040, 1, 'text@0x7a150041', 'text@0x7a150042',
    "cover_is_thin('g_police_station_count', 'g_police_coverage_p', 30)"),
  warning(0x7a15, 0x7a150050, 1, 'text@0x7a150051', 'text@0x7a150052',
    "cover_is_thin('g_fire_station_count', 'g_fire_coverage_p', 30)"),
  -- Up while a fire burns.
  warning(0x7a15, 0x7a150060, 0, 'text@0x7a150061', 'text@0x7a150062',
    '(game.g_disasters_fire_started or 0) == 1'),
  warning(0x7a16, 0x7a160010, 1, 'text@0x7a160011', 'text@0x7a160012',
    '(game.g_population or 0) > 500 and (game.g_health_coverage_p or 100) < 25'),
  warning(0x7a18, 0x7a180010, 1, 'text@0x7a180011', 'text@0x7a180012',
    '(game.g_funds or 1e9) < 5000 and (game.g_funds or 1e9) >= 0'),
  warning(0x7a18, 0x7a180020, 0, 'text@0x7a180021', 'text@0x7a180022',
    '(game.g_funds or 0) < 0'),
  warning(0x7a18, 0x7a180030, 1, 'text@0x7a180031', 'text@0x7a180032',
    'spending_more_than_earning()'),
  warning(0x7a18, 0x7a180040, 1, 'text@0x7a180041', 'text@0x7a180042', 'taxes_are_high()'),
  warning(0x7a0d, 0x7a0d0010, 1, 'text@0x7a0d0011', 'text@0x7a0d0012', 'homes_lack_jobs()'),
  warning(0x7a1a, 0x7a1a0020, 1, 'text@0x7a1a0021', 'text@0x7a1a0022', 'homes_cut_off()'),
  warning(0x7a1a, 0x7a1a0010, 1, 'text@0x7a1a0011', 'text@0x7a1a0012',
    '(game.ga_road_congestion or 0) > 50'),
  warning(0x7a1b, 0x7a1b0010, 1, 'text@0x7a1b0011', 'text@0x7a1b0012',
    '(game.g_population or 0) > 500 and (game.g_num_educational_buildings or 0) == 0'),
  warning(0x7a1b, 0x7a1b0020, 1, 'text@0x7a1b0021', 'text@0x7a1b0022',
    "(game.g_population or 0) > 500 and " ..
    "cover_is_thin('g_num_educational_buildings', 'g_education_coverage_p', 50)"),
  -- A cargo dock whose quay no water joins to the sea, which the seaport developer finds once
  -- a month after a dock was placed or the land was reshaped.
  { type = 0x7a0d, guid = 0x7a0d0040, class_id = 0x8a09f5f4, priority = 45, mood = 1,
    title = 'text@0x7a0d0041', message = 'text@0x7a0d0042', trigger = '1', event = 0x4a490d33,
    frequency = 1, timeout = 60 },
  -- The mayor's house, the city's reward to its mayor: the planning advisor offers it once 800
  -- people live in the city, and until then the rewards menu shows it greyed with what is
  -- still wanting. Its number is the house's own, which the menu looks the offer up by.
  { type = 0x7a0d, guid = 0x5a4e5a02, class_id = 0xaa371c32, priority = 60, mood = 5,
    title = 'text@0x7a0d0031', message = 'text@0x7a0d0032', frequency = 30, timeout = 60,
    condition = function()
      if (game.g_population or 0) >= 800 then return 1 end
      return 'text@0x7a0d0033'
    end },
  -- Raised by the resident on the day it moves into its home.
  { type = 0x7a0e, guid = 0x7a0e0001, class_id = 0x8a09f5f4, priority = 50, mood = 5,
    title = 'text@0x7a0e0001', message = 'text@0x7a0e0002', trigger = '1', event = 0xca3e87a8,
    frequency = 1, timeout = 1000, no_timeout = 1 },
  -- The resident's own state, read from her table as each advice is judged: a job found or
  -- lost, a few days at home without one, a home without power. Each stays while it holds.
  { type = 0x7a0e, guid = 0x7a0e0021, class_id = 0x8a09f5f4, priority = 50, mood = 5,
    title = 'text@0x7a0e0021', message = 'text@0x7a0e0022', trigger = '1', event = 0xaa3edbb1,
    frequency = 1, timeout = 1000, no_timeout = 1 },
  { type = 0x7a0e, guid = 0x7a0e0023, class_id = 0x8a09f5f4, priority = 45, mood = 1,
    title = 'text@0x7a0e0023', message = 'text@0x7a0e0024', trigger = '1', event = 0xca4553b7,
    frequency = 1, timeout = 1000, no_timeout = 1 },
  { type = 0x7a0e, guid = 0x7a0e0025, class_id = 0x6a9335de, priority = 45, mood = 1,
    title = 'text@0x7a0e0023', message = 'text@0x7a0e0026',
    trigger = 'mypell and mypell.employed == 0 and (mypell.unemployed_days or 0) >= 3',
    frequency = 30, timeout = 60 },
  { type = 0x7a0e, guid = 0x7a0e0027, class_id = 0x6a9335de, priority = 45, mood = 1,
    title = 'text@0x7a0e0027', message = 'text@0x7a0e0028',
    trigger = 'mypell and mypell.home_has_power == 0', frequency = 30, timeout = 60 },
  -- What the resident says over her head on the day she moves in and when she finds a job: a
  -- balloon with its mark, and her spoken line in a man's or a woman's voice every time.
  { type = 0x7a0e, guid = 0x7a0e0011, class_id = 0x6b70efad, priority = 50, mood = 5,
    title = 'text@0x7a0e0001', message = 'text@0x7a0e0011', trigger = '1', event = 0xca3e87a8,
    frequency = 1, timeout = 1000, no_timeout = 1, balloon_message = 'text@0x7a0e0011',
    balloon_icon1 = 0x7a0e6001, balloon_icon2 = 0x7a0e6011, balloon_sound_m = 0x7a0e5011,
    balloon_sound_f = 0x7a0e5012, balloon_sound_chance = 100 },
  { type = 0x7a0e, guid = 0x7a0e0012, class_id = 0x6b70efad, priority = 50, mood = 5,
    title = 'text@0x7a0e0001', message = 'text@0x7a0e0012', trigger = '1', event = 0xaa3edbb1,
    frequency = 1, timeout = 1000, no_timeout = 1, balloon_message = 'text@0x7a0e0012',
    balloon_icon1 = 0x7a0e6001, balloon_icon2 = 0x7a0e6012, balloon_sound_m = 0x7a0e5021,
    balloon_sound_f = 0x7a0e5022, balloon_sound_chance = 100 },
  -- The first mission, on offer over the city's car from the start: a parcel for the next town,
  -- paid when the car has left the city within two minutes.
  { type = 0x7a1d, guid = 0x7a1d0001, class_id = 0x8be3753b, priority = 50, mood = 5,
    title = 'text@0x7a1d0001', message = 'text@0x7a1d0002', trigger = '1', frequency = 1,
    timeout = 1000, no_timeout = 1, automata_list = { 0x4002 }, condition = 2,
    time_limit = 120, success_money = 500, success_text = 'text@0x7a1d0003',
    failure_text = 'text@0x7a1d0004' },
  -- A class trip, on offer over a school bus once the city has a library or a museum: the bus
  -- drives to one at least three cells away and no further than the city's width, and stops
  -- beside its lot for two seconds, within two and a half minutes.
  { type = 0x7a1d, guid = 0x7a1d0010, class_id = 0x8be3753b, priority = 50, mood = 5,
    title = 'text@0x7a1d0011', message = 'text@0x7a1d0012',
    trigger = '(game.g_num_libraries or 0) + (game.g_num_museums or 0) > 0', frequency = 1,
    timeout = 1000, no_timeout = 1, automata_list = { 0x4240 }, condition = 1,
    target_list = { 0x1505, 0x1506 }, min_target_distance = 48, max_target_distance = 0,
    use_lot_boundary = true, success_distance = 16, success_timeout = 2, time_limit = 150,
    success_money = 400, success_text = 'text@0x7a1d0013',
    failure_text = 'text@0x7a1d0014' } }

-- The utilities advisor's news of the deals with the neighbour cities, one advice for each kind
-- of deal and each end a deal comes to (its connection lost, its payer out of money, more garbage
-- than the landfill takes), and one for a term that has run out and renews if the payer can pay.
-- The kinds in the deals' order: buying and selling power, buying and selling water, sending
-- garbage out and taking it in.
local deal_events = { [3] = 0x3a383059, [4] = 0x0a383053, [5] = 0xaa383052, [6] = 0x4a383049 }
local function deal_news(code, deal, text, mood)
  table.insert(advices, { type = 0x7a19, guid = 0x7a190000 + code * 0x1000 + deal * 0x10,
    class_id = 0x6a3848db, nd_type = 0x4773ffe0 + deal, event = deal_events[code],
    priority = 45, mood = mood, title = string.format('text@0x%08x', text + 1),
    message = string.format('text@0x%08x', text + 2), trigger = '1', frequency = 1,
    timeout = 60 })
end
for deal = 0, 5 do
  local resource = math.floor(deal / 2)
  deal_news(3, deal, 0x7a193000 + resource * 0x10, 1)
  deal_news(4, deal, 0x7a194000 + deal * 0x10, 1)
  deal_news(6, deal, 0x7a196000 + resource * 0x10, 7)
end
deal_news(5, 5, 0x7a195050, 1)

-- What every mission without a clock of its own is given: the time its table names, which its
-- briefing shows, and the game's minute for one that names none.
base_citysituation_advice = {
  get_time_limit = function(self, distance, speed)
    return self and self.time_limit or 60
  end
}
