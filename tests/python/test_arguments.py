"""What the module takes: every real dtype and memory layout alike, and a clear error for the
rest."""

import ast
import inspect
import pathlib
import pydoc
import subprocess

import numpy as np
import pytest

import fastlic
from fields import analytic_field, noise

SHAPE = (40, 56)
FUNCTIONS = [fastlic.lic, fastlic.render]


def function_id(function):
    return function.__name__


@pytest.fixture(scope="module")
def field():
    u, v = analytic_field(*SHAPE)
    return u, v, noise(*SHAPE)


FIELD_DTYPES = ["float16", "float32", ">f4", ">f8", "longdouble", "int8", "int16", "int32",
                "int64", ">i8", "uint8", "uint32", "uint64"]


@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
@pytest.mark.parametrize("dtype", FIELD_DTYPES)
def test_every_real_dtype_reads_as_its_exact_float64_value(function, dtype, field):
    u, v, texture = field
    dtype = np.dtype(dtype)
    if dtype.kind in "iu":
        # Whole numbers that every integer dtype holds.
        u, v = np.rint(u * 60) + 64, np.rint(v * 60) + 64
    u_typed, v_typed = u.astype(dtype), v.astype(dtype)
    expected = function(u_typed.astype(np.float64), v_typed.astype(np.float64), texture)
    np.testing.assert_array_equal(function(u_typed, v_typed, texture), expected)


TEXTURE_DTYPES = ["int8", "int16", "int64", ">i4", "uint8", "uint16", "uint64", "float16",
                  "float32", "float64", ">f8", "longdouble"]


@pytest.mark.parametrize("dtype", TEXTURE_DTYPES)
def test_every_whole_number_texture_reads_as_its_value(dtype, field):
    u, v, texture = field
    texture = texture // 2  # within every dtype's range
    np.testing.assert_array_equal(fastlic.lic(u, v, texture.astype(dtype)),
                                  fastlic.lic(u, v, texture.astype(np.int32)))


def strided(a):
    backing = np.zeros((a.shape[0] * 2, a.shape[1] * 3), dtype=a.dtype)
    backing[::2, ::3] = a
    return backing[::2, ::3]


def unaligned(a):
    raw = np.zeros(a.nbytes + 1, dtype=np.uint8)
    view = raw[1:].view(a.dtype).reshape(a.shape)
    view[...] = a
    return view


def read_only(a):
    a = a.copy()
    a.flags.writeable = False
    return a


LAYOUTS = {
    "fortran": np.asfortranarray,
    "strided": strided,
    "reversed": lambda a: a[::-1, ::-1].copy()[::-1, ::-1],
    "transposed": lambda a: a.T.copy().T,
    "unaligned": unaligned,
    "read_only": read_only,
    "broadcast": lambda a: np.broadcast_to(a[:1], a.shape),
    "nested_lists": lambda a: a.tolist(),
}


@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
@pytest.mark.parametrize("layout", LAYOUTS.values(), ids=LAYOUTS.keys())
def test_every_layout_reads_as_its_contiguous_copy(function, layout, field):
    arrays = [layout(a) for a in field]
    expected = function(*(np.ascontiguousarray(a) for a in arrays))
    np.testing.assert_array_equal(function(*arrays), expected)


def memory_is_refused(needed):
    """Whether the system refuses to map `needed` bytes at once (rather than promising them and
    ending the process when they are touched)."""
    try:
        with open("/proc/sys/vm/overcommit_memory") as mode, open("/proc/meminfo") as info:
            if mode.read().strip() == "1":
                return False
            sizes = dict(line.split(":") for line in info)
    except OSError:
        return False
    kib = sum(int(sizes[name].split()[0]) for name in ("MemTotal", "SwapTotal"))
    return needed > 2 * kib * 1024


def case(name, args, kwargs, error, message, marks=()):
    return pytest.param(args, kwargs, error, message, id=name, marks=marks)


ok = np.zeros((4, 5))
unallocatable = (46000, 46000)  # indexable, but about 85 GB of planes

ERRORS = [
    case("u_0d", (np.float64(1), ok), {}, ValueError, r"u must be 2-D.*got 0-D shape \(\)"),
    case("u_1d", (np.zeros(5), np.zeros(5)), {}, ValueError, r"u must be 2-D.*\(5,\)"),
    # A 3-D v is a stack of frames, which u must match.
    case("v_3d", (ok, np.zeros((4, 5, 2))), {}, ValueError,
         r"u and v must have the same shape \(\.\.\., rows, cols\); "
         r"got u \(4, 5\) and v \(4, 5, 2\)"),
    case("shapes_differ", (ok, np.zeros((5, 4))), {}, ValueError,
         r"same shape; got u \(4, 5\) and v \(5, 4\)"),
    case("no_rows", (np.zeros((0, 5)), np.zeros((0, 5))), {}, ValueError, "at least one row"),
    case("no_columns", (np.zeros((5, 0)), np.zeros((5, 0))), {}, ValueError, "one column"),
    case("complex", (ok.astype(complex), ok), {}, TypeError,
         "u must hold real numbers.*complex128"),
    case("bool", (ok, ok.astype(bool)), {}, TypeError, "v must hold real numbers.*bool"),
    case("objects", (np.array([[1.0, None]], dtype=object), np.zeros((1, 2))), {}, TypeError,
         "real numbers.*object"),
    case("string", ("abc", ok), {}, TypeError, "real numbers.*converted from str"),
    case("none", (None, ok), {}, TypeError, "u must be a 2-D array of real numbers, not None"),
    case("dates", (ok.astype("datetime64[s]"), ok), {}, TypeError, "real numbers.*datetime64"),
    case("records", (np.zeros((4, 5), dtype=[("a", "f8")]), ok), {}, TypeError, "real numbers"),
    case("ragged", ([[1.0, 2.0], [3.0]], ok), {}, ValueError, "inhomogeneous"),
    case("longdouble_inexact", (np.full((4, 5), np.longdouble(1) / 3), ok), {}, ValueError,
         r"u\[0, 0\] = 0.333.* has no exact float64 value"),
    case("int64_inexact", (ok, np.full((4, 5), 2**53 + 1, dtype=np.int64)), {}, ValueError,
         r"v\[0, 0\] = 9007199254740993 has no exact float64 value"),
    case("uint64_inexact", (np.full((4, 5), 2**64 - 1, dtype=np.uint64), ok), {}, ValueError,
         "no exact float64 value"),
    # numpy.asarray would drop the mask and read the fill values under it; u's and v's masks join
    # the LIC mask (test_tuning.py), a texture's has no meaning.
    case("masked_texture", (ok, ok, np.ma.masked_equal(np.zeros((4, 5)), 0)), {}, TypeError,
         r"texture is a masked array.*texture\.filled\(value\)"),
    case("masked_3d", (np.ma.masked_array(np.zeros((4, 5, 2))), ok), {}, ValueError,
         r"u and v must have the same shape \(\.\.\., rows, cols\); got u \(4, 5, 2\)"),
    case("texture_nan", (ok, ok, np.full((4, 5), np.nan)), {}, ValueError,
         r"texture must hold finite values; texture\[0, 0\] is nan"),
    case("texture_inf", (ok, ok, np.full((4, 5), -np.inf)), {}, ValueError, "is -inf"),
    case("texture_above_int", (ok, ok, np.full((4, 5), 2**31)), {}, ValueError, "is 2147483648"),
    case("texture_below_int", (ok, ok, np.full((4, 5), -(2**31) - 1)), {}, ValueError,
         "is -2147483649"),
    case("texture_longdouble_inexact", (ok, ok, np.full((4, 5), np.longdouble(1) / 3)), {},
         ValueError, r"texture\[0, 0\] = 0.333.* has no exact float64 value"),
    case("texture_complex", (ok, ok, ok.astype(complex)), {}, ValueError,
         "texture must hold real numbers.*complex128"),
    case("texture_bool", (ok, ok, ok.astype(bool)), {}, ValueError, "real numbers.*bool"),
    case("texture_strings", (ok, ok, np.full((4, 5), "1")), {}, ValueError, "real numbers.*<U1"),
    case("texture_shape", (ok, ok, np.zeros((5, 4))), {}, ValueError,
         r"texture must have the shape of u and v, \(4, 5\); got shape \(5, 4\)"),
    case("texture_1d", (ok, ok, np.zeros(20)), {}, ValueError, "shape of u and v"),
    case("seed_negative", (ok, ok), {"seed": -1}, ValueError, "seed must be an integer.*got -1"),
    case("seed_too_large", (ok, ok), {"seed": 2**32}, ValueError, "got 4294967296"),
    case("seed_huge", (ok, ok), {"seed": 2**70}, ValueError, "seed must be"),
    case("seed_float", (ok, ok), {"seed": 1.0}, TypeError, "seed must be an integer.*float"),
    case("seed_string", (ok, ok), {"seed": "1"}, TypeError, "seed must be an integer.*str"),
    case("seed_none", (ok, ok), {"seed": None}, TypeError, "NoneType"),
    case("seed_positional", (ok, ok, None, 1), {}, TypeError,
         "takes from 2 to 3 positional arguments but 4 were given"),
    case("missing_v", (ok,), {}, TypeError, "missing 1 required positional argument: 'v'"),
    case("too_large_to_index", (np.broadcast_to(0.0, (50000, 50000)),) * 2, {}, ValueError,
         r"shape \(50000, 50000\) is too large"),
    case("unallocatable", (np.broadcast_to(0.0, unallocatable),) * 2, {}, MemoryError,
         "not enough memory for the grid", marks=pytest.mark.skipif(
             not memory_is_refused(unallocatable[0] * unallocatable[1] * 40),
             reason="this system would promise the memory")),
]


@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
@pytest.mark.parametrize("args, kwargs, error, message", ERRORS)
def test_bad_arguments_raise_a_clear_error(function, args, kwargs, error, message):
    with pytest.raises(error, match=message):
        function(*args, **kwargs)


def resizing_seed(array):
    class Seed:
        def __index__(self):
            array.resize((2, 2), refcheck=False)
            return 1
    return {"seed": Seed()}


def resizing_texture(array):
    class Texture:
        def __array__(self, dtype=None):
            array.resize((2, 2), refcheck=False)
            return np.zeros((40, 50))
    return {"texture": Texture()}


def retyping_seed(array):
    class Seed:
        def __index__(self):
            array.dtype = np.complex64  # the same size as float64, so the same shape
            return 1
    return {"seed": Seed()}


@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
@pytest.mark.parametrize("name, resizing", [("u", resizing_seed), ("v", resizing_texture),
                                            ("v", retyping_seed)])
def test_arrays_resized_while_the_arguments_are_read_are_refused(function, name, resizing):
    # Python code run by the arguments must not leave the engine reading freed memory.
    arrays = {"u": np.zeros((40, 50)), "v": np.zeros((40, 50))}
    with pytest.raises(ValueError, match=f"{name} changed its shape"):
        function(arrays["u"], arrays["v"], **resizing(arrays[name]))


def stub_signature(name):
    stub = pathlib.Path(__file__).resolve().parents[2] / "python" / "fastlic" / "__init__.pyi"
    for node in ast.parse(stub.read_text()).body:
        if isinstance(node, ast.FunctionDef) and node.name == name:
            return node.args
    raise AssertionError(f"{name} is not in {stub}")


@pytest.mark.parametrize("function", FUNCTIONS, ids=function_id)
def test_signature_matches_the_stub(function):
    shown = inspect.signature(function).parameters
    stub = stub_signature(function.__name__)
    positional = [(a.arg, inspect.Parameter.POSITIONAL_OR_KEYWORD) for a in stub.args]
    keyword = [(a.arg, inspect.Parameter.KEYWORD_ONLY) for a in stub.kwonlyargs]
    assert [(p.name, p.kind) for p in shown.values()] == positional + keyword
    defaults = [ast.literal_eval(d) for d in stub.defaults + stub.kw_defaults]
    assert [p.default for p in shown.values() if p.default is not p.empty] == defaults
    shown_by_help = pydoc.render_doc(function, renderer=pydoc.plaintext)
    parts = [a.arg for a in stub.args]
    for argument, default in zip(reversed(stub.args), reversed(stub.defaults)):
        parts[parts.index(argument.arg)] = f"{argument.arg}={ast.literal_eval(default)!r}"
    parts += ["*"] + [f"{a.arg}={ast.literal_eval(d)!r}"
                      for a, d in zip(stub.kwonlyargs, stub.kw_defaults)]
    assert f"{function.__name__}({', '.join(parts)})" in shown_by_help


def test_shared_keywords_have_one_default_in_every_call():
    calls = [fastlic.lic, fastlic.render, fastlic.animate]
    shared = set.intersection(*(set(inspect.signature(c).parameters) for c in calls))
    assert {"threads", "centres", "threshold", "seed", "isa"} <= shared
    for name in shared - {"u", "v", "texture"}:
        defaults = {inspect.signature(c).parameters[name].default for c in calls}
        assert len(defaults) == 1, (name, defaults)


@pytest.mark.parametrize("keywords, flags, name", [
    ({"preset": "fast", "centres": 9}, ["--preset", "fast", "--centres", "9"], "centres"),
    ({"preset": "fast", "threshold": 12}, ["--preset", "fast", "--threshold", "12"], "threshold"),
    ({"contrast": "stretch:0x10"}, ["--contrast", "stretch:0x10"], "contrast"),
    ({"contrast": "stretch: 5"}, ["--contrast", "stretch: 5"], "contrast"),
    ({"contrast": "stretch:5 "}, ["--contrast", "stretch:5 "], "contrast"),
])
def test_the_runner_and_the_module_refuse_the_same_words(keywords, flags, name, runner, tmp_path):
    u = np.ones((6, 7))
    v = np.zeros((6, 7))
    with pytest.raises(ValueError, match=name):
        fastlic.render(u, v, **keywords)
    np.save(tmp_path / "f.npy", np.stack([v, u], -1))
    done = subprocess.run([runner, "--vectors", "f.npy", "--noise", "1", *flags, "-o", "p.png"],
                          cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 2, done.stderr
    assert name in done.stderr.splitlines()[0]


def test_the_same_words_are_taken_by_both():
    u = np.ones((6, 7))
    v = np.zeros((6, 7))
    fast = fastlic.lic(u, v, preset="fast")
    np.testing.assert_array_equal(fast, fastlic.lic(u, v, centres=20, threshold=2))
    np.testing.assert_array_equal(fastlic.render(u, v, contrast="stretch:+5"),
                                  fastlic.render(u, v, contrast=("stretch", 5)))
