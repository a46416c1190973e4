#!/usr/bin/env python3
"""Compiles every source of the unity batches on its own (syntax only, with its batch's flags), so that a source
that builds only through an include of an earlier batch-mate fails here and not first in the build without batches
(scripts/sanitize.sh) or after someone reorders a batch. Runs after a build, which writes compile_commands.json and
the generated moc headers and precompiled headers. Each check goes through ccache when present, under the same cache
settings as scripts/build.sh.
Prints one line per source that does not compile alone, with its first error, and exits 1 when there is one.
The newest changes are checked first and no check starts after --seconds (CLAVORA_ALONE_SECONDS), so that a cold
run on a small machine costs a bounded time while a change just made is always checked; each source left unchecked
is named with the reason.
Where the build precompiles the standard, Qt and GoogleTest headers (CLAVORA_PCH, cmake/Precompiled.cmake), a check
takes them from there as the batch does: it proves that the source needs nothing of its batch-mates (their includes
of the project's headers, their file-local helpers, using-declarations and macros), but not that it includes each
precompiled header it uses itself. The newest --full sources (CLAVORA_ALONE_FULL) are also checked without it, and
the build without batches (scripts/sanitize.sh) compiles every source with its own includes alone.
A check reads nothing but its source, the headers that source can include (the project's and the system's, found
through the flags' include folders and the compiler's own, every #include counted whatever #if surrounds it, one that
names its file by a macro through that macro's #defines), the precompiled headers' list, the flags and the compiler;
the batch-mates never. Each check that passes is recorded in .ci/compile-alone-base as the digest of all that
(warnings as errors or not count alike: a check fails on errors only). With --changed (as the test command runs it) a
source whose digest is recorded is not checked again: a change of its text, of a header it can include (a system
header by its content), of its batch's flags or of the compiler checks it anew; an update of a package whose headers
it cannot include, moving it to another batch with the same flags, or a CMake change that gives it the same flags,
does not. That run then writes the record anew: every source that passed or was found recorded, nothing else, so the
change that lands brings its record along. A record merged from
two branches keeps the lines of both (.gitattributes: merge=union); a source matches when any of its lines does.
--record checks every source and writes the record; without --changed or --record every source is checked and the
record is left as it is.
usage: python3 scripts/compile-alone.py [--build DIR] [--jobs N] [--seconds S] [--full N] [--changed | --record]
       [FILE.cpp ...]    (default: every batched source)"""
import argparse, hashlib, json, os, re, shlex, shutil, subprocess, sys, time
from concurrent.futures import ThreadPoolExecutor

root = os.path.realpath(os.path.join(os.path.dirname(__file__), '..'))
ap = argparse.ArgumentParser()
ap.add_argument('--build', default=os.path.join(root, 'build'))
ap.add_argument('--jobs', type=int, default=int(os.environ.get('CLAVORA_JOBS') or os.cpu_count() or 1))
ap.add_argument('--seconds', type=float, default=float(os.environ.get('CLAVORA_ALONE_SECONDS') or 1200))
ap.add_argument('--full', type=int, default=int(os.environ.get('CLAVORA_ALONE_FULL') or 16))
ap.add_argument('--changed', action='store_true', help='only what changed since its recorded check')
ap.add_argument('--record', action='store_true', help='check every source; record those that pass')
ap.add_argument('files', nargs='*')
a = ap.parse_args()
if a.record and (a.changed or a.files):
    sys.exit('compile-alone: --record checks every source (no --changed, no files)')
if a.changed and a.files:
    sys.exit('compile-alone: --changed picks the sources itself (no files)')
record_path = os.path.join(root, '.ci', 'compile-alone-base')
build = os.path.realpath(a.build)

db_path = os.path.join(build, 'compile_commands.json')
if not os.path.exists(db_path):
    sys.exit(f'compile-alone: no {db_path} (build first)')

# Which batch, and so which flags and generated headers, each source belongs to. Sources outside the batches
# (listed in cmake/unity-skip.txt, the program, the benchmarks) are compiled alone by the build itself, and so is
# each batch's first source, which comes before anything of its mates.
batch_of = {}
firsts = set()
for entry in json.load(open(db_path)):
    unit = entry['file']
    if not (unit.endswith('.cxx') and '/Unity/' in unit and os.path.exists(unit)):
        continue
    args = entry.get('arguments') or shlex.split(entry['command'])
    members = [os.path.realpath(s) for s in re.findall(r'#include\s+"([^"]+\.cpp)"', open(unit, errors='replace').read())]
    firsts.update(members[:1])
    for src in members[1:]:
        batch_of[src] = (args, entry['directory'], unit)


def git(*args):
    return subprocess.run(['git', '-C', root] + list(args), capture_output=True, text=True)


def newest_first(paths):
    # Uncommitted changes, then sources by their last commit, newest first; the rest keep their order.
    rank = {}
    listed = git('diff', '--name-only', 'HEAD', '--', '*.cpp').stdout
    listed += git('ls-files', '--others', '--exclude-standard', '--', '*.cpp').stdout
    listed += git('log', '--name-only', '--format=', '-n', '400', '--', '*.cpp').stdout
    for name in listed.split():
        rank.setdefault(os.path.realpath(os.path.join(root, name)), len(rank))
    return sorted(paths, key=lambda p: (rank.get(p, len(rank)), p))


def toolchain():
    # The compiler, by its version; the headers a check reads besides the tree (the compiler's own and the
    # libraries') count by their content in each source's digest, so an update of a package no source reads, or a
    # machine that differs in one, rechecks nothing.
    compiler = batch_of[next(iter(batch_of))][0][0] if batch_of else 'c++'
    return subprocess.run([compiler, '--version'], capture_output=True, text=True).stdout.split('\n')[0]


def compiler_folders():
    """The compiler's own include folders, searched after those of the flags."""
    compiler = batch_of[next(iter(batch_of))][0][0] if batch_of else 'c++'
    listing = subprocess.run([compiler, '-xc++', '-E', '-v', '-'], input='', capture_output=True, text=True).stderr
    folders, inside = [], False
    for line in listing.splitlines():
        if line.startswith('#include <...> search starts here:'):
            inside = True
        elif line.startswith('End of search list.'):
            break
        elif inside and line.startswith(' '):
            folders.append(os.path.realpath(line.strip()))
    return folders


def command(src, precompiled=True):
    """The check's compiler command: the batch's, for the source alone, without output files and warnings as
    errors."""
    args, _, unit = batch_of[src]
    out = []
    skip = False
    for i, x in enumerate(args):
        if skip:
            skip = False
        elif x in ('-o', '-MF', '-MT', '-MQ'):
            skip = True
        elif not precompiled and x == '-include' and args[i + 1].endswith('cmake_pch.hxx'):
            skip = True
        elif x not in ('-MD', '-MMD', '-Werror') and (precompiled or x != '-Winvalid-pch'):
            out.append(src if x == unit else x)
    return out + ['-fsyntax-only']


# ---- what a check reads ----

def placed(path):
    """A file's name as every checkout sees it: inside the build folder or the sources, else its path (the system)."""
    for base, mark in ((build, 'build:'), (root, 'src:')):
        if path == base or path.startswith(base + os.sep):
            return mark + os.path.relpath(path, base)
    return 'sys:' + path


# An include names its file in quotes or angle brackets, or by a macro that a #define of a header read before names it
# (FreeType's "#include FT_FREETYPE_H").
include_line = re.compile(rb'^[ \t]*#[ \t]*include[ \t]*(?:([<"])([^>"\n]+)[>"]|([A-Za-z_][A-Za-z0-9_]*))', re.M)
define_line = re.compile(rb'^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+([<"])([^>"\n]+)[>"]', re.M)
contents, includes_of, defines_of = {}, {}, {}


def content_digest(path):
    if path not in contents:
        try:
            with open(path, 'rb') as f:
                data = f.read()
            contents[path] = hashlib.sha1(data).hexdigest()
            includes_of[path] = [(kind == b'"', name.decode(errors='replace')) if kind else (None, macro.decode())
                                 for kind, name, macro in include_line.findall(data)]
            defines_of[path] = [(macro.decode(), kind == b'"', name.decode(errors='replace'))
                                for macro, kind, name in define_line.findall(data)]
        except OSError:
            contents[path], includes_of[path], defines_of[path] = 'missing', [], []
    return contents[path]


def search_folders(args, cwd):
    """The folders an include is looked up in: (quoted only, both kinds) in the compiler's order, and the files the
    flags include before the source."""
    quoted, both, system, forced = [], [], [], []
    it = iter(range(len(args)))
    for i in it:
        x = args[i]
        for flag, into in (('-iquote', quoted), ('-I', both), ('-isystem', system), ('-include', forced)):
            if x == flag and i + 1 < len(args):
                into.append(os.path.realpath(os.path.join(cwd, args[i + 1])))
                next(it, None)
                break
            if x.startswith(flag) and len(x) > len(flag) and flag != '-include':
                into.append(os.path.realpath(os.path.join(cwd, x[len(flag):])))
                break
    return quoted, both + system + own_folders, forced


resolved = {}


def resolve(includer, is_quoted, name, folders):
    key = (includer if is_quoted else None, is_quoted, name, folders)
    if key not in resolved:
        quoted, both = folders
        where = ([os.path.dirname(includer)] + list(quoted) if is_quoted else []) + list(both)
        resolved[key] = next((os.path.realpath(os.path.join(d, name)) for d in where
                              if os.path.isfile(os.path.join(d, name))), None)
    return resolved[key]


def walk(starts, folders, base=None):
    """The files read from the starting ones on, after those of base (an earlier walk, left as it is): the set of
    them, the macro includes met and the header-naming #defines met."""
    seen = set(base[0]) if base else set()
    by_macro = list(base[1]) if base else []
    defined = {macro: list(names) for macro, names in base[2].items()} if base else {}
    todo = list(starts)
    while todo:
        path = todo.pop()
        if path not in seen:
            seen.add(path)
            content_digest(path)
            for is_quoted, name in includes_of[path]:
                if is_quoted is None:
                    by_macro.append((path, name))
                elif found := resolve(path, is_quoted, name, folders):
                    todo.append(found)
            for macro, is_quoted, name in defines_of[path]:
                defined.setdefault(macro, []).append((path, is_quoted, name))
        if not todo:
            # A macro include reads what any #define of that macro among the files read names.
            for includer, macro in by_macro:
                for definer, is_quoted, name in defined.get(macro, ()):
                    found = resolve(definer if is_quoted else includer, is_quoted, name, folders)
                    if found and found not in seen:
                        todo.append(found)
    return seen, by_macro, defined


forced_walks = {}


def check_digest(src, tools):
    """The digest of all that the check of src reads: the compiler, the flags, and the text of every file it can
    include (from the source and from the files the flags include, the system's headers too), each with its place."""
    args, cwd, _ = batch_of[src]
    quoted, both, forced = search_folders(args, cwd)
    folders = (tuple(quoted), tuple(both))
    flags = [x.replace(build, '<build>').replace(root, '<src>') for x in command(src)]
    # What the flags include before the source (the precompiled headers) is the same for every source of the batch.
    key = (folders, tuple(forced))
    if key not in forced_walks:
        forced_walks[key] = walk(forced, folders)
    seen = walk([src], folders, forced_walks[key])[0]
    h = hashlib.sha256()
    h.update(('compile-alone 3\n' + tools + '\n' + '\0'.join(flags) + '\n').encode())
    for path in sorted(seen, key=placed):
        h.update(f'{placed(path)} {contents[path]}\n'.encode())
    return h.hexdigest()[:32]


def read_record():
    """The recorded digests of each source (a merged record may hold several) and the toolchains named."""
    recorded, tools = {}, set()
    try:
        lines = open(record_path).read().splitlines()
    except OSError:
        return None, tools
    for line in lines:
        if line.startswith('toolchain '):
            tools.add(line[len('toolchain '):])
        elif line and not line.startswith('#') and ' ' in line:
            digest, name = line.split(' ', 1)
            recorded.setdefault(os.path.realpath(os.path.join(root, name)), set()).add(digest)
    return recorded, tools


def write_record(tools, digests, kept):
    """Writes each source's digest, or for a source not found compiling alone in this run what was recorded of it."""
    lines = {src: [digest] for src, digest in digests.items()}
    for src, old in kept.items():
        lines.setdefault(src, sorted(old))
    with open(record_path, 'w') as f:
        f.write('# The sources scripts/compile-alone.py found compiling alone, each with the digest of all that its check\n'
                '# read; written by its runs with --changed (the test command) or --record.\n')
        f.write(f'toolchain {tools}\n')
        for src in sorted(lines, key=lambda s: os.path.relpath(s, root)):
            for digest in lines[src]:
                f.write(f'{digest} {os.path.relpath(src, root)}\n')


sources = newest_first(batch_of)
tools = toolchain() if batch_of else ''
own_folders = compiler_folders() if batch_of else []
digests = {src: check_digest(src, tools) for src in sources} if (a.changed or a.record) else {}
verified, recorded = {}, {}
if a.changed:
    recorded, recorded_tools = read_record()
    if recorded is None:
        print('compile-alone: no record of earlier checks (.ci/compile-alone-base): every source', flush=True)
        recorded = {}
    elif recorded_tools and tools not in recorded_tools:
        print('compile-alone: the compiler differs from the recorded checks', flush=True)
    verified = {s: d for s, d in digests.items() if d in recorded.get(s, ())}
    new = [s for s in sources if s not in verified and s not in recorded]
    sources = [s for s in sources if s not in verified]
    print(f'compile-alone: {len(sources)} of {len(batch_of)} sources to check ({len(sources) - len(new)} read a '
          f'changed file or flag, {len(new)} not checked before); {len(verified)} read what their recorded check '
          f'read; {len(firsts)} first of their batch, compiled alone by the build', flush=True)
if a.files:
    wanted = {os.path.realpath(f) for f in a.files}
    unknown = sorted(w for w in wanted if w not in batch_of)
    for w in unknown:
        print(f'compile-alone: {os.path.relpath(w, root)}: not checked: '
              + ('first of its batch, compiled alone by the build' if w in firsts else 'in no batch'), flush=True)
    sources = [s for s in sources if s in wanted]
if a.record:
    a.seconds = float('inf')

env = dict(os.environ)
# As scripts/build.sh sets them: the cache keys do not depend on the checkout's folder.
env.update(CCACHE_NOHASHDIR='true', CCACHE_BASEDIR=root,
           CCACHE_SLOPPINESS='include_file_mtime,include_file_ctime,pch_defines,time_macros')
launcher = [shutil.which('ccache')] if shutil.which('ccache') else []


def check(task):
    src, precompiled = task
    if time.time() - start > a.seconds:
        return 'skipped'
    p = subprocess.run(launcher + command(src, precompiled), cwd=batch_of[src][1], env=env, capture_output=True,
                       text=True)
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
failures, failed, unchecked = [], set(), []
with ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
    # Each failure shows as soon as it is known, so that a long cold run can be read (or stopped) on the way.
    # The newest also without the precompiled headers, where the build has them.
    full = [(s, False) for s in sources[:max(0, a.full)] if '-include' in batch_of[s][0]]
    tasks = full + [(s, True) for s in sources]
    for (src, precompiled), r in zip(tasks, pool.map(check, tasks)):
        if r == 'skipped':
            unchecked.append((src, precompiled))
        elif r:
            failures.append(r)
            failed.add(src)
            print(r, flush=True)
        elif precompiled and src in digests:
            verified[src] = digests[src]
for src, precompiled in unchecked:
    how = '' if precompiled else ' without the precompiled headers'
    print(f'compile-alone: {os.path.relpath(src, root)}: not checked{how}: the {a.seconds:.0f} s were spent '
          f'(the next run checks it)', flush=True)
print(f'compile-alone: {len(tasks) - len(unchecked)} checks ({len(full)} without the precompiled headers), '
      f'{len(failures)} failed, {time.time() - start:.0f} s ({a.jobs} jobs)'
      + (f'; {len(unchecked)} not checked in time' if unchecked else ''))
if (a.changed or a.record) and batch_of:
    # What this run did not find compiling alone keeps its lines, which no longer match: it is checked again.
    write_record(tools, {s: d for s, d in verified.items() if s not in failed},
                 {s: d for s, d in (recorded or {}).items() if s in batch_of})
    print(f'compile-alone: recorded {len(verified)} sources that compile alone in {os.path.relpath(record_path, root)}')
sys.exit(1 if failures else 0)
