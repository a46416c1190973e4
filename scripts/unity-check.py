#!/usr/bin/env python3
"""Finds the sources that cannot share a unity batch: compiles each batch with -fsyntax-only and moves the file an
error points at into the skip list, until every batch compiles. usage: unity_check.py build_dir batch skipfile groups..."""
import json, os, re, subprocess, sys, concurrent.futures as cf
build, batch, skipfile = sys.argv[1], int(sys.argv[2]), sys.argv[3]
groups = sys.argv[4:]
src = os.path.abspath('.')
cmds = {e['file']: e['command'] for e in json.load(open(os.path.join(build, 'compile_commands.json')))}
skip = set(l.strip() for l in open(skipfile)) if os.path.exists(skipfile) else set()

def files_of(g):
    d = os.path.join(src, g)
    return sorted(os.path.join(d, f) for f in os.listdir(d) if f.endswith('.cpp'))

def check(files, tag):
    cmd = cmds[files[0]]
    cmd = re.sub(r' -o \S+', '', cmd)
    cmd = re.sub(r' -c \S+$', '', cmd)
    cmd = cmd.replace(' -Werror', '')
    u = f'/tmp/unity_{tag}.cpp'
    with open(u, 'w') as fh:
        for f in files:
            fh.write(f'#include "{f}"\n')
    p = subprocess.run(cmd + ' -fsyntax-only -w ' + u, shell=True, cwd=build, capture_output=True, text=True)
    bad = []
    if p.returncode != 0:
        for m in re.finditer(r'^(/[^:]+\.cpp):\d+:\d+: error:', p.stderr, re.M):
            if m.group(1) in files and m.group(1) not in bad:
                bad.append(m.group(1))
        if not bad:
            print('UNATTRIBUTED', tag, p.stderr[:2000], file=sys.stderr)
    return bad

jobs = []
for g in groups:
    fs = [f for f in files_of(g) if os.path.relpath(f, src) not in skip]
    for i in range(0, len(fs), batch):
        b = fs[i:i + batch]
        if len(b) > 1:
            jobs.append((b, g.replace('/', '_') + f'_{i}'))
with cf.ThreadPoolExecutor(int(os.environ.get('JOBS', '4'))) as ex:
    results = list(ex.map(lambda j: check(*j), jobs))
newbad = set()
for (b, tag), bad in zip(jobs, results):
    if bad:
        # the first file named is the one whose definitions meet an earlier file's: it leaves the batch
        newbad.add(os.path.relpath(bad[0], src))
print('batches', len(jobs), 'new skips', sorted(newbad))
with open(skipfile, 'w') as fh:
    fh.write('\n'.join(sorted(skip | newbad)) + ('\n' if skip | newbad else ''))
sys.exit(1 if newbad else 0)
