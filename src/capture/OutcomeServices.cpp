/*
 * Implements the Clipboard interface on Qt's global clipboard and hands it out as one shared
 * object, which needs a running QGuiApplication when used.
 */
#include "capture/OutcomeServices.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace karvo {
namespace {

class QtClipboard final : public Clipboard {
public:
    void clear() override { QGuiApplication::clipboard()->clear(QClipboard::Clipboard); }
    void setPng(const QByteArray& png) override {
        // setMimeData takes ownership of this object, so it is not deleted here.
        auto* mime = new QMimeData;
        mime->setData(QStringLiteral("image/png"), png);
        QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    }
    void setText(const QString& text) override {
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    }
};

} // namespace

Clipboard& systemClipboard() {
    static QtClipboard clipboard;
    return clipboard;
}

} // namespace karvo
