// SPDX-License-Identifier: GPL-3.0-or-later
// The release side of the update feed: key pairs, writing and signing the feed, and checking
// it as the updater does.
//   karvo-feed keygen <secret key file> <public key file>
//   karvo-feed notes <metainfo> <version>   (that release's notes from the AppStream metadata)
//   karvo-feed write [--days <n>] <archive> <url> <version> <build> <release notes file>
//                                          (feed on stdout; it expires n days from now, 30
//                                          unless told)
//   karvo-feed sign <feed> <signature>     secret key: $KARVO_FEED_SECRET_KEY (base64) or the
//                                          file named by $KARVO_FEED_SECRET_KEY_FILE
//   karvo-feed public                       the secret key's public half, base64 (same key
//                                          variables as sign)
//   karvo-feed verify <feed> <signature> <public key file> [<archive>]
#include "update/Feed.h"

#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <optional>

using namespace karvo::update;

namespace {

// How long a published feed is believed: a release is expected at least this often, or the
// feed is signed again.
constexpr int defaultDays = 30;

int fail(const QString& message) {
    std::fprintf(stderr, "karvo-feed: %s\n", qPrintable(message));
    return 1;
}

// An empty file is a success and gives an engaged optional with no bytes. A failed open gives
// nullopt, with *error set to the path and the reason.
std::optional<QByteArray> readFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + f.errorString();
        return std::nullopt;
    }
    return f.readAll();
}

// NewOnly makes an existing file an error, so keygen cannot overwrite a key, and sign needs a
// signature path that does not exist yet.
bool writeFile(const QString& path, const QByteArray& data, bool secret, QString* error) {
    QFile f(path);
    // Octal 600 for a secret and 644 for the rest, before the umask takes its share.
    const auto perms = secret ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                              : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // A secret key is made private before a byte of it is written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, perms) || f.write(data) != data.size()) {
        *error = path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

// Stores only the seed as the secret, since the whole key pair can be derived from it again, as
// publicKey and sign do. The 32 seed bytes become 44 base64 characters and a newline. The secret
// file is written first; if that fails, && leaves the public file unwritten.
int keygen(const QString& secretPath, const QString& publicPath) {
    unsigned char seed[crypto_sign_SEEDBYTES];
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    randombytes_buf(seed, sizeof seed);
    crypto_sign_seed_keypair(pk, sk, seed);
    QByteArray secret =
        QByteArray(reinterpret_cast<const char*>(seed), sizeof seed).toBase64() + '\n';
    // sodium_memzero is used because the compiler may drop a plain memset of a buffer that is not
    // read again.
    sodium_memzero(seed, sizeof seed);
    sodium_memzero(sk, sizeof sk);
    QString error;
    const bool ok =
        writeFile(secretPath, secret, true, &error) &&
        writeFile(publicPath,
                  QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toBase64() + '\n', false,
                  &error);
    sodium_memzero(secret.data(), static_cast<size_t>(secret.size()));
    return ok ? 0 : fail(error);
}

// The text of the <description> of <release version="…">, one paragraph or item a line.
int notes(const QString& metainfoPath, const QString& version) {
    QString error;
    const auto xml = readFile(metainfoPath, &error);
    if (!xml)
        return fail(error);
    QXmlStreamReader r(*xml);
    bool inRelease = false;
    bool found = false;
    QStringList lines;
    // atEnd() also turns true on a parse error, so the loop ends on broken XML and hasError()
    // below tells the two cases apart.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("release")) {
            // Set afresh at each release element, so that only the paragraphs of the matching
            // version are gathered. found remembers the match after the end of the element has
            // cleared inRelease.
            inRelease = r.attributes().value(QLatin1String("version")) == version;
            found = found || inRelease;
        } else if (r.isEndElement() && r.name() == QLatin1String("release")) {
            inRelease = false;
        } else if (inRelease && r.isStartElement() &&
                   (r.name() == QLatin1String("p") || r.name() == QLatin1String("li"))) {
            // Takes the text of nested elements too and leaves the reader on the closing p or li,
            // so the loop goes on behind it. simplified() then folds the line breaks and
            // indentation of the XML into single spaces.
            const QString text = r.readElementText(QXmlStreamReader::IncludeChildElements);
            lines.append(text.simplified());
        }
    }
    if (r.hasError())
        return fail(metainfoPath + QStringLiteral(": ") + r.errorString());
    if (!found || lines.isEmpty())
        return fail(metainfoPath + QStringLiteral(" has no notes for release ") + version);
    std::fputs(qPrintable(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')), stdout);
    return 0;
}

// Builds the feed from the archive's size and digest and the caller's texts, and prints it only
// once it has parsed back. A failure before that leaves stdout empty.
int write(const QString& archivePath, const QString& url, const QString& version,
          const QString& build, const QString& notesPath, int days) {
    QString error;
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly))
        return fail(archivePath + QStringLiteral(": ") + archive.errorString());
    const std::optional<ArchiveDigest> digest = digestArchive(archive, &error);
    const std::optional<QByteArray> notes = readFile(notesPath, &error);
    if (!digest || !notes)
        return fail(error);
    Feed feed;
    feed.version = version;
    feed.build = build;
    // trimmed() takes off the final newline that the notes command prints.
    feed.releaseNotes = QString::fromUtf8(*notes).trimmed();
    feed.url = QUrl(url);
    feed.size = digest->size;
    feed.sha256 = digest->sha256;
    feed.expires = QDateTime::currentDateTimeUtc().addDays(days);
    const QByteArray json = serializeFeed(feed);
    // What we publish must read back as the updater reads it.
    if (!parseFeed(json, &error))
        return fail(error);
    // Written by size and with no newline added, as sign covers the exact bytes of the feed file.
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    return 0;
}

// The secret key's seed from $KARVO_FEED_SECRET_KEY or the file named by
// $KARVO_FEED_SECRET_KEY_FILE.
std::optional<QByteArray> secretSeed(QString* error) {
    QByteArray encoded = qgetenv("KARVO_FEED_SECRET_KEY");
    if (encoded.isEmpty()) {
        const QString keyFile = qEnvironmentVariable("KARVO_FEED_SECRET_KEY_FILE");
        if (keyFile.isEmpty()) {
            *error = QStringLiteral("no secret key: set KARVO_FEED_SECRET_KEY or "
                                    "KARVO_FEED_SECRET_KEY_FILE");
            return std::nullopt;
        }
        const auto read = readFile(keyFile, error);
        if (!read)
            return std::nullopt;
        // read goes out of scope with this block, which leaves encoded as the holder of the bytes.
        // If read still shared them, data() below would detach and wipe a fresh copy, not the text
        // that was read.
        encoded = *read;
    }
    std::optional<QByteArray> seed = decodeKey(encoded, crypto_sign_SEEDBYTES);
    sodium_memzero(encoded.data(), static_cast<size_t>(encoded.size()));
    if (!seed)
        *error =
            QStringLiteral("the secret key is not %1 bytes in base64").arg(crypto_sign_SEEDBYTES);
    return seed;
}

// The public half of the secret key, for the build that the release ships.
int publicKey() {
    QString error;
    std::optional<QByteArray> seed = secretSeed(&error);
    if (!seed)
        return fail(error);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    // libsodium fills in both halves, so the secret one is made here too and has to be wiped,
    // although only pk is printed.
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed->constData()));
    sodium_memzero(seed->data(), static_cast<size_t>(seed->size()));
    sodium_memzero(sk, sizeof sk);
    std::printf("%s\n",
                QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toBase64().constData());
    return 0;
}

// Writes a detached signature: 64 raw bytes, not base64, made over the feed file exactly as it is
// on disk. Changing even a space in the feed afterwards means signing again.
int sign(const QString& feedPath, const QString& signaturePath) {
    QString error;
    std::optional<QByteArray> seed = secretSeed(&error);
    if (!seed)
        return fail(error);
    const auto feed = readFile(feedPath, &error);
    if (!feed)
        return fail(error);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed->constData()));
    sodium_memzero(seed->data(), static_cast<size_t>(seed->size()));
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(feed->constData()),
                         static_cast<unsigned long long>(feed->size()), sk);
    sodium_memzero(sk, sizeof sk);
    return writeFile(signaturePath, signature, false, &error) ? 0 : fail(error);
}

// Goes through the checks in order and stops at the first that fails: readable files, key length,
// readSignedFeed, expiry and, if a path is given, the archive. Exit status 0 means that these
// passed.
int verify(const QString& feedPath, const QString& signaturePath, const QString& keyPath,
           const QString& archivePath) {
    QString error;
    const auto feed = readFile(feedPath, &error);
    // Each file is read only if the one before it was, so error keeps the first failure and an
    // empty keyText stands for a failure of any of the three.
    const auto signature = feed ? readFile(signaturePath, &error) : std::nullopt;
    const auto keyText = signature ? readFile(keyPath, &error) : std::nullopt;
    if (!keyText)
        return fail(error);
    const auto key = decodeKey(*keyText, publicKeyBytes);
    if (!key)
        return fail(QStringLiteral("the public key is not %1 bytes in base64").arg(publicKeyBytes));
    const std::optional<Feed> parsed = readSignedFeed(*feed, *signature, *key, &error);
    if (!parsed)
        return fail(error);
    if (feedExpired(*parsed, QDateTime::currentDateTimeUtc()))
        return fail(QStringLiteral("the feed expired on ") + parsed->expires.toString(Qt::ISODate));
    if (!archivePath.isEmpty()) {
        QFile archive(archivePath);
        if (!archive.open(QIODevice::ReadOnly))
            return fail(archivePath + QStringLiteral(": ") + archive.errorString());
        if (!archiveMatches(*parsed, archive, &error))
            return fail(error);
    }
    std::printf("%s %s\n", qPrintable(parsed->version), qPrintable(parsed->url.toString()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // 0 is a first start and 1 a repeated one; a negative value is a failure. This has to come
    // before the other libsodium calls.
    if (sodium_init() < 0)
        return fail(QStringLiteral("libsodium did not start"));
    // An index past the end gives an empty string instead of reading beyond argv. verify depends
    // on it: with argc 5, arg(5) is empty and the archive check is left out.
    auto arg = [&](int i) { return i < argc ? QString::fromLocal8Bit(argv[i]) : QString(); };
    const QString command = arg(1);
    if (command == QLatin1String("keygen") && argc == 4)
        return keygen(arg(2), arg(3));
    if (command == QLatin1String("notes") && argc == 4)
        return notes(arg(2), arg(3));
    if (command == QLatin1String("write") && argc == 7)
        return write(arg(2), arg(3), arg(4), arg(5), arg(6), defaultDays);
    // With --days 14, for example, argc is 9 and the five plain arguments start at arg(4) instead
    // of arg(2).
    if (command == QLatin1String("write") && argc == 9 && arg(2) == QLatin1String("--days")) {
        bool ok = false;
        const int days = arg(3).toInt(&ok);
        if (!ok)
            return fail(QStringLiteral("--days takes a whole number of days: ") + arg(3));
        return write(arg(4), arg(5), arg(6), arg(7), arg(8), days);
    }
    if (command == QLatin1String("public") && argc == 2)
        return publicKey();
    if (command == QLatin1String("sign") && argc == 4)
        return sign(arg(2), arg(3));
    if (command == QLatin1String("verify") && (argc == 5 || argc == 6))
        return verify(arg(2), arg(3), arg(4), arg(5));
    std::fprintf(stderr, "usage: karvo-feed keygen <secret key file> <public key file>\n"
                         "       karvo-feed notes <metainfo> <version>\n"
                         "       karvo-feed write [--days <n>] <archive> <url> <version> <build> "
                         "<notes file>\n"
                         "       karvo-feed public\n"
                         "       karvo-feed sign <feed> <signature>\n"
                         "       karvo-feed verify <feed> <signature> <public key file> "
                         "[<archive>]\n");
    // A command line that matched none of the forms above ends with 2, to set it apart from the 1
    // of fail().
    return 2;
}
