import pytest

from aiskills.workdir_tool import (
    create_task_shared_dir,
    get_agent_userfiles_dir,
    get_task_shared_dir,
)


@pytest.fixture
def data(home):
    return home / ".orvalle" / "data"


@pytest.mark.parametrize(
    "agent_path, owner",
    [
        ("3", "agents/3"),
        ("sales/007", "agents/7"),
        ("a/b/ -12 ", "agents/-12"),
        ("9" * 30, "agents/" + "9" * 30),
        ("", ""),
        (None, ""),
        ("sales/alice", ""),
        ("3/", ""),
        ("../..", ""),
    ],
)
def test_an_agent_has_its_own_directory_when_its_path_ends_in_a_number(data, agent_path, owner):
    expected = data / owner / "workspace" / "userfiles"
    assert get_agent_userfiles_dir(agent_path) == get_agent_userfiles_dir(agent_path) == expected
    assert expected.is_dir() and len(list(data.iterdir())) == 1


def test_a_directory_that_cannot_be_made_is_an_error_and_no_fall_back(data):
    data.mkdir(parents=True)
    (data / "agents").touch()
    with pytest.raises(OSError):
        get_agent_userfiles_dir(_agent_path="3")


@pytest.mark.parametrize(
    "name, directory",
    [
        ("", "t1"),
        ("Q3 report/v1.2-a_b", "t1_Q3_report_v1_2-a_b"),
        ("½Ⅳ٣é\0\ud800😀", "t1_½Ⅳ٣é___"),
        ("报" * 60, "t1_" + "报" * 50),
    ],
)
def test_a_shared_directory_is_made_and_found_again(data, name, directory):
    expected = data / "workspace" / "shared" / directory
    assert create_task_shared_dir("t1", task_name=name) == expected
    assert get_task_shared_dir("t1") == expected
    assert get_task_shared_dir("t") is None


def test_only_directories_are_found_and_a_named_one_first(home):
    assert get_task_shared_dir("t1") is None and not any(home.iterdir())
    base = create_task_shared_dir("t1").parent
    named = create_task_shared_dir("t1", "x")
    assert get_task_shared_dir("t1") == named
    (base / "t2").touch()
    (base / "t2_x").touch()
    assert get_task_shared_dir("t2") is None


@pytest.mark.parametrize("task_id", ["", ".", "..", "../userfiles", "t1/", "/", "a\\b", "a\0"])
def test_an_id_cannot_leave_the_shared_base(home, task_id):
    get_agent_userfiles_dir()
    create_task_shared_dir("t1")
    create_task_shared_dir("_hidden")
    before = set(home.rglob("*"))
    for name in ("", "name"):
        with pytest.raises(ValueError):
            create_task_shared_dir(task_id, name)
    assert get_task_shared_dir(task_id) is None
    assert set(home.rglob("*")) == before
