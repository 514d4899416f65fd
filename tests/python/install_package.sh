#!/bin/sh
# Installs the package as its users do: into a fresh virtual environment that sees Debian's
# packages, by pip from the source folder through the project's own CMake build, with no package
# index; then makes a wheel the same way. The Python tests then run on what was installed.
# usage: install_package.sh PYTHON SOURCE VENV WHEEL_DIR VERSION
set -eu
python=$1 source=$2 venv=$3 wheels=$4 version=$5

rm -rf "$venv" "$wheels"
"$python" -m venv --system-site-packages "$venv"
"$venv/bin/python" -m pip install --no-build-isolation --no-index "$source"

"$python" -m build --wheel --no-isolation --outdir "$wheels" "$source"
wheel=$(ls "$wheels"/fastlic-"$version"-*.whl)
# A wheel is a zip file: the extension and the metadata of this version are in it.
"$python" - "$wheel" "$version" <<'PY'
import sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).namelist()
assert any(n.startswith("fastlic/_core.") and n.endswith(".so") for n in names), names
assert f"fastlic-{sys.argv[2]}.dist-info/METADATA" in names, names
PY
echo "installed into $venv; made $wheel"
