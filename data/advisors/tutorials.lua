--#-package:7a0d0002 #
-- The tasks of the tutorials, one after another; a tutorial plays a run of them. Every task
-- gives all its numbers, as the game stops reading a task at the first one missing.

-- A task: its texts, the action the player must carry out on the cells x1..x2, z1..z2, the
-- action's figure (a zone type, a network type, whether an arrow points at the button), the
-- building or button it names and the buttons the player may use, each a window id or, first
-- for an action that takes one, the menu item to pick; the camera goes to the cells' middle.
-- Every other button of the city screen is disabled while the task runs.
local function task(texts, action, x1, z1, x2, z2, extra, guid, buttons)
  return {
    instruction_msg = texts[1],
    try_again_msg = texts[2],
    congratulation_msg = texts[3],
    zoomLevel = 3,
    cameraX = 0,
    cameraZ = 0,
    window_offsetX = 0,
    window_offsetY = 0,
    no_edge_scroll = 0,
    csi = 0,
    decal_color = 'selection_yellow',
    task_action = {
      function_index = action,
      startX = x1,
      startZ = z1,
      endX = x2,
      endZ = z2,
      extraData = extra,
      target_guid = guid,
    },
    target_buttons = buttons,
  }
end

-- The control bar's Mayor tab, and in its panel the Homes, Roads and Plants buttons; the items
-- of their menus: low-density homes, the road and the coal plant's lot.
local mayor, homes, roads, plants = 'c988bc79', '29920899', '2b730c5b', '00000035'
local lowHomes, road, coalPlant = '00000001', '8c329937', '6a4e5001'

tutorialtasks = {
  -- The first tutorial: the Mayor panel, homes, the road to them and the power they need.
  task({ 'text@0x7a0d7109', 'text@0x7a0d7109', 'text@0x7a0d7108' }, 4, 0, 0, 0, 0, 1, mayor,
    { mayor }),
  task({ 'text@0x7a0d7101', 'text@0x7a0d7102', 'text@0x7a0d7108' }, 1, 20, 20, 27, 23, 1, '0',
    { lowHomes, homes, mayor }),
  task({ 'text@0x7a0d7103', 'text@0x7a0d7104', 'text@0x7a0d7108' }, 2, 20, 24, 27, 24, 0, '0',
    { road, roads, mayor }),
  task({ 'text@0x7a0d7105', 'text@0x7a0d7106', 'text@0x7a0d7108' }, 3, 22, 26, 24, 28, 0,
    '5a4e5001', { coalPlant, plants, mayor }),
  task({ 'text@0x7a0d7107', 'text@0x7a0d7107', 'text@0x7a0d7108' }, 8, 20, 20, 27, 28, 0, '0',
    {}),
}
