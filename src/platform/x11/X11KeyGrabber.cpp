// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11KeyGrabber.h"

#include "shortcuts/Shortcut.h"

#include <xcb/xcb.h>
// xkb.h names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace karvo {
namespace {

// Key codes are evdev codes + 8 on every X server of today (the evdev keycode rules).
constexpr int xKeycodeOffset = 8;
// The keys that carry the modifiers, by their evdev positions.
constexpr int evdevLeftAlt = 56, evdevRightAlt = 100, evdevLeftMeta = 125, evdevRightMeta = 126,
              evdevNumLock = 69, evdevScrollLock = 70;

// xcb hands out replies, errors and events as malloc'ed blocks, which the caller must release with
// free() and not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

bool tracing() {
    static const bool on = qEnvironmentVariableIsSet("KARVO_TRACE");
    return on;
}

void trace(const char* what, int evdev) {
    if (tracing())
        std::fprintf(stderr, "karvo-trace: %s %d\n", what, evdev);
}

// Each step needs the one before: the extension must be present and the server must accept our XKB
// version before the flag can be asked for. The last reply carries the flags now in effect.
bool enableDetectableAutoRepeat(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!ext || !ext->present)
        return false;
    Reply<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    if (!use || !use->supported)
        return false;
    Reply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
        c,
        xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
        nullptr));
    return flags && (flags->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT);
}

} // namespace

X11KeyGrabber::X11KeyGrabber(QObject* parent) : QObject(parent) {
    int screenNumber = 0;
    // xcb_connect returns an object even on failure, which still has to be disconnected.
    // connection_ then stays null, so grab() fails and ungrab() does nothing.
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    root_ = it.data->root;
    // Without it a held key sends release-press pairs; readEvents drops those pairs too.
    enableDetectableAutoRepeat(c);
    readModifierMapping();
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11KeyGrabber::readEvents);
}

X11KeyGrabber::~X11KeyGrabber() {
    if (connection_)
        xcb_disconnect(connection_); // the server drops our grabs with the connection
}

void X11KeyGrabber::setReleaseHandler(std::function<void(const KeyCombination&)> handler) {
    onRelease_ = std::move(handler);
}

// Clearing masks_ first means a lock key without a modifier bit ends at 0, which lockVariants()
// skips, and a failed request leaves just the Alt and Super defaults.
void X11KeyGrabber::readModifierMapping() {
    masks_ = Masks{};
    Reply<xcb_get_modifier_mapping_reply_t> reply(xcb_get_modifier_mapping_reply(
        connection_, xcb_get_modifier_mapping(connection_), nullptr));
    if (reply) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
        const int perModifier = reply->keycodes_per_modifier;
        // The reply is a table of eight rows, one for each modifier bit, with perModifier key
        // codes in a row. Left Alt is 56 + 8 = 64; found in row 3 it gives 1 << 3 = 8, which is
        // Mod1. Unused slots hold 0 and match nothing.
        auto maskOf = [&](std::initializer_list<int> evdevCodes) -> std::uint16_t {
            for (int m = 0; m < 8; ++m)
                for (int k = 0; k < perModifier; ++k)
                    for (int e : evdevCodes)
                        if (codes[m * perModifier + k] == e + xKeycodeOffset)
                            return static_cast<std::uint16_t>(1u << m);
            return 0;
        };
        masks_.alt = maskOf({evdevLeftAlt, evdevRightAlt});
        masks_.super = maskOf({evdevLeftMeta, evdevRightMeta});
        masks_.numLock = maskOf({evdevNumLock});
        masks_.scrollLock = maskOf({evdevScrollLock});
    }
    // The usual places, for keymaps that put the keys elsewhere.
    if (!masks_.alt)
        masks_.alt = XCB_MOD_MASK_1;
    if (!masks_.super)
        masks_.super = XCB_MOD_MASK_4;
}

std::uint16_t X11KeyGrabber::xModifiers(std::uint32_t modifiers) const {
    std::uint16_t mask = 0;
    if (modifiers & shiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & ctrlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & altModifier)
        mask |= masks_.alt;
    if (modifiers & superModifier)
        mask |= masks_.super;
    return mask;
}

// X compares a passive grab with the exact modifier state, so a lock that is on would hide the
// key. With Caps Lock at 2, Num Lock at 16 and no Scroll Lock bit, the subsets give 0, 2, 16 and
// 18. Two locks on one bit count once.
QList<std::uint16_t> X11KeyGrabber::lockVariants() const {
    QList<std::uint16_t> locks = {XCB_MOD_MASK_LOCK};
    for (std::uint16_t m : {masks_.numLock, masks_.scrollLock})
        if (m && !locks.contains(m))
            locks << m;
    QList<std::uint16_t> variants;
    for (unsigned subset = 0; subset < (1u << locks.size()); ++subset) {
        std::uint16_t v = 0;
        for (qsizetype i = 0; i < locks.size(); ++i)
            if (subset & (1u << i))
                v |= locks[i];
        variants << v;
    }
    return variants;
}

KeyGrabber::Result X11KeyGrabber::grab(const KeyCombination& combination) {
    if (!connection_)
        return Result::failed;
    const int keycode = combination.evdevCode + xKeycodeOffset;
    // X key codes have eight bits. Evdev 247 gives 255, the last that fits; 248 would give 256,
    // which the cast below would cut to 0, the code for any key.
    if (keycode > 255)
        return Result::failed;
    const std::uint16_t mask = xModifiers(combination.modifiers);
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t lock : lockVariants())
        cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, mask | lock,
                                               static_cast<xcb_keycode_t>(keycode),
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    Result result = Result::grabbed;
    // The first error decides the result, and an access error means another client has the key.
    // The remaining cookies are still checked, so that their errors do not pile up in xcb.
    for (const xcb_void_cookie_t& cookie : cookies) {
        Reply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
        if (error && result == Result::grabbed)
            result = error->error_code == XCB_ACCESS ? Result::taken : Result::failed;
    }
    if (result != Result::grabbed) {
        // Some variants may be ours: give them back, the combination is not.
        sendUngrab(combination);
        // The ungrabs have no reply to wait for, so without a flush they could stay in the output
        // buffer.
        xcb_flush(connection_);
        trace(result == Result::taken ? "hotkey-taken" : "hotkey-failed", combination.evdevCode);
        return result;
    }
    grabs_ << combination;
    trace("hotkey-grabbed", combination.evdevCode);
    return result;
}

// Uses the same masks as grab(), one request for each lock variant. The requests are only queued:
// the caller has to flush or wait for a reply.
void X11KeyGrabber::sendUngrab(const KeyCombination& combination) {
    const std::uint16_t mask = xModifiers(combination.modifiers);
    for (std::uint16_t lock : lockVariants())
        xcb_ungrab_key(connection_,
                       static_cast<xcb_keycode_t>(combination.evdevCode + xKeycodeOffset), root_,
                       mask | lock);
}

void X11KeyGrabber::ungrab(const KeyCombination& combination) {
    if (!connection_ || !grabs_.removeOne(combination))
        return;
    sendUngrab(combination);
    // A round trip, so that the key is free when this returns.
    Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    // Once a combination is given up, the release of its key must not reach the handler.
    if (down_ == combination)
        down_.reset();
    trace("hotkey-ungrabbed", combination.evdevCode);
}

void X11KeyGrabber::readEvents() {
    if (xcb_connection_has_error(connection_)) {
        // The X server is gone; the application ends on its own connection's loss.
        notifier_->setEnabled(false);
        return;
    }
    // The queue is emptied into a list first, because a release can be judged only with the event
    // after it in view.
    std::vector<Reply<xcb_generic_event_t>> events;
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection_))
        events.emplace_back(e);
    for (size_t i = 0; i < events.size(); ++i) {
        const std::uint8_t type = events[i]->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(events[i].get());
            pressed(press->detail, press->state);
        } else if (type == XCB_KEY_RELEASE) {
            const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(events[i].get());
            // Without detectable auto-repeat a repeat is a release and a press at one instant.
            if (i + 1 < events.size() && (events[i + 1]->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto* next =
                    reinterpret_cast<const xcb_key_press_event_t*>(events[i + 1].get());
                if (next->detail == release->detail && next->time == release->time) {
                    // Skips the press along with the release, so down_ stays set and the handler
                    // waits for the real release.
                    ++i;
                    continue;
                }
            }
            releasedKey(release->detail);
        } else if (type == XCB_MAPPING_NOTIFY) {
            const auto* mapping =
                reinterpret_cast<const xcb_mapping_notify_event_t*>(events[i].get());
            if (mapping->request == XCB_MAPPING_MODIFIER) {
                // Grab again under the new modifier bits.
                const QList<KeyCombination> grabs = grabs_;
                // The order matters: ungrab under the old masks_, read the new ones, then grab.
                // Read first, the ungrabs would name the new bits and leave the old grabs in
                // place.
                for (const KeyCombination& g : grabs)
                    sendUngrab(g);
                readModifierMapping();
                // grab() appends each success itself, so keeping the old entries would list
                // combinations twice.
                grabs_.clear();
                for (const KeyCombination& g : grabs)
                    grab(g);
            }
        }
    }
    xcb_flush(connection_);
}

void X11KeyGrabber::pressed(std::uint8_t keycode, std::uint16_t state) {
    const std::uint16_t locks = XCB_MOD_MASK_LOCK | masks_.numLock | masks_.scrollLock;
    // Drops the lock bits and the mouse button bits above the low eight. Ctrl with Caps Lock, Num
    // Lock at 16 and the left button is 4 + 2 + 16 + 256 = 278, of which 4 remains.
    const std::uint16_t held = state & static_cast<std::uint16_t>(~locks) & 0xff;
    for (const KeyCombination& g : std::as_const(grabs_)) {
        if (g.evdevCode + xKeycodeOffset == keycode && xModifiers(g.modifiers) == held) {
            trace("hotkey-press", g.evdevCode);
            down_ = g;
            return;
        }
    }
}

// Modifiers are not compared, since the user may let go of Ctrl before the key. A release with no
// recorded press, as after ungrab(), is ignored.
void X11KeyGrabber::releasedKey(std::uint8_t keycode) {
    if (!down_ || down_->evdevCode + xKeycodeOffset != keycode)
        return;
    // Copied and cleared before the call, so the handler may itself call grab() or ungrab()
    // without disturbing the combination it was given.
    const KeyCombination combination = *down_;
    down_.reset();
    trace("hotkey-release", combination.evdevCode);
    if (onRelease_)
        onRelease_(combination);
}

} // namespace karvo
