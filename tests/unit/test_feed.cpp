// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/Feed.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>

#include <sodium.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace karvo::update;

namespace {

// A throw-away key pair, made for this test only.
struct KeyPair {
    // Sized before the constructor body runs, since crypto_sign_keypair writes straight into both
    // buffers and leaves their lengths alone.
    QByteArray publicKey{crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized};
    QByteArray secretKey{crypto_sign_SECRETKEYBYTES, Qt::Uninitialized};

    KeyPair() {
        // The result is 0 the first time and 1 when the library is already set up, which happens
        // as soon as a second pair is made; only a negative value is a failure.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }
    QByteArray sign(const QByteArray& message) const {
        // A detached signature has a fixed length, so the buffer is exact and the length output
        // can be null.
        QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()),
                             static_cast<unsigned long long>(message.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return signature;
    }
};

// The phrase is 28 bytes long, so the archive has 28000.
const QByteArray kArchive = QByteArray("karvo release archive bytes ").repeated(1000);

// A complete, valid feed describing kArchive. Each call gives equal content, so tests can
// serialize one and compare the result with another.
Feed sampleFeed() {
    Feed f;
    f.version = QStringLiteral("0.2.0");
    f.build = QStringLiteral("abc1234");
    f.releaseNotes = QStringLiteral("Faster captures.\nFixes for two monitors.");
    f.url = QUrl(QStringLiteral("https://karvo.app/releases/karvo-0.2.0-linux-x86_64.tar.gz"));
    QBuffer archive;
    // The data must be set before the buffer is opened; QBuffer ignores setData once it is open.
    archive.setData(kArchive);
    archive.open(QIODevice::ReadOnly);
    const auto digest = digestArchive(archive, nullptr);
    f.size = digest->size;
    f.sha256 = digest->sha256;
    // Fixed in UTC, so the serialized text does not depend on the time zone of the machine.
    f.expires = QDateTime(QDate(2027, 2, 1), QTime(12, 0), Qt::UTC);
    return f;
}

bool matches(const Feed& feed, const QByteArray& bytes) {
    QBuffer archive;
    archive.setData(bytes);
    archive.open(QIODevice::ReadOnly);
    QString error;
    return archiveMatches(feed, archive, &error);
}

TEST(Feed, VerifiesWithItsKeyOnlyAndOnlyUntouched) {
    const KeyPair release;
    const KeyPair other;
    const QByteArray feed = serializeFeed(sampleFeed());
    const QByteArray signature = release.sign(feed);
    EXPECT_TRUE(verifyFeed(feed, signature, release.publicKey));

    // The two ways keys can fail to match: a good signature checked with a stranger's key, then a
    // stranger's signature checked with the right key.
    EXPECT_FALSE(verifyFeed(feed, signature, other.publicKey));
    EXPECT_FALSE(verifyFeed(feed, other.sign(feed), release.publicKey));
    QByteArray tampered = feed;
    // Turns the first 0.2.0 into 9.2.0. The text keeps its length and is still well-formed JSON,
    // so only the signature can give the change away.
    tampered[tampered.indexOf("0.2.0")] = '9';
    EXPECT_FALSE(verifyFeed(tampered, signature, release.publicKey));
    QByteArray flipped = signature;
    // Flips a single bit and keeps the length, so this is refused by the signature check and not
    // by a length check.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    EXPECT_FALSE(verifyFeed(feed, flipped, release.publicKey));
    // Wrong lengths are refused, not read past.
    EXPECT_FALSE(verifyFeed(feed, signature.left(63), release.publicKey));
    // One byte short of the 32 that a public key has, as the signature above is one short of its
    // 64.
    EXPECT_FALSE(verifyFeed(feed, signature, release.publicKey.left(31)));
    EXPECT_FALSE(verifyFeed(feed, QByteArray(), QByteArray()));

    QString error;
    // Reading combines the check and the parsing: the feed itself is well formed here, so the
    // refusal comes from the key alone.
    EXPECT_FALSE(readSignedFeed(feed, signature, other.publicKey, &error));
    EXPECT_FALSE(error.isEmpty());
    const std::optional<Feed> read = readSignedFeed(feed, signature, release.publicKey, &error);
    ASSERT_TRUE(read) << error.toStdString();
    const Feed expected = sampleFeed();
    EXPECT_EQ(read->version, expected.version);
    EXPECT_EQ(read->build, expected.build);
    EXPECT_EQ(read->releaseNotes, expected.releaseNotes);
    EXPECT_EQ(read->url, expected.url);
    EXPECT_EQ(read->size, static_cast<std::uint64_t>(kArchive.size()));
    EXPECT_EQ(read->sha256, expected.sha256);
    EXPECT_EQ(read->expires, expected.expires);
}

TEST(Feed, MalformedFeedsAreRefusedWithAReason) {
    const QJsonObject good = QJsonDocument::fromJson(serializeFeed(sampleFeed())).object();
    struct Row {
        const char* what;
        // Makes one edit to a fresh copy of the good feed, so a row fails for its own reason and
        // not for an earlier row's.
        std::function<void(QJsonObject&)> change;
        bool accepted;
    };
    const std::vector<Row> rows = {
        {"as written", [](QJsonObject&) {}, true},
        {"relative url",
         [](QJsonObject& o) { o[QStringLiteral("url")] = QStringLiteral("k.tar.gz"); }, true},
        {"no build or notes",
         [](QJsonObject& o) {
             o.remove(QStringLiteral("build"));
             o.remove(QStringLiteral("releaseNotes"));
         },
         true},
        {"other format", [](QJsonObject& o) { o[QStringLiteral("format")] = 2; }, false},
        {"no version", [](QJsonObject& o) { o.remove(QStringLiteral("version")); }, false},
        {"number version", [](QJsonObject& o) { o[QStringLiteral("version")] = 2; }, false},
        {"no url", [](QJsonObject& o) { o.remove(QStringLiteral("url")); }, false},
        {"plain http",
         [](QJsonObject& o) { o[QStringLiteral("url")] = QStringLiteral("http://k/a"); }, false},
        {"zero size", [](QJsonObject& o) { o[QStringLiteral("size")] = 0; }, false},
        {"negative size", [](QJsonObject& o) { o[QStringLiteral("size")] = -5; }, false},
        {"fractional size", [](QJsonObject& o) { o[QStringLiteral("size")] = 10.5; }, false},
        {"size as text", [](QJsonObject& o) { o[QStringLiteral("size")] = QStringLiteral("10"); },
         false},
        {"short sha256",
         [](QJsonObject& o) {
             // 62 digits are still valid hex for 31 bytes, so it is the length that must be
             // refused.
             o[QStringLiteral("sha256")] = o[QStringLiteral("sha256")].toString().left(62);
         },
         false},
        {"sha256 not hex",
         [](QJsonObject& o) { o[QStringLiteral("sha256")] = QString(64, QLatin1Char('g')); },
         false},
        {"expires with an offset",
         [](QJsonObject& o) {
             // The same instant as 12:00 UTC, written two hours ahead; an offset is as exact as a
             // Z.
             o[QStringLiteral("expires")] = QStringLiteral("2027-02-01T14:00:00+02:00");
         },
         true},
        // A feed signed before feeds expired: accepted, a replay of it would never end.
        {"no expires", [](QJsonObject& o) { o.remove(QStringLiteral("expires")); }, false},
        {"expires without a zone",
         [](QJsonObject& o) {
             // Without a zone the text names no single instant, as each machine could read it in
             // its own local time.
             o[QStringLiteral("expires")] = QStringLiteral("2027-02-01T12:00:00");
         },
         false},
        {"expires not a time",
         [](QJsonObject& o) { o[QStringLiteral("expires")] = QStringLiteral("next month"); },
         false},
        {"expires as a number", [](QJsonObject& o) { o[QStringLiteral("expires")] = 1800000000; },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QJsonObject o = good;
        row.change(o);
        QString error;
        const auto feed = parseFeed(QJsonDocument(o).toJson(), &error);
        EXPECT_EQ(feed.has_value(), row.accepted) << error.toStdString();
        // The reason is set exactly when the feed is refused, so an accepted feed must leave the
        // string empty.
        EXPECT_EQ(error.isEmpty(), row.accepted);
    }
    QString error;
    // Valid JSON, but an array where an object is needed; the next input is an object cut off in
    // the middle.
    EXPECT_FALSE(parseFeed("[1, 2]", &error));
    EXPECT_FALSE(parseFeed("{\"format\": 1, ", &error));
}

TEST(Feed, ExpiresAtTheSignedTime) {
    const QByteArray json = serializeFeed(sampleFeed());
    // Pins the exact text, including the blank after the colon and the Z for UTC.
    EXPECT_TRUE(json.contains("\"expires\": \"2027-02-01T12:00:00Z\""));
    const std::optional<Feed> feed = parseFeed(json, nullptr);
    ASSERT_TRUE(feed);
    const QDateTime at(QDate(2027, 2, 1), QTime(12, 0), Qt::UTC);
    // The signed time is the first moment that no longer counts: 11:59:59 is still good and
    // 12:00:00 is expired.
    EXPECT_FALSE(feedExpired(*feed, at.addSecs(-1)));
    EXPECT_TRUE(feedExpired(*feed, at));
    EXPECT_TRUE(feedExpired(*feed, at.addDays(400)));
    EXPECT_TRUE(feedExpired(Feed{}, at)); // no time, no trust
}

TEST(Feed, ArchiveMustHaveTheFeedsSizeAndDigest) {
    const Feed feed = sampleFeed();
    EXPECT_TRUE(matches(feed, kArchive));
    QByteArray changed = kArchive;
    // Index 100 falls on the "c" of "archive" in the fourth repeat, so the byte really changes
    // while the size stays at 28000 and only the digest can tell.
    changed[100] = 'X';
    EXPECT_FALSE(matches(feed, changed));
    // One byte more, 28001, and below one byte fewer, 27999: neither a longer nor a shorter
    // archive passes.
    EXPECT_FALSE(matches(feed, kArchive + "!"));
    EXPECT_FALSE(matches(feed, kArchive.chopped(1)));
}

TEST(Feed, KeysDecodeFromBase64OfTheirExactLength) {
    const QByteArray key(32, '\x07');
    // The line break at the end is tolerated, as text files usually have one.
    EXPECT_EQ(decodeKey(key.toBase64() + "\n", 32), key);
    // The text decodes well, but to 32 bytes where 64 are asked for, so the length alone decides.
    EXPECT_FALSE(decodeKey(key.toBase64(), 64));
    EXPECT_FALSE(decodeKey("not base64 at all!", 32));
}

} // namespace
