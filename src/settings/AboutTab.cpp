// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AboutTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace karvo {

// Builds a page with the program's icon, name and version, and a button that hands the website
// address to a callback. The constructor does nearly all the work: it makes the widgets, sets them
// in one row and connects the button. The page keeps the info and the callback as members, because
// a click needs them long after construction. For the version label, each empty part is replaced
// on its own: version "1.2" without a build reads "Version 1.2 (Unknown)".
QString aboutVersionLine(const QString& version, const QString& build) {
    const QString unknown = AboutTab::tr("Unknown");
    //: The program's version and its build number, e.g. "Version 1.2 (34)".
    return AboutTab::tr("Version %1 (%2)")
        .arg(version.isEmpty() ? unknown : version, build.isEmpty() ? unknown : build);
}

AboutTab::AboutTab(AboutInfo info, OpenUrl openUrl, QWidget* parent)
    : QWidget(parent), info_(std::move(info)), openUrl_(std::move(openUrl)) {
    icon_ = new QLabel(this);
    icon_->setFixedSize(80, 80);
    // Asked for at the screen's pixel ratio to stay sharp: at ratio 2 that is up to 160 × 160
    // pixels.
    icon_->setPixmap(info_.icon.pixmap(QSize(80, 80), devicePixelRatioF()));
    // An icon that has only smaller images yields a smaller pixmap, which is stretched to the
    // label's fixed size.
    icon_->setScaledContents(true);

    name_ = new QLabel(info_.name, this);
    QFont title = name_->font();
    title.setPointSizeF(title.pointSizeF() * 1.6);
    title.setBold(true);
    name_->setFont(title);

    version_ = new QLabel(aboutVersionLine(info_.version, info_.build), this);
    version_->setForegroundRole(QPalette::PlaceholderText);
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    website_ = new QPushButton(tr("Website"), this);

    // The name and the version line stay together, centred beside the icon.
    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    text->addStretch(1);
    text->addWidget(name_);
    text->addWidget(version_);
    text->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addLayout(text);
    // Takes up the spare width, which pushes the button to the right edge.
    row->addStretch(1);
    row->addWidget(website_, 0, Qt::AlignVCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addLayout(row);
    layout->addStretch(1);

    connect(website_, &QPushButton::clicked, this, [this] {
        // An address that is no web address opens nothing.
        const QUrl& url = info_.website;
        // A bare host name parses as a relative URL and a plain file URL has no host, so both stop
        // here. Calling an empty std::function would throw, hence the last test.
        if (url.isValid() && !url.isRelative() && !url.host().isEmpty() && openUrl_)
            openUrl_(url);
    });
}

} // namespace karvo
