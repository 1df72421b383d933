// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/CommandLine.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace karvo {

// org.freedesktop.Application on the session bus, so that launchers which start Karvo by D-Bus
// activation (the desktop file's DBusActivatable) can open it and run its desktop actions.
class DesktopActivation final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    using Runner = std::function<void(const Command&)>;

    explicit DesktopActivation(Runner run, QObject* parent = nullptr);

    // The application id as an object path: /app/karvo/Karvo.
    static QString objectPath();
    // The command of one of the desktop file's actions; nothing for an unknown name.
    static std::optional<Command> commandForAction(const QString& name);

    bool registerOn(QDBusConnection bus);

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                     const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);

private:
    Runner run_;
};

} // namespace karvo
