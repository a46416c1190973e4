#!/usr/bin/env python3
"""Compiles every source of the unity batches on its own (syntax only, with its batch's flags), so that a source
that builds only through an include of an earlier batch-mate fails here and not first in the build without batches
(scripts/sanitize.sh) or after someone reorders a batch. Runs after a build, which writes compile_commands.json and
the generated moc and uic headers. Each check goes through ccache when present, under the same cache settings as
scripts/build.sh, so an unchanged source costs a cache lookup, also in a fresh clone.
Prints one line per source that does not compile alone, with its first error, and exits 1 when there is one.
The newest changes are checked first and no check starts after --seconds (CLAVORA_ALONE_SECONDS), so that a cold
cache on a small machine costs a bounded time while a change just made is always checked.
Where the build precompiles the standard, Qt and GoogleTest headers (CLAVORA_PCH, cmake/Precompiled.cmake), a check
takes them from there as the batch does: it proves that the source needs nothing of its batch-mates (their includes
of the project's headers, their file-local helpers, using-declarations and macros), but not that it includes each
precompiled header it uses itself. The newest --full sources (CLAVORA_ALONE_FULL) are also checked without it, and
the build without batches (scripts/sanitize.sh) compiles every source with its own includes alone.
usage: python3 scripts/compile-alone.py [--build DIR] [--jobs N] [--seconds S] [--full N] [FILE.cpp ...]
       (default: every batched source)"""
import argparse, json, os, re, shlex, shutil, subprocess, sys, time
from concurrent.futures import ThreadPoolExecutor

root = os.path.realpath(os.path.join(os.path.dirname(__file__), '..'))
ap = argparse.ArgumentParser()
ap.add_argument('--build', default=os.path.join(root, 'build'))
ap.add_argument('--jobs', type=int, default=int(os.environ.get('CLAVORA_JOBS') or os.cpu_count() or 1))
ap.add_argument('--seconds', type=float, default=float(os.environ.get('CLAVORA_ALONE_SECONDS') or 1200))
ap.add_argument('--full', type=int, default=int(os.environ.get('CLAVORA_ALONE_FULL') or 16))
ap.add_argument('files', nargs='*')
a = ap.parse_args()

db_path = os.path.join(a.build, 'compile_commands.json')
if not os.path.exists(db_path):
    sys.exit(f'compile-alone: no {db_path} (build first)')

# Which batch, and so which flags and generated headers, each source belongs to. Sources outside the batches
# (listed in cmake/unity-skip.txt, the program, the benchmarks) are compiled alone by the build itself.
batch_of = {}
for entry in json.load(open(db_path)):
    unit = entry['file']
    if not (unit.endswith('.cxx') and '/Unity/' in unit and os.path.exists(unit)):
        continue
    args = entry.get('arguments') or shlex.split(entry['command'])
    # The batch's first source comes before anything of its mates: the build has compiled it alone already.
    for src in re.findall(r'#include\s+"([^"]+\.cpp)"', open(unit, errors='replace').read())[1:]:
        batch_of[os.path.realpath(src)] = (args, entry['directory'], unit)


def newest_first(paths):
    # Uncommitted changes, then sources by their last commit, newest first; the rest keep their order.
    rank = {}
    git = ['git', '-C', root]
    listed = subprocess.run(git + ['diff', '--name-only', 'HEAD', '--', '*.cpp'], capture_output=True, text=True).stdout
    listed += subprocess.run(git + ['log', '--name-only', '--format=', '-n', '400', '--', '*.cpp'], capture_output=True,
                             text=True).stdout
    for name in listed.split():
        rank.setdefault(os.path.realpath(os.path.join(root, name)), len(rank))
    return sorted(paths, key=lambda p: (rank.get(p, len(rank)), p))


sources = newest_first(batch_of)
if a.files:
    wanted = {os.path.realpath(f) for f in a.files}
    sources = [s for s in sources if s in wanted]

env = dict(os.environ)
# As scripts/build.sh sets them: the cache keys do not depend on the checkout's folder.
env.update(CCACHE_NOHASHDIR='true', CCACHE_BASEDIR=root,
           CCACHE_SLOPPINESS='include_file_mtime,include_file_ctime,pch_defines,time_macros')
launcher = [shutil.which('ccache')] if shutil.which('ccache') else []


def command(src, precompiled=True):
    args, _, unit = batch_of[src]
    out = launcher[:]
    skip = False
    for i, x in enumerate(args):
        if skip:
            skip = False
        elif x in ('-o', '-MF', '-MT', '-MQ'):
            skip = True
        elif not precompiled and x == '-include' and args[i + 1].endswith('cmake_pch.hxx'):
            skip = True
        elif x not in ('-MD', '-MMD') and (precompiled or x != '-Winvalid-pch'):
            out.append(src if x == unit else x)
    return out + ['-fsyntax-only']


def check(task):
    src, precompiled = task
    if time.time() - start > a.seconds:
        return 'skipped'
    p = subprocess.run(command(src, precompiled), cwd=batch_of[src][1], env=env, capture_output=True, text=True)
    if p.returncode == 0:
        return None
    lines = p.stderr.splitlines()
    first = next((ln for ln in lines if ' error: ' in ln), lines[0] if lines else f'exit status {p.returncode}')
    # ccache hands the compiler paths relative to the build folder: name the file from the checkout's root.
    where, colon, rest = first.partition(':')
    if colon and os.path.exists(os.path.join(batch_of[src][1], where)):
        first = os.path.relpath(os.path.join(batch_of[src][1], where), root) + colon + rest
    how = '' if precompiled else ' (without the precompiled headers)'
    return f'{os.path.relpath(src, root)}: compiles only inside its batch{how}: {first}'


start = time.time()
failures = []
skipped = 0
with ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
    # Each failure shows as soon as it is known, so that a long cold run can be read (or stopped) on the way.
    # The newest also without the precompiled headers, where the build has them.
    full = [(s, False) for s in sources[:max(0, a.full)] if '-include' in batch_of[s][0]]
    for r in pool.map(check, full + [(s, True) for s in sources]):
        if r == 'skipped':
            skipped += 1
        elif r:
            failures.append(r)
            print(r, flush=True)
print(f'compile-alone: {len(sources) + len(full) - skipped} checks ({len(full)} without the precompiled headers), '
      f'{len(failures)} failed, {time.time() - start:.0f} s '
      f'({a.jobs} jobs)' + (f'; {skipped} older sources not checked after {a.seconds:.0f} s' if skipped else ''))
sys.exit(1 if failures else 0)
