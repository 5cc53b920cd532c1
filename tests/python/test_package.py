# python3-quernlow as packaging/python-deb.sh makes it from this build:
# the module alone, where Debian's python3 finds it, with the dependencies
# that let apt install it; unpacked, it imports and checks from there.
import os
import subprocess
import sys

import pytest

BUILD = os.environ.get("QUERNLOW_BUILD")
SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "packaging", "python-deb.sh")


@pytest.mark.skipif(not BUILD, reason="needs QUERNLOW_BUILD, the build tree")
def test_the_package_holds_the_module_and_imports_from_where_it_installs(tmp_path):
    version = f"{sys.version_info.major}.{sys.version_info.minor}"
    deb = subprocess.run([SCRIPT, BUILD, str(tmp_path), "1.0", version], check=True, capture_output=True,
                         text=True).stdout.strip()
    fields = subprocess.run(["dpkg-deb", "-f", deb, "Package", "Depends"], check=True, capture_output=True,
                            text=True).stdout
    assert "Package: python3-quernlow" in fields
    assert f"python3 (>= {version}~)" in fields and "libzstd1" in fields and "libisal2" in fields
    files = subprocess.run(["dpkg-deb", "-c", deb], check=True, capture_output=True, text=True).stdout
    assert "./usr/lib/python3/dist-packages/quernlow/_quernlow.cpython-" in files
    assert "./usr/share/doc/python3-quernlow/copyright" in files
    assert "./usr/lib/python3/dist-packages/quernlow-1.0.dist-info/METADATA" in files
    assert "/usr/bin/" not in files  # the programs stay in their own package
    subprocess.run(["dpkg-deb", "-x", deb, str(tmp_path / "root")], check=True)
    env = dict(os.environ, PYTHONPATH=str(tmp_path / "root/usr/lib/python3/dist-packages"))
    out = subprocess.run([sys.executable, "-c", "import quernlow, quernlow.dask;"
                          "import importlib.metadata as m; assert m.version('quernlow') == quernlow.__version__ == '1.0';"
                          "print(quernlow.__file__, quernlow.check(b'b\\na\\n').faults[0].record)"],
                         env=env, cwd=tmp_path, check=True, capture_output=True, text=True).stdout
    assert out.startswith(str(tmp_path / "root")) and out.endswith(" 2\n")
