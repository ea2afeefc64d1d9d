// Port numbers must lie between MIN_PORT and MAX_PORT.
//
// Four known fields must also be integers. Elsewhere a number is taken for a port when one word of
// its key is "port" or "ports": SMTP_PORT, httpPort, HTTPPort, port2 and 服务port, but not support,
// report_interval or 服务passport. Words are split at non-letters (digits of every script among
// them), where the script changes as Unicode's word boundaries have it (see word_breaks.hpp), and
// where a camel-case word begins.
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
