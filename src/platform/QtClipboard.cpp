// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace karvo {

void QtClipboard::clear() {
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

void QtClipboard::setPng(const QByteArray& png) {
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

void QtClipboard::setText(const QString& text) {
    auto* mime = new QMimeData;
    // text/plain gives UTF8_STRING and the older X11 targets; programs that ask for the MIME
    // name with its charset find it too.
    mime->setText(text);
    mime->setData(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

} // namespace karvo
