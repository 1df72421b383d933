// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/Feed.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <sodium.h>

#include <cmath>

namespace karvo::update {
namespace {

// Reads, checks and writes the signed release feed, and measures the archive it describes.
// readSignedFeed() checks the signature over the raw bytes and only then parses them. An expired
// feed still parses: feedExpired() is a separate question for the caller, who supplies the time.
// archiveMatches() hashes the archive through digestArchive() and compares the result with the
// parsed feed. libsodium is started once, on first use, and both verification and hashing fail if
// it did not start.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// A view, not a copy: it holds only while the array lives unchanged.
const unsigned char* bytes(const QByteArray& a) {
    return reinterpret_cast<const unsigned char*>(a.constData());
}

// A missing optional field gives an empty string, not nullopt; a field of another type, null
// included, fails even when optional. `error` must not be null here, which parseFeed() sees to.
std::optional<QString> stringField(const QJsonObject& o, const char* key, bool required,
                                   QString* error) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() && !required)
        return QString();
    if (!v.isString() || (required && v.toString().isEmpty())) {
        *error =
            QStringLiteral("the feed's \"%1\" is not a non-empty string").arg(QLatin1String(key));
        return std::nullopt;
    }
    return v.toString();
}

} // namespace

bool verifyFeed(const QByteArray& feed, const QByteArray& signature, const QByteArray& publicKey) {
    // The sizes are checked first because libsodium takes no length for the signature or the key:
    // it reads 64 and 32 bytes whatever the arrays hold.
    if (!sodiumReady() || signature.size() != signatureBytes || publicKey.size() != publicKeyBytes)
        return false;
    return crypto_sign_verify_detached(bytes(signature), bytes(feed),
                                       static_cast<unsigned long long>(feed.size()),
                                       bytes(publicKey)) == 0;
}

std::optional<Feed> parseFeed(const QByteArray& feed, QString* error) {
    QString ignored;
    // From here on every failure can write its reason without testing the pointer.
    if (!error)
        error = &ignored;
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(feed, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("the feed is not a JSON object: ") + parse.errorString();
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    // A missing format, the string "1" or a fraction such as 1.5 all become -1 and are refused.
    if (o.value(QLatin1String("format")).toInt(-1) != feedFormat) {
        *error = QStringLiteral("the feed's format is not %1").arg(feedFormat);
        return std::nullopt;
    }
    Feed f;
    const auto version = stringField(o, "version", true, error);
    const auto build = stringField(o, "build", false, error);
    const auto notes = stringField(o, "releaseNotes", false, error);
    const auto url = stringField(o, "url", true, error);
    const auto sha = stringField(o, "sha256", true, error);
    // All five are read before this test, so when several are bad the reason names the last one:
    // with both version and url missing, it is url.
    if (!version || !build || !notes || !url || !sha)
        return std::nullopt;
    f.version = *version;
    f.build = *build;
    f.releaseNotes = *notes;

    f.url = QUrl(*url, QUrl::StrictMode);
    const QString scheme = f.url.scheme();
    // A relative url is kept as it is, not resolved against the feed's address. An http address
    // fails here.
    if (!f.url.isValid() || (!f.url.isRelative() && scheme != QLatin1String("https") &&
                             scheme != QLatin1String("file"))) {
        *error =
            QStringLiteral("the feed's url is not an https, file or relative address: ") + *url;
        return std::nullopt;
    }

    // JSON numbers are doubles: sizes up to 2^53 are exact, which is plenty.
    const double size = o.value(QLatin1String("size")).toDouble(-1);
    // A missing or non-numeric size arrives as -1 and fails the first test; 123.5 fails the last,
    // as its floor is 123. The upper bound is 2^53, so the cast below loses nothing.
    if (!(size > 0) || size > 9007199254740992.0 || std::floor(size) != size) {
        *error = QStringLiteral("the feed's size is not a positive whole number");
        return std::nullopt;
    }
    f.size = static_cast<std::uint64_t>(size);

    const QByteArray hex = sha->toLatin1();
    f.sha256 = QByteArray::fromHex(hex);
    // fromHex() skips characters that are not hex digits, so the bytes are turned back into text
    // and compared. 63 digits and a "z" still decode to 32 bytes, but come back with a leading 0
    // and no "z". Upper-case digits are accepted.
    if (hex.size() != 64 || f.sha256.size() != 32 || f.sha256.toHex() != hex.toLower()) {
        *error = QStringLiteral("the feed's sha256 is not 64 hexadecimal digits");
        return std::nullopt;
    }

    const auto expires = stringField(o, "expires", true, error);
    if (!expires)
        return std::nullopt;
    // A time without its zone would be read as this computer's local time.
    f.expires = QDateTime::fromString(*expires, Qt::ISODate);
    // A trailing "Z" or an offset such as "+02:00" passes; a time with neither parses as local
    // time and is refused.
    if (!f.expires.isValid() || f.expires.timeSpec() == Qt::LocalTime) {
        *error = QStringLiteral("the feed's expires is not a UTC time (ISO 8601)");
        return std::nullopt;
    }
    // Offsets are folded into UTC: 12:00+02:00 is stored as 10:00Z.
    f.expires = f.expires.toUTC();
    return f;
}

std::optional<Feed> readSignedFeed(const QByteArray& feed, const QByteArray& signature,
                                   const QByteArray& publicKey, QString* error) {
    if (!verifyFeed(feed, signature, publicKey)) {
        if (error)
            *error = QStringLiteral("the feed's signature does not match the release key");
        return std::nullopt;
    }
    return parseFeed(feed, error);
}

bool feedExpired(const Feed& feed, const QDateTime& now) {
    // The moment of expiry itself already counts as expired, and so does a Feed without a valid
    // date, such as a default-constructed one.
    return !feed.expires.isValid() || feed.expires <= now;
}

// Nothing is validated here. A signature covers exact bytes, so it has to be made over this very
// output; a feed that was parsed and serialized again need not match its old signature. toUTC()
// makes the time end in "Z", without which parseFeed() could refuse it.
QByteArray serializeFeed(const Feed& feed) {
    QJsonObject o;
    o.insert(QStringLiteral("format"), feedFormat);
    o.insert(QStringLiteral("version"), feed.version);
    o.insert(QStringLiteral("build"), feed.build);
    o.insert(QStringLiteral("releaseNotes"), feed.releaseNotes);
    o.insert(QStringLiteral("url"), feed.url.toString(QUrl::FullyEncoded));
    o.insert(QStringLiteral("size"), static_cast<double>(feed.size));
    o.insert(QStringLiteral("sha256"), QString::fromLatin1(feed.sha256.toHex()));
    o.insert(QStringLiteral("expires"), feed.expires.toUTC().toString(Qt::ISODate));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Reads from the device's current position, so an archive that was read before has to be rewound
// first. A read of 0 bytes counts as the end, which suits an open file but not a device still
// waiting for data. A file of 100000 bytes arrives as 65536, 34464 and 0.
std::optional<ArchiveDigest> digestArchive(QIODevice& archive, QString* error) {
    if (!sodiumReady()) {
        if (error)
            *error = QStringLiteral("libsodium did not start");
        return std::nullopt;
    }
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    ArchiveDigest d;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = archive.read(chunk.data(), chunk.size());
        if (n < 0) {
            if (error)
                *error = QStringLiteral("cannot read the archive: ") + archive.errorString();
            return std::nullopt;
        }
        if (n == 0)
            break;
        d.size += static_cast<std::uint64_t>(n);
        // Only the first n bytes are fresh; the rest of the chunk is left over from an earlier
        // read or uninitialized.
        crypto_hash_sha256_update(&state, bytes(chunk), static_cast<unsigned long long>(n));
    }
    d.sha256.resize(crypto_hash_sha256_BYTES);
    crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char*>(d.sha256.data()));
    return d;
}

bool archiveMatches(const Feed& feed, QIODevice& archive, QString* error) {
    const std::optional<ArchiveDigest> d = digestArchive(archive, error);
    if (!d)
        return false;
    // Compared before the hash only to give a more telling reason; the archive has been read to
    // its end by now.
    if (d->size != feed.size) {
        if (error)
            *error = QStringLiteral("the archive has %1 bytes, the feed says %2")
                         .arg(d->size)
                         .arg(feed.size);
        return false;
    }
    // sodium_memcmp() reads the same length from both sides, so a Feed filled in by other means
    // than parseFeed() must not bring a shorter hash to it.
    if (feed.sha256.size() != d->sha256.size() ||
        sodium_memcmp(bytes(d->sha256), bytes(feed.sha256),
                      static_cast<size_t>(d->sha256.size())) != 0) {
        if (error)
            *error = QStringLiteral("the archive's SHA-256 differs from the feed's");
        return false;
    }
    return true;
}

std::optional<QByteArray> decodeKey(const QByteArray& base64, int size) {
    // Trimming lets a key file end in a newline; any other stray character aborts the decoding
    // instead of being skipped. `size` counts decoded bytes: a 32-byte key is 44 characters of
    // text.
    const auto decoded = QByteArray::fromBase64Encoding(
        base64.trimmed(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace karvo::update
