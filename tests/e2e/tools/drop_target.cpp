// SPDX-License-Identifier: GPL-3.0-or-later
// The preview tests' drop target: a window that accepts dropped files, as a file manager or
// a chat does. For each drop it copies the file it was given into the output folder and logs
// "drop <copy> <mime types>"; "ready" on stdout once the window is on screen, "over" once a
// drag over it has been accepted (the answer is on its way to the drag's source).
//
//   drop_target --out <folder> --log <file> --rect X,Y,W,H [--refuse]

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class Target : public QWidget {
public:
    Target(QString out, QString log, bool refuse)
        : out_(std::move(out)), log_(std::move(log)), refuse_(refuse) {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("Karvo drop target"));
        announce_.setSingleShot(true);
        announce_.setInterval(0);
        connect(&announce_, &QTimer::timeout, this, [] {
            std::printf("over\n");
            std::fflush(stdout);
        });
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override {
        announced_ = false;
        if (!refuse_ && e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (refuse_ || !e->mimeData()->hasUrls())
            return;
        e->acceptProposedAction();
        if (announced_)
            return;
        announced_ = true;
        announce_.start(); // after the event, once the toolkit has sent the source its answer
    }
    void dropEvent(QDropEvent* e) override {
        const QMimeData* mime = e->mimeData();
        QString line = QStringLiteral("drop");
        for (const QUrl& url : mime->urls()) {
            const QString from = url.toLocalFile();
            const QString to = QDir(out_).filePath(QFileInfo(from).fileName());
            QFile::remove(to);
            line += QStringLiteral(" ") +
                    (QFile::copy(from, to) ? to : QStringLiteral("copy-failed:") + from);
        }
        line += QStringLiteral(" types=") + mime->formats().join(u',');
        line += QStringLiteral(" urilist=") +
                QString::fromUtf8(mime->data(QStringLiteral("text/uri-list")).toPercentEncoding());
        e->acceptProposedAction();
        QFile log(log_);
        if (log.open(QIODevice::WriteOnly | QIODevice::Append))
            log.write((line + u'\n').toUtf8());
    }

private:
    QString out_, log_;
    bool refuse_;
    bool announced_ = false;
    QTimer announce_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const char* name) {
        const qsizetype i = args.indexOf(QString::fromLatin1(name));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
    };
    const QStringList g = option("--rect").split(u',');
    if (g.size() != 4)
        return 2;
    Target target(option("--out"), option("--log"), args.contains(QStringLiteral("--refuse")));
    target.setGeometry(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt());
    target.show();
    QTimer::singleShot(0, &target, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
