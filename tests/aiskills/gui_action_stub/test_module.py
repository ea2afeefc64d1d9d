from aiskills import gui_action_stub


def test_it_holds_nothing_but_its_documentation():
    assert [name for name in vars(gui_action_stub) if not name.startswith("__")] == []
    title, underline, *_ = gui_action_stub.__doc__.splitlines()
    assert title == "aiskills/gui_action_stub - Unified Action Handler（Stub）"
    assert set(underline) == {"="}
