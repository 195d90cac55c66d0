"""Puts a benchmark's table into a document, between the lines `<!-- NAME -->` and
`<!-- /NAME -->`, so that the document always shows the last run's figures."""
import re
from pathlib import Path


def rewrite(path, name, text):
    document = Path(path).read_text()
    start, end = f'<!-- {name} -->\n', f'<!-- /{name} -->'
    pattern = re.compile(re.escape(start) + '.*?' + re.escape(end), re.S)
    if not pattern.search(document):
        raise SystemExit(f'{path} has no {start.strip()} ... {end} to put the table in')
    Path(path).write_text(pattern.sub(lambda _: f'{start}{text.strip()}\n{end}', document))
