#!/usr/bin/python3
"""The commands the docs show, each with how the suite proves that it runs as written.

Every line of a code block in the READMEs, HACKING.md and the platform and tool notes is a
command (a comment after ` #` aside, a line ending in `\\` continued on the next). Each one is in
COMMANDS, proven one of four ways:
  run    `run` below runs it as written: in a copy of the tree, in the tree, or (ctest's) listing
         the tests it picks with -N; the slow ones with the cheapest arguments that prove them
  test   a test of the suite runs it: the test exists, and the script it runs says the command
  ci     CI runs it: .ci/run runs ./test.sh, which runs the workflows
  needs  it needs what no test here has (root on a player's machine, a download): the doc says so

Usage: doc_commands.py check SOURCE BUILD       every command shown is listed, every claim holds
       doc_commands.py run SOURCE DIST          runs the `run` commands (DIST: the release)
       doc_commands.py list SOURCE              the commands and their proofs, in Markdown
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request
import zipfile
from pathlib import Path

DOCS = ['README.md', 'README.ja.md', 'HACKING.md', 'platforms/web/README.md',
        'platforms/windows/README.md', 'tools/font/README.md', 'tools/music/README.md']

# command as shown -> (how, detail). `test`: (test name, file whose text runs it, that text).
COMMANDS = {
    'sudo apt install ./norbatika_1.0.0_amd64.deb':
        ('needs', 'root and the downloaded package; release.deb checks the package itself'),
    'sudo apt install ./norbatika_1.0.0_arm64.deb':
        ('needs', 'root, a Raspberry Pi and the downloaded package; release.deb_arm64 checks it'),
    'python3 -m http.server --bind 127.0.0.1 8000 --directory norbatika-1.0.0-web':
        ('run', 'serves the unzipped web zip of the release; the page must answer'),
    'python3 -m http.server --bind 127.0.0.1 8000 --directory build/web/site':
        ('run', 'serves the same files as build/web/site; the page must answer'),
    './play.sh': ('run', 'in a copy of the tree, headless: the game must start playing its music'),
    './test.sh': ('ci', ('.ci/run', r'^\./test\.sh$')),
    'cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build':
        ('run', 'in a copy of the tree: the program must be built'),
    'cmake --install build --prefix ~/.local':
        ('run', 'with HOME in a scratch folder: the program in ~/.local/bin, its menu entry'),
    'cpack -G DEB --config build/CPackConfig.cmake':
        ('run', 'the package must hold the game in /usr/bin, as the README says'),
    'cmake --preset deb && cmake --build --preset deb':
        ('test', ('release.build', 'scripts/release.sh',
                  'cmake --preset "$preset" && cmake --build --preset "$preset"')),
    'cpack -G DEB --config build/deb/CPackConfig.cmake':
        ('test', ('release.build', 'scripts/release.sh',
                  'cpack -G DEB --config "build/$preset/CPackConfig.cmake"')),
    'cmake -S . -B build && cmake --build build': ('run', 'in the same copy, after the above'),
    'cmake -S . -B build -DNORBATIKA_DEVELOPER_MODE=ON':
        ('run', 'in the same copy: the configure must give a tree with tests'),
    'cmake --workflow --preset tests': ('ci', ('test.sh', r'for preset in tests ')),
    'cmake --workflow --preset arm64': ('ci', ('test.sh', r'for preset in .*\barm64\b')),
    'cmake --workflow --preset armhf': ('ci', ('test.sh', r'for preset in .*\barmhf\b')),
    'ctest --preset unit': ('run', 'with -N: it must pick tests'),
    'ctest --preset tests -L e2e': ('run', 'with -N: it must pick tests'),
    "ctest --preset tests -LE 'platform|release'": ('run', 'with -N: it must pick tests'),
    'ctest --preset tests -R Picture': ('run', 'with -N: it must pick tests'),
    "build/tests/tests/game_tests --gtest_filter='Rules.*'": ('run', 'as written'),
    'ctest --preset tests -R release.build': ('run', 'with -N: it must pick tests'),
    'stress-ng --cpu 2 --timeout 3h &': ('run', 'for one second'),
    "ctest --preset tests -R 'x11_window|platform.windows|release' -E release.build -FS release "
    '--repeat until-fail:10': ('run', 'with -N: it must pick tests'),
    'cmake --build --preset tests --target assets':
        ('run', 'in a copy of the tree: the same bytes as the committed assets'),
    'tools/music/make_music.py 3 7':
        ('run', 'as `tools/music/make_music.py 1`, in the same copy: the same bytes'),
    'platforms/build.sh windows': ('test', ('platform.windows', 'platforms/windows/test.sh',
                                            'platforms/build.sh windows')),
    'platforms/build.sh web': ('test', ('platform.web.chromium', 'platforms/web/test/test.sh',
                                        'platforms/build.sh web')),
    'scripts/release.sh': ('test', ('release.build', 'tests/CMakeLists.txt',
                                    'scripts/release.sh')),
    'cmake --build --preset tests --target compare':
        ('test', ('bench.compare_smoke', 'bench/CMakeLists.txt', 'set(compare ')),
    'cmake --build --preset tests --target web-bench':
        ('test', ('platform.web.chromium', 'bench/CMakeLists.txt',
                  'platforms/web/test/test.sh')),
    'platforms/web/package.sh dist': ('test', ('release.build', 'scripts/release.sh',
                                               'platforms/web/package.sh "$out"')),
    'platforms/windows/package.sh dist': ('test', ('release.build', 'scripts/release.sh',
                                                   'platforms/windows/package.sh "$out"')),
    'ctest --preset tests -R platform.web': ('run', 'with -N: it must pick tests'),
    'NORBATIKA_PYTHON=/usr/bin/python3 platforms/web/test/test.sh firefox':
        ('test', ('platform.web.firefox', 'tests/CMakeLists.txt', 'platforms/web/test/test.sh')),
    'ctest --preset tests -R platform.windows': ('run', 'with -N: it must pick tests'),
    'ctest --preset tests -R release.windows_installer': ('run', 'with -N: it must pick tests'),
}


def shown(source):
    """Every command in the docs' code blocks (fenced, or indented by four), with where."""
    found = []
    for doc in DOCS:
        lines = (source / doc).read_text().split('\n')
        fenced = False
        for number, line in enumerate(lines, 1):
            if line.startswith('```'):
                fenced = not fenced
                continue
            indented = line.startswith('    ') and not line.lstrip().startswith(('|', '- ', '* '))
            if not (fenced or (indented and block_above(lines, number - 1))):
                continue
            found.append((line.strip(), f'{doc}:{number}'))
    commands = []
    for text, where in found:
        if commands and commands[-1][0].endswith('\\'):
            commands[-1] = (commands[-1][0][:-1].rstrip() + ' ' + text, commands[-1][1])
        elif text:
            commands.append((text, where))
    return [(re.sub(r'\s+#\s.*$', '', text).strip(), where) for text, where in commands]


def block_above(lines, index):
    """Whether an indented line starts or goes on with a code block (after a blank line)."""
    while index > 0 and lines[index - 1].startswith('    '):
        index -= 1
    return index == 0 or lines[index - 1].strip() == ''


def check(source, build):
    tests = {test['name']: test for test in json.loads(subprocess.run(
        ['ctest', '--show-only=json-v1'], cwd=build, capture_output=True, text=True,
        check=True).stdout)['tests']}
    problems = []
    seen = set()
    for command, where in shown(source):
        seen.add(command)
        if command not in COMMANDS:
            problems.append(f'{where}: `{command}` is shown, but nothing proves it runs')
    for command, (how, detail) in COMMANDS.items():
        if command not in seen:
            problems.append(f'`{command}` is listed but no doc shows it')
        elif how == 'test':
            name, file, text = detail
            if name not in tests:
                problems.append(f'`{command}`: no test {name}')
            if text not in (source / file).read_text():
                problems.append(f'`{command}`: {file} does not say `{text}`')
        elif how == 'ci' and not re.search(detail[1], (source / detail[0]).read_text(), re.M):
            problems.append(f'`{command}`: {detail[0]} does not run it')
    for problem in problems:
        print(problem)
    print(f'{len(seen)} commands shown, {len(problems)} problems')
    return not problems


# ---- Running them ----

# The docs' commands that `run` has run (as shown, where it ran a cheaper form).
ran = set()


def sh(command, cwd, env=None, timeout=900, shown=None):
    """Runs a command line as a reader would, in bash; its output goes to ours."""
    print(f'$ {command}', flush=True)
    ran.add(shown or command)
    done = subprocess.run(['bash', '-c', command], cwd=cwd, env=env, timeout=timeout)
    assert done.returncode == 0, f'`{command}` ended with status {done.returncode}'


def within(seconds, what, probe):
    deadline = time.monotonic() + seconds
    while not (answer := probe()):
        assert time.monotonic() < deadline, f'no {what} within {seconds} s'
        time.sleep(0.1)
    return answer


def copy_tree(source, into):
    """The tree's tracked files as they are now (a clone's, with the work not yet committed)."""
    files = subprocess.run(['git', 'ls-files', '-z'], cwd=source, capture_output=True,
                           check=True).stdout.decode().split('\0')
    for name in filter(None, files):
        if (source / name).is_file():
            (into / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source / name, into / name)
    return into


def page_answers():
    try:
        with urllib.request.urlopen('http://127.0.0.1:8000/', timeout=2) as answer:
            page = answer.read().decode()
            return '<title>ノルバティカ</title>' in page and 'page.js' in page
    except OSError:
        return False


def serve(command, cwd):
    print(f'$ {command}', flush=True)
    ran.add(command)
    server = subprocess.Popen(['bash', '-c', f'exec {command}'], cwd=cwd,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        within(20, 'page from the server', page_answers)
    finally:
        server.terminate()
        server.wait(10)


def run_served(scratch, dist):
    """The README's server over the unzipped web zip, and the web notes' over build/web/site."""
    web = scratch / 'web'
    web.mkdir()
    with zipfile.ZipFile(next(Path(dist).glob('norbatika-*-web.zip'))) as download:
        download.extractall(web)
    serve('python3 -m http.server --bind 127.0.0.1 8000 --directory norbatika-1.0.0-web', web)
    (web / 'build/web').mkdir(parents=True)
    (web / 'norbatika-1.0.0-web').rename(web / 'build/web/site')
    serve('python3 -m http.server --bind 127.0.0.1 8000 --directory build/web/site', web)


def run_plain_build(tree, home):
    env = {**os.environ, 'HOME': str(home)}
    sh('cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build', tree, env)
    assert (tree / 'build/norbatika').is_file(), 'no build/norbatika'
    sh('cmake --install build --prefix ~/.local', tree, env)
    for installed in ['.local/bin/norbatika',
                      '.local/share/applications/org.norbatika.Norbatika.desktop']:
        assert (home / installed).is_file(), f'no ~/{installed}'
    sh('cpack -G DEB --config build/CPackConfig.cmake', tree, env)
    debs = list(tree.glob('*.deb')) + list(tree.glob('build/*.deb'))
    assert debs, 'no .deb from cpack'
    listing = subprocess.run(['dpkg-deb', '-c', debs[0]], capture_output=True, text=True,
                             check=True).stdout
    assert re.search(r' \./usr/bin/norbatika$', listing, re.M), 'the .deb has no /usr/bin/norbatika'
    sh('cmake -S . -B build && cmake --build build', tree, env)
    sh('cmake -S . -B build -DNORBATIKA_DEVELOPER_MODE=ON', tree, env)
    assert (tree / 'build/CTestTestfile.cmake').is_file(), 'developer mode made no tests'


def run_play(tree, scratch):
    """./play.sh with no screen or sound card: the music it writes shows the game playing."""
    sound = scratch / 'play.raw'
    env = {**os.environ, 'SDL_VIDEODRIVER': 'dummy', 'SDL_AUDIODRIVER': 'disk',
           'SDL_DISKAUDIOFILE': str(sound)}
    print('$ ./play.sh', flush=True)
    ran.add('./play.sh')
    game = subprocess.Popen(['./play.sh'], cwd=tree, env=env, start_new_session=True)
    try:
        # The build comes first; then a second of the music (44.1 kHz, 16-bit stereo).
        within(600, 'music from the game', lambda: game.poll() is None and sound.exists()
               and sound.stat().st_size > 44100 * 4)
    finally:
        os.killpg(game.pid, signal.SIGTERM)
        game.wait(30)


def run_assets(source, tree):
    """Regenerating the assets in a copy gives the committed bytes."""
    outputs = ['ass', 'docs/music', 'icons']
    sh('cmake --preset tests >/dev/null && cmake --build --preset tests --target assets', tree,
       shown='cmake --build --preset tests --target assets')
    sh('tools/music/make_music.py 1', tree, shown='tools/music/make_music.py 3 7')
    changed = [str(path.relative_to(tree)) for folder in outputs
               for path in sorted((tree / folder).rglob('*')) if path.is_file()
               and (path.read_bytes() != (source / path.relative_to(tree)).read_bytes())]
    assert not changed, f'regenerated, these differ from the committed ones: {changed}'


def run_in_tree(source):
    for command, (how, detail) in COMMANDS.items():
        if how == 'run' and command.startswith('ctest '):
            print(f'$ {command} -N', flush=True)
            listed = subprocess.run(['bash', '-c', f'{command} -N'], cwd=source,
                                    capture_output=True, text=True, check=True).stdout
            count = int(re.search(r'Total Tests: (\d+)', listed).group(1))
            assert count > 0, f'`{command}` picks no test'
            ran.add(command)
    sh("build/tests/tests/game_tests --gtest_filter='Rules.*'", source)
    sh('stress-ng --cpu 2 --timeout 1s', source, shown='stress-ng --cpu 2 --timeout 3h &')


def run(source, dist):
    with tempfile.TemporaryDirectory() as folder:
        scratch = Path(folder)
        tree = copy_tree(source, scratch / 'tree')
        (scratch / 'home').mkdir()
        run_in_tree(source)
        run_served(scratch, dist)
        run_plain_build(tree, scratch / 'home')
        run_play(tree, scratch)
        run_assets(source, tree)
    unrun = [command for command, (how, _) in COMMANDS.items()
             if how == 'run' and command not in ran]
    assert not unrun, f'listed as run, but not run: {unrun}'
    print(f'ran {len(ran)} commands as the docs show them')
    return True


def listing(source):
    where = {}
    for command, place in shown(source):
        where.setdefault(command, place)
    print('| command | shown in | proven by |\n|---|---|---|')
    for command, (how, detail) in COMMANDS.items():
        proof = {'run': lambda: f'`docs.run`: {detail}', 'ci': lambda: f'CI (`{detail[0]}`)',
                 'needs': lambda: f'needs {detail}',
                 'test': lambda: f'`{detail[0]}` ({detail[1]})'}[how]()
        print(f'| `{command}` | {where.get(command, "?")} | {proof} |')
    return True


if __name__ == '__main__':
    mode, root = sys.argv[1], Path(sys.argv[2]).resolve()
    ok = {'check': lambda: check(root, sys.argv[3]), 'list': lambda: listing(root),
          'run': lambda: run(root, sys.argv[3])}[mode]()
    sys.exit(0 if ok else 1)
