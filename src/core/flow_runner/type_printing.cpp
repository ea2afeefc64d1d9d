#include "core/flow_runner/type_printing.hpp"

#include "support/boxed.hpp"
#include "support/module.hpp"
#include "support/text.hpp"

namespace orvalle::flow_runner {

KnownClasses::KnownClasses() {
  const Value collections = library("collections");
  bases = {
      {Shape::integer, builtin("int")},
      {Shape::text, builtin("str")},
      {Shape::bytes, builtin("bytes")},
      {Shape::byte_array, builtin("bytearray")},
      {Shape::counter, collections.attr("Counter")},
      {Shape::ordered_dict, collections.attr("OrderedDict")},
      {Shape::default_dict, collections.attr("defaultdict")},
      {Shape::dict, builtin("dict")},
      {Shape::list, builtin("list")},
      {Shape::tuple, builtin("tuple")},
      {Shape::set, builtin("frozenset")},
      {Shape::set, builtin("set")},
      {Shape::deque, collections.attr("deque")},
  };
  object_str = builtin("object").attr("__str__");
  // Every namedtuple's __repr__ is made from one code object, a constant of namedtuple's own, with
  // its format in the closure.
  for (const Value& constant : collections.attr("namedtuple").attr("__code__").attr("co_consts")) {
    if (constant.attr("co_name", None) == Value("__repr__")) {
      named_tuple_repr = constant;
    }
  }
}

// Where the module cannot be weakly referenced, each measurement finds them itself.
TypePrintings::TypePrintings() : classes_(attached_to<KnownClasses>(this_module())) {
  if (!classes_) classes_ = std::make_shared<const KnownClasses>();
}

const Printing& TypePrintings::of(const Value& value) const {
  const Value type = value.type();
  for (const auto& [known, printing] : known_) {
    if (known.same_as(type)) return printing;
  }
  return known_.emplace_back(type, classify(type)).second;
}

Printing TypePrintings::classify(const Value& type) const {
  const Value is_subclass = builtin("issubclass");
  Printing printing;
  for (const KnownClasses::Base& base : classes_->bases) {
    if (is_subclass(type, base.type).as<bool>()) {
      printing.shape = base.shape;
      printing.base = base.type;
      break;
    }
  }
  if (printing.shape == Shape::other) return printing;

  const Value repr = type.attr("__repr__");
  const Value base_str = printing.base.attr("__str__");
  printing.own_repr = !repr.same_as(printing.base.attr("__repr__"));
  if (printing.shape == Shape::tuple &&
      repr.attr("__code__", None).same_as(classes_->named_tuple_repr)) {
    const Value format = repr.attr("__closure__")[0].attr("cell_contents");
    if (format.is<Text>()) {
      printing.shape = Shape::named_tuple;
      printing.format = format;
      printing.own_repr = false;
    }
  }
  // Where the base's str() is object's, it is repr().
  printing.own_str = !type.attr("__str__").same_as(base_str) ||
                     (base_str.same_as(classes_->object_str) && printing.own_repr);
  return printing;
}

}  // namespace orvalle::flow_runner
