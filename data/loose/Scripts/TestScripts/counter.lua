-- A script to try the debugger on: it counts up once a frame inside a function.
local step = 1

function count(from)
  local total = from
  while true do
    total = total + step
    coroutine.yield()
  end
end

count(0)
