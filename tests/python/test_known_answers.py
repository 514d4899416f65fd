"""Results known without the engine: what a still field, a flat texture and straight streamlines
must give, on grids of awkward shapes."""

import numpy as np
import pytest

import fastlic
from fields import analytic_field, noise

SHAPES = [(1, 1), (1, 6), (6, 1), (12, 19), (49, 2), (100, 300)]


def shape_id(shape):
    return f"{shape[0]}x{shape[1]}"


def check_owned_result(result, shape, dtype):
    assert result.shape == shape and result.dtype == dtype
    assert result.flags.c_contiguous and result.flags.writeable and result.flags.owndata


@pytest.mark.parametrize("shape", SHAPES, ids=shape_id)
def test_still_field_gives_back_the_texture(shape):
    zero = np.zeros(shape)
    texture = noise(*shape) - 60  # negative and large values are kept too
    texture.flat[::3] *= 1000
    result = fastlic.lic(zero, zero, texture)
    check_owned_result(result, shape, np.float64)
    np.testing.assert_array_equal(result, texture)


@pytest.mark.parametrize("shape", SHAPES, ids=shape_id)
@pytest.mark.parametrize("value", [0, 37, 255])
def test_flat_texture_gives_its_value(shape, value):
    u, v = analytic_field(*shape)
    np.testing.assert_array_equal(fastlic.lic(u, v, np.full(shape, value)), value)


# From 10 cells on, streamlines reach no farther than one grid size beyond the edges, where the
# lookup wraps them back in; on smaller grids some of their points fall outside.
@pytest.mark.parametrize("shape", [(10, 10), (12, 19), (64, 10), (100, 300)], ids=shape_id)
def test_streamlines_follow_u_across_and_v_down(shape):
    rows, cols = shape
    # Each streamline of a flow straight across stays in its row, and one straight down in its
    # column; so stripes along the flow come back unchanged.
    rows_differ = np.repeat(np.arange(rows)[:, None] * 7 % 256, cols, axis=1)
    columns_differ = np.repeat(np.arange(cols)[None, :] * 7 % 256, rows, axis=0)
    ones, zeros = np.ones(shape), np.zeros(shape)
    np.testing.assert_array_equal(fastlic.lic(ones, zeros, rows_differ), rows_differ)
    np.testing.assert_array_equal(fastlic.lic(zeros, ones, columns_differ), columns_differ)
    np.testing.assert_array_equal(fastlic.lic(-ones, zeros, rows_differ), rows_differ)
    np.testing.assert_array_equal(fastlic.lic(zeros, -ones, columns_differ), columns_differ)


def test_colours_follow_the_magnitude_map():
    # Columns of magnitude 0, 1/8, 1/4, 1/2 and 1 of the largest, in a texture of full
    # intensity: grey, the blend of grey and dark red, dark red, red and blue.
    fractions = np.array([0.0, 0.125, 0.25, 0.5, 1.0])
    u = np.tile(fractions * 4.0, (3, 1))
    picture = fastlic.render(u, np.zeros_like(u), np.full(u.shape, 255))
    check_owned_result(picture, (3, 5, 3), np.uint8)
    expected = [[100, 100, 100], [125, 50, 50], [150, 0, 0], [255, 0, 0], [0, 0, 255]]
    np.testing.assert_array_equal(picture, np.tile(expected, (3, 1, 1)))


@pytest.mark.parametrize("intensity, colour", [(255, 100), (0, 0)])
def test_still_field_is_grey_by_its_intensity(intensity, colour):
    zero = np.zeros((9, 4))
    picture = fastlic.render(zero, zero, np.full((9, 4), intensity))
    np.testing.assert_array_equal(picture, colour)
