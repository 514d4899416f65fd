import os

import pytest


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "distributed: starts a dask.distributed cluster of worker processes; run by "
        "the full suite (CTest's Python.Distributed, labelled slow), not by the quick one")
    config.addinivalue_line(
        "markers", "slow: takes long enough to leave out of the everyday loop; run by the full "
        "suite (CTest's Python.Slow, labelled slow), not by the quick one")


def _program(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.skip(f"{variable} names no program (CTest sets it to the built one)")
    return path


@pytest.fixture(scope="session")
def runner():
    """The headless runner fastlic."""
    return _program("FASTLIC_EXE")


@pytest.fixture(scope="session")
def sample_program():
    """The sample generator fastlic-sample."""
    return _program("FASTLIC_SAMPLE_EXE")


@pytest.fixture(scope="session")
def build_dir():
    """The build tree whose package is tested, for cmake --install."""
    path = os.environ.get("FASTLIC_BUILD_DIR")
    if not path:
        pytest.skip("FASTLIC_BUILD_DIR names no build tree (CTest sets it)")
    return path


@pytest.fixture(scope="session")
def lic_intensities():
    """fastlic-lic-intensities: the C++ LIC pass alone on the runner's inputs and flags."""
    return _program("FASTLIC_LIC_INTENSITIES_EXE")
