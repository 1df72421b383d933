// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "menubar/StatusMenu.h"
#include "platform/Compositor.h"
#include "platform/Scheduler.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QMimeData;
class QSystemTrayIcon;

namespace karvo {

class PreviewWindow;

// The preference "showInMenuBar": the stored boolean, or true when nothing or anything but a
// boolean is stored.
bool storedShowInMenuBar();

// The tray icon (StatusNotifierItem where a watcher runs, XEmbed otherwise) and its menu,
// built once at launch with the shortcuts recorded then; after an image capture, its preview:
// a thumbnail on the icon and a floating window from which the image drags out as a file.
class StatusBarController final : public QObject {
    Q_OBJECT
public:
    using ShortcutLookup = std::function<std::optional<Shortcut>(const QString&)>;

    struct Environment {
        Scheduler* scheduler = nullptr;
        std::function<QDateTime()> now;              // unset: the wall clock
        std::function<QString()> dragFolder;         // unset: the private runtime folder
        std::function<QPoint()> pointer;             // unset: QCursor
        const CompositorProbe* compositor = nullptr; // unset: none, the card has no shadow
        // Called on the preview window before it is shown, to mark it for the window manager
        // (kept out of the taskbar, on every desktop).
        std::function<void(QWidget&)> prepareWindow;
    };

    StatusBarController(StatusActions actions, ShortcutLookup shortcutOf, Environment env,
                        QObject* parent = nullptr);
    ~StatusBarController() override;

    void setupStatusItem();
    // The General tab's switch; the item stays, only hidden, and its preview goes.
    void setVisible(bool visible);

    // After an image left a capture: the thumbnail and the preview window for `seconds`; a new
    // preview replaces the image and starts the time again. `png` is what a drag of it
    // delivers, the bytes the clipboard or the saved file got. Nothing while the item is hidden.
    // Only pictures at the preview's sizes are kept, not the image.
    void showPreview(const QImage& image, const QByteArray& png, int seconds);
    void revertPreview();
    // The floating window off the screen at once, before a capture freezes it; the thumbnail
    // and the preview's time stay.
    void hidePreviewWindow();
    // The drag of the preview's PNG file; false when the file could not be written.
    bool startFileDrag();

    bool isInPreviewMode() const { return shown_.has_value(); }
    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
    QMenu* menu() const { return menu_.get(); }
    PreviewWindow* previewWindow() const { return preview_.get(); }
    // The bundled drawing, named as the icon theme's symbolic icon where the theme has that.
    static QIcon defaultIcon();

    // A test's drag: given the drag's data, answers the action a drop target took.
    std::function<Qt::DropAction(const QMimeData&)> performDrag;

private:
    void buildMenu();
    void dropMenu();
    Qt::DropAction runDrag(QMimeData* data, const QImage& dragImage);

    StatusActions actions_;
    ShortcutLookup shortcutOf_;
    Environment env_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    struct ShownCapture {
        QImage picture; // at the card's size in device pixels
        QSize cardSize;
        QByteArray png;
    };
    std::optional<ShownCapture> shown_;
    std::unique_ptr<PreviewWindow> preview_;
    int previewGeneration_ = 0;
    std::optional<QString> currentDragFile_;
    // Drags whose file at that path is still to be deleted: a second drag within the same
    // second writes the same name, and the first one's deletion must not take it away.
    QHash<QString, int> dragFileHolds_;
    bool revertAfterDrag_ = false;
};

} // namespace karvo
