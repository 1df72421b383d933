// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/KeyGrabber.h"

#include <QList>
#include <QObject>

#include <cstdint>
#include <optional>

struct xcb_connection_t;
class QSocketNotifier;

namespace karvo {

// Passive key grabs on the root window, on a connection of their own so that their errors
// and events stay apart from Qt's. Each combination is grabbed once for every state of Caps,
// Num and Scroll Lock; XKB's detectable auto-repeat makes a held key press once and release
// once.
class X11KeyGrabber final : public QObject, public KeyGrabber {
    Q_OBJECT
public:
    explicit X11KeyGrabber(QObject* parent = nullptr);
    ~X11KeyGrabber() override;

    bool isConnected() const { return connection_ != nullptr; }

    Result grab(const KeyCombination& combination) override;
    void ungrab(const KeyCombination& combination) override;
    void setReleaseHandler(std::function<void(const KeyCombination&)> handler) override;

private:
    struct Masks {
        std::uint16_t alt = 0, super = 0, numLock = 0, scrollLock = 0;
    };

    void readModifierMapping();
    std::uint16_t xModifiers(std::uint32_t modifiers) const;
    QList<std::uint16_t> lockVariants() const;
    void sendUngrab(const KeyCombination& combination);
    void readEvents();
    void pressed(std::uint8_t keycode, std::uint16_t state);
    void releasedKey(std::uint8_t keycode);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    Masks masks_;
    QList<KeyCombination> grabs_;
    std::optional<KeyCombination> down_; // pressed, not yet released
    std::function<void(const KeyCombination&)> onRelease_;
};

} // namespace karvo
