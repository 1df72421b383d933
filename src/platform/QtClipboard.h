// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/OutcomeServices.h"

namespace karvo {

// QGuiApplication's clipboard (the CLIPBOARD selection, not the primary one).
class QtClipboard final : public Clipboard {
public:
    void clear() override;
    void setPng(const QByteArray& png) override;
    void setText(const QString& text) override;
};

} // namespace karvo
