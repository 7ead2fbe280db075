#!/usr/bin/python3
"""How smooth a run was, from a trace of `timeline --trace FILE` (or `capture --bench N --trace FILE`),
or from the text `timeline --every 1` prints; optionally drawn as a PNG.

Prints, for the play frames:
  first    the first play frame, and its ratio to the median of the 20 play frames after it
  change   the frame of the change of light, and its ratio to the median of the 20 after it
  worst    the play frame furthest above the median of the frames within 2 s of it (itself left out)
  median   the median play frame
A freeze shows as a ratio well above 1: a frame that costs several of its neighbours.

  scripts/trace-plot.py build/run.json --png build/run.png
  scripts/trace-plot.py --row "llvmpipe, cold" build/run.json     # one row of a markdown table

The PNG shows every frame's length against play time with the game flow's events marked and, when
the trace holds pass times (`timeline --passes finish|gpu`), each pass's cost beneath. Uses
matplotlib (Debian's python3-matplotlib, installed by `scripts/setup.sh --plot`).
"""

import argparse
import json
import re
import statistics
import sys

NEIGHBOURS_AFTER = 20
WINDOW_SECONDS = 2.0


def fail(message):
    print(f"ERROR: {message}")
    sys.exit(1)


def read_run(path):
    """Play frames as (play time, ms), the change frame's index or None, and passes {name: [(t, ms)]}."""
    try:
        with open(path, encoding="utf-8") as file:
            text = file.read()
    except OSError as error:
        fail(f"Failed to read '{path}': {error.strerror}")
    if text.lstrip().startswith("{"):
        try:
            trace = json.loads(text)
        except json.JSONDecodeError as error:
            fail(f"'{path}' is not a whole JSON trace: {error}")
        return from_trace(path, trace)
    return from_timeline_text(path, text)


def from_trace(path, trace):
    events = trace.get("traceEvents")
    if not isinstance(events, list):
        fail(f"'{path}' has no traceEvents list")
    frames, passes, change_at = [], {}, None
    frame_spans = []
    for event in events:
        if event.get("cat") == "frame" and event.get("args", {}).get("phase") == "play":
            args = event["args"]
            frames.append((args["play_time"], args["ms"]))
            frame_spans.append((event["ts"], event["ts"] + event["dur"], args["play_time"]))
        elif event.get("name") == "light change":
            change_at = event["args"]["play_time"]
    for event in events:
        if event.get("cat") != "pass":
            continue
        # Each pass belongs to the play frame whose span holds its start.
        for start, end, play_time in frame_spans:
            if start <= event["ts"] <= end:
                passes.setdefault(event["name"], []).append((play_time, event["args"]["ms"]))
                break
    source = next((e["args"]["name"] for e in events if e.get("ph") == "M" and e.get("tid") == 2), "")
    return frames, change_index(frames, change_at), passes, source


def from_timeline_text(path, text):
    frames, change_at = [], None
    for line in text.splitlines():
        match = re.match(r"frame \d+: play time ([-\d.]+) s, frame (\d+) ms", line)
        if match:
            frames.append((float(match.group(1)), float(match.group(2))))
        match = re.match(r"light change at play time ([-\d.]+) s", line)
        if match:
            change_at = float(match.group(1))
    if not frames:
        fail(f"'{path}' holds no play frames (run timeline with --every 1, or --trace)")
    return frames, change_index(frames, change_at), {}, ""


def change_index(frames, change_at):
    if change_at is None:
        return None
    return min(range(len(frames)), key=lambda i: abs(frames[i][0] - change_at))


def measures(frames, change):
    lengths = [ms for _, ms in frames]

    def against_next(i):
        after = lengths[i + 1:i + 1 + NEIGHBOURS_AFTER]
        return lengths[i] / statistics.median(after) if after else float("nan")

    worst = (float("nan"), None)
    for i, (t, ms) in enumerate(frames):
        near = [m for j, (u, m) in enumerate(frames) if j != i and abs(u - t) <= WINDOW_SECONDS]
        if near:
            ratio = ms / statistics.median(near)
            if worst[1] is None or ratio > worst[0]:
                worst = (ratio, i)
    return {
        "first": (lengths[0], against_next(0)),
        "change": (lengths[change], against_next(change)) if change is not None else (float("nan"), float("nan")),
        "worst": (lengths[worst[1]] if worst[1] is not None else float("nan"), worst[0],
                  frames[worst[1]][0] if worst[1] is not None else float("nan")),
        "median": statistics.median(lengths),
        "frames": len(lengths),
    }


def plot(path, frames, change, passes, source, title):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        fail("matplotlib is missing: install it with scripts/setup.sh --plot (Debian's python3-matplotlib)")
    rows = 2 if passes else 1
    figure, axes = plt.subplots(rows, 1, figsize=(11, 4.2 * rows), sharex=True, squeeze=False)
    top = axes[0][0]
    top.plot([t for t, _ in frames], [ms for _, ms in frames], color="#1f5f8b", linewidth=1.0, label="frame")
    top.set_ylabel("frame length (ms, wall clock)")
    top.set_title(title)
    top.set_ylim(bottom=0)
    marks = [(frames[0][0], "first play frame")]
    if change is not None:
        marks.append((frames[change][0], "change of light"))
    for t, label in marks:
        for row in axes:
            row[0].axvline(t, color="#c0392b", linestyle="--", linewidth=0.8)
        top.annotate(label, (t, top.get_ylim()[1] * 0.95), rotation=90, va="top", ha="right", fontsize=8,
                     color="#c0392b")
    top.grid(alpha=0.3)
    if passes:
        # Stacked per play frame, the costliest pass at the bottom: the stack's top is the frame's
        # measured part, and a pass that jumps shows as a band that widens.
        bottom = axes[1][0]
        order = sorted(passes, key=lambda name: -statistics.median(ms for _, ms in passes[name]))
        times = sorted({t for name in order for t, _ in passes[name]})
        index = {t: i for i, t in enumerate(times)}
        bands = []
        for name in order:
            band = [0.0] * len(times)
            for t, ms in passes[name]:
                band[index[t]] += ms
            bands.append(band)
        bottom.stackplot(times, bands, labels=order, linewidth=0)
        bottom.set_ylabel(f"passes, stacked (ms): {source}" if len(source) < 30 else "passes, stacked (ms)")
        bottom.set_ylim(bottom=0)
        bottom.legend(fontsize=7, ncol=3, loc="upper right")
        bottom.grid(alpha=0.3)
        if len(source) >= 40:
            bottom.set_title(source, fontsize=8)
    axes[-1][0].set_xlabel("play time (s)")
    figure.tight_layout()
    try:
        figure.savefig(path, dpi=90)
    except OSError as error:
        fail(f"Failed to write '{path}': {error.strerror}")
    print(f"plot written to {path}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("run", help="a trace (JSON) or the text of timeline --every 1")
    parser.add_argument("--png", help="draw the run into this PNG")
    parser.add_argument("--title", default="", help="the plot's title")
    parser.add_argument("--row", metavar="LABEL", help="print one markdown table row headed LABEL")
    options = parser.parse_args()

    frames, change, passes, source = read_run(options.run)
    if not frames:
        fail(f"'{options.run}' holds no play frames")
    m = measures(frames, change)
    if options.row:
        print(f"| {options.row} | {m['first'][0]:.0f} ms ({m['first'][1]:.2f}x) | {m['change'][0]:.0f} ms "
              f"({m['change'][1]:.2f}x) | {m['worst'][0]:.0f} ms ({m['worst'][1]:.2f}x at {m['worst'][2]:.1f} s) "
              f"| {m['median']:.0f} ms |")
    else:
        print(f"{m['frames']} play frames, median {m['median']:.0f} ms")
        print(f"first    {m['first'][0]:6.0f} ms  {m['first'][1]:.2f}x the median of the {NEIGHBOURS_AFTER} after it")
        print(f"change   {m['change'][0]:6.0f} ms  {m['change'][1]:.2f}x the median of the {NEIGHBOURS_AFTER} after it")
        print(f"worst    {m['worst'][0]:6.0f} ms  {m['worst'][1]:.2f}x the median within {WINDOW_SECONDS:.0f} s "
              f"(play time {m['worst'][2]:.1f} s)")
    if options.png:
        plot(options.png, frames, change, passes, source, options.title or options.run)


if __name__ == "__main__":
    main()
