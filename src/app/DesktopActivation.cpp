// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DesktopActivation.h"

#include <QDBusError>

#include <utility>

namespace karvo {

DesktopActivation::DesktopActivation(Runner run, QObject* parent)
    : QObject(parent), run_(std::move(run)) {}

QString DesktopActivation::objectPath() {
    return QLatin1Char('/') +
           QStringLiteral(KARVO_APP_ID).replace(QLatin1Char('.'), QLatin1Char('/'));
}

std::optional<Command> DesktopActivation::commandForAction(const QString& name) {
    // The same names as the [Desktop Action …] groups of app.karvo.Karvo.desktop.
    static const std::pair<const char*, CaptureMode> actions[] = {
        {"capture", CaptureMode::normal},
        {"capture-image", CaptureMode::copyImage},
        {"capture-text", CaptureMode::copyText},
    };
    for (const auto& [action, mode] : actions) {
        if (name == QLatin1String(action)) {
            Command c;
            c.kind = Command::Kind::capture;
            c.mode = mode;
            return c;
        }
    }
    // Not in the launcher's menu, for scripts: the settings window on its current tab, and
    // ending the instance.
    if (name == QLatin1String("preferences"))
        return Command{};
    if (name == QLatin1String("quit"))
        return parseCommandLine({"quit"});
    return std::nullopt;
}

bool DesktopActivation::registerOn(QDBusConnection bus) {
    return bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots);
}

void DesktopActivation::Activate(const QVariantMap&) {
    run_(Command{});
}

void DesktopActivation::ActivateAction(const QString& name, const QVariantList&,
                                       const QVariantMap&) {
    const std::optional<Command> command = commandForAction(name);
    if (!command) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Karvo has no action ") + name);
        return;
    }
    run_(*command);
}

void DesktopActivation::Open(const QStringList&, const QVariantMap&) {
    // The desktop file names no MIME types, so no launcher hands Karvo files to open.
    if (calledFromDBus())
        sendErrorReply(QDBusError::NotSupported, QStringLiteral("Karvo opens no files"));
}

} // namespace karvo
