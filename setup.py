"""The package fastlic built by the project's own CMake build: only the compiled extension
fastlic._core and what it links, then CMake's install of the package (its Python files, type stub
and extension) into the folder the wheel is made from. No tests, benchmarks or programs are built.

The version is the one in CMakeLists.txt's project(), which the extension also reports as
fastlic.__version__, so the package metadata and the module cannot disagree.
"""

import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(\s*fastlic\s+VERSION\s+([0-9]+(?:\.[0-9]+)*)", text)
    if not found:
        raise RuntimeError(f"{SOURCE / 'CMakeLists.txt'} gives no project(fastlic VERSION ...)")
    return found.group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        cmake = shutil.which("cmake")
        if cmake is None:
            raise RuntimeError("cmake is needed to build fastlic (Debian: apt-get install cmake)")
        temp = pathlib.Path(self.build_temp).resolve()
        build = temp / "cmake"
        stage = temp / "stage"
        configure = [cmake, "-S", str(SOURCE), "-B", str(build),
                     "-DCMAKE_BUILD_TYPE=Release",
                     "-DFASTLIC_BUILD_TESTS=OFF", "-DFASTLIC_BUILD_BENCH=OFF",
                     "-DFASTLIC_BUILD_GUI=OFF", "-DFASTLIC_BUILD_PYTHON=ON",
                     # The interpreter running this build, a virtual environment's included.
                     f"-DPython3_EXECUTABLE={sys.executable}",
                     "-DFASTLIC_PYTHON_INSTALL_DIR=."]
        if not (build / "CMakeCache.txt").exists() and shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        subprocess.run([cmake, "--build", str(build), "--target", "fastlic_python"], check=True)
        shutil.rmtree(stage, ignore_errors=True)
        subprocess.run([cmake, "--install", str(build), "--component", "python",
                        "--prefix", str(stage)], check=True)
        package = pathlib.Path(self.get_ext_fullpath(ext.name)).parent
        shutil.copytree(stage / "fastlic", package, dirs_exist_ok=True)


# Kept out of the source folder, where the interpreter of anyone working there (python3 -m pytest
# included) would take it for the installed package's metadata.
(SOURCE / "build" / "setuptools").mkdir(parents=True, exist_ok=True)

setup(
    version=project_version(),
    # CMake's install puts the whole package in place; setuptools looks for no packages itself.
    packages=[],
    py_modules=[],
    ext_modules=[CMakeExtension("fastlic._core")],
    cmdclass={"build_ext": CMakeBuild},
    # Beside the project's own build/<preset> folders, not among them.
    options={"build": {"build_base": "build/setuptools"},
             "egg_info": {"egg_base": "build/setuptools"}},
)
