"""Maps whose items() gives something other than pairs, which `for key, value in m.items()` unpacks
as it unpacks any iterable: exactly two items, or Python's errors."""

import collections.abc
import itertools

import pytest

# Each is one item of items(), beside a plain pair; `key` and `value` are what it unpacks to.
ODD_ITEMS = [
    pytest.param(lambda key, value: (key, value, "extra"), id="three items"),
    pytest.param(lambda key, value: (key,), id="one item"),
    pytest.param(lambda key, value: (), id="no item"),
    pytest.param(lambda key, value: [key, value], id="a list of two"),
    pytest.param(lambda key, value: iter([key, value]), id="an iterator of two"),
    pytest.param(lambda key, value: {key: None, value: None}, id="a map of two keys"),
    pytest.param(lambda key, value: key[:1] + "x", id="a text of two characters"),
    pytest.param(lambda key, value: itertools.repeat(key), id="an endless iterator"),
    pytest.param(lambda key, value: 7, id="not iterable"),
]


class OddDict(dict):
    """A dict whose items() are given; it holds nothing itself."""

    def __init__(self, items):
        super().__init__()
        self.given = items

    def items(self):
        return self.given


class OddMapping(collections.abc.Mapping):
    """A mapping that is no dict, whose items() are given."""

    def __init__(self, items):
        self.given = items

    def __getitem__(self, key):
        raise KeyError(key)

    def __iter__(self):
        return iter(())

    def __len__(self):
        return 0

    def items(self):
        return self.given


def outcome(action):
    """What an action gives, or the type and text of what it raises."""
    try:
        return action()
    except Exception as error:
        return type(error), str(error)
