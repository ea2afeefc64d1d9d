#include "support/module.hpp"

#include "scripts/slideshow_maker/slideshow.hpp"
#include "support/errors.hpp"
#include "support/path.hpp"

using namespace orvalle;
using namespace orvalle::slideshow_maker;

ORVALLE_MODULE(slideshow_maker, m) {
  m.doc("Turns the Mars images on the desktop into a draft of the JianYing video editor.");

  const Text root = Path(m.attr("__file__")).normalized().parent().parent().str();
  m.set_attr("PROJECT_ROOT", root);
  library("sys").attr("path").call("insert", 0, root);

  m.def("slideshow_maker", &make_slideshow);
  m.doc("slideshow_maker", "create Mars-themed video draft");

  if (m.attr("__name__") == "__main__") {
    raise(builtin("SystemExit")(m.call("slideshow_maker") ? 0 : 1));
  }
}
