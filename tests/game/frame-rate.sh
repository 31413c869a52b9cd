#!/usr/bin/env bash
# frame-rate.sh <program> <driver: directx|software|opengl> <folder> [width] [height] [buildings]
#
# The frames a second of a grown city on a virtual display: the game lays out the city of
# long-play.sh, runs it at full speed until it has grown the buildings given (60 by default, or
# for three game years at most), then counts the frames of 10 seconds at each speed (full, medium
# and slow), paused, and at full speed with the driver's target frame rate set to 30 by the "QRT"
# cheat, and writes "<full> <medium> <slow> <paused> <full at 30> <buildings> <game days>" to
# <folder>/fps.txt. The size is 1024 x 768 unless given.
set -euo pipefail

program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
driver="$2"
folder="$3"
width="${4:-1024}"
height="${5:-768}"
buildings="${6:-60}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for number in "$width" "$height" "$buildings"; do
    case "$number" in
    '' | *[!0-9]* | 0*)
        echo "frame-rate.sh: the width, height and buildings are whole numbers above 0" >&2
        exit 2
        ;;
    esac
done

# Every driver plays on the 24-bit display players have, in the mode of the desktop's depth (32).
case "$driver" in
directx) id=BADB6906 ;;
software) id=7ACA35C6 ;;
opengl) id=C4554841 ;;
*)
    echo "frame-rate.sh: the driver is directx, software or opengl" >&2
    exit 2
    ;;
esac

data="$(dirname "$(dirname "$program")")"
rm -rf "$folder"
mkdir -p "$folder/install/game" "$folder/user"
for entry in "$data"/*; do
    [ "$(basename "$entry")" = game ] || ln -s "$entry" "$folder/install/"
done
ln "$program" "$folder/install/game/" 2>/dev/null || cp "$program" "$folder/install/game/"
printf '[Graphics Drivers]\nOne=,%s\n[Current Graphics Driver]\nDriver=%s\n' "$id" "$id" \
    >"$folder/install/game/KWGraphic2.ini"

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
vyrapp.ZurSpeedFast()
local function day() local _, d = vyrapp.GetSimulationDate("number") return d or 0 end
local function count() local _, b = vyrapp.GetOccupantCount("Building") return b or 0 end
local first = day()
while count() < $buildings and day() - first < 3 * 365 do vyrapp.GameDelay("time", 2000) end
local function rate()
  local _, f0 = vyrapp.GetFrameCount()
  local _, t0 = vyrapp.GetTimerTime("ms")
  vyrapp.GameDelay("time", 10000)
  local _, f1 = vyrapp.GetFrameCount()
  local _, t1 = vyrapp.GetTimerTime("ms")
  return (f1 - f0) * 1000 / (t1 - t0)
end
local function at(speed)
  speed()
  vyrapp.GameDelay("time", 2000)
  return rate()
end
local full = at(vyrapp.ZurSpeedFast)
local medium = at(vyrapp.ZurSpeedMedium)
local slow = at(vyrapp.ZurSpeedSlow)
local paused = at(vyrapp.ZurSpeedPause)
vyrapp.ZurSpeedFast()
vyrapp.ExecuteCheat("QRT", "30")
vyrapp.GameDelay("time", 2000)
local thirty = rate()
local out = io.open("$folder/fps.txt", "w")
out:write(string.format("%.1f %.1f %.1f %.1f %.1f %d %d\n", full, medium, slow, paused, thirty,
                        count(), day() - first))
out:close()
EOF

# The game ends once it has written its figures, after ten minutes, or at once when it says that
# the display does not offer the size asked for and opens another, whose figures these would be.
cat >"$folder/play.sh" <<EOF
#!/bin/bash
"$folder/install/game/$(basename "$program")" -AllowMultipleInstances "-UserDir:$folder/user" \\
    -intro:off -FullScreen "-${width}x${height}x32" "-LuaScript:$folder/city.lua" \\
    >"$folder/stderr.txt" 2>&1 &
pid=\$!
for _ in \$(seq 600); do
    [ -s "$folder/fps.txt" ] && break
    kill -0 \$pid 2>/dev/null || break
    grep -m1 "_ApplyDisplayMode" "$folder/stderr.txt" >"$folder/lacks.txt" && break
    sleep 1
done
kill -TERM \$pid 2>/dev/null
wait \$pid
EOF
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$here/../util/vh-xvfb-run" \
    -s "-screen 0 ${width}x${height}x24" bash "$folder/play.sh" || true
if [ ! -e "$folder/stderr.txt" ]; then
    echo "frame-rate.sh: no display of $width x $height could be made" >&2
    exit 1
fi
if [ -s "$folder/lacks.txt" ]; then
    echo "frame-rate.sh: the display lacks $width x $height: $(sed 's/^Warning: //' \
        "$folder/lacks.txt")" >&2
    exit 1
fi
if [ -s "$folder/fps.txt" ]; then
    read -r full medium slow paused thirty grown days <"$folder/fps.txt"
    echo "$driver ${width}x$height frames a second: $full at full speed, $medium at medium," \
        "$slow at slow, $paused paused, $thirty at full speed with a target rate of 30" \
        "($grown buildings after $days game days)"
else
    echo "frame-rate.sh: the game wrote no figures; see $folder/stderr.txt" >&2
    exit 1
fi
