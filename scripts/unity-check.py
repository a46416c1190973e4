#!/usr/bin/env python3
"""Finds the sources that cannot share a unity batch. Builds the tree in batches (ninja -k 0) and, for each batch
that fails, adds the source whose inclusion gave the batch's first error to cmake/unity-skip.txt, until the whole
tree builds. A name that an earlier source defines file-locally and a later one takes from a header makes every
later source fail in turn: when the list grows by one source a round in one folder, look for that earlier source.
usage: python3 scripts/unity-check.py [build_dir] [jobs]"""
import os, re, subprocess, sys

root = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'build-unity-check'))
jobs = sys.argv[2] if len(sys.argv) > 2 else str(os.cpu_count())
skipfile = os.path.join(root, 'cmake', 'unity-skip.txt')


def read_skips():
    lines = open(skipfile).read().split('\n')
    return [l for l in lines if l.startswith('#')], {l for l in lines if l and not l.startswith('#')}


def culprits(log):
    """The source each failed batch was compiling when its first error came."""
    lines = log.split('\n')
    found = set()
    for i, line in enumerate(lines):
        m = re.match(r'^FAILED: (\S+Unity/unity_\d+_cxx\.cxx)\.o', line)
        if not m:
            continue
        included = open(os.path.join(build, m.group(1))).read().split('\n')
        j = i + 1
        while j < len(lines) and not re.match(r'^\[\d+/\d+\]|^FAILED:', lines[j]):
            if ' error: ' in lines[j]:
                # GCC names the batch file last in the chain of "included from" lines above the error.
                k = j
                while k > i and '_cxx.cxx:' not in lines[k]:
                    k -= 1
                at = re.search(r'unity_\d+_cxx\.cxx:(\d+)', lines[k])
                if at:
                    source = re.search(r'#include "([^"]+)"', included[int(at.group(1)) - 1]).group(1)
                    found.add(os.path.relpath(source, root))
                else:
                    print('no source found for:', lines[j], file=sys.stderr)
                break
            j += 1
    return found


subprocess.run(['cmake', '-S', root, '-B', build, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Debug', '-DCLAVORA_UNITY=ON',
                '-DCLAVORA_WERROR=ON', '-DCLAVORA_BUILD_BENCH=OFF'], check=True, stdout=subprocess.DEVNULL)
while True:
    run = subprocess.run(['cmake', '--build', build, '-j', jobs, '--', '-k', '0'], capture_output=True, text=True)
    if run.returncode == 0:
        print('the tree builds in batches')
        sys.exit(0)
    header, skips = read_skips()
    new = culprits(run.stdout + run.stderr) - skips
    if not new:
        print(run.stdout[-4000:], 'the build fails for another reason', sep='\n')
        sys.exit(1)
    print('compiled alone from now on:', ' '.join(sorted(new)))
    with open(skipfile, 'w') as fh:
        fh.write('\n'.join(header + sorted(skips | new)) + '\n')
