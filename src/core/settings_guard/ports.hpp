// Port numbers must lie between MIN_PORT and MAX_PORT.
//
// Four known fields must also be integers. Elsewhere a number is taken for a port when one word of
// its key is "port" or "ports": SMTP_PORT, httpPort, HTTPPort, port2 and 服务port, but not support,
// report_interval or 服务passport. Words are split at non-letters (digits of every script among
// them), where the script changes as Unicode's word boundaries have it (see word_breaks.hpp), and
// where a camel-case word begins.
//
// A map is a level of a Recursion: one nested too deep for Python's recursion limit is refused with
// RecursionError, and the depth takes no native stack: the least thread stack that scans 100
// nested maps, 32 KiB in the release build and 44 KiB in the sanitized one, scans 1,400 too. A
// level takes 352 bytes of heap. (Visited recursively, a map in a map took 492 bytes of stack in
// the release build and 4,055 in the sanitized one.)
#pragma once

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::settings_guard {

void check_ports(const Value& self, const Value& config, const List& errors);

// Checks the ports in `value`, which lies at `path`, except those that the (section, field) pairs
// of `known_fields` name. Of a list, only the elements that are maps are looked into.
void scan_ports(const Value& self, const Value& value, const Text& path, const Value& known_fields,
                const List& errors);

}  // namespace orvalle::settings_guard
