// SPDX-License-Identifier: GPL-3.0-or-later
// The release feed and its signature. The first byte picks how the rest is signed: even, by
// the fuzzer's own release key, so that the parser sees every feed; odd, the next 64 bytes
// are the signature, which must then not verify. A feed that reads writes back as itself, and
// the archive check agrees with the digest.
#include "update/Feed.h"

#include <QBuffer>

#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstdlib>

using namespace karvo::update;

namespace {

struct Keys {
    QByteArray publicKey{crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized};
    QByteArray secretKey{crypto_sign_SECRETKEYBYTES, Qt::Uninitialized};
    Keys() {
        if (sodium_init() < 0)
            std::abort();
        const std::array<unsigned char, crypto_sign_SEEDBYTES> seed{1, 2, 3};
        crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                                 reinterpret_cast<unsigned char*>(secretKey.data()), seed.data());
    }
    QByteArray sign(const QByteArray& feed) const {
        QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(feed.constData()),
                             static_cast<unsigned long long>(feed.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return signature;
    }
};

void checkArchive(const Feed& feed, const QByteArray& archive) {
    QBuffer a;
    a.setData(archive);
    a.open(QIODevice::ReadOnly);
    const std::optional<ArchiveDigest> digest = digestArchive(a, nullptr);
    if (!digest || digest->size != static_cast<std::uint64_t>(archive.size()))
        std::abort();
    a.seek(0);
    QString error;
    const bool matches = archiveMatches(feed, a, &error);
    if (matches != (digest->size == feed.size && digest->sha256 == feed.sha256) ||
        matches != error.isEmpty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Keys keys;
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1,
                          static_cast<qsizetype>(size - 1));
    QString error;
    if (data[0] & 1) {
        if (rest.size() < signatureBytes)
            return 0;
        const QByteArray signature = rest.left(signatureBytes);
        const QByteArray feed = rest.mid(signatureBytes);
        if (readSignedFeed(feed, signature, keys.publicKey, &error) && signature != keys.sign(feed))
            std::abort(); // Ed25519 signatures of one key are deterministic
        return 0;
    }
    const QByteArray signature = keys.sign(rest);
    QByteArray otherKey = keys.publicKey;
    otherKey[0] = static_cast<char>(otherKey[0] ^ 1);
    if (verifyFeed(rest, signature, otherKey) || verifyFeed(rest + ' ', signature, keys.publicKey))
        std::abort();
    const std::optional<Feed> feed = readSignedFeed(rest, signature, keys.publicKey, &error);
    if (!feed) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (feed->sha256.size() != 32 || feed->size == 0 || feed->version.isEmpty() ||
        !feed->url.isValid())
        std::abort();
    const std::optional<Feed> again = parseFeed(serializeFeed(*feed), &error);
    if (!again || again->version != feed->version || again->build != feed->build ||
        again->releaseNotes != feed->releaseNotes ||
        // The address, not QUrl's ==, which tells a fragment read from %23 from one read from #.
        again->url.toString(QUrl::FullyEncoded) != feed->url.toString(QUrl::FullyEncoded) ||
        again->size != feed->size || again->sha256 != feed->sha256)
        std::abort();
    checkArchive(*feed, rest);
    return 0;
}
