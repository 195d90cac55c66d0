#!/usr/bin/python3
"""Puts the web benchmark's figures (one JSON file an engine, written by the web test in its
benchmark mode) into a document as two tables: the first visit over a phone's link, and the pace
against the bare loop and Linux.

Usage: web_tables.py FIGURES_DIR DOC
"""
import json
import os
import re
import sys
import time
from pathlib import Path

import doc_table

# The browsers as Debian names them (puppeteer says Chrome, and firefox in lower case).
NAMES = {'chromium': 'Chromium', 'firefox': 'Firefox ESR', 'webkit': 'WebKitGTK'}


def number(value, digits=2):
    return f'{value:,.{digits}f}'


def seconds(ms):
    return number(ms / 1000)


def tables(engines):
    visit = ['| first visit | first frame (s) | bytes before it | whole site kept (s) | '
             'bytes in all |', '|---|---:|---:|---:|---:|']
    pace = ['| pace | period, middle mean (ms): game / bare / Linux | CPU per frame (ms): '
            'game / bare | CPU ratio | start key to first frame (ms): game / bare |',
            '|---|---|---|---:|---|']
    for engine, figures in engines:
        name = f"{NAMES[engine]} {re.search(r'[0-9][0-9.]*', figures['engine']).group()}"
        game, bare = figures['visit']['game'], figures['visit']['bare']
        visit.append(f'| the bare loop, {name} | {seconds(bare["first"])} | '
                     f'{bare["bytes"]:,} | | |')
        visit.append(f'| the game, {name} | {seconds(game["first"])} '
                     f'({game["first"] / bare["first"]:.3f}) | {game["bytes"]:,} '
                     f'({game["bytes"] / bare["bytes"]:.3f}) | {seconds(game["kept"])} | '
                     f'{game["total"]:,} |')
        game, bare, ratio = (figures['pace'][key] for key in ('game', 'bare', 'ratio'))
        linux = figures['pace']['linux']
        pace.append(f'| {name} | {number(game["iqm"])} / {number(bare["iqm"])} / '
                    f'{number(linux) if linux else "?"} | {number(game["cpu"])} / '
                    f'{number(bare["cpu"])} | {ratio["cpu"]:.3f} | {number(game["first"], 1)} / '
                    f'{number(bare["first"], 1)} |')
    return '\n'.join(visit) + '\n\n' + '\n'.join(pace)


def main():
    folder, document = Path(sys.argv[1]), sys.argv[2]
    engines = [(name, json.loads((folder / f'{name}.json').read_text())) for name in NAMES]
    text = (f'From the run of {time.strftime("%Y-%m-%d")} on {os.cpu_count()} cores:\n\n'
            + tables(engines))
    print(text)
    doc_table.rewrite(document, 'web-bench', text)


if __name__ == '__main__':
    main()
