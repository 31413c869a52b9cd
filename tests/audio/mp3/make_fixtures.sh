#!/bin/sh
# Makes the MP3 fixtures of the decoder tests from a synthesised signal: two sines, with clicks
# in the left channel so that the encoder switches to short blocks. Needs lame and python3.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# signal <rate> <seconds> <channels> <file>: 16-bit little-endian raw PCM.
signal() {
    python3 - "$@" <<'PY'
import math, struct, sys
rate, seconds, channels, path = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
frames = []
for n in range(int(rate * seconds)):
    t = n / rate
    left = 0.45 * math.sin(2 * math.pi * 440 * t) + 0.1 * math.sin(2 * math.pi * 3100 * t)
    # A click every 0.15 s, decaying over 2 ms.
    since = t % 0.15
    if since < 0.002:
        left += 0.4 * math.exp(-since * 2000) * (1 if n % 2 else -1)
    right = 0.35 * math.sin(2 * math.pi * 660 * t + 1.0)
    values = [left] if channels == 1 else [left, right]
    frames.append(b"".join(struct.pack("<h", int(max(-1, min(1, v)) * 32767)) for v in values))
open(path, "wb").write(b"".join(frames))
PY
}

encode() { # encode <rate> <channels> <out> <lame options...>
    rate=$1 channels=$2 out=$3
    shift 3
    mode=j
    [ "$channels" = 1 ] && mode=m
    signal "$rate" "${SECONDS_LONG:-0.6}" "$channels" "$tmp/in.raw"
    lame --quiet -r -s "$(echo "$rate" | awk '{ printf "%g", $1 / 1000 }')" --bitwidth 16 \
        --signed --little-endian -m "$mode" -t "$@" "$tmp/in.raw" "$out"
}

encode 44100 2 joint.mp3 -b 128 -m j
encode 44100 2 stereo.mp3 -b 160 -m s
encode 44100 1 mono.mp3 -b 64
encode 48000 2 dual.mp3 -b 192 -m d
encode 32000 2 crc.mp3 -b 96 -p
encode 44100 2 vbr.mp3 -V 4
encode 16000 2 mpeg2-16k.mp3 -b 48
encode 22050 1 mpeg2-22k.mp3 -b 32
encode 24000 2 mpeg2-24k.mp3 -b 64 -m j
# The benchmark's ten seconds of joint stereo at 128 kbit/s.
SECONDS_LONG=10 encode 44100 2 bench-10s.mp3 -b 128 -m j
