// The file of one scope, secrets/<scope>/secrets.json.
//
// It is one JSON object with a member for each secret, in the order of creation:
//
//   "NAME": {"value": <Fernet token>, "description": ..., "created_at": ..., "updated_at": ...}
//
// Only its owner may read it. It is always replaced whole, so readers need no lock.
#pragma once

#include "support/containers.hpp"
#include "support/path.hpp"

namespace orvalle::vault_store {

Path agent_file(const Value& self, const Value& agent_path);  // ValueError for a bad agent path
Path global_file(const Value& self);

// The names of the scopes that have a file, sorted.
List list_scopes(const Value& self);

// Empty when there is no file, and, with a warning, when it cannot be read or parsed.
Map read_scope(const Value& self, const Value& path);

void write_scope(const Value& self, const Value& path, const Value& secrets);

// A scope that is read in order to be written back. To a reader a damaged file is just an empty
// scope, but a writer who believed that would destroy what could still be rescued from it.
class ScopeUpdate {
 public:
  ScopeUpdate(Value vault, Path file);  // OSError if the file is there but cannot be read

  const Map& secrets() const { return secrets_; }

  // A damaged file is first renamed to secrets.json.corrupt-<unique>; a failure undoes that.
  void commit() const;

 private:
  Value vault_;
  Path file_;
  Map secrets_;
  bool damaged_ = false;
};

}  // namespace orvalle::vault_store
