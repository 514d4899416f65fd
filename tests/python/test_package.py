"""fastlic as a Python package: functions that pickle by name and run in process pools, the same
package after cmake --install as in the build tree, one version everywhere, and a clear error
when the compiled part is missing."""

import importlib.machinery
import importlib.metadata
import multiprocessing
import os
import pathlib
import pickle
import shutil
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import pytest

import fastlic
from fields import analytic_field

PUBLIC = [fastlic.lic, fastlic.render, fastlic.available_isas]
SOURCE = pathlib.Path(__file__).resolve().parents[2]


@pytest.mark.parametrize("function", PUBLIC, ids=lambda f: f.__name__)
def test_public_functions_pickle_as_themselves(function):
    assert pickle.loads(pickle.dumps(function)) is function
    assert function.__name__ in fastlic.__all__


# fork copies the parent's module; spawn and forkserver import the package afresh in the worker,
# which is what reaches it through the pickled names alone.
@pytest.mark.slow
@pytest.mark.parametrize("start_method", ["fork", "spawn", "forkserver"])
def test_a_process_pool_gives_the_in_process_results(start_method):
    fields = [analytic_field(48, 70, phase) for phase in (0.0, 1.5, 3.0)]
    us, vs = zip(*fields)
    seeds = [4, 5, 6]
    context = multiprocessing.get_context(start_method)
    with ProcessPoolExecutor(max_workers=2, mp_context=context) as pool:
        intensities = list(pool.map(fastlic.lic, us, vs, [None] * 3))
        pictures = [pool.submit(fastlic.render, u, v, seed=seed, threads=2)
                    for u, v, seed in zip(us, vs, seeds)]
        pictures = [future.result() for future in pictures]
    for u, v, seed, intensity, picture in zip(us, vs, seeds, intensities, pictures):
        np.testing.assert_array_equal(intensity, fastlic.lic(u, v))
        np.testing.assert_array_equal(picture, fastlic.render(u, v, seed=seed))


@pytest.mark.slow  # cmake --install and a fresh interpreter
def test_the_installed_package_works_on_its_own(build_dir, tmp_path):
    prefix = tmp_path / "prefix"
    cmake = os.environ.get("FASTLIC_CMAKE", "cmake")
    subprocess.run([cmake, "--install", build_dir, "--component", "python", "--prefix", prefix],
                   check=True, capture_output=True)
    packages = list(prefix.rglob("fastlic/__init__.py"))
    assert len(packages) == 1, packages
    package = packages[0].parent
    built = pathlib.Path(fastlic._core.__file__).name
    assert sorted(path.name for path in package.iterdir()) == sorted(
        ["__init__.py", "__init__.pyi", "plot.py", "py.typed", "_frames.py", built])
    # A fresh interpreter that sees only the installed folder, from a folder with nothing else.
    u, v = analytic_field(30, 40)
    np.save(tmp_path / "u.npy", u)
    np.save(tmp_path / "v.npy", v)
    code = ("import pickle, sys, numpy, fastlic; "
            "print(fastlic.__file__); "
            "numpy.save('out.npy', fastlic.lic(numpy.load('u.npy'), numpy.load('v.npy'), seed=9)); "
            "assert pickle.loads(pickle.dumps(fastlic.render)) is fastlic.render")
    environment = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    environment["PYTHONPATH"] = str(package.parent)
    done = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, env=environment,
                          capture_output=True, text=True, check=True)
    assert pathlib.Path(done.stdout.strip()) == package / "__init__.py"
    np.testing.assert_array_equal(np.load(tmp_path / "out.npy"), fastlic.lic(u, v, seed=9))


def _project_version():
    version = os.environ.get("FASTLIC_VERSION")
    if not version:
        pytest.skip("FASTLIC_VERSION gives no CMake project version (CTest sets it)")
    return version


def test_the_version_is_the_cmake_projects_in_the_module_and_the_package_metadata():
    version = _project_version()
    assert fastlic.__version__ == version
    # What pip and python -m build write into the package metadata.
    done = subprocess.run([sys.executable, "setup.py", "--version"], cwd=SOURCE,
                          capture_output=True, text=True, check=True)
    assert done.stdout.split()[-1] == version


def test_the_package_under_test_is_the_one_pip_installed():
    if os.environ.get("FASTLIC_PACKAGE") != "installed":
        pytest.skip("the package under test is the build tree's (the full suite tests the one "
                    "pip installs)")
    distribution = importlib.metadata.distribution("fastlic")
    assert distribution.version == _project_version()
    installed = {pathlib.Path(distribution.locate_file(f)).resolve() for f in distribution.files}
    for module in (fastlic, fastlic._core):
        assert pathlib.Path(module.__file__).resolve() in installed, module.__file__


def _import_copy(tmp_path, core_bytes=None):
    """Imports a copy of the package under test in a fresh interpreter: without its extension,
    or with core_bytes in the extension's place."""
    copy = tmp_path / "fastlic"
    shutil.copytree(pathlib.Path(fastlic.__file__).parent, copy,
                    ignore=shutil.ignore_patterns("_core.*", "__pycache__"))
    if core_bytes is not None:
        (copy / ("_core" + importlib.machinery.EXTENSION_SUFFIXES[0])).write_bytes(core_bytes)
    environment = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    environment["PYTHONPATH"] = str(tmp_path)
    done = subprocess.run([sys.executable, "-c", "import fastlic"], cwd=tmp_path,
                          env=environment, capture_output=True, text=True)
    assert done.returncode != 0
    return copy, done.stderr.strip().splitlines()[-1]


@pytest.mark.slow  # a fresh interpreter
def test_a_package_without_its_compiled_part_says_what_is_missing_and_how_to_build_it(tmp_path):
    copy, error = _import_copy(tmp_path)
    assert error == (
        f"ImportError: fastlic's compiled part, the extension fastlic._core, is missing from "
        f"{copy}: in a build tree, build it (cmake --build BUILD_DIR); from the source, install "
        f"the whole package (python3 -m pip install --no-build-isolation .)")


@pytest.mark.slow  # a fresh interpreter
def test_a_compiled_part_that_does_not_load_keeps_its_own_error(tmp_path):
    _, error = _import_copy(tmp_path, b"not a shared object")
    assert error.startswith("ImportError: ") and "missing" not in error, error
