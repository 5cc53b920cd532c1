# The README and the pages of docs/ as a reader meets them: the Python
# examples of each page run as they stand, in order, in one namespace and a
# fresh directory, as a reader would paste them; and every link between the
# pages leads to a file that exists and, after a '#', to one of its headings.
import os
import re

import pytest

README = os.environ.get("QUERNLOW_README", os.path.join(os.path.dirname(__file__), "..", "..", "README.md"))
SOURCE = os.path.dirname(os.path.abspath(README))
PAGES = ["README.md", "docs/manual.md", "docs/key-rules.md", "docs/json.md", "docs/python.md",
         "docs/speed.md", "docs/design.md", "bench/RESULTS.md"]

# Each page with Python examples, and the fewest blocks it holds, so that a
# changed fence cannot make the test pass on nothing.
EXAMPLES = [("README.md", 3), ("docs/python.md", 5)]


def listings(text):
    """The files a page shows as ```text blocks: the paragraph before each
    names it first in backquotes, as "The examples check `accounts.csv`"."""
    files = {}
    for before, listing in re.findall(r"((?:^[^\n]+\n)+)\n```text\n(.*?)^```$", text, re.M | re.S):
        name = re.search(r"`([\w-]+\.\w+)`", before)
        if name:
            files[name.group(1)] = listing
    return files


def read(page):
    with open(os.path.join(SOURCE, page), encoding="utf-8") as f:
        return f.read()


@pytest.mark.parametrize("page,fewest", EXAMPLES)
def test_the_python_examples_run(page, fewest, tmp_path, monkeypatch):
    text = read(page)
    blocks = re.findall(r"^```python\n(.*?)^```$", text, re.S | re.M)
    assert len(blocks) >= fewest
    monkeypatch.chdir(tmp_path)
    for name, listing in listings(text).items():
        (tmp_path / name).write_text(listing)
    namespace = {}
    for block in blocks:
        exec(compile(block, page, "exec"), namespace)


def anchors(text):
    """The anchors GitHub gives the headings of a Markdown text."""
    text = re.sub(r"^```.*?^```$", "", text, flags=re.S | re.M)
    seen = {}
    found = set()
    for heading in re.findall(r"^#+ (.*)$", text, re.M):
        slug = re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-")
        n = seen.get(slug, 0)
        seen[slug] = n + 1
        found.add(slug if n == 0 else f"{slug}-{n}")
    return found


def test_every_link_between_the_pages_leads_somewhere():
    broken = []
    for page in PAGES:
        text = re.sub(r"^```.*?^```$", "", read(page), flags=re.S | re.M)
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            if not os.path.exists(os.path.join(SOURCE, linked)):
                broken.append(f"{page}: {target}: no file {linked}")
            elif anchor and anchor not in anchors(read(linked)):
                broken.append(f"{page}: {target}: no heading #{anchor} in {linked}")
    assert broken == []
