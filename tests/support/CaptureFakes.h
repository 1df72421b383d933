// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/DisplayCaptureService.h"
#include "capture/Overlay.h"
#include "capture/OverlayController.h"
#include "platform/Compositor.h"
#include "platform/CursorControl.h"
#include "platform/Permission.h"
#include "platform/Screens.h"
#include "platform/WindowActivation.h"
#include "platform/WindowsOffScreen.h"
#include "support/ManualScheduler.h"
#include "support/QtPrinters.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace karvo::test {

// A shared, ordered record of what the fakes were asked to do ("activate:R", "dismiss:L", ...).
using EventLog = std::shared_ptr<QStringList>;

DisplayScreen fakeScreen(const QString& name, QRectF frame, double scale = 1.0);
QImage frozenImage(const DisplayScreen& screen, QRgb colour = qRgb(10, 20, 30));

// Returns whatever the test put in its fields. It starts with no screens, no main screen and the
// pointer at the origin.
class FakeScreens final : public ScreenProvider {
public:
    QList<DisplayScreen> list;
    std::optional<DisplayScreen> main;
    QPointF pointer;
    QList<DisplayScreen> screens() const override { return list; }
    std::optional<DisplayScreen> mainScreen() const override { return main; }
    QPointF pointerPosition() const override { return pointer; }
};

// Every request stays pending until the test finishes it, in any order it likes.
class FakeCaptureService final : public DisplayCaptureService {
public:
    QFuture<std::optional<ShareableContent>> fetchShareableContent() override;
    QFuture<std::optional<CapturedDisplay>>
    captureDisplay(const DisplayScreen& screen, const std::optional<ShareableContent>& content,
                   const QList<quint32>& excludedWindows) override;

    void finishContent(std::optional<ShareableContent> content);
    void finishContentWith(const QList<DisplayScreen>& screens);
    // Finishes the oldest pending capture of that screen: its frozen image, or nothing.
    void finishCapture(const QString& name, bool succeed = true);
    QStringList requested; // screen names, in request order
    // Counts every fetch, finished or not, so a test can tell whether content was asked for again.
    int contentRequests = 0;

private:
    std::vector<std::unique_ptr<QPromise<std::optional<ShareableContent>>>> contentPromises_;
    // Keeps the screen beside its promise, because finishCapture looks requests up by screen name
    // and builds the result from the screen.
    struct Pending {
        DisplayScreen screen;
        std::unique_ptr<QPromise<std::optional<CapturedDisplay>>> promise;
    };
    std::vector<Pending> pending_;
};

class FakePermission final : public ScreenRecordingPermission {
public:
    bool allowed = true;
    bool hasScreenRecordingPermission() const override { return allowed; }
    void openScreenRecordingSettings() override {}
};

// activate() only records the window; frontmost stays as the test set it.
class FakeActivation final : public WindowActivation {
public:
    std::optional<std::uint32_t> frontmost;
    std::vector<std::uint32_t> activated;
    std::optional<std::uint32_t> frontmostWindow() override { return frontmost; }
    void activate(std::uint32_t window) override { activated.push_back(window); }
};

// Counts calls without touching the real cursor. Equal pushes and pops show that each override was
// undone.
class FakeCursor final : public CursorControl {
public:
    int pushes = 0, sets = 0, pops = 0;
    void push(const QCursor&) override { ++pushes; }
    void set(const QCursor&) override { ++sets; }
    void pop() override { ++pops; }
};

class FakeCompositor final : public CompositorProbe {
public:
    bool composited = true;
    bool hasCompositor() const override { return composited; }
};

// Says at once that the hidden windows are gone, unless told to hold; then each wait stays
// pending until the test releases it.
class FakeWindowsOffScreen final : public WindowsOffScreen {
public:
    explicit FakeWindowsOffScreen(EventLog log) : log_(std::move(log)) {}
    void flush() override;
    void whenGone(QObject* context, std::function<void()> done) override;
    // Answers the waits held so far, oldest first.
    void release();

    bool hold = false;
    int waits = 0;

private:
    EventLog log_;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> held_;
};

// Holds the last state it was told and logs creation, showing, activation, deactivation and
// dismissal. Changes of capture mode and text regions are kept in fields but not logged.
class FakeOverlay final : public Overlay {
public:
    FakeOverlay(EventLog log, const DisplayScreen& screen, const QImage& image);
    ~FakeOverlay() override;
    void setViewCaptureMode(CaptureMode mode) override { viewCaptureMode = mode; }
    void showFrozen() override;
    void activate() override;
    void deactivate() override;
    void dismiss() override;
    void showTextRegions(const TextRegions& regions) override;

    QString name;
    QImage image;
    CaptureMode viewCaptureMode = CaptureMode::normal;
    // Independent of isVisible: dismiss() leaves it as it was, and only deactivate() clears it.
    bool isActive = false;
    bool isVisible = false;
    TextRegions shownRegions;

private:
    EventLog log_;
};

// Wires all the fakes into one controller environment.
struct CaptureRig {
    CaptureRig();
    ~CaptureRig();
    // Not copyable, because the line sink and any environment handed out point into this very
    // object.
    CaptureRig(const CaptureRig&) = delete;
    CaptureRig& operator=(const CaptureRig&) = delete;
    // The result borrows the rig's members, so the rig must outlive every controller that uses it.
    CaptureEnvironment environment();
    // Null when the index is past the controller's windows or the window there is not a
    // FakeOverlay.
    FakeOverlay* overlay(const OverlayController& controller, size_t index) const;

    FakeScreens screens;
    FakeCaptureService capture;
    FakePermission permission;
    FakeActivation activation;
    FakeCursor cursor;
    ManualScheduler clock;
    EventLog log = std::make_shared<QStringList>();
    FakeWindowsOffScreen windows{log};
    int permissionWindowRequests = 0;
    QStringList lines; // diagnostic lines printed while the rig lives
};

// Lets queued continuations of finished futures run.
void drainEvents();

} // namespace karvo::test
