# Shared by scripts/run and scripts/test: package installation, configuration and the headless
# environment. Sourced, not run.

VH_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VH_JOBS="${VH_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# Debian packages the build needs; tests and fuzzers add their own. Every build compiles with
# clang and links with lld (g++ brings the C++ library's headers).
VH_BUILD_PACKAGES=(cmake ninja-build ccache g++ clang lld pkg-config libsdl2-dev liblua5.1-0-dev
    libgl-dev qtbase5-dev)
# The faces the data set's "Fonts/" folder is copied from when the data set is built, the
# speech synthesiser that says the residents' spoken lines as it is built, and the MP3 encoder of
# the region station's theme.
VH_BUILD_PACKAGES+=(fonts-dejavu-core espeak-ng lame)
# The picture codecs' libraries: PNG (with its compressor) and JPEG.
VH_BUILD_PACKAGES+=(libpng-dev libjpeg62-turbo-dev zlib1g-dev libexpat1-dev)
# HTTP and cookies of the internet service.
VH_BUILD_PACKAGES+=(libcurl4-openssl-dev)
VH_TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
    zlib1g-dev locales)
# Mesa's software renderer and its EGL binding, under which the driver's tests draw headless.
VH_TEST_PACKAGES+=(libgl1-mesa-dri libegl-mesa0)
# The font engine's test fonts, and the rasteriser its tests and benchmarks compare with; the
# monospaced faces hold glyphs of bars and composites that tests draw at small and large sizes.
VH_TEST_PACKAGES+=(fonts-urw-base35 libfreetype-dev fonts-liberation fonts-freefont-ttf)
# The MPEG audio reference decoder the MP3 decoder's tests and benchmark compare with.
VH_TEST_PACKAGES+=(libmpg123-dev)
# The compositor the span blitters' tests and benchmark compare with.
VH_TEST_PACKAGES+=(libpixman-1-dev)
# The graph library (headers only) the traffic path finder's benchmark compares with.
VH_TEST_PACKAGES+=(libboost-dev)
# The virtual display under which the window and program tests run, the input tool that clicks
# and types, the tools that find and measure a window, and the screenshots the play test looks
# at.
VH_TEST_PACKAGES+=(xvfb xauth xdotool x11-utils imagemagick)

# Seconds a package install waits while another program holds the package manager's lock (an
# install beside it, a desktop's automatic updates), and between its tries; then it gives up and
# says what holds the lock.
VH_PACKAGE_LOCK_SECONDS="${VH_PACKAGE_LOCK_SECONDS:-300}"
VH_PACKAGE_LOCK_PAUSE="${VH_PACKAGE_LOCK_PAUSE:-5}"

# vh_apt <apt-get arguments...>: apt-get (through the caller's sudo, when it has one), again while
# another program holds the package manager's lock, up to VH_PACKAGE_LOCK_SECONDS.
vh_apt() {
    local started=$SECONDS said=0 status log
    log="$(mktemp)"
    while :; do
        { "${sudo[@]}" apt-get "$@" 2>&1; echo "$?" >"$log.status"; } | tee "$log"
        status="$(cat "$log.status")"
        if ((status == 0)) || ! grep -q 'Could not get lock\|Unable to acquire the dpkg frontend lock' "$log"; then
            rm -f "$log" "$log.status"
            return "$status"
        fi
        if ((SECONDS - started >= VH_PACKAGE_LOCK_SECONDS)); then
            echo "The package manager's lock is still held after $((SECONDS - started)) s: $(grep -m1 'held by\|Could not get lock' "$log"). Run again once that program is done." >&2
            rm -f "$log" "$log.status"
            return "$status"
        fi
        ((said)) || echo "Another program holds the package manager's lock; waiting for it, up to ${VH_PACKAGE_LOCK_SECONDS} s." >&2
        said=1
        sleep "$VH_PACKAGE_LOCK_PAUSE"
    done
}

vh_install_missing() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    ((${#missing[@]})) || return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    # A fresh machine has no package lists yet.
    compgen -G "/var/lib/apt/lists/*_Packages" >/dev/null || vh_apt update -q
    if ! vh_apt install -y -q --no-install-recommends "${missing[@]}"; then
        vh_apt update -q
        vh_apt install -y -q --no-install-recommends "${missing[@]}"
    fi
}

# vh_require_space <folder> <gigabytes> <what>: fails, naming the folder, when its file system has
# less room than the work needs. A disk that fills in the middle of a build or a test run ends in
# errors that name something else.
vh_require_space() {
    local dir="$1" need="$2" what="$3" free
    mkdir -p "$dir" || return 1
    free=$(df -Pk "$dir" | awk 'NR == 2 { print int($4 / 1048576) }')
    if ((free < need)); then
        echo "Not enough room in $dir for $what: $free GB free, about $need GB needed" >&2
        return 1
    fi
}

# vh_configure <build dir> <cmake options...>
vh_configure() {
    local dir="$1"
    shift
    export CCACHE_BASEDIR="$VH_ROOT"
    export CCACHE_NOHASHDIR=1
    # The test programs' precompiled headers are cached too.
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    cmake -S "$VH_ROOT" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache "$@" >/dev/null
}

# vh_configure_clang <build dir> <cmake options...>: vh_configure with clang. A folder first
# configured with another compiler is configured afresh, as CMake keeps the compiler it found.
vh_configure_clang() {
    local dir="$1" fresh=()
    shift
    [ ! -f "$dir/CMakeCache.txt" ] || grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$dir/CMakeCache.txt" ||
        fresh=(--fresh)
    CC=clang CXX=clang++ vh_configure "$dir" "${fresh[@]}" "$@"
}

# A private, display-less environment so nothing a test does leaks onto the machine.
vh_headless_env() {
    local base="$1"
    mkdir -p "$base/home" "$base/config" "$base/runtime"
    chmod 700 "$base/runtime"
    export HOME="$base/home"
    export XDG_CONFIG_HOME="$base/config"
    export XDG_RUNTIME_DIR="$base/runtime"
    export SDL_VIDEODRIVER=offscreen
    export SDL_AUDIODRIVER=dummy
    export QT_QPA_PLATFORM=offscreen
    export MESA_SHADER_CACHE_DISABLE=true
}

# Tests a shard of a test program holds at most: every test of a program runs in its own process
# under CTest, and the start of a sanitised program (loading, relocating and mapping it, and the
# leak check at its end) costs more than most tests, so CI runs the programs in shards instead.
VH_TESTS_PER_SHARD="${VH_TESTS_PER_SHARD:-50}"
# Programs whose few tests run the game itself for minutes (patterns): each is one shard, as its
# tests share the game runs, and they start before all others, so that the rest runs beside them
# rather than after them. The play tests are split by what they play, so that several games run
# at once where the cores allow it. They start in the order of this list, the longest first as
# they ran on two cores, so that the last to start are short and the phase ends with the longest
# done: in the order of their tests' counts the economy's plays (1,155 s, five tests) started
# among the last and ran some six minutes alone at the end. A program the list does not name
# starts after those it names, the most tests first.
VH_LONG_TEST_PROGRAMS=(test_play_economy test_play_view_bounds test_play_advisors test_play_scripts
    test_play_sound test_play_city_tools test_play_query test_play_region test_play_windows
    test_play_editors test_play_city_view test_play_civic test_play_data_audit test_play_taxes
    test_play_listening test_play_save test_play_growth test_play_residents test_play_data_maps
    test_play_camera test_play_networks test_game test_play_display test_play_quit test_play_text
    test_play_waits 'test_play_*')

# vh_long_at_once <slots> [<free gigabytes>]: how many play programs' games run at once. A game
# spends most of its run waiting on what it shows, so two share a core; but more than that on a
# slow machine leave each game too little of it, and their waits run out. Eight at most, or half
# the slots where there are more; and a sanitised game takes up to a gigabyte, so no more of them
# than the free memory holds beside one more.
vh_long_at_once() {
    local slots="$1" gigabytes="${2:-}" at_once
    at_once=$((slots / 2 > 8 ? slots / 2 : 8))
    ((at_once <= 2 * slots)) || at_once=$((2 * slots))
    if [ -n "$gigabytes" ] && ((gigabytes - 1 < at_once)); then
        at_once=$((gigabytes > 3 ? gigabytes - 1 : 2))
    fi
    ((at_once >= 1)) || at_once=1
    echo "$at_once"
}

# vh_run_tests <build dir> <at once> [<test program>...]: runs every test of the programs (all of
# the build's when none are named) in shards of at most VH_TESTS_PER_SHARD tests, as many at once
# as asked, each in its program's folder as CTest runs it; the shards of the long programs, then of
# the largest, start first. A shard that fails, or takes more than VH_TEST_SHARD_SECONDS, fails the
# run with its log.
vh_run_tests() {
    local dir parallel="$2" programs=() program count shards index failed=0
    dir="$(cd "$1" && pwd)"
    shift 2
    programs=("$@")
    ((${#programs[@]})) ||
        mapfile -t programs < <(find "$dir/tests" -maxdepth 2 -name 'test_*' -type f -perm -u+x | sort)
    mkdir -p "$dir/test-logs"
    rm -f "$dir/test-logs/"*.log "$dir/test-logs/"*.cut "$dir/test-logs/"*.time
    local plan=()
    local list
    for program in "${programs[@]}"; do
        if ! list=$("$program" --gtest_list_tests 2>&1); then
            printf '%s\n' "$list" | tail -n 40
            echo "${program##*/} cannot list its tests" >&2
            return 1
        fi
        count=$(grep -c '^  ' <<<"$list") || true
        shards=$(((count + VH_TESTS_PER_SHARD - 1) / VH_TESTS_PER_SHARD))
        local order="$count" long rank=${#VH_LONG_TEST_PROGRAMS[@]}
        for long in "${VH_LONG_TEST_PROGRAMS[@]}"; do
            # shellcheck disable=SC2053
            if [[ "${program##*/}" == $long ]]; then
                order=$((1000000 + rank * 1000 + count)) && shards=1
                break
            fi
            rank=$((rank - 1))
        done
        for ((index = 0; index < shards; ++index)); do
            plan+=("$order $program $shards $index")
        done
    done
    mapfile -t plan < <(printf '%s\n' "${plan[@]}" | sort -s -k1,1nr)
    local long_at_once="${VH_LONG_AT_ONCE:-}" gigabytes
    if [ -z "$long_at_once" ]; then
        gigabytes=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo 2>/dev/null) ||
            gigabytes=""
        long_at_once=$(vh_long_at_once "$parallel" "$gigabytes")
    fi
    ((parallel >= long_at_once)) || parallel="$long_at_once"
    local long_queue=() short_queue=() long_pids=() entry pid alive running
    for entry in "${plan[@]}"; do
        if ((${entry%% *} >= 1000000)); then long_queue+=("$entry"); else short_queue+=("$entry"); fi
    done
    while ((${#long_queue[@]} + ${#short_queue[@]} > 0)); do
        alive=()
        running=" $(jobs -rp | tr '\n' ' ') "
        for pid in "${long_pids[@]}"; do [[ "$running" == *" $pid "* ]] && alive+=("$pid"); done
        long_pids=("${alive[@]}")
        if (($(jobs -rp | wc -l) >= parallel)); then
            wait -n || failed=1
            continue
        fi
        if ((${#long_queue[@]} && ${#long_pids[@]} < long_at_once)); then
            read -r count program shards index <<<"${long_queue[0]}"
            long_queue=("${long_queue[@]:1}")
            vh_run_test_shard "$dir" "$program" "$shards" "$index" &
            long_pids+=("$!")
        elif ((${#short_queue[@]})); then
            read -r count program shards index <<<"${short_queue[0]}"
            short_queue=("${short_queue[@]:1}")
            vh_run_test_shard "$dir" "$program" "$shards" "$index" &
        else
            wait -n || failed=1
        fi
    done
    while (($(jobs -rp | wc -l) > 0)); do
        wait -n || failed=1
    done
    ((failed)) || echo "${#plan[@]} shards of ${#programs[@]} test programs passed."
    # Where the phase's time went: the longest shards, in seconds, with their program and index.
    echo "The longest shards (seconds, program, shard):"
    find "$dir/test-logs" -maxdepth 1 -name '*.time' -exec cat {} + | sort -k1,1nr |
        awk 'NR <= 12 {print "  " $0}'
    echo "All shards together: $(find "$dir/test-logs" -maxdepth 1 -name '*.time' -exec cat {} + |
        awk '{s += $1} END {print s + 0}') s"
    # The shards' own counts, summed, close the run in the plain form. A shard that ended without
    # its summary (killed at its limit, or crashed) counts every test it did not pass as failed.
    local passed skipped failing cut
    passed=$(cat "$dir/test-logs/"*.log | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' |
        awk '{s += $1} END {print s + 0}')
    skipped=$(cat "$dir/test-logs/"*.log | sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?,.*/\1/p' |
        awk '{s += $1} END {print s + 0}')
    failing=$(cat "$dir/test-logs/"*.log | sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\?,.*/\1/p' |
        awk '{s += $1} END {print s + 0}')
    # No shard may have been cut: the pattern then names no file, which must not end the run.
    cut=$(find "$dir/test-logs" -maxdepth 1 -name '*.cut' -exec cat {} + |
        awk '{s += $1} END {print s + 0}')
    echo "tests: $((passed)) passed, $((failing + cut)) failed, $skipped skipped"
    # Each failed play test in a line: the test, its check and the last screenshot it read.
    { cat "$dir/test-logs/"*.log | grep -a '^\[play\] failed:' || true; } | cut -c1-600
    return "$failed"
}

# Long enough for a shard, short enough to catch a hang well inside CI's limit. A play program
# runs the game up to some twenty times, each run under a limit of its own, and has twenty-five
# minutes: the economy's five cities of months and years took 841 s on two busy cores.
VH_TEST_SHARD_SECONDS="${VH_TEST_SHARD_SECONDS:-1800}"
VH_LONG_TEST_SHARD_SECONDS="${VH_LONG_TEST_SHARD_SECONDS:-1500}"

# vh_run_test_shard <build dir> <program> <shards> <index>: one shard of vh_run_tests.
vh_run_test_shard() {
    local dir="$1" program="$2" shards="$3" index="$4" log tmp
    log="$dir/test-logs/${program##*/}-$index.log"
    # A scratch folder of the shard's own: tests that write fixed names under the temporary folder
    # cannot meet another run of the same test on this machine.
    tmp="$dir/test-tmp/${program##*/}-$index"
    rm -rf "$tmp" && mkdir -p "$tmp"
    local seconds="$VH_TEST_SHARD_SECONDS" long
    for long in "${VH_LONG_TEST_PROGRAMS[@]}"; do
        # shellcheck disable=SC2053
        [[ "${program##*/}" == $long ]] && seconds="$VH_LONG_TEST_SHARD_SECONDS"
    done
    local began="$SECONDS"
    # The play programs give their games no more time than the shard has left (VH_TEST_SHARD_ENDS,
    # in seconds since the epoch), so that a game that hangs fails its tests, not the whole shard.
    if ! (cd "${program%/*}" && GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$index" \
        TMPDIR="$tmp" TEST_TMPDIR="$tmp" VH_TEST_SHARD_ENDS="$(($(date +%s) + seconds))" \
        timeout "$seconds" "$program" >"$log" 2>&1); then
        echo "$((SECONDS - began)) ${program##*/} $index" >"${log%.log}.time"
        tail -n 150 "$log"
        # Why, at once: the play tests' lines on each failed test and on each run that ended early,
        # where the log's end does not hold them.
        if (($(wc -l <"$log") > 150)); then
            { grep -a '^\[play\]' "$log" || true; } | tail -n 60
        fi
        if ! grep -q '^\[==========\] .* ran\.' "$log"; then
            # No summary: what the shard holds and did not pass is counted as failed.
            local listed ok
            # The shard's tests are every shards-th of the list, from its index on, as the test
            # framework deals them out.
            listed=$(cd "${program%/*}" && "$program" --gtest_list_tests 2>/dev/null |
                awk -v n="$shards" -v i="$index" '/^  / { if (count++ % n == i) mine++ } END { print mine + 0 }')
            ok=$(grep -c '^\[       OK \]' "$log") || true
            echo "$((listed - ok))" >"${log%.log}.cut"
            echo "Shard $index of $shards of ${program##*/} ended without its summary" \
                "(killed after ${seconds} s, or crashed): $((listed - ok)) of its $listed tests" \
                "count as failed" >&2
        fi
        echo "Shard $index of $shards of ${program##*/} failed; its log is $log" >&2
        return 1
    fi
    echo "$((SECONDS - began)) ${program##*/} $index" >"${log%.log}.time"
    # A shard that passed leaves nothing to look at: the play runs' screenshots and user folders
    # would fill a gigabyte.
    rm -rf "$tmp"
}

# vh_run_fuzzers <fuzz build dir> <seconds> [<at once>]: runs every fuzz target for that long on
# its seeds and the corpus it has grown, up to the target's own input limit, several at once (each
# takes one core); a crash fails with the fuzzer's report. What the code under test prints is
# silenced (a line per input slows a run to a crawl); libFuzzer's own lines and the sanitizers'
# reports still reach the log.
vh_run_fuzzers() {
    local dir="$1" seconds="$2" parallel="${3:-1}" fuzzer failed=0
    "$dir/fuzz/make_fuzz_seeds" "$dir/seeds"
    # The targets' scratch files live in memory where the machine has a memory file system: the
    # save files they write are synced to disk, which on a busy disk took a seed past its time.
    local shm=""
    [ -d /dev/shm ] && [ -w /dev/shm ] && shm="$(mktemp -d /dev/shm/vh-fuzz.XXXXXX 2>/dev/null)" || shm=""
    local VH_FUZZ_SCRATCH="${shm:-$dir/fuzz-tmp}"
    local began="$SECONDS"
    if ! vh_time_seeds "$dir" "$parallel"; then
        [ -z "$shm" ] || rm -rf "$shm"
        return 1
    fi
    echo "Every target's seeds ran inside their time in $((SECONDS - began)) s."
    for fuzzer in "$dir"/fuzz/fuzz_*; do
        [ -x "$fuzzer" ] || continue
        while (($(jobs -rp | wc -l) >= parallel)); do
            wait -n || failed=1
        done
        ((failed)) && break
        vh_run_fuzzer "$dir" "$fuzzer" "$seconds" &
    done
    while (($(jobs -rp | wc -l) > 0)); do
        wait -n || failed=1
    done
    [ -z "$shm" ] || rm -rf "$shm"
    return "$failed"
}

# Seconds one input may take before the fuzzer counts it as a failure: every input of every
# target reads in milliseconds, and a save that takes seconds to read hangs the game as surely
# as one that crashes it.
VH_FUZZ_INPUT_SECONDS="${VH_FUZZ_INPUT_SECONDS:-3}"

# vh_time_seeds <fuzz build dir> [<at once>]: runs every seed of every target once, as many
# targets at once as asked, and fails naming each seed that took more than a tenth of
# VH_FUZZ_INPUT_SECONDS. A seed that close to the limit makes the fuzz run fail on a busy or slow
# machine though nothing is wrong, so it is caught here, where it is made. The first seed runs
# once more before them all: a target's first input also pays for what the process sets up once
# (tables, the sanitizers' first allocations), which is no seed's own time.
vh_time_seeds() {
    local dir parallel="${2:-1}" fuzzer failed=0
    dir="$(cd "$1" && pwd)"
    for fuzzer in "$dir"/fuzz/fuzz_*; do
        [ -x "$fuzzer" ] || continue
        while (($(jobs -rp | wc -l) >= parallel)); do
            wait -n || failed=1
        done
        vh_time_target_seeds "$dir" "$fuzzer" &
    done
    while (($(jobs -rp | wc -l) > 0)); do
        wait -n || failed=1
    done
    return "$failed"
}

# vh_time_target_seeds <fuzz build dir> <fuzzer>: one target of vh_time_seeds.
vh_time_target_seeds() {
    local dir="$1" fuzzer="$2" name seeds=() log most slow
    name="${fuzzer##*/fuzz_}"
    [ -d "$dir/seeds/$name" ] || return 0
    mapfile -t seeds < <(find "$dir/seeds/$name" -type f | sort)
    ((${#seeds[@]})) || return 0
    most=$((VH_FUZZ_INPUT_SECONDS * 100))
    log="$dir/seed-times-$name.log"
    mkdir -p "${VH_FUZZ_SCRATCH:-$dir/fuzz-tmp}/$name"
    if ! TMPDIR="${VH_FUZZ_SCRATCH:-$dir/fuzz-tmp}/$name" "$fuzzer" -timeout="$VH_FUZZ_INPUT_SECONDS" -close_fd_mask=3 \
        "${seeds[0]}" "${seeds[@]}" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "Fuzzer $name failed on one of its seeds; its log is $log" >&2
        return 1
    fi
    # libFuzzer's line per input: "Executed <file> in <n> ms"; a seed's last run is its time.
    slow=$(sed -n 's/^Executed \(.*\) in \([0-9]*\) ms$/\2 \1/p' "$log" |
        awk -v most="$most" -v root="$dir/seeds/" \
            '{ time[$2] = $1 }
             END { for (seed in time) if (time[seed] > most) { name = seed; sub(root, "", name)
                 printf "Seed %s took %d ms, more than %d ms (a tenth of the input limit)\n", name, time[seed], most } }')
    if [ -n "$slow" ]; then
        echo "$slow" >&2
        return 1
    fi
}

# vh_run_fuzzer <fuzz build dir> <fuzzer> <seconds>: one run of vh_run_fuzzers.
vh_run_fuzzer() {
    local dir="$1" fuzzer="$2" seconds="$3" name limit=4096
    name="${fuzzer##*/fuzz_}"
    [ -f "$fuzzer.max_len" ] && limit="$(cat "$fuzzer.max_len")"
    local scratch="${VH_FUZZ_SCRATCH:-$dir/fuzz-tmp}/$name"
    mkdir -p "$dir/corpus/$name" "$dir/seeds/$name" "$scratch"
    # Each target's scratch files go to a folder of its own, so that no other run on the machine
    # can take their names.
    if ! TMPDIR="$scratch" "$fuzzer" -max_total_time="$seconds" -timeout="$VH_FUZZ_INPUT_SECONDS" \
        -max_len="$limit" -close_fd_mask=3 \
        -artifact_prefix="$dir/crash-$name-" \
        "$dir/corpus/$name" "$dir/seeds/$name" >"$dir/$name.log" 2>&1; then
        tail -n 60 "$dir/$name.log"
        echo "Fuzzer $name failed; its input is in $dir/crash-$name-*" >&2
        return 1
    fi
}

# vh_run_benchmarks <build dir> <at once>: runs every benchmark program of the build once with
# the smallest time budget, several at once; one that fails fails the run with its log.
vh_run_benchmarks() {
    local dir="$1" parallel="$2" program failed=0
    mkdir -p "$dir/bench-logs"
    for program in "$dir"/bench/bench_*; do
        [ -f "$program" ] && [ -x "$program" ] || continue
        while (($(jobs -rp | wc -l) >= parallel)); do
            wait -n || failed=1
        done
        (
            log="$dir/bench-logs/${program##*/}.log"
            if ! "$program" --benchmark_min_time=0 >"$log" 2>&1; then
                tail -n 60 "$log"
                echo "Benchmark ${program##*/} failed; its log is $log" >&2
                exit 1
            fi
        ) &
    done
    while (($(jobs -rp | wc -l) > 0)); do
        wait -n || failed=1
    done
    return "$failed"
}

# The locales that tests format by, compiled into the build folder: the machine itself may have
# none but C. LOCPATH points the C library at them.
VH_TEST_LOCALES=(en_US en_GB de_DE fr_FR ja_JP)
vh_test_locales() {
    local dir="$1/locales" name
    mkdir -p "$dir"
    for name in "${VH_TEST_LOCALES[@]}"; do
        [ -d "$dir/$name.UTF-8" ] && continue
        localedef -i "$name" -f UTF-8 "$dir/$name.UTF-8" >/dev/null 2>&1 ||
            [ -d "$dir/$name.UTF-8" ] || echo "warning: locale $name.UTF-8 could not be built" >&2
    done
    export LOCPATH="$dir"
    # The C library loses a few bytes on every load of a locale from such a folder.
    printf 'leak:argz_add_sep\n' >"$1/locale-leaks.supp"
    export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$1/locale-leaks.supp"
}
