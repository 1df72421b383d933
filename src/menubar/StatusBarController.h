#pragma once

#include "menubar/StatusMenu.h"
#include "platform/Scheduler.h"

#include <QDateTime>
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
        std::function<QDateTime()> now;      // unset: the wall clock
        std::function<QString()> dragFolder; // unset: the private runtime folder
        std::function<QPoint()> pointer;     // unset: QCursor
    };

    StatusBarController(StatusActions actions, ShortcutLookup shortcutOf, Environment env,
                        QObject* parent = nullptr);
    ~StatusBarController() override;

    void setupStatusItem();
    // The General tab's switch; the item stays, only hidden.
    void setVisible(bool visible);

    // After an image left a capture: the thumbnail and the preview window for `seconds`; a new
    // preview replaces the image and starts the time again.
    void showPreview(const QImage& image, int seconds);
    void revertPreview();
    // The floating window off the screen at once, before a capture freezes it; the thumbnail
    // and the preview's time stay.
    void hidePreviewWindow();
    // The drag of the preview's PNG file; false when the file could not be written.
    bool startFileDrag();

    bool isInPreviewMode() const { return previewImage_.has_value(); }
    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
    QMenu* menu() const { return menu_.get(); }
    PreviewWindow* previewWindow() const { return preview_.get(); }
    static QIcon defaultIcon();

    // A test's drag: given the drag's data, answers the action a drop target took.
    std::function<Qt::DropAction(const QMimeData&)> performDrag;

private:
    void buildMenu();
    Qt::DropAction runDrag(QMimeData* data, const QImage& dragImage);

    StatusActions actions_;
    ShortcutLookup shortcutOf_;
    Environment env_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    std::optional<QImage> previewImage_;
    std::unique_ptr<PreviewWindow> preview_;
    int previewGeneration_ = 0;
    std::optional<QString> currentDragFile_;
    bool revertAfterDrag_ = false;
};

} // namespace karvo
