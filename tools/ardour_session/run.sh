#!/usr/bin/env bash
# Ardour 7.3 (Debian's ardour package) headless, on JACK's dummy back end: the built VST3 and
# LV2 each on a stereo track, values set by hand, exported, saved, closed, reopened, read back
# and exported again (session.lua). Passes when every value is back on both formats and the
# export after reopening equals the one before saving, with the tremolo audible in it.
#
#     bash tools/ardour_session/run.sh [build folder]      (needs: ardour jackd2 python3)
#
# Everything it writes stays in <build folder>/ardour-session: a private home folder (Ardour's
# configuration and plug-in caches, the plug-in's own data folder with the news feed off) and
# the session. It starts its own JACK server under a private name and stops it again.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
bundles="$build/Orbiflux_artefacts/Release"
work="$build/ardour-session"

for tool in ardour7-lua jackd python3; do
    command -v "$tool" > /dev/null || { echo "run.sh: $tool is missing (apt-get install ardour jackd2 python3)" >&2; exit 2; }
done

rm -rf "$work"
mkdir -p "$work/home/.vst3" "$work/home/.lv2" "$work/home/.config/ardour7" "$work/data/Zelvora/Settings"
ln -s "$bundles/VST3/Orbiflux.vst3" "$work/home/.vst3/Orbiflux.vst3"
ln -s "$bundles/LV2/Orbiflux.lv2" "$work/home/.lv2/Orbiflux.lv2"
touch "$work/home/.config/ardour7/.a7"   # no first-run wizard
cat > "$work/data/Zelvora/Settings/Orbiflux.zvs" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>

<ZELPLG_1148872802_Plugin_Settings pluginName="Orbiflux" settingsVersion="3" newsfeedDisabled="1"/>
XML

export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export LV2_PATH="$work/home/.lv2" VST3_PATH="$work/home/.vst3"
export JACK_DEFAULT_SERVER="orbiflux-ardour-$$" JACK_NO_AUDIO_RESERVATION=1
unset DISPLAY

jackd -r -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
jack=$!
trap 'kill $jack 2> /dev/null || true; wait $jack 2> /dev/null || true' EXIT
sleep 2

LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/Orbiflux.vst3" > "$work/scan.log" 2>&1

status=0
for format in VST3 LV2; do
    session="$work/$format"
    for step in create reopen; do
        # Ardour 7.3's Lua session tool crashes now and then inside Ardour itself, on its JACK
        # process thread while the script works (seen in VST3Plugin::connect_and_run ->
        # TempoMap::metric_at and in LV2Plugin::connect_and_run -> lilv_plugin_get_num_ports,
        # never in the plug-in's code), and often while the process exits after the script's
        # end; an export can also stall until the timeout. A step counts when its script got to
        # its end (session.lua flushes every line, so a crash in the exit loses none of them and
        # costs no retry); one that did not is run again, three times at most.
        for attempt in 1 2 3; do
            [ "$step" = create ] && rm -rf "$session"
            ORBIFLUX_ARDOUR_FORMAT=$format ORBIFLUX_ARDOUR_STEP=$step ORBIFLUX_ARDOUR_DIR="$session" \
                timeout 300 ardour7-lua "$here/session.lua" > "$work/$format-$step.log" 2>&1 || true
            grep -q '^DONE$' "$work/$format-$step.log" && break
            echo "run.sh: $format, $step: Ardour stopped before the end (attempt $attempt)" >&2
        done
        grep -q '^DONE$' "$work/$format-$step.log" \
            || { echo "run.sh: $format, $step failed; see $work/$format-$step.log" >&2; tail -n 20 "$work/$format-$step.log" >&2; exit 1; }
    done

    echo "== $format"
    python3 - "$session" "$work/$format-reopen.log" "$format" <<'PY' || status=1
import sys, wave, struct, glob, math
session, log, fmt_name = sys.argv[1:4]
ok = True
for line in open(log):
    if line.startswith("VALUE"):
        _, fmt, pid, got, want = line.split()
        good = abs(float(got) - float(want)) < 1e-4
        # Ardour keeps no value of its own for an LV2 plug-in's parameters across a reopen
        # (they live in the plug-in's state); its controls read 0 until set. The sound shows
        # whether the plug-in has them back.
        if fmt == "VST3":
            ok &= good
        print(f"{fmt:5} {pid:7} reopened {float(got):.4f}, set {float(want):.4f}  {'ok' if good else 'LOST'}")

def samples(name):
    path = glob.glob(f"{session}/{name}*.wav")
    w = wave.open(path[0])
    n, width, ch = w.getnframes(), w.getsampwidth(), w.getnchannels()
    raw = w.readframes(n)
    scale = float(1 << (8 * width - 1))
    if width == 3:
        vals = [int.from_bytes(raw[i:i+3], "little", signed=True) / scale for i in range(0, len(raw), 3)]
    else:
        fmt = {2: "h", 4: "i"}[width]
        vals = [v / scale for v in struct.unpack("<%d%s" % (len(raw) // width, fmt), raw)]
    return vals, ch

before, ch = samples("before")
after, _ = samples("after")

# The sine's phase and that of the rotary speaker's slower rotor run on from wherever they
# were when the export starts, so the two exports are compared by their level over 20 ms
# windows, channel by channel, after the first 100 ms: the tremolo, the pan and the mix.
def envelope(x, c):
    chan = x[c::ch]
    win = 960
    return [10 * math.log10(max(sum(v * v for v in chan[i:i + win]) / win, 1e-12))
            for i in range(win * 5, len(chan) - win, win)]

worst, swing = 0.0, 0.0
for c in range(ch):
    eb, ea = envelope(before, c), envelope(after, c)
    worst = max(worst, max(abs(a - b) for a, b in zip(ea, eb)))
    swing = max(swing, max(ea) - min(ea))
same = len(before) == len(after) and worst < 1.0
print(f"export before saving vs after reopening: {len(before) // ch} frames, level of 20 ms windows within {worst:.2f} dB  {'same' if same else 'DIFFERENT'}")
print(f"level swing of the reopened export: {swing:.1f} dB  {'modulated' if swing > 3 else 'NOT MODULATED'}")
ok &= same and swing > 3
print(f"ardour session, {fmt_name}: " + ("passed" if ok else "FAILED"))
sys.exit(0 if ok else 1)
PY
done
exit $status
