"""Calls on several threads at once, which the released interpreter lock lets overlap."""

import threading

import numpy as np
import pytest

import fastlic
from fields import analytic_field


@pytest.mark.slow
def test_two_threads_at_once_match_one_after_the_other():
    fields = [analytic_field(320, 448, phase) for phase in (0.0, 2.0)]
    seeds = [5, 6]

    def work(k):
        u, v = fields[k]
        return fastlic.lic(u, v, seed=seeds[k]), fastlic.render(u, v, seed=seeds[k])

    one_after_the_other = [work(0), work(1)]
    start = threading.Barrier(2)
    at_once = [[], []]

    def thread_body(k):
        start.wait()
        for _ in range(3):
            at_once[k].append(work(k))

    threads = [threading.Thread(target=thread_body, args=(k,)) for k in (0, 1)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for k in (0, 1):
        assert len(at_once[k]) == 3
        for intensity, picture in at_once[k]:
            np.testing.assert_array_equal(intensity, one_after_the_other[k][0])
            np.testing.assert_array_equal(picture, one_after_the_other[k][1])
