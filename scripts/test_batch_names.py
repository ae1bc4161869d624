#!/usr/bin/env python3
"""Finds the names that meet where the build compiles files in batches.

Every library and program compiles its sources in batches of up to eight
(a unity build: root CMakeLists.txt), so the files of a batch share one
translation unit. Two helpers of internal linkage (anonymous namespace,
static, a namespace-scope constexpr) with one name in two files of a batch
then meet: with the same parameters the batch does not compile, with
other parameters they silently become overloads of each other, and a call
may reach the other file's helper. A using-directive at namespace scope
reaches every file batched after its own.

Reads the batches CMake wrote into the build folder (the
Unity/unity_N_cxx.cxx files, which include the batch's sources in order)
and the sources themselves; it builds nothing. Prints one line per clash
and exits 1 when there is any:

  scripts/test_batch_names.py build/debug

Registered as the ctest test batch_names (tests/CMakeLists.txt). A build
configured with -DCMAKE_UNITY_BUILD=OFF has no batches: nothing to check.
"""
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^#include\s+"([^"]+)"', re.MULTILINE)
IDENT = re.compile(r'[A-Za-z_]\w*')
KEYWORDS = {
    'static', 'inline', 'constexpr', 'const', 'thread_local', 'extern', 'volatile', 'mutable',
    'struct', 'class', 'union', 'enum', 'typename', 'template', 'unsigned', 'signed', 'auto',
    'void', 'bool', 'char', 'int', 'long', 'short', 'double', 'float', 'operator', 'decltype',
    'static_assert', 'noexcept', 'override', 'final', 'return', 'sizeof', 'alignas',
}


def strip_code(text):
    """The text without comments, literals and preprocessor lines; line breaks kept."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in ' \t':
            out.append(c)
            i += 1
            continue
        if line_start and c == '#':
            while i < n and text[i] != '\n':
                if text[i] == '\\' and i + 1 < n and text[i + 1] == '\n':
                    i += 1
                    out.append('\n')
                i += 1
            continue
        line_start = False
        if text.startswith('//', i):
            while i < n and text[i] != '\n':
                i += 1
            continue
        if text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            out.append('\n' * text.count('\n', i, end))
            i = end
            continue
        raw = c in 'uULR' and re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            close = ')' + raw.group(1) + '"'
            end = text.find(close, i + raw.end())
            end = n if end < 0 else end + len(close)
            out.append('""' + '\n' * text.count('\n', i, end))
            i = end
            continue
        if c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(c + c)
            i = j + 1
            continue
        if c == '\n':
            line_start = True
        out.append(c)
        i += 1
    return ''.join(out)


def skip_template_head(decl):
    decl = decl.lstrip()
    while decl.startswith('template'):
        at = decl.find('<')
        if at < 0:
            return decl
        depth = 0
        for k in range(at, len(decl)):
            if decl[k] == '<':
                depth += 1
            elif decl[k] == '>':
                depth -= 1
                if depth == 0:
                    decl = decl[k + 1:].lstrip()
                    break
        else:
            return decl
    return decl


def first_top_level(decl, chars):
    """The place of the first of `chars` outside template brackets and parentheses, or -1."""
    angle = paren = 0
    for k, ch in enumerate(decl):
        if ch in chars and angle == 0 and paren == 0:
            return k
        if ch == '<':
            angle += 1
        elif ch == '>' and angle > 0:
            angle -= 1
        elif ch == '(':
            paren += 1
        elif ch == ')':
            paren -= 1
    return -1


def last_ident(text):
    names = [m for m in IDENT.finditer(text) if m.group(0) not in KEYWORDS]
    if not names:
        return None
    last = names[-1]
    if text[:last.start()].rstrip().endswith('::'):
        return None  # a member or a namespace's entity defined here, not a new name
    return last.group(0)


def declared_name(decl, has_body):
    """(kind, name) a namespace-scope declaration introduces, or None."""
    decl = ' '.join(skip_template_head(decl).split())
    if not decl or decl.startswith(('using namespace', 'static_assert', 'friend', 'extern "')):
        return None
    if decl.startswith('namespace '):
        return None  # an alias of a namespace may be declared again alike
    m = re.match(r'using (\w+)\s*=', decl)
    if m:
        # An alias may be declared again for the same type.
        return 'alias ' + decl[m.end():].strip(), m.group(1)
    if decl.startswith('using '):
        return None
    m = re.match(r'(?:(?:static|inline|constexpr|const)\s+)*(?:enum\s+(?:class\s+|struct\s+)?|struct\s+|class\s+|union\s+)'
                 r'(?:alignas\([^)]*\)\s*)?(\w+)\s*(?:final\s*)?(?::[^(]*)?$', decl)
    if m:
        return ('type', m.group(1)) if has_body else None
    if decl.startswith('typedef '):
        return 'type', last_ident(decl)
    if re.match(r'[^(]*\boperator\b', decl):
        return None  # operators are overloads by design
    cut = first_top_level(decl, '=(')
    if cut >= 0 and decl[cut] == '(':
        head = decl[:cut].rstrip()
        name = last_ident(head)
        if name is None or name.isupper():  # a macro's use (TEST_P, a registration)
            return None
        return 'function', name
    head = decl if cut < 0 else decl[:cut]
    head = re.sub(r'\[[^\]]*\]', '', head)
    name = last_ident(head)
    return ('variable', name) if name else None


def internal_names(path):
    """The names of internal linkage a file defines at namespace scope, and its
    namespace-scope using-directives (line numbers)."""
    with open(path, encoding='utf-8', errors='replace') as f:
        text = strip_code(f.read())
    names = {}
    usings = []
    stack = []  # 'ns', 'anon' or 'other' per open brace
    decl_start = 0
    paren = 0
    for mark in re.finditer(r'[{}();]', text):
        i, ch = mark.start(), mark.group(0)
        at_namespace_scope = 'other' not in stack
        if ch == '(':
            paren += 1
        elif ch == ')':
            paren -= 1
        if paren > 0 and ch in '{};':
            if ch == '{':
                stack.append('other')
            elif ch == '}' and stack:
                stack.pop()
            continue
        if ch in '()':
            continue
        decl = text[decl_start:i]
        decl_start = i + 1
        if ch == '}':
            if stack:
                stack.pop()
            continue
        if not at_namespace_scope:
            if ch == '{':
                stack.append('other')
            continue
        flat = ' '.join(decl.split())
        if ch == '{':
            if re.fullmatch(r'(inline )?namespace', flat):
                stack.append('anon')
                continue
            if re.fullmatch(r'(inline )?namespace [\w:]+', flat) or re.fullmatch(r'extern ""', flat):
                stack.append('ns')
                continue
            stack.append('other')
        if flat.startswith('using namespace') and ch == ';':
            usings.append(text.count('\n', 0, i) + 1)
            continue
        found = declared_name(flat, ch == '{')
        if not found or not found[1]:
            continue
        kind, name = found
        head = skip_template_head(flat)
        words = set(head.split('=')[0].replace('(', ' ').split())
        internal = ('anon' in stack[:-1] if ch == '{' else 'anon' in stack) or 'static' in words
        if kind == 'variable' and not internal:
            # A namespace-scope constexpr (or const object) variable has
            # internal linkage unless it is inline or extern.
            internal = ('constexpr' in words or (head.startswith('const ') and '*' not in head.split('=')[0])) \
                and 'inline' not in words and 'extern' not in words
        if internal:
            names.setdefault(name, kind)
    return names, usings


def batches(build):
    """(batch file, its sources) for every batch CMake wrote."""
    for root, dirs, files in os.walk(build):
        # Batches lie in <folder>/CMakeFiles/<target>.dir/Unity.
        here = os.path.basename(root)
        if here == 'CMakeFiles':
            dirs[:] = [d for d in dirs if d.endswith('.dir')]
        elif here.endswith('.dir'):
            dirs[:] = [d for d in dirs if d == 'Unity']
        else:
            dirs[:] = [d for d in dirs if not d.startswith(('pg_test_cluster', 'Testing', '.'))]
        dirs.sort()
        if here != 'Unity':
            continue
        for name in sorted(files):
            if re.fullmatch(r'unity_\d+_cxx\.cxx', name):
                path = os.path.join(root, name)
                with open(path, encoding='utf-8') as f:
                    yield path, INCLUDE.findall(f.read())


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    source_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parsed = {}
    clashes = []
    count = 0
    for batch, sources in batches(build):
        count += 1
        where = collections.defaultdict(list)
        for source in sources:
            if source not in parsed:
                parsed[source] = internal_names(source)
            names, usings = parsed[source]
            for name, kind in names.items():
                where[name].append((source, kind))
            rel = os.path.relpath(source, source_root)
            if usings and not rel.startswith(('tests' + os.sep, 'bench' + os.sep)):
                for line in usings:
                    clashes.append(f'{rel}:{line}: using-directive at namespace scope reaches the files '
                                   f'batched after it ({os.path.relpath(batch, build)})')
        for name, found in sorted(where.items()):
            aliases_alike = len({kind for _, kind in found}) == 1 and found[0][1].startswith('alias ')
            if len({s for s, _ in found}) > 1 and not aliases_alike:
                files = ', '.join(os.path.relpath(s, source_root) for s, _ in found)
                kind = found[0][1].split()[0]
                clashes.append(f'{os.path.relpath(batch, build)}: {kind} {name} in {files}')
    for line in clashes:
        print(line)
    if count == 0:
        print(f'no batches in {build} (built file by file): nothing to check')
    sys.exit(1 if clashes else 0)


if __name__ == '__main__':
    main()
