#include "support/module.hpp"

#include "core/reload_signal/reloader_side.hpp"
#include "core/reload_signal/task_side.hpp"
#include "host/logger.hpp"
#include "support/classes.hpp"

using namespace orvalle;
using namespace orvalle::reload_signal;

ORVALLE_MODULE(reload_signal, m) {
  m.doc("Pauses the running agent tasks while a hot reload is applied.");
  host::create_logger(m, "orvalle.broadcast");
  m.set_attr("_NO_RELOAD", tuple_of(false, ""));

  const Value reload_type = publish_string_enum(
      m, "ReloadType",
      {{"CONFIG", "config"}, {"CODE", "code"}, {"DEPENDENCY", "dependency"}, {"FULL", "full"}});

  Class(m, "TaskCheckpoint")
      .doc("The pause and resume state of one registered task.")
      .field("task_id", builtin("str"), "")
      .field("agent_name", builtin("str"), "")
      .field("iteration", builtin("int"), 0)
      .field("paused_at", builtin("str"), "")
      .field("resumed_at", builtin("str"), "")
      .field("reload_version", builtin("int"), 0)
      .field_factory("metadata", builtin("dict"), builtin("dict"))
      .publish();

  Class(m, "ReloadSignaler")
      .doc("Coordinates a reload with the running tasks. For use on one event loop.")
      .def("__init__", &construct)
      .property("reload_version", &reload_version)
      .property("is_reloading", &is_reloading)
      .property("active_task_count", &active_task_count)
      .def("get_stats", &get_stats)
      .def("on_reload", &on_reload, "callback"_a)
      .def("remove_reload_callback", &remove_reload_callback, "callback"_a)

      .def("register", &register_task, "task_id"_a, "agent_name"_a = "")
      .def("unregister", &unregister_task, "task_id"_a)
      .def("check_and_wait", &check_and_wait, "task_id"_a)

      .def("request_reload", &request_reload, "reload_type"_a = reload_type.attr("CONFIG"))
      .def("_wait_all_paused", &wait_all_paused)
      .def("complete_reload", &complete_reload)
      .def("force_reset", &force_reset)
      .publish();
}
