// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

class QIODevice;

namespace karvo::update {

// What the release feed says about the newest release: a JSON object, published beside the
// archive together with its detached Ed25519 signature (64 raw bytes).
//   {"format": 1, "version": "0.2.0", "build": "...", "releaseNotes": "...",
//    "url": "karvo-0.2.0-x86_64.tar.gz", "size": 123, "sha256": "<64 hex digits>",
//    "expires": "2027-02-01T12:00:00Z"}
// "url" is absolute (https or file) or relative to the feed's own address.
// "expires" (UTC) bounds how long a signed feed can be replayed to hold users on an old
// release. It is required: builds before it ignore the field (they read format 1 and nothing
// else, so the format stays 1), and a feed that lacks it is an old one.
struct Feed {
    QString version;
    QString build;
    QString releaseNotes;
    QUrl url;
    std::uint64_t size = 0;
    QByteArray sha256; // 32 raw bytes
    QDateTime expires; // UTC
};

inline constexpr int feedFormat = 1;
inline constexpr int publicKeyBytes = 32;
inline constexpr int signatureBytes = 64;

// True when signature is the Ed25519 signature of exactly these bytes by this public key.
// Check it before parsing: nothing of an unsigned feed is to be believed.
bool verifyFeed(const QByteArray& feed, const QByteArray& signature, const QByteArray& publicKey);

// The feed's fields, or nothing with the reason in *error.
std::optional<Feed> parseFeed(const QByteArray& feed, QString* error);

// Both steps: the feed when it is signed by this key and well formed.
std::optional<Feed> readSignedFeed(const QByteArray& feed, const QByteArray& signature,
                                   const QByteArray& publicKey, QString* error);

// True when the feed may no longer be believed at `now`.
bool feedExpired(const Feed& feed, const QDateTime& now);

// The feed as JSON, as the release script publishes it.
QByteArray serializeFeed(const Feed& feed);

struct ArchiveDigest {
    std::uint64_t size = 0;
    QByteArray sha256; // 32 raw bytes
};
// Size and SHA-256 of everything `archive` reads, or nothing with the reason in *error.
std::optional<ArchiveDigest> digestArchive(QIODevice& archive, QString* error);

// True when the archive read from `archive` has the feed's size and SHA-256.
bool archiveMatches(const Feed& feed, QIODevice& archive, QString* error);

// Keys travel as base64 text (environment variables, files, build settings).
std::optional<QByteArray> decodeKey(const QByteArray& base64, int bytes);

} // namespace karvo::update
