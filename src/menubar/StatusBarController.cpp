// SPDX-License-Identifier: GPL-3.0-or-later
#include "menubar/StatusBarController.h"

#include "core/Log.h"
#include "core/Settings.h"
#include "menubar/DragFile.h"
#include "menubar/PreviewWindow.h"

#include <QCursor>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QUrl>

namespace karvo {
namespace {

// Our drawing, named after the icon theme's symbolic icon wherever the theme has it. A panel
// that reads the name draws the theme's icon in its own colours; trays that take pixels (XEmbed,
// or a panel without the theme) get the drawing, which reads on light and dark panels alike,
// where the symbolic icon's dark strokes would vanish on a dark one.
class NamedDrawingEngine final : public QIconEngine {
public:
    NamedDrawingEngine(QIcon drawing, QString themeName)
        : drawing_(std::move(drawing)), themeName_(std::move(themeName)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        drawing_.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return drawing_.pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return drawing_.pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return drawing_.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return drawing_.availableSizes(mode, state);
    }
    // Asked whenever the icon is handed to the tray: the theme may have it by then.
    QString iconName() override { return QIcon::hasThemeIcon(themeName_) ? themeName_ : QString(); }
    bool isNull() override { return drawing_.isNull(); }
    QString key() const override { return QStringLiteral("karvo-named-drawing"); }
    QIconEngine* clone() const override { return new NamedDrawingEngine(drawing_, themeName_); }

private:
    QIcon drawing_;
    QString themeName_;
};

} // namespace

bool storedShowInMenuBar() {
    const QVariant v = readSettingsFile(appSettingsPath()).value(QStringLiteral("showInMenuBar"));
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // The settings file keeps a boolean as the text QSettings wrote for it.
    if (v.typeId() == QMetaType::QString && v.toString() == QLatin1String("false"))
        return false;
    return true;
}

StatusBarController::StatusBarController(StatusActions actions, ShortcutLookup shortcutOf,
                                         Environment env, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), shortcutOf_(std::move(shortcutOf)),
      env_(std::move(env)) {
    if (!env_.scheduler)
        env_.scheduler = &systemScheduler();
    if (!env_.now)
        env_.now = [] { return QDateTime::currentDateTime(); };
    if (!env_.pointer)
        env_.pointer = [] { return QCursor::pos(); };
}

StatusBarController::~StatusBarController() {
    dropMenu();
}

void StatusBarController::dropMenu() {
    // The tray's D-Bus menu holds an item per action that only removing the action frees.
    if (menu_)
        menu_->clear();
    menu_.reset();
}

QIcon StatusBarController::defaultIcon() {
    static const QIcon icon(
        new NamedDrawingEngine(QIcon(QStringLiteral(":/icons/document.viewfinder.fill.svg")),
                               QStringLiteral(KARVO_APP_ID "-symbolic")));
    return icon;
}

void StatusBarController::setupStatusItem() {
    // A new item replaces an earlier one, which leaves the tray with it.
    statusItem_ = std::make_unique<QSystemTrayIcon>(defaultIcon());
    statusItem_->setToolTip(QStringLiteral("Karvo"));
    buildMenu();
    // A left click opens the menu too, as on hosts that show it for any click.
    connect(statusItem_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger && menu_)
                    menu_->popup(env_.pointer());
            });
    setVisible(storedShowInMenuBar());
}

void StatusBarController::setVisible(bool visible) {
    if (statusItem_)
        statusItem_->setVisible(visible);
    if (!visible)
        revertPreview(); // the preview belongs to the item
}

void StatusBarController::buildMenu() {
    auto menu = std::make_unique<QMenu>();
    for (const StatusMenuEntry& entry : statusMenuEntries(shortcutOf_)) {
        if (entry.kind == StatusMenuEntry::Kind::separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.title);
        // A hint only: the menu is no window of ours that takes keys.
        action->setShortcut(entry.hint);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, [this, run = entry.run] { run(actions_); });
    }
    if (statusItem_)
        statusItem_->setContextMenu(menu.get());
    dropMenu();
    menu_ = std::move(menu);
}

void StatusBarController::showPreview(const QImage& image, const QByteArray& png, int seconds) {
    // Hidden in the tray, hidden here too.
    if (!statusItem_ || !statusItem_->isVisible())
        return;
    const int generation = ++previewGeneration_;
    revertAfterDrag_ = false;
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    const QSize card = PreviewWindow::sizeFor(image.size());
    QImage picture = previewPicture(image, (QSizeF(card) * dpr).toSize());
    picture.setDevicePixelRatio(dpr);
    shown_ = ShownCapture{picture, card, png};
    statusItem_->setIcon(QIcon(QPixmap::fromImage(previewThumbnail(picture, dpr))));
    // The window goes where X11 lets us put it; a Wayland compositor would place it anywhere.
    const QString platform = QGuiApplication::platformName();
    const bool canPlaceWindow =
        platform == QLatin1String("xcb") || platform == QLatin1String("offscreen");
    if (!currentDragFile_ && canPlaceWindow) {
        // During a drag the window is the drag's source: it stays, showing the old image.
        const bool shadow = env_.compositor && env_.compositor->hasCompositor();
        preview_ = std::make_unique<PreviewWindow>(picture, card, shadow);
        preview_->onClick = [this](QPoint at) {
            if (menu_)
                menu_->popup(at);
        };
        preview_->onDrag = [this] { startFileDrag(); };
        preview_->placeNear(env_.pointer());
        if (env_.prepareWindow)
            env_.prepareWindow(*preview_);
        preview_->show();
    }
    env_.scheduler->singleShot(seconds * 1000, this, [this, generation] {
        if (generation == previewGeneration_)
            revertPreview();
    });
}

void StatusBarController::revertPreview() {
    if (currentDragFile_) {
        revertAfterDrag_ = true; // the window is the drag's source until the drop
        return;
    }
    ++previewGeneration_;
    shown_.reset();
    if (statusItem_)
        statusItem_->setIcon(defaultIcon());
    if (preview_) {
        preview_->hide();
        preview_.release()->deleteLater();
    }
}

void StatusBarController::hidePreviewWindow() {
    if (preview_)
        preview_->hide();
}

bool StatusBarController::startFileDrag() {
    if (!shown_ || currentDragFile_)
        return false;
    // The bytes the copy made on the pool: nothing to encode on the main thread now.
    const QByteArray png = shown_->png;
    if (png.isEmpty())
        return false; // nothing to drag; nothing to say
    QString error;
    std::optional<QString> folder;
    if (env_.dragFolder)
        folder = env_.dragFolder();
    else
        folder = privateDragFolder(&error);
    std::optional<QString> path;
    if (folder)
        path = writeDragFile(*folder, dragFileName(env_.now()), png, &error);
    if (!path) {
        printLine(QStringLiteral("Failed to write temp file: ") + error);
        return false;
    }
    currentDragFile_ = path;
    ++dragFileHolds_[*path];
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(*path)});
    data->setData(QStringLiteral("image/png"), png);
    const qreal dpr = preview_ ? preview_->devicePixelRatioF() : 1.0;
    const Qt::DropAction result = runDrag(data, dragImage(shown_->picture, dpr));

    // Deleted a while after the drop, when the target has had time to copy it; by the last
    // drag that wrote it.
    env_.scheduler->singleShot(2000, this, [this, dropped = *path] {
        auto hold = dragFileHolds_.find(dropped);
        if (hold != dragFileHolds_.end() && --*hold > 0)
            return;
        dragFileHolds_.remove(dropped);
        QFile::remove(dropped);
    });
    currentDragFile_.reset();
    if (result != Qt::IgnoreAction || revertAfterDrag_)
        revertPreview();
    return true;
}

Qt::DropAction StatusBarController::runDrag(QMimeData* data, const QImage& image) {
    if (performDrag) {
        const Qt::DropAction action = performDrag(*data);
        delete data;
        return action;
    }
    // On the heap, and kept a while: the drop target asks for the data after exec returns.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(QPixmap::fromImage(image));
    drag->setHotSpot(QPoint(int(image.width() / image.devicePixelRatio() / 2),
                            int(image.height() / image.devicePixelRatio() / 2)));
    const Qt::DropAction action = drag->exec(Qt::CopyAction, Qt::CopyAction);
    env_.scheduler->singleShot(2000, drag, [drag] { drag->deleteLater(); });
    return action;
}

} // namespace karvo
