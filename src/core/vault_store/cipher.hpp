// The master key, and the Fernet tokens that are made with it.
//
// secrets/.master_key holds one Fernet key: 44 characters, no line end, readable by its owner only.
// It is made on first use and never replaced, because every stored secret depends on it.
#pragma once

#include "support/text.hpp"

namespace orvalle::vault_store {

// The vault's Fernet object. A failure is not remembered: the next call tries again.
Value cipher(const Value& self);

Text encrypt(const Value& self, const Text& plaintext);
Text decrypt(const Value& self, const Text& token);

}  // namespace orvalle::vault_store
