#!/usr/bin/env python3
"""clang-tidy over the given C++ sources, skipping those it has already passed unchanged.

A source is skipped when a stamp in build/lint-cache holds the same key: the clang-tidy version,
the configuration, the compile command, and the contents of the source and of every header it
includes (the dependency list ninja recorded when it compiled the source). A source whose
dependencies are not known yet (not built) is always checked. Exits non-zero when any check
fails, with clang-tidy's findings on standard output. Each --extra-arg=ARG is handed to
clang-tidy as it is (and is part of the key): the WebAssembly build's database names Emscripten's
compiler, whose target and headers clang-tidy learns only that way.

usage: scripts/lint_cpp.py BUILD_DIR [--extra-arg=ARG]... SOURCE...
"""

import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys


def ninja_deps(build_dir):
    """Each object file's recorded dependencies, by path relative to the build folder."""
    out = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], capture_output=True,
                         text=True, check=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            current = line.split(":", 1)[0]
            deps[current] = []
        elif current is not None:
            deps[current].append(line.strip())
    return deps


class Hasher:
    def __init__(self):
        self.known = {}

    def file(self, path):
        if path not in self.known:
            try:
                with open(path, "rb") as f:
                    self.known[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                self.known[path] = "missing"
        return self.known[path]


def main():
    build_dir, rest = sys.argv[1], sys.argv[2:]
    extra_args = [arg for arg in rest if arg.startswith("--extra-arg=")]
    sources = [arg for arg in rest if not arg.startswith("--extra-arg=")]
    root = os.getcwd()
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        commands = {os.path.normpath(os.path.join(e["directory"], e["file"])): e
                    for e in json.load(f)}
    cache = os.path.join(build_dir, "..", "lint-cache")
    # clang-tidy checks a source once per entry naming it, and the WebAssembly modules compile
    # their sources once per flavour: it reads a database with one entry per source instead.
    database = os.path.join(cache, "database", os.path.basename(os.path.normpath(build_dir)))
    os.makedirs(database, exist_ok=True)
    with open(os.path.join(database, "compile_commands.json"), "w") as f:
        json.dump(list(commands.values()), f)
    deps = ninja_deps(build_dir)
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True,
                             check=True).stdout
    with open(os.path.join(root, ".clang-tidy"), "rb") as f:
        config = f.read()
    hasher = Hasher()

    def object_of(entry):
        words = entry.get("arguments") or shlex.split(entry["command"])
        return words[words.index("-o") + 1] if "-o" in words else None

    def key_of(source):
        entry = commands.get(source)
        headers = deps.get(object_of(entry)) if entry else None
        if not headers:
            return None
        digest = hashlib.sha256()
        command = entry.get("command", " ".join(entry.get("arguments", [])))
        for part in (version, config, command, " ".join(extra_args)):
            digest.update(part if isinstance(part, bytes) else part.encode())
        for path in sorted(set(headers + [source])):
            full = path if os.path.isabs(path) else os.path.join(entry["directory"], path)
            digest.update(path.encode() + hasher.file(os.path.normpath(full)).encode())
        return digest.hexdigest()

    def stamp_of(source):
        return os.path.join(cache, os.path.relpath(source, root) + ".stamp")

    pending = []
    for source in sources:
        if source not in commands:
            print(f"lint: {os.path.relpath(source, root)} is not in the compile database",
                  file=sys.stderr)
            return 1
        key = key_of(source)
        stamp = stamp_of(source)
        if key is not None and os.path.exists(stamp) and open(stamp).read() == key:
            continue
        pending.append((source, key))
    print(f"clang-tidy: {len(sources)} files, {len(sources) - len(pending)} unchanged since they "
          f"passed, {len(pending)} to check")

    def check(item):
        source, key = item
        run = subprocess.run(["clang-tidy", "-p", database, "--quiet", *extra_args, source],
                             capture_output=True, text=True)
        if run.returncode == 0 and key is not None:
            os.makedirs(os.path.dirname(stamp_of(source)), exist_ok=True)
            with open(stamp_of(source), "w") as f:
                f.write(key)
        return source, run

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for source, run in pool.map(check, pending):
            if run.returncode != 0:
                failed += 1
                print(run.stdout, end="")
                print(run.stderr, end="", file=sys.stderr)
    if failed:
        print(f"clang-tidy: {failed} files with findings")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
