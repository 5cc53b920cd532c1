# The README's Python examples run as they stand, in order, in one
# namespace and a fresh directory, as a reader would paste them.
import os
import re

README = os.environ.get("QUERNLOW_README", os.path.join(os.path.dirname(__file__), "..", "..", "README.md"))


def test_the_readmes_python_examples_run(tmp_path, monkeypatch):
    with open(README, encoding="utf-8") as f:
        blocks = re.findall(r"^```python\n(.*?)^```$", f.read(), re.S | re.M)
    assert len(blocks) >= 4
    monkeypatch.chdir(tmp_path)
    namespace = {}
    for block in blocks:
        exec(compile(block, "README.md", "exec"), namespace)
