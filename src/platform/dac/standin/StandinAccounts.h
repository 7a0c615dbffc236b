#pragma once
// How the "standin" file server keeps its accounts and its file: a password
// only as a salted PBKDF2-HMAC-SHA-256 hash ("$pbkdf2-sha256$<iterations>$<salt>$<key>",
// base 64), and the database file (with its WAL files) and its folder readable by
// their owner only. An entry an older version kept as plain text is still read.
//
// The stand-in's file server ("standin") keeps accounts in its table `KS$ACCOUNTS`: the first
// logon of a user creates the account with the password typed, and CREATE USER and ALTER USER ...
// IDENTIFIED BY write its account there in the session's transaction. A password is kept only as a
// salted PBKDF2-HMAC-SHA-256 hash (`standin/StandinAccounts`,
// "$pbkdf2-sha256$iterations$salt$key", 600,000 iterations, `rtl::Pbkdf2Sha256` from libcrypto);
// checking and making hashes happen outside the server's lock. Opening the file turns a plain
// entry of an older version into its hash (with SQLite's secure delete, then a WAL checkpoint, so
// the text is gone from the file). The file, its WAL files and its folder are made 0600 and 0700
// at every open. Named servers (tests) keep the passwords given in memory only.

#include <QString>

namespace dac::standin {

// A new salted hash of a password; raises EOraError when libcrypto cannot be used.
QString PasswordHash(const QString& password);
bool IsPasswordHash(const QString& stored);
// Whether a password is the one kept (as a hash, or as plain text).
bool PasswordMatches(const QString& stored, const QString& given);

// Makes the file (and its -wal and -shm files when there) 0600 and its folder 0700,
// creating the folder and an empty file when missing; false when it cannot.
bool RestrictToOwner(const QString& file);

} // namespace dac::standin
