// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrivacySettings.h"

#include <gtest/gtest.h>

using namespace karvo;

// Checks which command opens the privacy page for a desktop name: the list ubuntu:GNOME counts as
// GNOME, while GNOMEish, which merely begins with it, gives an empty command.
TEST(PrivacySettings, TheDesktopsThatHaveAPage) {
    EXPECT_EQ(privacySettingsCommand(QStringLiteral("ubuntu:GNOME")),
              (QStringList{QStringLiteral("gnome-control-center"), QStringLiteral("privacy")}));
    EXPECT_EQ(privacySettingsCommand(QStringLiteral("KDE")).value(0),
              QStringLiteral("systemsettings"));
    for (const char* other : {"", "XFCE", "X-Cinnamon", "openbox", "GNOMEish"})
        EXPECT_TRUE(privacySettingsCommand(QString::fromLatin1(other)).isEmpty()) << other;
}
