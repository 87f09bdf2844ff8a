// The choice of the password text cipher, read from the configuration.
#pragma once

// Reads ZQV_ENABLE_ZAN, ZQV_EXEC_PASSWORD_CIPHER and ZAN_EXEC_PASSWORD_CIPHER
// from the configuration of dir; the ZAN setting decides when ZQV_ENABLE_ZAN
// is y, else the ZQV one.  "aes128" (either case) chooses the AES form for
// the rest of the process; any other value leaves the choice.  0, or -1
// when the configuration cannot be read.
int readPasswordCipher(const char *dir);
// readPasswordCipher of the directory in the environment variable
// ZQV_ENVDIR; -1 (qwzerrno 25) when it is not set.
int loadPasswordCipher();
