#include "core/vault_store/cipher.hpp"

#include "host/logger.hpp"
#include "support/files.hpp"

namespace orvalle::vault_store {
namespace {

// Threads and processes that race to create the key all go on with the one that reached the disk.
Value master_key(const Path& file, const Value& fernet_class) {
  if (!file.exists()) {
    const Bytes fresh = fernet_class.call("generate_key").as<Bytes>();
    if (create_file(file, fresh, Access::owner_only)) {
      host::logger().info("Vault store: generated new master encryption key");
    }
  }
  return file.read_bytes().call("strip");
}

}  // namespace

Value cipher(const Value& self) {
  if (Value known = self.attr("_fernet"); !known.is_none()) return known;

  const Value fernet_class = import_from("cryptography.fernet", "Fernet");
  Path(self.attr("_secrets_dir")).make_directories();
  Value fernet = fernet_class(master_key(Path(self.attr("_master_key_path")), fernet_class));
  self.set_attr("_fernet", fernet);
  return fernet;
}

Text encrypt(const Value& self, const Text& plaintext) {
  const Value fernet = self.call("_get_fernet");
  return fernet.call("encrypt", plaintext.encode()).as<Bytes>().decode();
}

Text decrypt(const Value& self, const Text& token) {
  const Value fernet = self.call("_get_fernet");
  return fernet.call("decrypt", token.call("encode", "ascii")).as<Bytes>().decode();
}

}  // namespace orvalle::vault_store
