// A minimal Qt program with a tray icon. It writes the lines the benches wait
// for into the file RAVELO_TEST_TRACER_OUT names, as ravelo's test tracer does:
// "status item shown" once the icon is shown, "status item painted" on the
// loop's turn after the tray icon's first paint (seen as ravelo sees its own),
// "event loop running" at the loop's first turn; then it idles until killed.
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {
void trace(const char* line)
{
    QFile out(qEnvironmentVariable("RAVELO_TEST_TRACER_OUT"));
    if (out.fileName().isEmpty() || !out.open(QIODevice::Append))
        return;
    out.write(line);
    out.write("\n");
}

// The first paint of the widget Qt draws an embedded tray icon in.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qstrcmp(watched->metaObject()->className(), "QSystemTrayIconSys") == 0) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, [] { trace("status item painted"); });
        }
        return false;
    }
};
}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap picture(22, 22);
    picture.fill(Qt::transparent);
    QPainter(&picture).fillRect(4, 4, 14, 14, Qt::black);
    QSystemTrayIcon icon{QIcon(picture)};
    FirstPaint firstPaint;
    app.installEventFilter(&firstPaint);
    icon.show();
    trace("status item shown");
    QTimer::singleShot(0, [] { trace("event loop running"); });
    return app.exec();
}
