#!/usr/bin/env bash
# What a lecture costs, against the floor a student could run instead, on a private PulseAudio and a private
# PipeWire in turn. Speech plays into a null sink whose monitor, remapped, is the lecture's microphone; each
# round records the same lecture with the real recorder (the recorder test program against the session
# stand-in) and then with `parec | opusenc --speech`, asking the same 30 ms delivery, and reads over the same
# window the CPU of the program and of the audio server's processes, the wake-ups of the recorder's audio
# callback thread (its voluntary context switches) and the recorder's delay from microphone samples to the
# hand-over of their Ogg packets; then the floor, what the recorder cannot do without: libopus alone on 16 kHz
# speech at the recorder's settings and pace, plus a capture client taking the source at its own format and
# throwing the audio away. Then the resampler bench's rounds: times real time and heap allocations per second of the whole capture callback at 44.1 and 48 kHz. Prints min/median/max over the rounds with the
# targets. TARVIK_BENCH_ROUNDS (3) and TARVIK_LECTURE_SECONDS (20, the measured window of each arm) change the
# length.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TARVIK_BUILD_DIR:-$root/build}
source "$root/tests/lib/test-run.sh"
start_test_run lecture-cost
start_test_stand_in
espeak-ng -w "$work/sentences.wav" \
  "$(for _ in $(seq 1 40); do printf 'Entropy never decreases in an isolated system. '; done)"
sox "$work/sentences.wav" "$work/speech.wav" repeat 9
sox "$work/speech.wav" -r 16000 -c 1 -b 16 -e signed-integer "$work/speech16k.raw"
cc -O2 -o "$work/opus-floor" "$root/scripts/bench.d/opus-floor.c" -lopus

python3 - "$root" "$build" "$work" "ws://127.0.0.1:$STAND_IN_PORT/v1/session" <<'PY'
import glob, json, os, re, signal, statistics, subprocess, sys, time

root, build, work, url = sys.argv[1:5]
rounds = int(os.environ.get("TARVIK_BENCH_ROUNDS", "3"))
window = float(os.environ.get("TARVIK_LECTURE_SECONDS", "20"))
settle = 2.0  # after the arm's start, before the window: connection, stream set-up, the monitor's first audio
fragment = ["--latency-msec=30"]  # the delivery the recorder's capture asks for

def cpu_ns(pid):
    """Time on a CPU so far, summed over the process's threads (the scheduler's own count, in ns)."""
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            total += int(open(path).read().split()[0])
        except (OSError, IndexError, ValueError):
            pass  # a thread that ended meanwhile
    return total

def group_members(pgid):
    members = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                fields = open(f"/proc/{entry}/stat").read().rsplit(")", 1)[1].split()
                if int(fields[2]) == pgid:
                    members.append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    return members

def callback_switches(pid):
    """Voluntary context switches of the audio server client's callback thread (libpulse's threaded-ml)."""
    counts = []
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            if open(f"{task}/comm").read().strip() != "threaded-ml":
                continue
            status = open(f"{task}/status").read()
            counts.append(int(re.search(r"^voluntary_ctxt_switches:\s+(\d+)", status, re.M).group(1)))
        except (OSError, AttributeError):
            pass
    return max(counts) if counts else 0

def wait_for(predicate, bound_s, what):
    deadline = time.monotonic() + bound_s
    while not predicate():
        if time.monotonic() > deadline:
            sys.exit(f"lecture-cost: {what} within {bound_s} s")
        time.sleep(0.05)

def cpu_ns_by_thread(pid):
    """Time on a CPU so far of each of the process's threads, summed by thread name."""
    by_name = {}
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            name = open(f"{task}/comm").read().strip()
            by_name[name] = by_name.get(name, 0) + int(open(f"{task}/schedstat").read().split()[0])
        except (OSError, IndexError, ValueError):
            pass
    return by_name

def measure(program_pids, server_pids, callback_pid=None):
    """CPU shares of one core over the window (in all and by thread of the first program), and the callback
    thread's wake-ups per second."""
    started = time.monotonic()
    program = sum(cpu_ns(p) for p in program_pids)
    threads = cpu_ns_by_thread(program_pids[0])
    server = sum(cpu_ns(p) for p in server_pids)
    switches = callback_switches(callback_pid) if callback_pid else 0
    time.sleep(window)
    elapsed = time.monotonic() - started
    share = lambda ns: ns / 1e9 / elapsed * 100
    return {
        "program": share(sum(cpu_ns(p) for p in program_pids) - program),
        "threads": {name: share(ns - threads.get(name, 0)) for name, ns in cpu_ns_by_thread(program_pids[0]).items()},
        "server": share(sum(cpu_ns(p) for p in server_pids) - server),
        "wakeups": (callback_switches(callback_pid) - switches) / elapsed if callback_pid else None,
    }

def recorder_arm(env, server_pids, name):
    out_path = f"{work}/{name}.jsonl"
    with open(out_path, "w") as out:
        recorder = subprocess.Popen(
            [f"{build}/tests/recorder/lecture_recorder", "--url", url, "--session-id", name, "--seconds",
             str(settle + window + 1)], stdout=out, stderr=subprocess.DEVNULL, env=env)
    wait_for(lambda: '"status":"recording"' in open(out_path).read() or recorder.poll() is not None, 30,
             "the recorder did not start recording")
    time.sleep(settle)
    figures = measure([recorder.pid], server_pids, recorder.pid)
    if recorder.wait(timeout=60) != 0:
        sys.exit(f"lecture-cost: the recorder failed: {open(out_path).read()[-2000:]}")
    for line in open(out_path):
        record = json.loads(line)
        if "figure" in record:
            figures[record["figure"]] = record["value"]
    return figures

def pipe_arm(env):
    parec = subprocess.Popen(["parec", "-d", "lecture_mic", "--rate=16000", "--channels=1", "--format=s16le",
                              *fragment], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    opusenc = subprocess.Popen(["opusenc", "--speech", "--quiet", "--raw", "--raw-rate", "16000", "--raw-chan",
                                "1", "--bitrate", "32", "--framesize", "20", "-", f"{work}/pipe.opus"],
                               stdin=parec.stdout, stderr=subprocess.DEVNULL, env=env)
    parec.stdout.close()
    time.sleep(settle)
    return lambda server_pids: (measure([parec.pid, opusenc.pid], server_pids), parec, opusenc)

def source_format(env):
    """The lecture microphone's own sample format, as parec's flags."""
    listed = subprocess.run(["pactl", "list", "short", "sources"], env=env, capture_output=True, text=True,
                            check=True).stdout
    for line in listed.splitlines():
        fields = line.split("\t")
        if len(fields) > 3 and fields[1] == "lecture_mic":
            sample_format, channels, rate = fields[3].split()
            return [f"--format={sample_format}", f"--channels={channels.removesuffix('ch')}",
                    f"--rate={rate.removesuffix('Hz')}"]
    sys.exit("lecture-cost: no lecture_mic source")

def floor_arm(env, server_pids):
    capture = subprocess.Popen(["parec", "-d", "lecture_mic", *source_format(env), *fragment],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    encoder = subprocess.Popen([f"{work}/opus-floor", f"{work}/speech16k.raw", str(settle + window + 1)],
                               stderr=subprocess.DEVNULL)
    time.sleep(settle)
    figures = measure([encoder.pid, capture.pid], server_pids)
    capture.send_signal(signal.SIGINT)
    capture.wait(timeout=30)
    if encoder.wait(timeout=30) != 0:
        sys.exit("lecture-cost: the libopus floor failed")
    return figures

results = {}  # (server, figure) -> list over rounds
def note(server, figure, value):
    if value is not None:
        results.setdefault((server, figure), []).append(value)

for server in ("pulseaudio", "pipewire"):
    env = {**os.environ, "TARVIK_AUDIO_SERVER": server}
    started = subprocess.run(
        [f"{root}/tests/lib/pulse-daemon", "load-module module-null-sink sink_name=room",
         "load-module module-remap-source source_name=lecture_mic master=room.monitor",
         "set-default-source lecture_mic"], env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if started.returncode != 0:
        sys.exit(f"lecture-cost: no {server}: {started.stderr}")
    daemon = dict(item.split("=", 1) for item in started.stdout.split())
    env.update(daemon)
    daemon_pid = int(daemon["PULSE_DAEMON_PID"])
    # PulseAudio is one process; the PipeWire helper leads a group of pipewire, wireplumber, pipewire-pulse and
    # their session bus.
    server_pids = [daemon_pid] if server == "pulseaudio" else [
        p for p in group_members(daemon_pid) if p != daemon_pid]
    # The player asks a long latency, as a recording program's source is paced by its own clock and not by
    # another client: the null sink then runs at the rhythm its monitor's reader asks.
    player = subprocess.Popen(["paplay", "--latency-msec=200", "-d", "room", f"{work}/speech.wav"], env=env,
                              stdin=subprocess.DEVNULL)
    try:
        time.sleep(2)  # the monitor's first audio
        for round_number in range(rounds):
            ours = recorder_arm(env, server_pids, f"{server}-{round_number}")
            start_pipe = pipe_arm(env)
            theirs, parec, opusenc = start_pipe(server_pids)
            parec.send_signal(signal.SIGINT)
            parec.wait(timeout=30)
            opusenc.wait(timeout=30)
            floor = floor_arm(env, server_pids)
            note(server, "floor program", floor["program"])
            note(server, "floor server", floor["server"])
            note(server, "ratio floor", ours["program"] / floor["program"])
            libopus = sum(floor["threads"].values())
            for figure in ("program", "server", "wakeups"):
                note(server, f"recorder {figure}", ours[figure])
                note(server, f"pipe {figure}", theirs[figure])
            note(server, "ratio program", ours["program"] / theirs["program"])
            note(server, "ratio program+server",
                 (ours["program"] + ours["server"]) / (theirs["program"] + theirs["server"]))
            note(server, "delay p50", ours.get("sink_to_page_p50_ms"))
            note(server, "delay p99", ours.get("sink_to_page_p99_ms"))
            print(f"  {server} round {round_number + 1}: recorder {ours['program']:.2f}% + server "
                  f"{ours['server']:.2f}%, pipe {theirs['program']:.2f}% + server {theirs['server']:.2f}%, "
                  f"floor {floor['program']:.2f}% + server {floor['server']:.2f}% of "
                  f"one core (recorder ÷ floor {ours['program'] / floor['program']:.2f}); callback {ours['wakeups']:.1f} wake-ups/s; delay p99 "
                  f"{ours.get('sink_to_page_p99_ms', float('nan')):.0f} ms", flush=True)
            busy = sorted(ours["threads"].items(), key=lambda item: -item[1])
            print("    recorder by thread: " + ", ".join(f"{name} {share:.2f}%" for name, share in busy
                                                        if share >= 0.01), flush=True)
            print(f"    floor: libopus {libopus:.2f}%, capture {floor['program'] - libopus:.2f}%", flush=True)
    finally:
        player.terminate()
        player.wait()
        subprocess.run([f"{root}/tests/lib/pulse-daemon", "--stop", str(daemon_pid), daemon["PULSE_DIR"]],
                       env=env)

# The resampler bench, its benchmarks interleaved at random over the rounds.
bench = subprocess.run(
    [f"{build}/audio-capture/resampler_bench",
     "--benchmark_filter=MonoResamplerTo16k/(44100|48000)/0|CaptureCallback",
     f"--benchmark_repetitions={rounds}", "--benchmark_enable_random_interleaving=true",
     "--benchmark_format=json"], capture_output=True, text=True, check=True)
for run in json.loads(bench.stdout)["benchmarks"]:
    if run.get("run_type") != "iteration":
        continue
    rate = "44.1" if "/44100" in run["name"] else "48"
    if run["name"].startswith("BM_MonoResampler"):
        note("", f"resampler x real time {rate}", run["x_realtime"])
    else:
        note("", f"callback allocs/s {rate}", run["allocs_per_s"] - run["lists_per_s"])
        note("", f"callback lists/s {rate}", run["lists_per_s"])
pairs = zip(results[("", "resampler x real time 48")], results[("", "resampler x real time 44.1")])
results[("", "resampler 48 / 44.1")] = [fast / slow for fast, slow in pairs]

rows = [
    ("recorder ÷ floor CPU, program", "ratio floor", "{:.2f}", "≤ 1.25"),
    ("recorder ÷ pipe CPU, program", "ratio program", "{:.2f}", "≤ 1"),
    ("recorder ÷ pipe CPU, program + server", "ratio program+server", "{:.2f}", ""),
    ("recorder CPU, % of one core", "recorder program", "{:.2f}", ""),
    ("  its audio server, % of one core", "recorder server", "{:.2f}", ""),
    ("parec | opusenc --speech CPU, %", "pipe program", "{:.2f}", ""),
    ("  its audio server, % of one core", "pipe server", "{:.2f}", ""),
    ("floor (libopus + bare capture) CPU, %", "floor program", "{:.2f}", ""),
    ("  its audio server, % of one core", "floor server", "{:.2f}", ""),
    ("callback thread wake-ups per s", "recorder wakeups", "{:.1f}", "≤ 60"),
    ("lecture delay p50, ms", "delay p50", "{:.0f}", ""),
    ("lecture delay p99, ms", "delay p99", "{:.0f}", "< 150"),
]
print(f"\nlecture cost: {rounds} rounds, each arm measured over {window:.0f} s      min   median      max  target")
for server in ("pulseaudio", "pipewire"):
    print(server)
    for label, key, form, target in rows:
        values = results.get((server, key))
        if values:
            cells = [form.format(v) for v in (min(values), statistics.median(values), max(values))]
            print(f"  {label:<42} {cells[0]:>8} {cells[1]:>8} {cells[2]:>8}  {target}")
print("capture callback and resampler (10 min of audio a round)")
for label, key, form, target in [
    ("callback allocations/s besides the list, 44.1 kHz", "callback allocs/s 44.1", "{:.3f}", "0"),
    ("callback allocations/s besides the list, 48 kHz", "callback allocs/s 48", "{:.3f}", "0"),
    ("  sample lists handed on per s, 44.1 kHz", "callback lists/s 44.1", "{:.1f}", ""),
    ("  sample lists handed on per s, 48 kHz", "callback lists/s 48", "{:.1f}", ""),
    ("resampler times real time, 44.1 kHz", "resampler x real time 44.1", "{:.0f}", ""),
    ("resampler times real time, 48 kHz", "resampler x real time 48", "{:.0f}", ""),
    ("resampler 48 kHz ÷ 44.1 kHz speed", "resampler 48 / 44.1", "{:.2f}", "≤ 1.5"),
]:
    values = results[("", key)]
    cells = [form.format(v) for v in (min(values), statistics.median(values), max(values))]
    print(f"  {label:<52} {cells[0]:>8} {cells[1]:>8} {cells[2]:>8}  {target}")
PY
