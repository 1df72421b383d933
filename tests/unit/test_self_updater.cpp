#if KARVO_SELF_UPDATE

#include "core/Log.h"
#include "selfupdate/SelfUpdater.h"
#include "support/ManualScheduler.h"
#include "support/TlsTestServer.h"
#include "update/UpdateDialogs.h"
#include "update/UpdaterManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo::update {
namespace {

using test::TlsTestServer;

// Records what the user would see and answers as the test says, a turn later, as a person would.
struct FakeDialogs final : UpdateDialogs {
    QStringList shown;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    bool install = true;
    bool restart = false;
    std::function<void()> cancelDownload;

    void showChecking(std::function<void()>) override { shown << QStringLiteral("checking"); }
    void showUpToDate(const QString& v) override { shown << QStringLiteral("up to date ") + v; }
    void showUpdateAvailable(const QString& version, const QString& current, const QString& notes,
                             std::function<void(bool)> onChoice) override {
        shown << QStringLiteral("available %1 over %2: %3").arg(version, current, notes);
        QTimer::singleShot(0, [onChoice, yes = install] { onChoice(yes); });
    }
    void showProgress(std::uint64_t received, std::uint64_t total,
                      std::function<void()> onCancel) override {
        if (progress.empty())
            shown << QStringLiteral("progress");
        progress.emplace_back(received, total);
        cancelDownload = onCancel;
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

QByteArray randomBytes(int n) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (char& c : b)
        c = static_cast<char>(gen.bounded(256));
    return b;
}

bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return true;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file under a folder with its bytes: what "nothing was installed" compares.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

class SelfUpdaterTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_GE(sodium_init(), 0);
        certFolder_ = new QTemporaryDir;
        cert_ = new test::TestCertificate(test::makeTestCertificate(certFolder_->path()));
    }
    static void TearDownTestSuite() {
        delete cert_;
        delete certFolder_;
    }

    void SetUp() override {
        ASSERT_TRUE(cert_->error.isEmpty()) << cert_->error.toStdString();
        server = std::make_unique<TlsTestServer>(*cert_);
        ASSERT_TRUE(server->listen());
        crypto_sign_keypair(publicKey, secretKey);
        setLineSink([this](const QString& line) { log << line; });

        // The installation as it stands: an old program and a file the new one replaces.
        ASSERT_TRUE(writeFile(prefix() + QStringLiteral("/bin/karvo"), "old program", true));
        ASSERT_TRUE(writeFile(prefix() + QStringLiteral("/share/karvo/notes.txt"), "old notes"));
        ASSERT_TRUE(writeFile(prefix() + QStringLiteral("/share/other/keep.txt"), "not ours"));
        before = snapshot(prefix());

        // The new release: a program, data, and enough bytes to come in several pieces.
        const QString stage = root.filePath(QStringLiteral("stage"));
        ASSERT_TRUE(writeFile(stage + QStringLiteral("/bin/karvo"), "new program", true));
        ASSERT_TRUE(writeFile(stage + QStringLiteral("/share/karvo/notes.txt"), "new notes"));
        ASSERT_TRUE(
            writeFile(stage + QStringLiteral("/share/karvo/data.bin"), randomBytes(600000)));
        const QString tarball = root.filePath(QStringLiteral("release.tar.gz"));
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

    Feed feedFor(const QString& version, const QByteArray& package) const {
        Feed f;
        f.version = version;
        f.build = QStringLiteral("200");
        f.releaseNotes = QStringLiteral("Faster captures.");
        f.url = QUrl(QStringLiteral("karvo-%1.tar.gz").arg(version));
        f.size = static_cast<std::uint64_t>(package.size());
        QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
        crypto_hash_sha256(reinterpret_cast<unsigned char*>(digest.data()),
                           reinterpret_cast<const unsigned char*>(package.constData()),
                           static_cast<unsigned long long>(package.size()));
        f.sha256 = digest;
        return f;
    }

    QByteArray sign(const QByteArray& bytes, const unsigned char* key) const {
        QByteArray sig(crypto_sign_BYTES, Qt::Uninitialized);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(bytes.constData()),
                             static_cast<unsigned long long>(bytes.size()), key);
        return sig;
    }

    // Serves this feed, signed with the release key, and the package it names.
    void publish(const QString& version, const QByteArray& package,
                 const std::optional<Feed>& feed = std::nullopt) {
        const QByteArray json = serializeFeed(feed.value_or(feedFor(version, package)));
        server->route(QStringLiteral("/feed.json"), {200, json, {}, {}});
        server->route(QStringLiteral("/feed.json.sig"), {200, sign(json, secretKey), {}, {}});
        server->route(QStringLiteral("/karvo-%1.tar.gz").arg(version), {200, package, {}, {}});
    }

    SelfUpdaterConfig config(bool trustServer = true) {
        SelfUpdaterConfig c;
        c.feedUrl = server->url(QStringLiteral("/feed.json"));
        c.publicKey = QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey);
        c.currentVersion = QStringLiteral("0.1.0");
        c.installPrefix = prefix();
        c.downloadFolder = root.filePath(QStringLiteral("cache/updates"));
        c.stateFile = root.filePath(QStringLiteral("config/updater.conf"));
        if (trustServer)
            c.tls = QSslConfiguration::defaultConfiguration();
        c.tls->addCaCertificate(cert_->certificate);
        c.isBusy = [this] { return capturing; };
        c.restart = [this] { ++restarts; };
        c.transferTimeoutMs = 10000;
        return c;
    }

    std::unique_ptr<SelfUpdater> makeUpdater(SelfUpdaterConfig c) {
        auto u = std::make_unique<SelfUpdater>(std::move(c), dialogs, scheduler);
        u->start();
        return u;
    }

    // Runs one user check to its end and returns how it ended.
    QString checkOnce(SelfUpdater& u) {
        QSignalSpy done(&u, &SelfUpdater::finished);
        u.checkForUpdates();
        if (done.isEmpty()) {
            EXPECT_TRUE(done.wait(15000));
        }
        return done.isEmpty() ? QString() : done.first().first().toString();
    }

    void expectNothingInstalled() {
        EXPECT_EQ(snapshot(prefix()), before);
        EXPECT_EQ(restarts, 0);
    }

    static QTemporaryDir* certFolder_;
    static test::TestCertificate* cert_;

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

TEST_F(SelfUpdaterTest, FindsDownloadsVerifiesAndInstallsANewerRelease) {
    dialogs.restart = true;
    auto u = makeUpdater(config());
    EXPECT_EQ(checkOnce(*u), QStringLiteral("installed 0.2.0"));
    ASSERT_GE(dialogs.shown.size(), 4);
    EXPECT_EQ(dialogs.shown[0], QStringLiteral("checking"));
    EXPECT_EQ(dialogs.shown[1], QStringLiteral("available 0.2.0 over 0.1.0: Faster captures."));
    EXPECT_EQ(dialogs.shown[2], QStringLiteral("progress"));
    EXPECT_EQ(dialogs.shown[3], QStringLiteral("installed 0.2.0"));
    // The bar moved in steps up to the whole size.
    const auto size = static_cast<std::uint64_t>(archive.size());
    ASSERT_GE(dialogs.progress.size(), 2u);
    EXPECT_EQ(dialogs.progress.front(), std::make_pair(std::uint64_t{0}, size));
    EXPECT_EQ(dialogs.progress.back(), std::make_pair(size, size));

    EXPECT_EQ(readFile(prefix() + QStringLiteral("/bin/karvo")), "new program");
    EXPECT_TRUE(QFileInfo(prefix() + QStringLiteral("/bin/karvo")).isExecutable());
    EXPECT_EQ(readFile(prefix() + QStringLiteral("/share/karvo/notes.txt")), "new notes");
    EXPECT_EQ(readFile(prefix() + QStringLiteral("/share/karvo/data.bin")).size(), 600000);
    EXPECT_EQ(readFile(prefix() + QStringLiteral("/share/other/keep.txt")), "not ours");
    // Nothing left beside the targets or in the download folder.
    for (const QString& file : snapshot(prefix()).keys())
        EXPECT_FALSE(file.endsWith(QStringLiteral(".karvo-new"))) << file.toStdString();
    EXPECT_TRUE(snapshot(root.filePath(QStringLiteral("cache/updates"))).isEmpty());
    QTRY_COMPARE(restarts, 1);
    EXPECT_TRUE(u->canCheckForUpdates());
}

TEST_F(SelfUpdaterTest, SameVersionIsUpToDateAndLaterInstallsNothing) {
    publish(QStringLiteral("0.1.0"), archive);
    auto u = makeUpdater(config());
    EXPECT_EQ(checkOnce(*u), QStringLiteral("up to date"));
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("up to date 0.1.0"));

    publish(QStringLiteral("0.2.0"), archive);
    dialogs.install = false;
    EXPECT_EQ(checkOnce(*u), QStringLiteral("later"));
    EXPECT_EQ(server->hits(QStringLiteral("/karvo-0.2.0.tar.gz")), 0);
    expectNothingInstalled();
}

// Every way a release can be bad, or the way to it unsafe: a dialog that says why, and the
// installation as it was.
TEST_F(SelfUpdaterTest, RefusesEveryBadUpdate) {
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
             const QByteArray json = serializeFeed(t.feedFor(QStringLiteral("0.2.0"), t.archive));
             t.server->route(QStringLiteral("/feed.json.sig"), {200, t.sign(json, sk), {}, {}});
         },
         QStringLiteral("signature does not match")},
        {"feed changed after signing",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             QByteArray json = serializeFeed(t.feedFor(QStringLiteral("0.2.0"), t.archive));
             const QByteArray sig = t.sign(json, t.secretKey);
             json.replace("Faster", "Slower");
             t.server->route(QStringLiteral("/feed.json"), {200, json, {}, {}});
             t.server->route(QStringLiteral("/feed.json.sig"), {200, sig, {}, {}});
         },
         QStringLiteral("signature does not match")},
        {"package differs from the signed digest",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             QByteArray other = t.archive;
             other[other.size() / 2] = static_cast<char>(other[other.size() / 2] ^ 1);
             t.server->route(QStringLiteral("/karvo-0.2.0.tar.gz"), {200, other, {}, {}});
         },
         QStringLiteral("SHA-256 differs")},
        {"older version offered",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             t.publish(QStringLiteral("0.0.9"), t.archive);
         },
         QStringLiteral("offers version 0.0.9, older than this one (0.1.0)")},
        {"truncated download",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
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
             t.publish(QStringLiteral("0.2.0"), t.archive, f);
         },
         QStringLiteral("download that is not secure")},
        {"certificate not trusted",
         [](SelfUpdaterTest&, SelfUpdaterConfig& c) {
             c.tls = QSslConfiguration::defaultConfiguration();
         },
         QStringLiteral("secure connection to 127.0.0.1 failed")},
        {"feed over 1 MB",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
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
        {"archive without the program",
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             const QString stage = t.root.filePath(QStringLiteral("stage2"));
             writeFile(stage + QStringLiteral("/share/x.txt"), "x");
             const QString tarball = t.root.filePath(QStringLiteral("bad.tar.gz"));
             QProcess::execute(QStringLiteral("tar"),
                               {QStringLiteral("-czf"), tarball, QStringLiteral("-C"), stage,
                                QStringLiteral("./share/x.txt")});
             t.publish(QStringLiteral("0.2.0"), readFile(tarball));
         },
         QStringLiteral("holds no bin/karvo")},
        {"a link whose name is not UTF-8", // found by fuzz/archive_members
         [](SelfUpdaterTest& t, SelfUpdaterConfig&) {
             const QString stage = t.root.filePath(QStringLiteral("stage3"));
             writeFile(stage + QStringLiteral("/bin/karvo"), "new");
             const QByteArray link = QFile::encodeName(stage) + "/bi\xa9n";
             ASSERT_EQ(symlink("/etc", link.constData()), 0);
             const QString tarball = t.root.filePath(QStringLiteral("bad.tar.gz"));
             QProcess::execute(QStringLiteral("tar"),
                               {QStringLiteral("-czf"), tarball, QStringLiteral("-C"), stage,
                                QStringLiteral(".")});
             t.publish(QStringLiteral("0.2.0"), readFile(tarball));
         },
         QStringLiteral("a name that is not UTF-8")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        publish(QStringLiteral("0.2.0"), archive);
        dialogs.shown.clear();
        SelfUpdaterConfig c = config();
        row.arrange(*this, c);
        auto u = makeUpdater(c);
        const QString outcome = checkOnce(*u);
        EXPECT_TRUE(outcome.startsWith(QStringLiteral("refused: "))) << outcome.toStdString();
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_TRUE(dialogs.shown.last().startsWith(QStringLiteral("error ")));
        EXPECT_TRUE(dialogs.shown.last().contains(row.says)) << dialogs.shown.last().toStdString();
        EXPECT_TRUE(log.last().startsWith(QStringLiteral("Update check failed: ")));
        expectNothingInstalled();
        EXPECT_TRUE(snapshot(root.filePath(QStringLiteral("cache/updates"))).isEmpty());
        EXPECT_TRUE(u->canCheckForUpdates());
    }
}

TEST_F(SelfUpdaterTest, ALinkAtTheDownloadFolderIsRefusedAndItsTargetLeftAsItWas) {
    const QString target = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("cache"))));
    ASSERT_TRUE(QFile::link(target, root.filePath(QStringLiteral("cache/updates"))));
    auto u = makeUpdater(config());
    const QString outcome = checkOnce(*u);
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("refused: The download folder")))
        << outcome.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "the mode was changed through the link";
    EXPECT_TRUE(QDir(target).isEmpty());
    expectNothingInstalled();
}

TEST_F(SelfUpdaterTest, ServerGoingAwayMidDownloadInstallsNothing) {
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
    QTRY_VERIFY(dialogs.progress.size() >= 2);
    ASSERT_TRUE(done.isEmpty());
    dialogs.cancelDownload();
    ASSERT_FALSE(done.isEmpty());
    EXPECT_EQ(done.first().first().toString(), QStringLiteral("cancelled"));
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("close"));
    expectNothingInstalled();
    EXPECT_TRUE(snapshot(root.filePath(QStringLiteral("cache/updates"))).isEmpty());
}

TEST_F(SelfUpdaterTest, ACheckWhileOneRunsStartsNothingAndTheFlagSaysSo) {
    publish(QStringLiteral("0.1.0"), archive);
    auto u = makeUpdater(config());
    QSignalSpy done(u.get(), &SelfUpdater::finished);
    u->checkForUpdates();
    EXPECT_FALSE(u->canCheckForUpdates());
    u->checkForUpdates();
    QTRY_COMPARE(done.size(), 1);
    EXPECT_EQ(server->hits(QStringLiteral("/feed.json")), 1);
    EXPECT_EQ(dialogs.shown.count(QStringLiteral("checking")), 1);
    EXPECT_TRUE(u->canCheckForUpdates());
}

TEST_F(SelfUpdaterTest, ScheduledChecksAreDailyQuietAndNeverDuringACapture) {
    publish(QStringLiteral("0.1.0"), archive);
    auto u = makeUpdater(config());
    EXPECT_TRUE(u->automaticallyChecksForUpdates());
    QSignalSpy done(u.get(), &SelfUpdater::finished);

    capturing = true;
    scheduler.advance(SelfUpdater::firstScheduledCheckMs);
    EXPECT_EQ(u->phase(), SelfUpdater::Phase::idle);
    capturing = false;
    scheduler.advance(SelfUpdater::scheduledCheckTickMs);
    QTRY_COMPARE(done.size(), 1);
    EXPECT_EQ(done.first().first().toString(), QStringLiteral("up to date"));
    EXPECT_TRUE(dialogs.shown.isEmpty()); // nothing to say, so nothing said

    // Checked today: the next ticks leave the server alone.
    scheduler.advance(SelfUpdater::scheduledCheckTickMs * 3);
    EXPECT_EQ(server->hits(QStringLiteral("/feed.json")), 1);

    // A failure on a scheduled check goes to the log only.
    QSettings(config().stateFile, QSettings::IniFormat)
        .setValue(QStringLiteral("lastCheck"), QDateTime::currentDateTimeUtc().addDays(-2));
    server->route(QStringLiteral("/feed.json"), {500, "down", {}, {}});
    scheduler.advance(SelfUpdater::scheduledCheckTickMs);
    QTRY_COMPARE(done.size(), 2);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(log.last().contains(QStringLiteral("answered 500")));

    // Found: the one dialog a scheduled check shows.
    QSettings(config().stateFile, QSettings::IniFormat)
        .setValue(QStringLiteral("lastCheck"), QDateTime::currentDateTimeUtc().addDays(-2));
    publish(QStringLiteral("0.2.0"), archive);
    dialogs.install = false;
    scheduler.advance(SelfUpdater::scheduledCheckTickMs);
    QTRY_COMPARE(done.size(), 3);
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral("available 0.2.0 over 0.1.0: Faster captures.")}
                  << QStringLiteral("close"));
}

TEST_F(SelfUpdaterTest, AutomaticSettingSurvivesARestart) {
    {
        auto u = makeUpdater(config());
        EXPECT_TRUE(u->automaticallyChecksForUpdates());
        UpdaterManager manager(std::move(u), scheduler);
        manager.setAutomaticallyChecksForUpdates(false);
    }
    auto again = makeUpdater(config());
    EXPECT_FALSE(again->automaticallyChecksForUpdates());
    UpdaterManager manager(std::move(again), scheduler);
    EXPECT_FALSE(manager.automaticallyChecksForUpdates());
    // Off means no scheduled check at all.
    scheduler.advance(SelfUpdater::firstScheduledCheckMs + SelfUpdater::scheduledCheckTickMs);
    EXPECT_EQ(server->hits(QStringLiteral("/feed.json")), 0);
}

// The updater is made at every start but checks rarely: the TLS libraries (megabytes) are
// loaded by the first request, not by making its configuration.
TEST(SelfUpdaterConfigTest, MakingOneLoadsNoTlsLibraries) {
    auto tlsMapped = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        const QByteArray text = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
        return text.contains("libssl") || text.contains("/tls/");
    };
    if (tlsMapped())
        GTEST_SKIP() << "an earlier test in this process loaded them";
    const SelfUpdaterConfig config;
    EXPECT_FALSE(tlsMapped());
}

} // namespace
} // namespace karvo::update

#endif
