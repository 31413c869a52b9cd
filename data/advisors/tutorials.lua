--#-package:7a0d0002 #
-- The tasks of the tutorials, one after another; a tutorial plays a run of them. Every task
-- gives all its numbers, as the game stops reading a task at the first one missing.

-- A task: its texts, the action the player must carry out on the cells x1..x2, z1..z2, and
-- the action's figure (a zone type, a network type); the camera goes to the cells' middle.
local function task(texts, action, x1, z1, x2, z2, extra, guid)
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
      target_guid = guid or '0',
    },
    target_buttons = {},
  }
end

tutorialtasks = {
  -- The first tutorial: homes, the road to them and the power they need.
  task({ 'text@0x7a0d7101', 'text@0x7a0d7102', 'text@0x7a0d7108' }, 1, 20, 20, 27, 23, 1),
  task({ 'text@0x7a0d7103', 'text@0x7a0d7104', 'text@0x7a0d7108' }, 2, 20, 24, 27, 24, 0),
  task({ 'text@0x7a0d7105', 'text@0x7a0d7106', 'text@0x7a0d7108' }, 3, 22, 26, 24, 28, 0,
    '5a4e5001'),
  task({ 'text@0x7a0d7107', 'text@0x7a0d7107', 'text@0x7a0d7108' }, 8, 20, 20, 27, 28, 0),
}
