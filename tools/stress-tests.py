#!/usr/bin/env python3
"""Hunts tests that fail by chance, by running them the ways CI and developers meet them.

Build first (./test.sh, or cmake --build for each build folder); this script builds nothing.
Run it before landing large changes:

    tools/stress-tests.py                      # everything below, in build/release and build/asan
    tools/stress-tests.py -R 'Mailslot|Process' -n 20       # only matching tests, 20 copies at once
    tools/stress-tests.py -b build/asan --only side -m 5    # one build, one pass, at most 5 minutes

Passes, in each build folder:
  whole  every test program run whole, all its tests in one process, as under a debugger;
  suite  ctest over the whole suite, twice as many tests at once as there are cores, each test
         three times over (--repeat until-fail:3);
  side   the tests that start processes or threads, or use sockets, the loader or the log
         service (or those matching -R), each run in -n copies side by side, every copy in
         folders of its own.
Every test keeps its ctest time limit. Output of failures is kept in <build>/stress/. The exit
status is 0 when nothing failed or hung.
"""

import argparse
import json
import os
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# Tests that start processes or threads, or use sockets, shared memory, the loader or the log.
SIDE_PATTERN = (r"^(Application\.|ApplicationLog|ApplicationRunGL|Messages\.ABroadcast|Messages\.Presented|"
                r"SingleInstance|Mailslot|NamedEvent|SharedMemory|Process\.|Thread\.|Sync\.|LogClient|"
                r"FileWatcher|DX9ModulesGL|SettingsSamples|SettingsValues\.(Warns|Reads)|XmlWriter\.Reports|"
                r"DXResult\.Logs|Renderer\.AWaiting|LuaTest\.Reload|ResourceManagerTest\.Load|FieldSim\.|Program\.)")
HEADLESS = {"SDL_VIDEODRIVER": "offscreen", "SDL_AUDIODRIVER": "dummy", "OXEL_NO_MESSAGE_BOX": "1"}
QUARANTINE_MB = 32
SANITIZERS = {"ASAN_OPTIONS": "detect_leaks=1:abort_on_error=1",
              "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1"}


def base_environment():
    env = dict(os.environ)
    env.update(HEADLESS)
    for name, value in SANITIZERS.items():
        env.setdefault(name, value)
    return env


def ctest_tests(build, pattern):
    """The tests ctest would run, with command, folder, time limit and environment."""
    args = ["ctest", "--test-dir", str(build), "--show-only=json-v1"]
    if pattern:
        args += ["-R", pattern]
    listing = json.loads(subprocess.run(args, check=True, capture_output=True, text=True).stdout)
    tests = []
    for test in listing.get("tests", []):
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        tests.append({"name": test["name"], "command": test.get("command", []),
                      "cwd": props.get("WORKING_DIRECTORY", str(build)),
                      "timeout": float(props.get("TIMEOUT", 60)),
                      "env": props.get("ENVIRONMENT", []),
                      "env_mod": props.get("ENVIRONMENT_MODIFICATION", [])})
    return tests


def test_environment(test):
    env = base_environment()
    for entry in test["env"]:
        name, _, value = entry.partition("=")
        env[name] = value
    for entry in test["env_mod"]:
        name, _, rest = entry.partition("=")
        # "NAME=op:value": the value keeps its own leading separator (":detect_leaks=0").
        op, _, value = rest.partition(":")
        if op == "set":
            env[name] = value
        elif op == "unset":
            env.pop(name, None)
        elif op == "string_append":
            env[name] = env.get(name, "") + value
        elif op == "string_prepend":
            env[name] = value + env.get(name, "")
    return env


def keep_log(build, label, text):
    folder = Path(build) / "stress"
    folder.mkdir(exist_ok=True)
    path = folder / (label.replace("/", "_") + ".log")
    path.write_text(text)
    return path


def pass_whole(build, deadline):
    """Each test program run whole; the OpenGL suites' driver leaks at exit, so no leak check."""
    failures = []
    bin_folder = Path(build) / "bin"
    for program in sorted(bin_folder.glob("*_tests")):
        if time.time() > deadline:
            print("  time is up: the remaining programs were not run whole")
            break
        env = base_environment()
        env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"] + ":detect_leaks=0"
        started = time.time()
        try:
            run = subprocess.run([str(program)], cwd=bin_folder, env=env, capture_output=True, text=True,
                                 timeout=1800)
            ok = run.returncode == 0
            output = run.stdout + run.stderr
        except subprocess.TimeoutExpired as expired:
            ok, output = False, "timed out after 1800 s\n" + str(expired.stdout or "")
        print(f"  {program.name} whole: {'passed' if ok else 'FAILED'} in {time.time() - started:.0f} s")
        if not ok:
            failures.append(f"{program.name} (whole): {keep_log(build, program.name + '-whole', output)}")
    return failures


def pass_suite(build, jobs, repeats):
    started = time.time()
    log = Path(build) / "stress" / "suite.log"
    log.parent.mkdir(exist_ok=True)
    with open(log, "w") as out:
        run = subprocess.run(["ctest", "--test-dir", str(build), "-j", str(jobs), "--output-on-failure",
                              "--repeat", f"until-fail:{repeats}"], env=base_environment(), stdout=out,
                             stderr=subprocess.STDOUT)
    summary = [line for line in log.read_text().splitlines()
               if "tests passed" in line or "(Failed)" in line or "(Timeout)" in line or "***" in line]
    for line in summary[-12:]:
        print("  " + line.strip())
    print(f"  suite: {'passed' if run.returncode == 0 else 'FAILED'} in {time.time() - started:.0f} s")
    return [] if run.returncode == 0 else [f"suite of {build}: {log}"]


def pass_side(build, pattern, copies, deadline):
    """Every matching test in `copies` processes at once, one test after the other."""
    failures = []
    tests = ctest_tests(build, pattern)
    print(f"  side by side: {len(tests)} tests x {copies} copies")
    runs = 0
    for test in tests:
        if time.time() > deadline:
            print(f"  time is up after {runs} runs: the remaining tests were not run")
            break
        env = test_environment(test)
        # A sanitizer process keeps up to 256 MB of freed memory in quarantine: 50 copies of a test
        # that starts the game are 100 such processes, more than a 24 GB machine holds, and every
        # copy starves for memory. A small quarantine still catches a use soon after a free.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + f":quarantine_size_mb={QUARANTINE_MB}"
        processes = []
        for copy in range(copies):
            log = open(Path(build) / "stress" / f"copy-{copy}.out", "w+")
            processes.append((subprocess.Popen(test["command"], cwd=test["cwd"], env=env, stdout=log,
                                               stderr=subprocess.STDOUT), log))
        limit = time.time() + test["timeout"]
        for process, log in processes:
            try:
                process.wait(timeout=max(0.0, limit - time.time()))
                code = process.returncode
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                code = "time-out"
            runs += 1
            if code != 0:
                log.seek(0)
                path = keep_log(build, f"{test['name']}-{len(failures)}", log.read())
                failures.append(f"{test['name']} ({code}): {path}")
                print(f"  FAILED {test['name']} ({code}): {path}")
            log.close()
    print(f"  side by side: {runs} runs, {len(failures)} failed")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-b", "--build", action="append", help="build folder (repeatable)")
    parser.add_argument("-R", "--regex", default=SIDE_PATTERN, help="ctest -R pattern for the side-by-side pass")
    parser.add_argument("-n", "--copies", type=int, default=50, help="copies side by side (50)")
    parser.add_argument("-r", "--repeats", type=int, default=3, help="runs of each test in the suite pass (3)")
    parser.add_argument("-j", "--jobs", type=int, default=2 * os.cpu_count(), help="suite tests at once")
    parser.add_argument("-m", "--minutes", type=float, default=10, help="time for the side pass of a build")
    parser.add_argument("--only", choices=["whole", "suite", "side"], action="append", help="passes to run")
    args = parser.parse_args()
    builds = [Path(b) if Path(b).is_absolute() else ROOT / b for b in (args.build or ["build/release", "build/asan"])]
    passes = args.only or ["whole", "suite", "side"]
    failures = []
    for build in builds:
        (build / "stress").mkdir(exist_ok=True)
        print(f"== {build}")
        if "whole" in passes:
            failures += pass_whole(build, time.time() + 60 * args.minutes)
        if "suite" in passes:
            failures += pass_suite(build, args.jobs, args.repeats)
        if "side" in passes:
            failures += pass_side(build, args.regex, args.copies, time.time() + 60 * args.minutes)
    print("== " + ("nothing failed" if not failures else f"{len(failures)} failures:"))
    for failure in failures:
        print("  " + failure)
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
