# What the Python tests share: quernlow-check to hold the module's answers
# to, and a helper that writes fixture files.
import os
import subprocess

import pytest

CHECK = os.environ.get("QUERNLOW_CHECK", "quernlow-check")


def command(*args, stdin=None):
    """quernlow-check run on args: (status, stdout, stderr) as bytes."""
    p = subprocess.run([CHECK, *args], input=stdin, capture_output=True, timeout=120)
    return p.returncode, p.stdout, p.stderr


@pytest.fixture
def write(tmp_path):
    def write(name, data):
        path = tmp_path / name
        path.write_bytes(data)
        return str(path)
    return write
