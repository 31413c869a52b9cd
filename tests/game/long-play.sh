#!/usr/bin/env bash
# long-play.sh <program> <driver: directx|software|opengl> <folder> [minutes] [paused]
#
# Plays a grown city for an evening on a virtual display and writes its memory down: the game
# lays out a city of roads, zones and a power plant, runs it at full speed (or paused, with
# "paused") and every 30 seconds appends "<seconds> <game day> <buildings> <resident KB>" to
# <folder>/memory.txt. It ends the game with SIGTERM after the minutes given (30 by default) and
# prints how much the memory grew after the city's first year.
set -euo pipefail

program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
driver="$2"
folder="$3"
minutes="${4:-30}"
speed="ZurSpeedFast"
[ "${5:-}" = paused ] && speed="ZurSpeedPause"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Every driver plays on the 24-bit display players have.
case "$driver" in
directx) id=BADB6906 ;;
software) id=7ACA35C6 ;;
opengl) id=C4554841 ;;
*)
    echo "long-play.sh: the driver is directx, software or opengl" >&2
    exit 2
    ;;
esac

# An install of its own: the program's folder holds the program and the drivers' file, every
# other entry of the data set is linked.
data="$(dirname "$(dirname "$program")")"
rm -rf "$folder"
mkdir -p "$folder/install/game" "$folder/user"
for entry in "$data"/*; do
    [ "$(basename "$entry")" = game ] || ln -s "$entry" "$folder/install/"
done
ln "$program" "$folder/install/game/" 2>/dev/null || cp "$program" "$folder/install/game/"
printf '[Graphics Drivers]\nOne=,%s\n[Current Graphics Driver]\nDriver=%s\n' "$id" "$id" \
    >"$folder/install/game/KWGraphic2.ini"

# Three roads across the small city with homes, shops and works zoned along them, and the plant.
cat >"$folder/city.lua" <<EOF
while not vyrapp.LoadCity do coroutine.yield() end
vyrapp.LoadCity("", "small", "empty")
vyrapp.GameDelay("time", 1000)
vyrapp.SetCityEstablished(true)
for _, z in ipairs({12, 24, 36}) do
  vyrapp.PlaceNetwork("road", 4, z, 56, z)
  vyrapp.PlaceZone(1, 4, z - 2, 23, z - 1)
  vyrapp.PlaceZone(4, 24, z - 2, 39, z - 1)
  vyrapp.PlaceZone(8, 40, z - 2, 55, z - 1)
  vyrapp.PlaceZone(1, 4, z + 1, 55, z + 2)
end
vyrapp.PlaceNetwork("road", 30, 12, 30, 36)
vyrapp.PlaceLot(0x6a4e5001, 58, 20, 0)
vyrapp.$speed()
local function now() local _, t = vyrapp.GetTimerTime("sec") return t or 0 end
local started = now()
local function resident()
  local f = io.open("/proc/self/status")
  if not f then return 0 end
  local text = f:read("*a")
  f:close()
  return tonumber(text:match("VmRSS:%s*(%d+)")) or 0
end
while true do
  local _, day = vyrapp.GetSimulationDate("number")
  local _, buildings = vyrapp.GetOccupantCount("Building")
  local out = io.open("$folder/memory.txt", "a")
  out:write(string.format("%d %d %d %d\n", now() - started, day or 0, buildings or 0,
                          resident()))
  out:close()
  vyrapp.GameDelay("time", 30000)
end
EOF

cat >"$folder/play.sh" <<EOF
#!/bin/bash
"$folder/install/game/$(basename "$program")" -AllowMultipleInstances "-UserDir:$folder/user" \
    -intro:off "-LuaScript:$folder/city.lua" >"$folder/stderr.txt" 2>&1 &
pid=\$!
echo \$pid >"$folder/pid.txt"
sleep $((minutes * 60 + 60))
kill -TERM \$pid 2>/dev/null
wait \$pid
echo \$? >"$folder/exit.txt"
EOF
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$here/../util/vh-xvfb-run" -s "-screen 0 640x480x24" \
    bash "$folder/play.sh"

# The growth after the city's first year: from the first sample past day 365 to the last one.
awk 'NR == 1 { start = $2 } $2 - start >= 365 && !base { base = $4; from = $1 }
     { last = $4; at = $1 }
     END { if (base) printf "grew %d KB from %d s to %d s\n", last - base, from, at;
           else print "the city did not reach its second year" }' "$folder/memory.txt"
