// The `keys` command of the kestraline executable: the office key that proves who sealed a
// drawing.
//
//   kestraline keys new --out DIR
//       makes an Ed25519 key pair in DIR (made when missing): "office.key", the private key
//       (PEM, readable by its owner only), for the administrator's _KESTRALINE_WATERMARK_SIGNING_KEY,
//       and "office.pub", the public key (PEM), for everyone who verifies.  Prints the key's
//       fingerprint on stdout.  Existing key files are never overwritten.
//   kestraline keys fingerprint FILE
//       prints the fingerprint of a public or private key file.
//
// Exit status 0 on success, 1 when the keys cannot be made or read (the reason on stderr), 2
// for a usage error.
#pragma once

#include <CLI/CLI.hpp>

// Adds the `keys` command to the executable's options; `status` receives its exit status.
void cliKeys_register(CLI::App& app, int& status);
