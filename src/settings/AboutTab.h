// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace karvo {

struct AboutInfo {
    QString name;
    QString version; // empty: unknown
    QString build;   // empty: unknown
    QIcon icon;
    QUrl website;
};

// "Version 1.2 (34)"; "Unknown" stands in for a missing part.
QString aboutVersionLine(const QString& version, const QString& build);

// The About tab: icon, name, version line and a Website button.
class AboutTab final : public QWidget {
    Q_OBJECT
public:
    using OpenUrl = std::function<void(const QUrl&)>;
    AboutTab(AboutInfo info, OpenUrl openUrl, QWidget* parent = nullptr);

    QLabel* nameLabel() const { return name_; }
    QLabel* versionLabel() const { return version_; }
    QLabel* iconLabel() const { return icon_; }
    QPushButton* websiteButton() const { return website_; }

private:
    AboutInfo info_;
    OpenUrl openUrl_;
    QLabel* icon_;
    QLabel* name_;
    QLabel* version_;
    QPushButton* website_;
};

} // namespace karvo
