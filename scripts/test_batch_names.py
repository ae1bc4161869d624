#!/usr/bin/env python3
"""Lists the helpers that would silently become overloads of each other when
a test program compiles its files in batches.

A test program's files share a translation unit per batch, so two functions
of internal linkage (anonymous namespace or static) with one name and
different parameter lists, in two files of one program, are overloads of
each other there, and a call may reach the other file's helper. One name
with the same parameters is a redefinition the compiler reports; this
script reports the silent kind. It reads the objects of a file-by-file
build, so it finds pairs whatever batch the files fall into:

  cmake -S . -B build/files -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_UNITY_BUILD=OFF
  ninja -C build/files
  scripts/test_batch_names.py build/files

Prints one line per name and exits 1 when there is any.
"""
import collections
import re
import subprocess
import sys


def test_programs(build):
    """Program name -> its objects, from the build's rules."""
    programs = collections.defaultdict(list)
    rule = re.compile(r'^build (tests/\S+\.cpp\.o): CXX_COMPILER__(\w+)_[A-Za-z]* (\S+)')
    with open(f'{build}/build.ninja') as ninja:
        for line in ninja:
            m = rule.match(line)
            if m and m.group(2).endswith('_tests'):
                programs[m.group(2)].append((m.group(1), m.group(3)))
    return programs


def split_parameters(name):
    """'ns::Name(int, char)' -> ('ns::Name', '(int, char)'), outside template brackets."""
    depth = 0
    for i, ch in enumerate(name):
        if ch == '<':
            depth += 1
        elif ch == '>':
            depth -= 1
        elif ch == '(' and depth == 0 and i > 0 and not name.startswith('(anonymous', i):
            return name[:i], name[i:]
    return name, None


def internal_functions(build, obj):
    out = subprocess.run(['nm', '-C', f'{build}/{obj}'], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        m = re.match(r'^[0-9a-f]+ ([tT]) (.*)$', line)
        if not m:
            continue
        kind, name = m.groups()
        if kind == 'T' and '(anonymous namespace)' not in name:
            continue
        base, parameters = split_parameters(name)
        # Lambdas and a function's local classes belong to their function;
        # std::construct_at's instantiations demangle as decltype(...).
        if (parameters is None or '{' in base or 'asan' in base
                or base.startswith(('_GLOBAL__', 'decltype'))):
            continue
        yield base, parameters


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    found = 0
    for program, objects in sorted(test_programs(build).items()):
        files = collections.defaultdict(lambda: collections.defaultdict(set))
        for obj, source in objects:
            for base, parameters in internal_functions(build, obj):
                files[base][source].add(parameters)
        for base, by_file in sorted(files.items()):
            signatures = {frozenset(p) for p in by_file.values()}
            # A helper that takes a type of its file's anonymous namespace
            # (an operator== of a file's own row struct) is no candidate for
            # another file's arguments.
            own_types = all('(anonymous namespace)::' in p for s in signatures for p in s)
            if len(by_file) > 1 and len(signatures) > 1 and not own_types:
                found += 1
                where = '; '.join(f'{s}: {" ".join(sorted(p))}' for s, p in sorted(by_file.items()))
                print(f'{program}: {base}: {where}')
    sys.exit(1 if found else 0)


if __name__ == '__main__':
    main()
