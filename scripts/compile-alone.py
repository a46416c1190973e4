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
With --changed (as the test command runs it) only the sources that a change since the last full pass can make
depend on a batch-mate are checked: a source whose own text changed, or whose batch read a header that changed (the
batch's dependencies as Ninja recorded them, a superset of the source's own). Unchanged sources that read only
unchanged headers compile alone as they did in that pass. The pass is recorded in .ci/compile-alone-base (the commit
and the compiler and library versions, written by --record after a full pass of a committed tree without failures);
every source is checked when there is no such record, when its commit is not in the clone, when the compiler or a
library differs, or when a file that sets flags or generates headers changed (CMake files, forms, resources).
usage: python3 scripts/compile-alone.py [--build DIR] [--jobs N] [--seconds S] [--full N] [--changed | --record]
       [FILE.cpp ...]    (default: every batched source)"""
import argparse, json, os, re, shlex, shutil, subprocess, sys, time
from concurrent.futures import ThreadPoolExecutor

root = os.path.realpath(os.path.join(os.path.dirname(__file__), '..'))
ap = argparse.ArgumentParser()
ap.add_argument('--build', default=os.path.join(root, 'build'))
ap.add_argument('--jobs', type=int, default=int(os.environ.get('CLAVORA_JOBS') or os.cpu_count() or 1))
ap.add_argument('--seconds', type=float, default=float(os.environ.get('CLAVORA_ALONE_SECONDS') or 1200))
ap.add_argument('--full', type=int, default=int(os.environ.get('CLAVORA_ALONE_FULL') or 16))
ap.add_argument('--changed', action='store_true', help='only what changed since the recorded full pass')
ap.add_argument('--record', action='store_true', help='check every source; without failures record the commit')
ap.add_argument('files', nargs='*')
a = ap.parse_args()
if a.record and (a.changed or a.files):
    sys.exit('compile-alone: --record checks every source (no --changed, no files)')
record_path = os.path.join(root, '.ci', 'compile-alone-base')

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


def git(*args):
    return subprocess.run(['git', '-C', root] + list(args), capture_output=True, text=True)


def toolchain():
    # What the recorded pass compiled with besides the tree: the compiler and the versions of the packages whose
    # headers the sources include (scripts/deps.sh lists them).
    listed = re.search(r'packages=\(([^)]*)\)', open(os.path.join(root, 'scripts', 'deps.sh')).read())
    names = sorted(set(listed.group(1).split())) if listed else []
    compiler = batch_of[next(iter(batch_of))][0][0] if batch_of else 'c++'
    version = subprocess.run([compiler, '--version'], capture_output=True, text=True).stdout.split('\n')[0]
    pkgs = subprocess.run(['dpkg-query', '-W', '-f=${Package} ${Version};'] + names, capture_output=True,
                          text=True).stdout
    return version + ' | ' + pkgs


# Files that set compile flags or generate headers: a change of one of them checks every source.
whole_tree = re.compile(r'(^|/)CMakeLists\.txt$|^cmake/|\.(ui|qrc|in|cmake)$')
# Files that the compiler reads as part of a source; other changes (scripts, documents, data) compile nothing.
compiled = re.compile(r'\.(cpp|h|hpp|hxx|inc|ipp|tcc|moc)$')


def changed_scope():
    """The sources to check and why, or None for all of them."""
    try:
        fields = dict(line.split(' ', 1) for line in open(record_path).read().splitlines() if ' ' in line)
    except OSError:
        return None, 'no recorded full pass'
    base = fields.get('commit', '')
    if git('cat-file', '-e', base + '^{commit}').returncode != 0:
        return None, f'the recorded commit {base[:10]} is not in this clone'
    if fields.get('toolchain') != toolchain():
        return None, 'the compiler or a library differs from the recorded pass'
    names = git('diff', '--name-only', base).stdout.split() + git('ls-files', '--others', '--exclude-standard').stdout.split()
    if any(whole_tree.search(n) for n in names):
        return None, 'a CMake file, form or resource changed'
    changed = {os.path.realpath(os.path.join(root, n)) for n in names if compiled.search(n)}
    # Each batch's dependencies as Ninja recorded them in the build: every file its sources read.
    deps, current = {}, None
    for line in subprocess.run(['ninja', '-C', a.build, '-t', 'deps'], capture_output=True, text=True).stdout.split('\n'):
        if line and not line.startswith(' '):
            current = line.split(':', 1)[0]
            deps[current] = set()
        elif line.strip() and current is not None:
            deps[current].add(os.path.realpath(os.path.join(a.build, line.strip())))
    picked = []
    for src, (args, _, unit) in batch_of.items():
        obj = args[args.index('-o') + 1] if '-o' in args else None
        read = deps.get(obj)
        # A changed batch-mate is no reason: only this source's own text and the headers of the batch.
        if src in changed or read is None or any(d in changed and not d.endswith('.cpp') for d in read):
            picked.append(src)
    return picked, f'{len(changed)} compiled files changed since the full pass of {base[:10]}'


sources = newest_first(batch_of)
scope_note = ''
if a.changed:
    picked, why = changed_scope()
    if picked is not None:
        sources = [s for s in sources if s in set(picked)]
    scope_note = f'{why}: ' + ('every source' if picked is None else f'{len(sources)} of {len(batch_of)} sources')
    print(f'compile-alone: {scope_note}', flush=True)
if a.files:
    wanted = {os.path.realpath(f) for f in a.files}
    sources = [s for s in sources if s in wanted]
if a.record:
    a.seconds = float('inf')
    dirty = git('status', '--porcelain', '--untracked-files=no').stdout.strip()
    if dirty:
        sys.exit('compile-alone: --record needs a committed tree (commit or undo the changes first)')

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
if a.record and not failures and not skipped:
    head = git('rev-parse', 'HEAD').stdout.strip()
    with open(record_path, 'w') as f:
        f.write(f'commit {head}\ntoolchain {toolchain()}\n')
    print(f'compile-alone: recorded the full pass of {head[:10]} in {os.path.relpath(record_path, root)}')
sys.exit(1 if failures else 0)
