// SPDX-License-Identifier: GPL-3.0-or-later
// Known text on the test desktop: a borderless window at a given place showing the given
// lines in DejaVu Sans, drawn in the monitor's device pixels (`--scale`). Once it is on
// screen it prints the root-pixel centre of each word ("word TEXT X Y"), its own frame
// ("window X Y WIDTH HEIGHT") and then "ready".
// It runs until it is killed or the X server goes away.

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

struct Layout {
    QFont font;
    int margin = 0;
    int lineHeight = 0;
};

class TextWindow final : public QWidget {
public:
    TextWindow(QStringList lines, Layout layout)
        : lines_(std::move(lines)), layout_(std::move(layout)) {
        setWindowFlags(Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint |
                       Qt::WindowStaysOnTopHint);
        const QFontMetrics m(layout_.font);
        int width = 0;
        for (const QString& line : lines_)
            width = std::max(width, m.horizontalAdvance(line));
        resize(width + 2 * layout_.margin,
               static_cast<int>(lines_.size()) * layout_.lineHeight + 2 * layout_.margin);
    }

    void printWords() const {
        const QFontMetrics m(layout_.font);
        for (int i = 0; i < lines_.size(); ++i) {
            const QString& line = lines_[i];
            const int y =
                geometry().top() + layout_.margin + i * layout_.lineHeight + layout_.lineHeight / 2;
            qsizetype start = 0;
            for (const QString& word : line.split(u' ')) {
                const int x = geometry().left() + layout_.margin +
                              m.horizontalAdvance(line.left(start)) + m.horizontalAdvance(word) / 2;
                std::printf("word %s %d %d\n", qPrintable(word), x, y);
                start += word.size() + 1;
            }
        }
        const QRect g = geometry();
        std::printf("window %d %d %d %d\n", g.x(), g.y(), g.width(), g.height());
        std::printf("ready\n");
        std::fflush(stdout);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setFont(layout_.font);
        p.setPen(QColor(20, 20, 20));
        const QFontMetrics m(layout_.font);
        for (int i = 0; i < lines_.size(); ++i) {
            const int top = layout_.margin + i * layout_.lineHeight;
            const int baseline = top + (layout_.lineHeight + m.ascent() - m.descent()) / 2;
            p.drawText(layout_.margin, baseline, lines_[i]);
        }
        if (!printed_) {
            printed_ = true;
            // After this frame has reached the server.
            QTimer::singleShot(100, this, [this] { printWords(); });
        }
    }

private:
    QStringList lines_;
    Layout layout_;
    bool printed_ = false;
};

} // namespace

int main(int argc, char** argv) {
    // Device pixels as given: no scaling of our own.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_SCALE_FACTOR");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 5 || args[0] != u"--at" || args[3] != u"--scale") {
        std::fprintf(stderr, "usage: text_window --at X Y --scale S LINE...\n");
        return 2;
    }
    const int x = args[1].toInt();
    const int y = args[2].toInt();
    const int scale = std::max(1, args[4].toInt());
    Layout layout;
    layout.font = QFont(QStringLiteral("DejaVu Sans"));
    layout.font.setPixelSize(18 * scale);
    layout.margin = 16 * scale;
    layout.lineHeight = 30 * scale;
    TextWindow window(args.mid(5), layout);
    window.move(x, y);
    window.show();
    return app.exec();
}
