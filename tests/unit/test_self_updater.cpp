// SPDX-License-Identifier: GPL-3.0-or-later
#if KARVO_SELF_UPDATE

#include "core/Log.h"
#include "selfupdate/ArchiveInstall.h"
#include "selfupdate/SelfUpdater.h"
#include "selfupdate/UpdateMessages.h"
#include "support/ManualScheduler.h"
#include "support/TlsTestServer.h"
#include "update/UpdateDialogs.h"
#include "update/UpdaterManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace karvo::update {
namespace {

using test::TlsTestServer;

// Records what the user would see and answers as the test says, a turn later, as a person would.
struct FakeDialogs final : UpdateDialogs {
    // One line for each dialog in the order shown. Repeated progress and installing reports add a
    // single line while their lists are filled, so tests can compare positions without knowing how
    // many reports came.
    QStringList shown;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    std::vector<std::pair<int, int>> installing;
    // The answers to the two questions. They are copied when the dialog is shown, so a test has to
    // set them before that moment.
    bool install = true;
    bool restart = false;
    // Holds the callback of the latest progress report and is empty until the first one; calling
    // it earlier would throw.
    std::function<void()> cancelDownload;

    void showChecking(std::function<void()>) override { shown << QStringLiteral("checking"); }
    void showUpToDate(const QString& v) override { shown << QStringLiteral("up to date ") + v; }
    void showUpdateAvailable(const QString& version, const QString& current, const QString& notes,
                             std::function<void(bool)> onChoice) override {
        shown << QStringLiteral("available %1 over %2: %3").arg(version, current, notes);
        // A timer of zero answers from the event loop, after this call has returned to the
        // updater. A test that doesn't run the event loop gets no answer.
        QTimer::singleShot(0, [onChoice, yes = install] { onChoice(yes); });
    }
    void showProgress(std::uint64_t received, std::uint64_t total,
                      std::function<void()> onCancel) override {
        if (progress.empty())
            shown << QStringLiteral("progress");
        progress.emplace_back(received, total);
        cancelDownload = onCancel;
    }
    void showInstalling(int done, int total) override {
        if (installing.empty())
            shown << QStringLiteral("installing");
        installing.emplace_back(done, total);
    }
    void showInstalled(const QString& version, std::function<void(bool)> onChoice) override {
        shown << QStringLiteral("installed ") + version;
        QTimer::singleShot(0, [onChoice, yes = restart] { onChoice(yes); });
    }
    void showError(const QString& message) override { shown << QStringLiteral("error ") + message; }
    void showInformation(const QString& message) override {
        shown << QStringLiteral("info ") + message;
    }
    void close() override { shown << QStringLiteral("close"); }
};

// QTRY_* only return from a gtest body when the bound passes: this fails the test instead.
bool eventually(const std::function<bool()>& done) {
    // Runs the event loop while it waits, so timers and network replies go on, and returns false
    // after 15 seconds.
    return QTest::qWaitFor(done, 15000);
}

QByteArray randomBytes(int n) {
    QByteArray b(n, Qt::Uninitialized);
    // The fixed seed gives the same bytes in each run. Random bytes hardly shrink under gzip, so
    // the package stays at about 600,000 bytes, which the progress and deadline tests count on.
    QRandomGenerator gen(7);
    for (char& c : b)
        c = static_cast<char>(gen.bounded(256));
    return b;
}

bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as a failure as well. The result of mkpath needs no check, because a
    // missing folder makes the open fail.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return true;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // The marker tells an unreadable file from an empty one and shows up readably in a failed
    // comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file under a folder with its bytes: what "nothing was installed" compares.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    // Keys are paths relative to the folder, so two states of one tree compare with ==. Hidden
    // files are included; permissions and empty folders are not compared.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

// A whole update world in one temporary folder: an installed old release, a signed new one behind
// a local TLS server, and an updater configuration that points at both. SetUp publishes version
// 0.2.0 over the running 0.1.0, so a plain check finds an update, and tests change a route, the
// configuration or the prefix to depart from that. Updater timers and the clock run on the manual
// scheduler, while network traffic runs in real time through the event loop; tests therefore mix
// advance() with eventually().
class SelfUpdaterTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        // sodium_init returns 1 when the library is already set up, so only a negative value is a
        // failure.
        ASSERT_GE(sodium_init(), 0);
        // One certificate serves the whole suite. Its folder is kept until TearDownTestSuite.
        certFolder_ = new QTemporaryDir;
        cert_ = new test::TestCertificate(test::makeTestCertificate(certFolder_->path()));
    }
    static void TearDownTestSuite() {
        delete cert_;
        delete certFolder_;
    }

    void SetUp() override {
        ASSERT_TRUE(cert_->error.isEmpty()) << cert_->error.toStdString();
        // A new server for each test, so routes and hit counts start from nothing.
        server = std::make_unique<TlsTestServer>(*cert_);
        ASSERT_TRUE(server->listen());
        // The key pair is new for each test as well; publish() signs with the secret half and
        // config() hands out the public one.
        crypto_sign_keypair(publicKey, secretKey);
        setLineSink([this](const QString& line) { log << line; });

        resetPrefix();
        // The reference for expectNothingInstalled(). A test that changes the prefix itself has to
        // take it again.
        before = snapshot(prefix());

        // The new release: a program, data, and enough bytes to come in several pieces.
        const QString stage = root.filePath(QStringLiteral("stage"));
        ASSERT_TRUE(writeFile(stage + QStringLiteral("/bin/karvo"), "new program", true));
        ASSERT_TRUE(writeFile(stage + QStringLiteral("/share/karvo/notes.txt"), "new notes"));
        ASSERT_TRUE(
            writeFile(stage + QStringLiteral("/share/karvo/data.bin"), randomBytes(600000)));
        const QString tarball = root.filePath(QStringLiteral("release.tar.gz"));
        // The three files are named one by one, so the archive has no entries for folders. The
        // switch tests rely on these three members when they count calls.
        ASSERT_EQ(QProcess::execute(QStringLiteral("tar"),
                                    {QStringLiteral("-czf"), tarball, QStringLiteral("-C"), stage,
                                     QStringLiteral("./bin/karvo"),
                                     QStringLiteral("./share/karvo/notes.txt"),
                                     QStringLiteral("./share/karvo/data.bin")}),
                  0);
        archive = readFile(tarball);
        publish(QStringLiteral("0.2.0"), archive);
    }

    void TearDown() override { setLineSink({}); }

    QString prefix() const { return root.filePath(QStringLiteral("prefix")); }

    // The installation as it stands: an old program and a file the new one replaces.
    void resetPrefix() {
        // removeRecursively also succeeds when the folder does not exist, so this works for the
        // first call from SetUp too.
        ASSERT_TRUE(QDir(prefix()).removeRecursively());
        ASSERT_TRUE(writeFile(prefix() + QStringLiteral("/bin/karvo"), "old program", true));
        ASSERT_TRUE(writeFile(prefix() + QStringLiteral("/share/karvo/notes.txt"), "old notes"));
        // The release has no such file, so it must come through an install, a rollback and a
        // recovery unchanged.
        ASSERT_TRUE(writeFile(prefix() + QStringLiteral("/share/other/keep.txt"), "not ours"));
    }

    // The clock of the updater moves with the manual scheduler.
    QDateTime now() const { return start.addMSecs(scheduler.now()); }

    Feed feedFor(const QString& version, const QByteArray& package) const {
        Feed f;
        f.version = version;
        f.build = QStringLiteral("200");
        f.releaseNotes = QStringLiteral("Faster captures.");
        // A relative address, to be resolved against that of the feed.
        f.url = QUrl(QStringLiteral("karvo-%1.tar.gz").arg(version));
        // Size and digest describe the package given here. A test that later serves other bytes
        // under the same route gets a mismatch with the signed feed.
        f.size = static_cast<std::uint64_t>(package.size());
        QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
        crypto_hash_sha256(reinterpret_cast<unsigned char*>(digest.data()),
                           reinterpret_cast<const unsigned char*>(package.constData()),
                           static_cast<unsigned long long>(package.size()));
        f.sha256 = digest;
        // Counted on the test's clock, so tests that advance the scheduler by a day stay well
        // inside it.
        f.expires = now().addDays(30);
        return f;
    }

    QByteArray sign(const QByteArray& bytes, const unsigned char* key) const {
        // A detached signature covers the exact bytes, so it must be made from the same serialized
        // text that is served. Its length is fixed, which is why no length is asked back.
        QByteArray sig(crypto_sign_BYTES, Qt::Uninitialized);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(bytes.constData()),
                             static_cast<unsigned long long>(bytes.size()), key);
        return sig;
    }

    // Serves this feed, signed with the release key, and the package it names.
    void publish(const QString& version, const QByteArray& package,
                 const std::optional<Feed>& feed = std::nullopt) {
        // Serialized once and then both served and signed. A feed passed in replaces the default
        // one completely, which lets a test sign a feed that is wrong in one field.
        const QByteArray json = serializeFeed(feed.value_or(feedFor(version, package)));
        server->route(QStringLiteral("/feed.json"), {200, json, {}, {}});
        server->route(QStringLiteral("/feed.json.sig"), {200, sign(json, secretKey), {}, {}});
        server->route(QStringLiteral("/karvo-%1.tar.gz").arg(version), {200, package, {}, {}});
    }

    SelfUpdaterConfig config(bool trustServer = true) {
        SelfUpdaterConfig c;
        c.feedUrl = server->url(QStringLiteral("/feed.json"));
        // The raw key bytes with an explicit length, as a key may contain zero bytes.
        c.publicKey = QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey);
        c.currentVersion = QStringLiteral("0.1.0");
        c.installPrefix = prefix();
        c.downloadFolder = root.filePath(QStringLiteral("cache/updates"));
        c.stateFile = root.filePath(QStringLiteral("config/updater.ini"));
        c.now = [this] { return now(); };
        if (trustServer)
            c.tls = QSslConfiguration::defaultConfiguration();
        c.tls->addCaCertificate(cert_->certificate);
        // Asked through the fixture at the time of the call, so a test can change the flag while
        // the updater exists.
        c.isBusy = [this] { return capturing; };
        // Counts the request; the test program itself goes on.
        c.restart = [this] { ++restarts; };
        // Real time, and shorter than the 15 seconds the tests wait, so a stalled transfer is
        // reported before the test gives up.
        c.transferTimeoutMs = 10000;
        return c;
    }

    // Also starts the updater, which ends an interrupted switch and plans the scheduled checks.
    // Those wait on the manual scheduler, so none runs before a test advances it.
    std::unique_ptr<SelfUpdater> makeUpdater(SelfUpdaterConfig c) {
        auto u = std::make_unique<SelfUpdater>(std::move(c), dialogs, scheduler);
        u->start();
        return u;
    }

    // Runs one user check to its end and returns how it ended.
    QString checkOnce(SelfUpdater& u) {
        // Connected before the check starts, so an end reported within the call itself is caught.
        QSignalSpy done(&u, &SelfUpdater::finished);
        u.checkForUpdates();
        // wait() looks for a new signal only. After one that has already come it would run the
        // full 15 seconds and fail.
        if (done.isEmpty()) {
            EXPECT_TRUE(done.wait(15000));
        }
        // An empty outcome stands for a check that did not end, and it matches none of the
        // expected texts.
        return done.isEmpty() ? QString() : done.first().first().toString();
    }

    void expectNothingInstalled() {
        EXPECT_EQ(snapshot(prefix()), before);
        EXPECT_EQ(restarts, 0);
    }

    static QTemporaryDir* certFolder_;
    static test::TestCertificate* cert_;

    // The real time at the start of the test; now() adds the scheduler's milliseconds to it.
    const QDateTime start = QDateTime::currentDateTimeUtc();
    QTemporaryDir root;
    std::unique_ptr<TlsTestServer> server;
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    QByteArray archive;
    QMap<QString, QByteArray> before;
    FakeDialogs dialogs;
    test::ManualScheduler scheduler;
    QStringList log;
    bool capturing = false;
    int restarts = 0;
};

QTemporaryDir* SelfUpdaterTest::certFolder_ = nullptr;
test::TestCertificate* SelfUpdaterTest::cert_ = nullptr;

// The full path with both questions answered yes: dialogs in order, the files in the prefix, the
// leftovers, the saved check time and the restart.
TEST_F(SelfUpdaterTest, FindsDownloadsVerifiesAndInstallsANewerRelease) {
    dialogs.restart = true;
    auto u = makeUpdater(config());
    EXPECT_EQ(checkOnce(*u), QStringLiteral("installed 0.2.0"));
    ASSERT_GE(dialogs.shown.size(), 5);
    EXPECT_EQ(dialogs.shown[0], QStringLiteral("checking"));
    EXPECT_EQ(dialogs.shown[1], QStringLiteral("available 0.2.0 over 0.1.0: Faster captures."));
    EXPECT_EQ(dialogs.shown[2], QStringLiteral("progress"));
    EXPECT_EQ(dialogs.shown[3], QStringLiteral("installing"));
    EXPECT_EQ(dialogs.shown[4], QStringLiteral("installed 0.2.0"));
    // The bar moved in steps up to the whole size.
    const auto size = static_cast<std::uint64_t>(archive.size());
    ASSERT_GE(dialogs.progress.size(), 2u);
    // The first report comes with nothing received and the total already known.
    EXPECT_EQ(dialogs.progress.front(), std::make_pair(std::uint64_t{0}, size));
    EXPECT_EQ(dialogs.progress.back(), std::make_pair(size, size));

    EXPECT_EQ(readFile(prefix() + QStringLiteral("/bin/karvo")), "new program");
    // The program must still be executable after packing, unpacking and switching, not just have
    // the right bytes.
    EXPECT_TRUE(QFileInfo(prefix() + QStringLiteral("/bin/karvo")).isExecutable());
    EXPECT_EQ(readFile(prefix() + QStringLiteral("/share/karvo/notes.txt")), "new notes");
    EXPECT_EQ(readFile(prefix() + QStringLiteral("/share/karvo/data.bin")).size(), 600000);
    EXPECT_EQ(readFile(prefix() + QStringLiteral("/share/other/keep.txt")), "not ours");
    // Nothing left beside the targets, of the switch or in the download folder.
    for (const QString& file : snapshot(prefix()).keys())
        EXPECT_FALSE(file.endsWith(QStringLiteral(".karvo-new"))) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(switchFolder(prefix())));
    EXPECT_TRUE(snapshot(root.filePath(QStringLiteral("cache/updates"))).isEmpty());
    // The time of the check is saved in the state file, which is what later scheduled checks are
    // measured against.
    EXPECT_TRUE(QSettings(config().stateFile, QSettings::IniFormat)
                    .value(QStringLiteral("lastCheck"))
                    .isValid());
    // The answer to the restart question comes from a timer, possibly after the outcome was
    // reported, hence the wait.
    ASSERT_TRUE(eventually([&] { return restarts == 1; }));
    EXPECT_TRUE(u->canCheckForUpdates());
}

TEST_F(SelfUpdaterTest, SameVersionIsUpToDateAndLaterInstallsNothing) {
    publish(QStringLiteral("0.1.0"), archive);
    auto u = makeUpdater(config());
    EXPECT_EQ(checkOnce(*u), QStringLiteral("up to date"));
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("up to date 0.1.0"));

    // The same updater runs a second check, so the first must have left it ready, and the new feed
    // replaces the old one on the server.
    publish(QStringLiteral("0.2.0"), archive);
    dialogs.install = false;
    EXPECT_EQ(checkOnce(*u), QStringLiteral("later"));
    // The question is asked on the feed alone: the package is not requested before the user
    // agrees.
    EXPECT_EQ(server->hits(QStringLiteral("/karvo-0.2.0.tar.gz")), 0);
    expectNothingInstalled();
}

// Every way a release can be bad, or the way to it unsafe: a dialog that says why, and the
// installation as it was.
TEST_F(SelfUpdaterTest, RefusesEveryBadUpdate) {
    // arrange changes one thing in a world that is otherwise good, on the server or in the
    // configuration, and says is a part of the error text that must come of it.
    struct Row {
        const char* name;
        std::function<void(SelfUpdaterTest&, SelfUpdaterConfig&)> arrange;
        QString says;
    };
    const std::vector<Row> rows = {
        {"signed by another key",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
             crypto_sign_keypair(pk, sk);
             // The scheduler stands still here, so this gives the same bytes as the feed already
             // published; the key of the signature is the one difference.
             const QByteArray json = serializeFeed(t.feedFor(QStringLiteral("0.2.0"), t.archive));
             t.server->route(QStringLiteral("/feed.json.sig"), {200, t.sign(json, sk), {}, {}});
         },
         QStringLiteral("signature does not match")},
        {"feed changed after signing",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             QByteArray json = serializeFeed(t.feedFor(QStringLiteral("0.2.0"), t.archive));
             // Signed before the edit. The replacement keeps the JSON well formed, so the
             // signature is what gives the change away.
             const QByteArray sig = t.sign(json, t.secretKey);
             json.replace("Faster", "Slower");
             t.server->route(QStringLiteral("/feed.json"), {200, json, {}, {}});
             t.server->route(QStringLiteral("/feed.json.sig"), {200, sig, {}, {}});
         },
         QStringLiteral("signature does not match")},
        {"package differs from the signed digest",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             QByteArray other = t.archive;
             // Flips one bit in the middle. The size still agrees with the feed, which leaves the
             // digest to find it.
             other[other.size() / 2] = static_cast<char>(other[other.size() / 2] ^ 1);
             t.server->route(QStringLiteral("/karvo-0.2.0.tar.gz"), {200, other, {}, {}});
         },
         QStringLiteral("SHA-256 differs")},
        {"older version offered",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             // Correctly signed and complete, so the comparison of versions alone has to refuse
             // it.
             t.publish(QStringLiteral("0.0.9"), t.archive);
         },
         QStringLiteral("offers version 0.0.9, older than this one (0.1.0)")},
        {"truncated download",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             // The feed still gives the full size, so 1000 bytes are missing at the end of the
             // transfer.
             t.server->route(QStringLiteral("/karvo-0.2.0.tar.gz"),
                             {200, t.archive.left(t.archive.size() - 1000), {}, {}});
         },
         QStringLiteral("ended after")},
        {"longer download",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             t.server->route(QStringLiteral("/karvo-0.2.0.tar.gz"),
                             {200, t.archive + QByteArray(5000, 'x'), {}, {}});
         },
         QStringLiteral("larger than the signed feed says")},
        {"redirect to plain HTTP",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             // Host, port and path stay as they are and only the scheme changes.
             QUrl plain = t.server->url(QStringLiteral("/feed.json"));
             plain.setScheme(QStringLiteral("http"));
             t.server->route(QStringLiteral("/feed.json"),
                             {302, {}, {{"Location", plain.toEncoded()}}, {}});
         },
         QStringLiteral("address that is not secure")},
        {"package on plain HTTP",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             Feed f = t.feedFor(QStringLiteral("0.2.0"), t.archive);
             f.url = QUrl(QStringLiteral("file:///tmp/karvo.tar.gz"));
             // Published again with a good signature, so the refusal is about the address in the
             // feed and not about the signature.
             t.publish(QStringLiteral("0.2.0"), t.archive, f);
         },
         QStringLiteral("download that is not secure")},
        {"certificate not trusted",
         [](SelfUpdaterTest&, SelfUpdaterConfig& c) {
             // Replaces the configuration that knows the test certificate with the default one, so
             // the handshake fails.
             c.tls = QSslConfiguration::defaultConfiguration();
         },
         QStringLiteral("secure connection to 127.0.0.1 failed")},
        {"feed over 1 MB",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             // 2^20 + 1 = 1,048,577 bytes, one more than the limit.
             t.server->route(QStringLiteral("/feed.json"),
                             {200, QByteArray((1 << 20) + 1, ' '), {}, {}});
         },
         QStringLiteral("larger than 1 MB")},
        {"feed missing",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             t.server->route(QStringLiteral("/feed.json"), {404, "gone", {}, {}});
         },
         QStringLiteral("answered 404")},
        {"no release key built in",
         [](SelfUpdaterTest&, SelfUpdaterConfig& c) { c.publicKey.clear(); },
         QStringLiteral("no release key")},
        {"server that never answers",
         [](SelfUpdaterTest& t, SelfUpdaterConfig& c) {
             TlsTestServer::Route silent;
             silent.silent = true;
             t.server->route(QStringLiteral("/feed.json"), silent);
             // Nothing advances the scheduler in this test, so the inactivity timeout has to end
             // the request. The short value keeps the row quick.
             c.transferTimeoutMs = 200;
         },
         QStringLiteral("The update server 127.0.0.1 did not answer; check the network")},
        {"expired feed",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             Feed f = t.feedFor(QStringLiteral("0.2.0"), t.archive);
             // One minute in the past on the test's clock. The feed is signed again below, so the
             // date is its one fault.
             f.expires = t.now().addSecs(-60);
             t.publish(QStringLiteral("0.2.0"), t.archive, f);
         },
         QStringLiteral("The update feed expired on")},
        // Signed before feeds expired: a replay of it must not hold this build back.
        {"feed without an expiry",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             QJsonObject o = QJsonDocument::fromJson(
                                 serializeFeed(t.feedFor(QStringLiteral("0.2.0"), t.archive)))
                                 .object();
             // serializeFeed writes the field, so it is taken out of the finished JSON and the
             // rest is signed anew with the right key.
             o.remove(QStringLiteral("expires"));
             const QByteArray json = QJsonDocument(o).toJson();
             t.server->route(QStringLiteral("/feed.json"), {200, json, {}, {}});
             t.server->route(QStringLiteral("/feed.json.sig"),
                             {200, t.sign(json, t.secretKey), {}, {}});
         },
         QStringLiteral("expires")},
        {"archive that is not gzip",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             // Size, digest and signature match this text, so the refusal has to come from
             // unpacking.
             t.publish(QStringLiteral("0.2.0"),
                       QByteArray("this is not an archive\n").repeated(50));
         },
         QStringLiteral("The update could not be unpacked (")},
        {"archive without the program",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             const QString stage = t.root.filePath(QStringLiteral("stage2"));
             writeFile(stage + QStringLiteral("/share/x.txt"), "x");
             const QString tarball = t.root.filePath(QStringLiteral("bad.tar.gz"));
             QProcess::execute(QStringLiteral("tar"),
                               {QStringLiteral("-czf"), tarball, QStringLiteral("-C"), stage,
                                QStringLiteral("./share/x.txt")});
             // A well-formed archive with a matching digest whose one member is not the program.
             t.publish(QStringLiteral("0.2.0"), readFile(tarball));
         },
         QStringLiteral("holds no bin/karvo")},
        {"a link whose name is not UTF-8", // found by fuzz/archive_members
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             const QString stage = t.root.filePath(QStringLiteral("stage3"));
             writeFile(stage + QStringLiteral("/bin/karvo"), "new");
             // The byte a9 can't begin a character in UTF-8, so the name can't be decoded. It is
             // put together as bytes because a QString would encode the character properly.
             const QByteArray link = QFile::encodeName(stage) + "/bi\xa9n";
             ASSERT_EQ(symlink("/etc", link.constData()), 0);
             const QString tarball = t.root.filePath(QStringLiteral("bad.tar.gz"));
             // Packs the whole stage folder, which brings the link in without its name on the
             // command line.
             QProcess::execute(QStringLiteral("tar"),
                               {QStringLiteral("-czf"), tarball, QStringLiteral("-C"), stage,
                                QStringLiteral(".")});
             t.publish(QStringLiteral("0.2.0"), readFile(tarball));
         },
         QStringLiteral("a name that is not UTF-8")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Puts the good feed, signature and package back, so a row does not inherit the changes of
        // the one before.
        publish(QStringLiteral("0.2.0"), archive);
        dialogs.shown.clear();
        SelfUpdaterConfig c = config();
        // Has to come before the updater is made, which takes its own configuration.
        row.arrange(*this, c);
        auto u = makeUpdater(c);
        const QString outcome = checkOnce(*u);
        EXPECT_TRUE(outcome.startsWith(QStringLiteral("refused: "))) << outcome.toStdString();
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_TRUE(dialogs.shown.last().startsWith(QStringLiteral("error ")));
        EXPECT_TRUE(dialogs.shown.last().contains(row.says)) << dialogs.shown.last().toStdString();
        // One sentence, in words, for a dialog.
        EXPECT_FALSE(dialogs.shown.last().contains(QLatin1Char('\n')));
        // These are texts of the network library, which must not reach the user.
        EXPECT_FALSE(dialogs.shown.last().contains(QStringLiteral("Unknown error")));
        EXPECT_FALSE(dialogs.shown.last().contains(QStringLiteral("Operation canceled")));
        EXPECT_TRUE(dialogs.shown.last().endsWith(QLatin1Char('.')));
        EXPECT_TRUE(log.last().startsWith(QStringLiteral("Update check failed: ")));
        // Holds after each row, so the prefix needs no reset between them.
        expectNothingInstalled();
        EXPECT_TRUE(snapshot(root.filePath(QStringLiteral("cache/updates"))).isEmpty());
        EXPECT_TRUE(u->canCheckForUpdates());
    }
}

TEST_F(SelfUpdaterTest, ALinkAtTheDownloadFolderIsRefusedAndItsTargetLeftAsItWas) {
    const QString target = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(target));
    // Sets a known mode to compare with at the end, because the one mkpath gives depends on the
    // umask.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("cache"))));
    // The last part of the download path is the link itself. A link higher up in the path is
    // accepted, as the linked cache test below shows.
    ASSERT_TRUE(QFile::link(target, root.filePath(QStringLiteral("cache/updates"))));
    auto u = makeUpdater(config());
    const QString outcome = checkOnce(*u);
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("refused: The download folder")))
        << outcome.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    // The mask drops the file type and keeps the permission bits with the special ones.
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "the mode was changed through the link";
    EXPECT_TRUE(QDir(target).isEmpty());
    expectNothingInstalled();
}

TEST_F(SelfUpdaterTest, ServerGoingAwayMidDownloadInstallsNothing) {
    // The last field limits how much of the package is sent, here a third, while the signed feed
    // still gives the full size.
    server->route(QStringLiteral("/karvo-0.2.0.tar.gz"), {200, archive, {}, archive.size() / 3});
    auto u = makeUpdater(config());
    const QString outcome = checkOnce(*u);
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("refused: The download")))
        << outcome.toStdString();
    EXPECT_TRUE(dialogs.shown.last().startsWith(QStringLiteral("error ")));
    expectNothingInstalled();
    EXPECT_TRUE(snapshot(root.filePath(QStringLiteral("cache/updates"))).isEmpty());
}

TEST_F(SelfUpdaterTest, CancellingTheDownloadDropsItSilently) {
    // The server holds back most of the package, so the download is still running.
    TlsTestServer::Route held{200, archive, {}, archive.size() / 4};
    held.hold = true;
    server->route(QStringLiteral("/karvo-0.2.0.tar.gz"), held);
    auto u = makeUpdater(config());
    QSignalSpy done(u.get(), &SelfUpdater::finished);
    u->checkForUpdates();
    // The first report has zero bytes, so two of them mean that data is arriving and the cancel
    // hits a running transfer.
    ASSERT_TRUE(eventually([&] { return dialogs.progress.size() >= 2; }));
    ASSERT_TRUE(done.isEmpty());
    dialogs.cancelDownload();
    // No wait in between: the cancel reports the end before it returns.
    ASSERT_FALSE(done.isEmpty());
    EXPECT_EQ(done.first().first().toString(), QStringLiteral("cancelled"));
    // The dialog closes without an error, since the user asked for this.
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("close"));
    expectNothingInstalled();
    EXPECT_TRUE(snapshot(root.filePath(QStringLiteral("cache/updates"))).isEmpty());
}

TEST_F(SelfUpdaterTest, ACheckWhileOneRunsStartsNothingAndTheFlagSaysSo) {
    publish(QStringLiteral("0.1.0"), archive);
    auto u = makeUpdater(config());
    QSignalSpy done(u.get(), &SelfUpdater::finished);
    u->checkForUpdates();
    // Set as soon as the check starts, before any reply has been handled.
    EXPECT_FALSE(u->canCheckForUpdates());
    // Ignored: the hit count and the single checking line below show that it neither sent a
    // request nor opened a dialog.
    u->checkForUpdates();
    ASSERT_TRUE(eventually([&] { return done.size() == 1; }));
    EXPECT_EQ(server->hits(QStringLiteral("/feed.json")), 1);
    EXPECT_EQ(dialogs.shown.count(QStringLiteral("checking")), 1);
    EXPECT_TRUE(u->canCheckForUpdates());
}

TEST_F(SelfUpdaterTest, ScheduledChecksAreDailyQuietAndNeverDuringACapture) {
    publish(QStringLiteral("0.1.0"), archive);
    auto u = makeUpdater(config());
    EXPECT_TRUE(u->automaticallyChecksForUpdates());
    QSignalSpy done(u.get(), &SelfUpdater::finished);

    // The first scheduled check falls due during a capture. It is dropped, not delayed, so the
    // updater stays idle until the next tick.
    capturing = true;
    scheduler.advance(SelfUpdater::firstScheduledCheckMs);
    EXPECT_EQ(u->phase(), SelfUpdater::Phase::idle);
    capturing = false;
    // Onto the tick, not past it: a check's deadline runs on the same clock.
    scheduler.advance(SelfUpdater::scheduledCheckTickMs - SelfUpdater::firstScheduledCheckMs);
    ASSERT_TRUE(eventually([&] { return done.size() == 1; }));
    EXPECT_EQ(done.first().first().toString(), QStringLiteral("up to date"));
    EXPECT_TRUE(dialogs.shown.isEmpty()); // nothing to say, so nothing said

    // Checked today: the next ticks leave the server alone.
    scheduler.advance(SelfUpdater::scheduledCheckTickMs * 3);
    // Still the one request from before, although three more ticks have passed.
    EXPECT_EQ(server->hits(QStringLiteral("/feed.json")), 1);

    // A failure on a scheduled check goes to the log only.
    QSettings(config().stateFile, QSettings::IniFormat)
        .setValue(QStringLiteral("lastCheck"), QDateTime::currentDateTimeUtc().addDays(-2));
    // The check time written above is two days old, so the next tick finds a check due and runs
    // into this error.
    server->route(QStringLiteral("/feed.json"), {500, "down", {}, {}});
    scheduler.advance(SelfUpdater::scheduledCheckTickMs);
    ASSERT_TRUE(eventually([&] { return done.size() == 2; }));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(log.last().contains(QStringLiteral("answered 500")));

    // Found: the one dialog a scheduled check shows (an hour after the failure).
    QSettings(config().stateFile, QSettings::IniFormat)
        .setValue(QStringLiteral("lastCheck"), QDateTime::currentDateTimeUtc().addDays(-2));
    // Replaces the failing route, so the retry finds a newer version.
    publish(QStringLiteral("0.2.0"), archive);
    dialogs.install = false;
    // The delay is kept in seconds and the scheduler counts milliseconds.
    scheduler.advance(static_cast<int>(SelfUpdater::firstRetrySecs * 1000));
    ASSERT_TRUE(eventually([&] { return done.size() == 3; }));
    // Compares the whole list, so a checking or error dialog from one of the scheduled checks
    // above would fail it.
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral("available 0.2.0 over 0.1.0: Faster captures.")}
                  << QStringLiteral("close"));
}

// Once the user has said Install, a failure is theirs to read: the progress dialog made way for
// nothing before.
TEST_F(SelfUpdaterTest, AScheduledUpdateTheUserInstallsSaysWhyItFailed) {
    // The feed stays good and only the package is missing, so the failure comes after the user has
    // agreed.
    server->route(QStringLiteral("/karvo-0.2.0.tar.gz"), {404, "gone", {}, {}});
    auto u = makeUpdater(config());
    QSignalSpy done(u.get(), &SelfUpdater::finished);
    scheduler.advance(SelfUpdater::firstScheduledCheckMs);
    // The fake answers the question with yes by itself; the event loop run by this wait delivers
    // that answer.
    ASSERT_TRUE(eventually([&] { return done.size() == 1; }));
    ASSERT_GE(dialogs.shown.size(), 3);
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("available 0.2.0")));
    EXPECT_EQ(dialogs.shown[1], QStringLiteral("progress"));
    EXPECT_TRUE(dialogs.shown.last().startsWith(QStringLiteral("error The download from")))
        << dialogs.shown.last().toStdString();
    expectNothingInstalled();
}

TEST_F(SelfUpdaterTest, AutomaticSettingSurvivesARestart) {
    {
        // The inner scope ends this updater before the next one is made, so the setting can reach
        // that one only through the state file.
        auto u = makeUpdater(config());
        EXPECT_TRUE(u->automaticallyChecksForUpdates());
        // Takes the updater over; u is empty from here on.
        UpdaterManager manager(std::move(u), scheduler);
        manager.setAutomaticallyChecksForUpdates(false);
    }
    auto again = makeUpdater(config());
    EXPECT_FALSE(again->automaticallyChecksForUpdates());
    UpdaterManager manager(std::move(again), scheduler);
    EXPECT_FALSE(manager.automaticallyChecksForUpdates());
    // Off means no scheduled check at all.
    scheduler.advance(SelfUpdater::firstScheduledCheckMs + SelfUpdater::scheduledCheckTickMs);
    // The time advanced covers the first scheduled check and a full tick after it, so either would
    // have shown up as a hit.
    EXPECT_EQ(server->hits(QStringLiteral("/feed.json")), 0);
}

// A cache or an installation on another disk, reached through a link, updates as any other.
TEST_F(SelfUpdaterTest, InstallsWhenTheCacheOrThePrefixIsReachedThroughALink) {
    struct Row {
        const char* name;
        std::function<void(SelfUpdaterTest&, SelfUpdaterConfig&)> arrange;
    };
    const std::vector<Row> rows = {
        {"linked cache",
         [](SelfUpdaterTest& t, SelfUpdaterConfig& c) {
             const QString real = t.root.filePath(QStringLiteral("other-disk/cache"));
             ASSERT_TRUE(QDir().mkpath(real));
             ASSERT_TRUE(QFile::link(real, t.root.filePath(QStringLiteral("linked-cache"))));
             // Here the parent folder is the link and the updates folder below it is a real one,
             // unlike the case that is refused above.
             c.downloadFolder = t.root.filePath(QStringLiteral("linked-cache/updates"));
         }},
        {"linked prefix",
         [](SelfUpdaterTest& t, SelfUpdaterConfig& c) {
             // The updater works through the link while the checks below read the real path, so
             // the files must arrive in the linked folder.
             ASSERT_TRUE(QFile::link(t.prefix(), t.root.filePath(QStringLiteral("linked-prefix"))));
             c.installPrefix = t.root.filePath(QStringLiteral("linked-prefix"));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row before has installed the new release; without the reset this one would pass on
        // old results.
        resetPrefix();
        SelfUpdaterConfig c = config();
        row.arrange(*this, c);
        auto u = makeUpdater(c);
        EXPECT_EQ(checkOnce(*u), QStringLiteral("installed 0.2.0"));
        EXPECT_EQ(readFile(prefix() + QStringLiteral("/bin/karvo")), "new program");
        EXPECT_EQ(readFile(prefix() + QStringLiteral("/share/karvo/notes.txt")), "new notes");
    }
}

// The old code replaced the data and then failed on the program: a mixed installation, and the
// day's check counted as done.
TEST_F(SelfUpdaterTest, AnInstallThatCannotFinishChangesNothingAndIsCheckedAgain) {
    // A folder with a file in it now has the program's name, and a file can't be renamed over a
    // folder, so the switch can't be completed.
    ASSERT_TRUE(QFile::remove(prefix() + QStringLiteral("/bin/karvo")));
    ASSERT_TRUE(writeFile(prefix() + QStringLiteral("/bin/karvo/in-the-way"), "a folder"));
    // Taken again because the prefix is no longer the one from SetUp.
    before = snapshot(prefix());
    auto u = makeUpdater(config());
    const QString outcome = checkOnce(*u);
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("refused: The update cannot be installed")))
        << outcome.toStdString();
    expectNothingInstalled();
    EXPECT_FALSE(QFileInfo::exists(switchFolder(prefix())));
    // No check time is saved for an update that failed to install, so the next scheduled check is
    // not put off for a day.
    EXPECT_FALSE(QSettings(config().stateFile, QSettings::IniFormat)
                     .value(QStringLiteral("lastCheck"))
                     .isValid());
}

// Stops the switch at one of its calls, as a kill would: nothing after it runs.
struct Killed {};

// Counts the calls of a switch and fails (or stops) the one numbered `at`.
struct FaultyOps {
    // fail hits one call, so putting the files back works. failFromThenOn also breaks the calls
    // that put them back. kill throws at the call and leaves the disk as it is at that moment.
    enum class Fault { none, fail, failFromThenOn, kill };
    // With the default of -1 and no fault the object just counts.
    int at = -1;
    Fault fault = Fault::none;
    // Renames and links share this count, which starts at 0, so a number names one step of the
    // whole switch.
    int calls = 0;

    int step(const std::function<int(const char*, const char*)>& real, const char* from,
             const char* to) {
        const int n = calls++;
        const bool fails =
            (fault == Fault::fail && n == at) || (fault == Fault::failFromThenOn && n >= at);
        // Thrown before the real call, so the numbered step has not happened. Unlike a real kill
        // this unwinds the stack, which is why the child process test below exists as well.
        if (fault == Fault::kill && n == at)
            throw Killed{};
        if (fails) {
            // A failing system call would set errno too, and the code under test may read it for
            // its message.
            errno = EIO;
            return -1;
        }
        return real(from, to);
    }
    SwitchOps ops() {
        const SwitchOps real = systemSwitchOps();
        // Both functions point back to this object, so it must live as long as the operations are
        // in use.
        return {[this, real](const char* a, const char* b) { return step(real.rename, a, b); },
                [this, real](const char* a, const char* b) { return step(real.link, a, b); }};
    }
};

// Tries the failures at each of the five calls of a switch and compares the prefix with one of two
// snapshots, the old release or the new. A mixture of the two matches neither.
TEST_F(SelfUpdaterTest, EverySwitchStepThatFailsOrIsKilledLeavesOneWholeRelease) {
    const QString tarball = root.filePath(QStringLiteral("update.tar.gz"));
    // installRelease is called directly here, without a server or a feed, so the archive just has
    // to be on disk.
    ASSERT_TRUE(writeFile(tarball, archive));
    const QString version = QStringLiteral("0.2.0");

    // Once through: the new installation, and how many calls the switch makes.
    FaultyOps counting;
    ASSERT_TRUE(installRelease(tarball, prefix(), version, {}, counting.ops()).ok);
    // What a finished switch looks like, used below for recoveries that complete it.
    const QMap<QString, QByteArray> after = snapshot(prefix());
    ASSERT_NE(after, before);
    // Three files, two of them replacing old ones: a link and a rename each, one rename.
    ASSERT_EQ(counting.calls, 5);

    // Neither the switch folder nor a half-placed file may remain, whichever way the switch ended.
    auto expectClean = [this] {
        EXPECT_FALSE(QFileInfo::exists(switchFolder(prefix())));
        for (const QString& file : snapshot(prefix()).keys())
            EXPECT_FALSE(file.endsWith(QStringLiteral(".karvo-new"))) << file.toStdString();
    };
    // Counts the runs that left a journal behind. The check after the loop makes sure that this
    // branch was really taken.
    int unfinished = 0;
    for (int at = 0; at < counting.calls; ++at) {
        SCOPED_TRACE(at);
        {
            SCOPED_TRACE("fails: the switched files go back");
            resetPrefix();
            FaultyOps f{at, FaultyOps::Fault::fail};
            const InstallOutcome out = installRelease(tarball, prefix(), version, {}, f.ops());
            EXPECT_FALSE(out.ok);
            EXPECT_TRUE(out.message.contains(QStringLiteral("the previous files were put back")))
                << out.message.toStdString();
            // The undo calls go through the same operations but have higher numbers, so they work
            // and the old release is back without a restart.
            EXPECT_EQ(snapshot(prefix()), before);
            expectClean();
        }
        {
            SCOPED_TRACE("fails and so does putting back: the next start ends it");
            resetPrefix();
            FaultyOps f{at, FaultyOps::Fault::failFromThenOn};
            const InstallOutcome out = installRelease(tarball, prefix(), version, {}, f.ops());
            EXPECT_FALSE(out.ok);
            // Nothing to put back when only added files were switched: they are removed.
            const bool left =
                QFileInfo::exists(switchFolder(prefix()) + QStringLiteral("/journal.json"));
            EXPECT_TRUE(
                out.message.contains(left ? QStringLiteral("restart Karvo")
                                          : QStringLiteral("the previous files were put back")))
                << out.message.toStdString();
            // A journal on disk means there is still something to undo, and the message must then
            // ask for a restart.
            unfinished += left ? 1 : 0;
            QString detail;
            // Recovery gets no faulty operations, so it can end what the failing switch left, or
            // finds nothing to do when no journal is there.
            EXPECT_EQ(recoverSwitch(prefix(), QStringLiteral("0.1.0"), &detail),
                      left ? Recovery::rolledBack : Recovery::nothing);
            EXPECT_EQ(snapshot(prefix()), before);
            expectClean();
        }
        // The same broken state is recovered twice, once by the old program and once by the new
        // one.
        for (const QString& running : {QStringLiteral("0.1.0"), version}) {
            SCOPED_TRACE("killed; the next start is " + running.toStdString());
            resetPrefix();
            FaultyOps f{at, FaultyOps::Fault::kill};
            EXPECT_THROW(installRelease(tarball, prefix(), version, {}, f.ops()), Killed);
            QString detail;
            // The version that is running decides the direction: a start of 0.2.0 completes the
            // switch, a start of 0.1.0 takes it back.
            EXPECT_EQ(recoverSwitch(prefix(), running, &detail),
                      running == version ? Recovery::completed : Recovery::rolledBack);
            EXPECT_EQ(snapshot(prefix()), running == version ? after : before);
            expectClean();
        }
    }
    EXPECT_GT(unfinished, 0);
}

// Runs the switch in a child process of this test program, killed (SIGKILL) at the switch call
// numbered `at`: what is on the disk then is what a killed Karvo leaves.
bool killedSwitch(const QString& archive, const QString& prefix, int at) {
    QProcess child;
    // The child gets the parent's environment and three variables that tell it what to install,
    // where, and at which call to die.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KARVO_TEST_SWITCH_ARCHIVE"), archive);
    env.insert(QStringLiteral("KARVO_TEST_SWITCH_PREFIX"), prefix);
    env.insert(QStringLiteral("KARVO_TEST_SWITCH_KILL_AT"), QString::number(at));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same test program with a filter that picks out the child's test alone.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KilledSwitchChild.*")});
    // CrashExit means the child died by a signal. A child that fails its test exits normally and
    // gives false, and so does one still running after 60 seconds.
    return child.waitForFinished(60000) && child.exitStatus() == QProcess::CrashExit;
}

TEST(KilledSwitchChild, RunsOnlyForItsParent) {
    const QString archive = qEnvironmentVariable("KARVO_TEST_SWITCH_ARCHIVE");
    // In an ordinary run of the suite the variable is not set, so this test skips itself and
    // touches no installation.
    if (archive.isEmpty())
        GTEST_SKIP() << "the child of TheNextStartEndsAKilledSwitchTheWayOfTheRunningProgram";
    const int at = qEnvironmentVariableIntValue("KARVO_TEST_SWITCH_KILL_AT");
    // The function below is copied into two operations; the shared pointer keeps them on one
    // count.
    auto calls = std::make_shared<int>(0);
    const SwitchOps real = systemSwitchOps();
    auto step = [calls, at](const std::function<int(const char*, const char*)>& call,
                            const char* from, const char* to) {
        // The old count is compared, so numbering starts at 0 as in FaultyOps. The kill comes
        // before the real call and can't be caught, so no destructor or cleanup runs.
        if ((*calls)++ == at)
            ::kill(::getpid(), SIGKILL);
        return call(from, to);
    };
    const SwitchOps ops{
        [step, real](const char* a, const char* b) { return step(real.rename, a, b); },
        [step, real](const char* a, const char* b) { return step(real.link, a, b); }};
    installRelease(archive, qEnvironmentVariable("KARVO_TEST_SWITCH_PREFIX"),
                   QStringLiteral("0.2.0"), {}, ops);
    // Reached only if the switch made too few calls to get to this number. The child then exits
    // normally and the parent's assertion fails.
    FAIL() << "the switch was not killed at call " << at;
}

// A Karvo killed at any step of the switch, and the next start: the running program decides
// which release the installation becomes.
TEST_F(SelfUpdaterTest, TheNextStartEndsAKilledSwitchTheWayOfTheRunningProgram) {
    const QString tarball = root.filePath(QStringLiteral("update.tar.gz"));
    ASSERT_TRUE(writeFile(tarball, archive));
    // Five is the number of calls the test above asserts for this archive and prefix.
    for (int at = 0; at < 5; ++at) {
        for (const QString& running : {QStringLiteral("0.1.0"), QStringLiteral("0.2.0")}) {
            SCOPED_TRACE(at);
            SCOPED_TRACE(running.toStdString());
            resetPrefix();
            // Leaves the lines of this start alone in the log, so the last one below can't come
            // from an earlier round.
            log.clear();
            ASSERT_TRUE(killedSwitch(tarball, prefix(), at));
            // There even for a kill at call 0, so the journal is written before the first rename
            // or link. Without it the next start couldn't tell what to undo.
            ASSERT_TRUE(
                QFileInfo::exists(switchFolder(prefix()) + QStringLiteral("/journal.json")));
            SelfUpdaterConfig c = config();
            // The one difference between the two rounds; the disk is in the same state.
            c.currentVersion = running;
            // Making and starting the updater is enough for the recovery: no check runs and the
            // event loop isn't needed.
            auto u = makeUpdater(c);
            EXPECT_FALSE(QFileInfo::exists(switchFolder(prefix())));
            const bool old = running == QStringLiteral("0.1.0");
            EXPECT_EQ(readFile(prefix() + QStringLiteral("/bin/karvo")),
                      old ? QByteArray("old program") : QByteArray("new program"));
            EXPECT_EQ(readFile(prefix() + QStringLiteral("/share/karvo/notes.txt")),
                      old ? QByteArray("old notes") : QByteArray("new notes"));
            // The old release has no such file, so undoing must remove it and not just restore the
            // replaced ones.
            EXPECT_EQ(QFileInfo::exists(prefix() + QStringLiteral("/share/karvo/data.bin")), !old);
            EXPECT_EQ(readFile(prefix() + QStringLiteral("/share/other/keep.txt")), "not ours");
            ASSERT_FALSE(log.isEmpty());
            EXPECT_TRUE(log.last().contains(old ? QStringLiteral("was undone")
                                                : QStringLiteral("was finished")))
                << log.last().toStdString();
        }
    }
}

// The switch folder is removed by its own name: a link there is not followed.
TEST_F(SelfUpdaterTest, ALinkAtTheSwitchFolderIsRemovedAndItsTargetKept) {
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(writeFile(elsewhere + QStringLiteral("/keep.txt"), "kept"));
    // The first argument is the target and the second the name of the link.
    ASSERT_TRUE(QFile::link(elsewhere, switchFolder(prefix())));
    QString detail;
    // The target holds no journal, so there is no switch to recover, but the link is still cleared
    // away.
    EXPECT_EQ(recoverSwitch(prefix(), QStringLiteral("0.1.0"), &detail), Recovery::nothing);
    // Asks about the link itself. exists() would follow it and report on the target instead.
    EXPECT_FALSE(QFileInfo(switchFolder(prefix())).isSymLink());
    EXPECT_EQ(readFile(elsewhere + QStringLiteral("/keep.txt")), "kept");
}

TEST_F(SelfUpdaterTest, InstallsOffTheGuiThreadWithProgressInTheDialog) {
    SelfUpdaterConfig c = config();
    QThread* gui = QThread::currentThread();
    // Atomic because the worker thread adds to it, and shared because the operation keeps its own
    // copy of the pointer.
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto onGui = std::make_shared<std::atomic<int>>(0);
    // Only rename is wrapped. The link operation stays as it was, so the count below has the three
    // renames and not the two links.
    c.switchOps.rename = [calls, onGui, gui, real = systemSwitchOps().rename](const char* a,
                                                                              const char* b) {
        ++*calls;
        // Noted here and checked later, so that the test's own thread makes the assertion.
        if (QThread::currentThread() == gui)
            ++*onGui;
        return real(a, b);
    };
    auto u = makeUpdater(c);
    EXPECT_EQ(checkOnce(*u), QStringLiteral("installed 0.2.0"));
    EXPECT_EQ(calls->load(), 3);
    EXPECT_EQ(onGui->load(), 0);
    ASSERT_FALSE(dialogs.installing.empty());
    EXPECT_EQ(dialogs.installing.front(), std::make_pair(0, 0)); // busy while unpacking
    // Three files done out of three, so the last report leaves the bar full.
    EXPECT_EQ(dialogs.installing.back(), std::make_pair(3, 3));
    EXPECT_EQ(readFile(prefix() + QStringLiteral("/bin/karvo")), "new program");
}

TEST_F(SelfUpdaterTest, TheUsersCheckTakesOverAScheduledCheckStalledOnASlowServer) {
    // The feed's content and signature are good, so its speed is the one thing wrong with it.
    TlsTestServer::Route slow{
        200, serializeFeed(feedFor(QStringLiteral("0.1.0"), archive)), {}, {}};
    slow.trickleMs = 1000; // a byte a second
    server->route(QStringLiteral("/feed.json"), slow);
    auto u = makeUpdater(config());
    QSignalSpy done(u.get(), &SelfUpdater::finished);
    scheduler.advance(SelfUpdater::firstScheduledCheckMs);
    // Waits for the request to arrive, so that the scheduled check is really under way when the
    // user steps in.
    ASSERT_TRUE(eventually([&] { return server->hits(QStringLiteral("/feed.json")) == 1; }));
    EXPECT_EQ(u->phase(), SelfUpdater::Phase::checking);
    // True although a check is running: a scheduled one does not block the user, while a check by
    // the user does, as tested further up.
    EXPECT_TRUE(u->canCheckForUpdates());

    publish(QStringLiteral("0.1.0"), archive); // quick again
    u->checkForUpdates();
    ASSERT_FALSE(dialogs.shown.isEmpty());
    // The scheduled check showed no dialog, so the first line already belongs to the user's check.
    EXPECT_EQ(dialogs.shown.first(), QStringLiteral("checking"));
    ASSERT_TRUE(eventually([&] { return done.size() == 1; }));
    // The first outcome reported is that of the user's check; the one it replaced has not reported
    // an end.
    EXPECT_EQ(done.first().first().toString(), QStringLiteral("up to date"));
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("up to date 0.1.0"));
    // One request from each check: the user's starts a new one and does not wait for the slow
    // reply.
    EXPECT_EQ(server->hits(QStringLiteral("/feed.json")), 2);
}

// Bytes that keep coming keep the inactivity timeout away; the deadline ends the transfer.
TEST_F(SelfUpdaterTest, ATransferThatTricklesEndsAtItsDeadline) {
    // feed tells which of the two transfers is slowed down, and with it which deadline applies.
    struct Row {
        const char* name;
        QString path;
        bool feed;
        QString says;
    };
    const std::vector<Row> rows = {
        {"feed", QStringLiteral("/feed.json"), true,
         QStringLiteral("did not send the update feed within 30 seconds")},
        {"archive", QStringLiteral("/karvo-0.2.0.tar.gz"), false,
         QStringLiteral("was not complete after 11 minutes")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        publish(QStringLiteral("0.2.0"), archive);
        TlsTestServer::Route slow{
            200,
            row.feed ? serializeFeed(feedFor(QStringLiteral("0.2.0"), archive)) : archive,
            {},
            {}};
        // A byte every 50 ms is far too slow for either transfer to finish in the real time the
        // test takes.
        slow.trickleMs = 50;
        server->route(row.path, slow);
        dialogs.shown.clear();
        dialogs.progress.clear();
        SelfUpdaterConfig c = config();
        // The archive's deadline: its size at 1000 bytes a second (about 600 s), over the floor.
        c.archiveDeadlineFloorMs = 1000;
        // At 1000 bytes a second one byte is worth one millisecond, so the deadline in
        // milliseconds equals the archive's size in bytes. A little over 600,000 ms is a little
        // over ten minutes, which the message rounds up to 11.
        c.archiveSlowestBytesPerSecond = 1000;
        auto u = makeUpdater(c);
        QSignalSpy done(u.get(), &SelfUpdater::finished);
        u->checkForUpdates();
        if (!row.feed) {
            // The download starts after the feed and the user's answer, and its deadline can't be
            // measured before that.
            ASSERT_TRUE(eventually([&] { return !dialogs.progress.empty(); }));
        }
        const qint64 sent = server->bytesSent(row.path);
        // At least three more bytes must go out first, which shows that the transfer is alive and
        // not stalled.
        ASSERT_TRUE(eventually([&] { return server->bytesSent(row.path) >= sent + 3; }));
        scheduler.advance(1000);
        EXPECT_TRUE(done.isEmpty()) << "ended before its deadline";
        const int deadline = row.feed ? c.feedDeadlineMs : static_cast<int>(archive.size());
        // With the 1000 ms above this stops one millisecond short: for 30,000 ms it is 1000 +
        // 28,999 = 29,999. The step of 1 below then reaches the deadline exactly.
        scheduler.advance(deadline - 1001);
        EXPECT_TRUE(done.isEmpty()) << "ended before its deadline";
        scheduler.advance(1);
        // The end may need a turn of the event loop after the timer has fired, so it is waited
        // for.
        ASSERT_TRUE(eventually([&] { return done.size() == 1; }));
        const QString outcome = done.first().first().toString();
        EXPECT_TRUE(outcome.contains(row.says)) << outcome.toStdString();
        expectNothingInstalled();
    }
}

TEST_F(SelfUpdaterTest, AStreamedFeedWithoutALengthIsRefusedAtTheLimit) {
    TlsTestServer::Route endless;
    // 256 MiB with no length announced, so the limit has to be applied to the bytes as they
    // arrive.
    endless.stream = qint64{256} << 20;
    server->route(QStringLiteral("/feed.json"), endless);
    auto u = makeUpdater(config());
    const QString outcome = checkOnce(*u);
    EXPECT_TRUE(outcome.contains(QStringLiteral("larger than 1 MB"))) << outcome.toStdString();
    // The limit, and what the kernel's buffers and one read hold: not tens of megabytes.
    EXPECT_LT(server->bytesSent(QStringLiteral("/feed.json")), qint64{16} << 20);
}

TEST_F(SelfUpdaterTest, AFailedScheduledCheckIsRetriedAfterAnHourThenDaily) {
    // The route stays broken for the whole test, so each check that starts ends in a failure.
    server->route(QStringLiteral("/feed.json"), {500, "down", {}, {}});
    auto u = makeUpdater(config());
    QSignalSpy done(u.get(), &SelfUpdater::finished);
    auto hits = [this] { return server->hits(QStringLiteral("/feed.json")); };
    const int minute = 60 * 1000;
    scheduler.advance(SelfUpdater::firstScheduledCheckMs); // at 1 min
    ASSERT_TRUE(eventually([&] { return done.size() == 1; }));
    // A check starts (or not) within the tick, before any byte goes out.
    scheduler.advance(68 * minute); // ticks at 10, 20, … 60 min leave the server alone
    // The clock is at 69 minutes. The hour since the failure at minute 1 was over at 61, but
    // checks start on ticks and the next one is at 70.
    EXPECT_EQ(u->phase(), SelfUpdater::Phase::idle) << "checked again within the hour";
    scheduler.advance(1 * minute); // 70 min: an hour after the failure
    ASSERT_TRUE(eventually([&] { return done.size() == 2; }));
    EXPECT_EQ(hits(), 2);
    // 1440 - 10 = 1430 minutes after the second failure at minute 70, ten short of a day.
    scheduler.advance(24 * 60 * minute - 10 * minute);
    EXPECT_EQ(u->phase(), SelfUpdater::Phase::idle) << "checked again within the day";
    // Now at minute 1510 = 70 + 1440, so the wait after the second failure is a day and no longer
    // an hour.
    scheduler.advance(10 * minute); // a day after the second failure
    ASSERT_TRUE(eventually([&] { return done.size() == 3; }));
    EXPECT_EQ(hits(), 3);
    EXPECT_EQ(log.count(), 3); // a line for each failure, no more
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST(ArchiveMemberTest, OnlyFilesAndFoldersInsideTheTree) {
    struct Row {
        const char* path;
        MemberKind kind;
        bool accepted;
    };
    // The accepted rows show that a leading dot and two dots inside a name are fine; a whole part
    // of two dots is not. Empty parts, a leading slash and a trailing slash are refused as well,
    // and so is a member that is neither a file nor a folder.
    const std::vector<Row> rows = {
        {"bin/karvo", MemberKind::file, true},
        {"share/karvo", MemberKind::folder, true},
        {".hidden/file..name", MemberKind::file, true},
        {"share/link", MemberKind::other, false},
        {"", MemberKind::folder, false},
        {"/etc/passwd", MemberKind::file, false},
        {"../outside", MemberKind::file, false},
        {"share/../../outside", MemberKind::file, false},
        {"share//karvo", MemberKind::file, false},
        {"./bin/karvo", MemberKind::file, false},
        {"share/karvo/", MemberKind::folder, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // The function returns a problem or nothing, so an accepted path is one with an empty
        // result.
        EXPECT_EQ(!archiveMemberProblem(QString::fromUtf8(row.path), row.kind).has_value(),
                  row.accepted);
    }
    // C functions stop at the zero character and would see bin/ka, a different file from the one
    // that was checked.
    EXPECT_TRUE(archiveMemberProblem(QStringLiteral("bin/ka") + QChar(0) + QStringLiteral("rvo"),
                                     MemberKind::file));
}

// Each failure in one sentence: what happened and what to do, never a tool's raw output.
TEST(UpdateMessagesTest, EachFailureIsOneSentenceThatSaysWhatToDo) {
    QByteArray fullDisk;
    // A full disk makes tar complain about each file it can't write. These 22 lines and the
    // closing one must shrink to a single sentence.
    for (int i = 0; i < 22; ++i)
        fullDisk += "tar: ./share/karvo/file" + QByteArray::number(i) +
                    ": Cannot write: No space left on device\n";
    fullDisk += "tar: Exiting with failure status due to previous errors\n";
    const QString prefix = QStringLiteral("/home/u/.local");
    const QString cache = QStringLiteral("/home/u/.cache/app.karvo.Karvo/updates");
    // Host and address are the same in the transfer rows; error, status and library text are what
    // decides the sentence.
    auto transfer = [](QNetworkReply::NetworkError error, int status, const char* text) {
        return transferFailureMessage({QStringLiteral("karvo.app"),
                                       QStringLiteral("https://karvo.app/releases/feed.json"),
                                       error, QString::fromLatin1(text), status});
    };
    // message is made when the table is built and says is the full text expected, empty for a
    // transfer that went well.
    struct Row {
        const char* failure;
        QString message;
        QString says;
    };
    const std::vector<Row> rows = {
        {"tar failed",
         unpackFailureMessage("tar: ./bin/karvo: Cannot open: Input/output error\n"
                              "tar: Exiting with failure status due to previous errors\n",
                              prefix),
         QStringLiteral("The update could not be unpacked (./bin/karvo: Cannot open: "
                        "Input/output error); Karvo was left as it was, so check for updates "
                        "again later.")},
        {"disk full while unpacking", unpackFailureMessage(fullDisk, prefix),
         QStringLiteral("There is not enough free space in /home/u/.local for the update; free "
                        "some space and check for updates again.")},
        {"tar said nothing", unpackFailureMessage({}, prefix),
         QStringLiteral("The update could not be unpacked (tar stopped without saying why); "
                        "Karvo was left as it was, so check for updates again later.")},
        {"disk full while downloading", saveFailureMessage(ENOSPC, cache),
         QStringLiteral("There is not enough free space in %1 for the update; free some space "
                        "and check for updates again.")
             .arg(cache)},
        {"quota while downloading", saveFailureMessage(EDQUOT, cache),
         QStringLiteral("There is not enough free space in %1 for the update; free some space "
                        "and check for updates again.")
             .arg(cache)},
        {"download not writable", saveFailureMessage(EACCES, cache),
         QStringLiteral("Karvo could not save the update in %1 (Permission denied); check that "
                        "the folder can be written and try again.")
             .arg(cache)},
        {"server never answered",
         transfer(QNetworkReply::OperationCanceledError, 0, "Operation canceled"),
         QStringLiteral("The update server karvo.app did not answer; check the network "
                        "connection and try again later.")},
        {"connection timed out",
         transfer(QNetworkReply::TimeoutError, 0, "Socket operation timed out"),
         QStringLiteral("The update server karvo.app did not answer; check the network "
                        "connection and try again later.")},
        {"no such host", transfer(QNetworkReply::HostNotFoundError, 0, "Host karvo.app not found"),
         QStringLiteral("Karvo could not reach the update server karvo.app (Host karvo.app not "
                        "found); check the network connection and try again later.")},
        {"not found", transfer(QNetworkReply::ContentNotFoundError, 404, "Not Found"),
         QStringLiteral("The update server answered 404 for "
                        "https://karvo.app/releases/feed.json; try again later.")},
        {"bad certificate", transfer(QNetworkReply::SslHandshakeFailedError, 0, "expired"),
         QStringLiteral("The secure connection to karvo.app failed (expired), so Karvo refused "
                        "the update; check that this computer's date is right and try again.")},
        {"fine", transfer(QNetworkReply::NoError, 200, ""), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.failure);
        // An exact comparison, so a change of wording in the messages has to be made here too.
        EXPECT_EQ(row.message, row.says);
        EXPECT_FALSE(row.message.contains(QLatin1Char('\n')));
    }
}

// The updater is made at every start but checks rarely: the TLS libraries (megabytes) are
// loaded by the first request, not by making its configuration.
TEST(SelfUpdaterConfigTest, MakingOneLoadsNoTlsLibraries) {
    auto tlsMapped = [] {
        // Linux lists the files mapped into the process here, loaded libraries among them. If it
        // can't be read the text is empty and the answer is no.
        QFile maps(QStringLiteral("/proc/self/maps"));
        const QByteArray text = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
        return text.contains("libssl") || text.contains("/tls/");
    };
    // The check is about the whole process, so once an earlier test has loaded the libraries this
    // one can't tell who did it.
    if (tlsMapped())
        GTEST_SKIP() << "an earlier test in this process loaded them";
    const SelfUpdaterConfig config;
    EXPECT_FALSE(tlsMapped());
}

} // namespace
} // namespace karvo::update

#endif
