#pragma once

#include <QString>

namespace karvo::update {

// Unpacks a release archive (gzip'd tar) into `staging`, which must not exist yet, and checks
// what came out: regular files and folders only, nothing outside `staging`.
bool unpackArchive(const QString& archive, const QString& staging, QString* error);

// The member check of an unpacked archive: `staging` holds regular files and folders only,
// nothing outside it, and a bin/karvo.
bool checkUnpackedMembers(const QString& staging, QString* error);

// Puts every file of `staging` at the same place under `prefix`. Every file is first copied
// beside its target, then all are renamed over their targets, programs (bin/) last: a failure
// while copying leaves the installation as it was, and each file changes in one step.
bool installTree(const QString& staging, const QString& prefix, QString* error);

} // namespace karvo::update
