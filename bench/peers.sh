#!/usr/bin/env bash
# Our transitions beside FFmpeg's xfade filter at 1920 x 1080, both on one thread, in one run,
# written as a table into docs/PERFORMANCE.md with the machine it came from.
#   bench/peers.sh BUILD_DIR [OUTPUT.md]
# Ours: the mean frame of the Transition/<effect>/<rotation> benchmarks (a whole 1000 ms
# transition, 50 frames composed onto an image canvas). Theirs: 50 frames of xfade over two
# colour sources made directly in planar 8-bit RGB with alpha (gbrap, which xfade takes as it
# is) into the null muxer, minus the same graph without xfade, per frame. Both on 32-bit pixels.
set -euo pipefail

build="${1:?usage: bench/peers.sh BUILD_DIR [OUTPUT.md]}"
out="${2:-docs/PERFORMANCE.md}"
bench="$build/bin/nyxfx-bench"
[ -x "$bench" ] || { echo "peers: $bench is missing" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "peers: ffmpeg is missing" >&2; exit 2; }

# Our effect and rotation, xfade's transition.
pairs=(
  "Fade none fade"
  "SlideDown 270 wipeleft"
  "CircleSlideOut none circleopen"
  "Pixel none dissolve"
  "SlideDiagonal none diagtl"
  "RotateSlide none radial"
  "Slide none slideleft"
)
frames=50
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

filter=""
for p in "${pairs[@]}"; do
  set -- $p
  filter="${filter:+$filter|}Transition/$1/$2/"
done
# Three runs of each of ours; the median of the means is taken below.
NYX_BENCH_THREADS=1 "$bench" --benchmark_filter="^(Baseline/memcpy/cold\$|$filter)" --benchmark_repetitions=3 \
  --benchmark_format=json --benchmark_out="$tmp/ours.json" --benchmark_out_format=json >/dev/null 2>"$tmp/bench.err" ||
  { cat "$tmp/bench.err" >&2; exit 1; }

# Seconds of wall time ffmpeg reports for a graph over the two 1080p colour sources.
ffmpeg_seconds() { # graph
  ffmpeg -hide_banner -nostdin -benchmark -threads 1 -filter_threads 1 -filter_complex_threads 1 \
    -f lavfi -i "color=c=0x3060A0:s=1920x1080:r=50,format=gbrap" \
    -f lavfi -i "color=c=0xC08020:s=1920x1080:r=50,format=gbrap" \
    -filter_complex "$1" -frames:v "$frames" -f null - 2>&1 | sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p' | tail -1
}
median3() { printf '%s\n' "$@" | sort -g | sed -n 2p; }

base_graph="[0]null[a];[1]nullsink;[a]null"
b1=$(ffmpeg_seconds "$base_graph"); b2=$(ffmpeg_seconds "$base_graph"); b3=$(ffmpeg_seconds "$base_graph")
base=$(median3 "$b1" "$b2" "$b3")

rows=""
for p in "${pairs[@]}"; do
  set -- $p
  graph="[0][1]xfade=transition=$3:duration=1:offset=0"
  t1=$(ffmpeg_seconds "$graph"); t2=$(ffmpeg_seconds "$graph"); t3=$(ffmpeg_seconds "$graph")
  rows="$rows$1 $2 $3 $(median3 "$t1" "$t2" "$t3")"$'\n'
done

printf '%s' "$rows" >"$tmp/theirs.txt"
python3 - "$tmp/ours.json" "$out" "$base" "$frames" "$(ffmpeg -version | head -1 | cut -d" " -f1-3)" "$tmp/theirs.txt" <<'PY'
import json, platform, subprocess, sys, datetime, statistics
ours_file, out, base, frames, ffmpeg_version, theirs_file = (sys.argv[1], sys.argv[2], float(sys.argv[3]),
                                                             int(sys.argv[4]), sys.argv[5], sys.argv[6])
data = json.load(open(ours_file))
means, cold = {}, []
for b in data["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    name = b["run_name"] if "run_name" in b else b["name"]
    if name.startswith("Baseline/memcpy/cold"):
        cold.append(b["real_time"] if b.get("time_unit") == "ms" else b["real_time"] / 1e6)
    elif name.startswith("Transition/"):
        key = "/".join(name.split("/")[1:3])
        means.setdefault(key, []).append(b["mean_ms"])
def lscpu(field):
    try:
        for line in subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines():
            if line.startswith(field + ":"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "?"
lines = []
lines.append("## Performance beside FFmpeg's xfade\n")
lines.append("Written by `bench/peers.sh` (`./run bench --peers`); do not edit by hand.\n")
lines.append(f"- Machine: {lscpu('Model name')}, {lscpu('CPU(s)')} logical processors, L3 {lscpu('L3 cache')}, "
             f"{platform.system()} {platform.release()}; run {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC.")
lines.append(f"- Peer: {ffmpeg_version}, `-threads 1 -filter_threads 1`, {frames} frames of 1920 x 1080 planar RGBA (gbrap) from two "
             "colour sources into the null muxer; the same graph without xfade "
             f"({base * 1000 / frames:.2f} ms a frame) is subtracted.")
lines.append("- Ours: the mean frame of `Transition/<effect>/<rotation>` (1000 ms, 50 frames, cold start, composed "
             "onto an image canvas), median of three runs; one thread, except that Pixel draws its reveal order "
             "on a second thread.")
if cold:
    lines.append(f"- Same run: `Baseline/memcpy/cold` {statistics.median(cold):.2f} ms (one 1080p frame copied, caches cold).")
lines.append("")
lines.append("| Ours | xfade | ours ms/frame | xfade ms/frame | xfade / ours |")
lines.append("|---|---|---:|---:|---:|")
for row in open(theirs_file).read().split("\n"):
    if not row.strip():
        continue
    effect, rotation, transition, seconds = row.split()
    theirs = max(float(seconds) - base, 0.0) * 1000 / frames
    key = f"{effect}/{rotation}"
    ours = statistics.median(means[key]) if key in means else float("nan")
    turned = "" if rotation == "none" else f" turned {rotation}"
    lines.append(f"| {effect}{turned} | {transition} | {ours:.2f} | {theirs:.2f} | {theirs / ours:.1f}x |")
lines.append("")
# Only this section of the file is ours: between the two markers when they are there, the whole
# file otherwise.
begin, end = "<!-- peers.sh: begin -->", "<!-- peers.sh: end -->"
try:
    old = open(out).read()
except FileNotFoundError:
    old = ""
text = "\n".join(lines)
if begin in old and end in old and old.index(begin) < old.index(end):
    text = old[:old.index(begin) + len(begin)] + "\n" + text + old[old.index(end):]
open(out, "w").write(text)
print("\n".join(lines))
PY
