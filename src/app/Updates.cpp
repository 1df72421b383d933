// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Updates.h"

#include "core/Settings.h"
#include "update/PackageManagedUpdater.h"
#if KARVO_SELF_UPDATE
#include "selfupdate/SelfUpdater.h"
#include "update/Feed.h"
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace karvo {

std::unique_ptr<update::UpdaterManager> makeUpdaterManager(update::UpdateDialogs& dialogs,
                                                           Scheduler& scheduler,
                                                           std::function<bool()> isBusy,
                                                           std::function<void()> restart) {
#if KARVO_SELF_UPDATE
    update::SelfUpdaterConfig config;
    config.feedUrl = QUrl(QStringLiteral(KARVO_FEED_URL));
    // Only the public half of the release key is built in; the secret one signs releases.
    config.publicKey =
        update::decodeKey(QByteArrayLiteral(KARVO_FEED_PUBLIC_KEY), update::publicKeyBytes)
            .value_or(QByteArray());
    config.currentVersion = QStringLiteral(KARVO_VERSION);
    // The archive unpacks into the prefix whose bin/ holds this program.
    config.installPrefix =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    config.downloadFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                            QStringLiteral("/" KARVO_APP_ID "/updates");
    config.stateFile = updaterSettingsPath();
    // Checks on their own only for a copy this user installed and may replace.
    config.automaticByDefault =
        QFileInfo(config.installPrefix + QStringLiteral("/bin")).isWritable();
    config.isBusy = std::move(isBusy);
    config.restart = std::move(restart);
    auto updater = std::make_unique<update::SelfUpdater>(std::move(config), dialogs, scheduler);
#else
    (void)isBusy;
    (void)restart;
    auto updater = std::make_unique<update::PackageManagedUpdater>(dialogs);
#endif
    return std::make_unique<update::UpdaterManager>(std::move(updater), scheduler);
}

} // namespace karvo
