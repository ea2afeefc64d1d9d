#include "support/system.hpp"

namespace orvalle {

Text environment(const char* name, const Text& fallback) {
  return library("os").attr("environ").get(name, fallback).as<Text>();
}

double unix_time() { return library("time").call("time").to_float(); }

Text local_time(const char* pattern) {
  return library("datetime").attr("datetime").call("now").call("strftime", pattern).as<Text>();
}

Text iso_time(std::optional<double> moment) {
  const Value datetime = library("datetime").attr("datetime");
  const Value local = moment ? datetime.call("fromtimestamp", *moment) : datetime.call("now");
  return local.call("isoformat").as<Text>();
}

}  // namespace orvalle
