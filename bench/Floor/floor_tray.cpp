// A minimal Qt program with a tray icon. It writes the lines the benches wait
// for into the file RAVELO_TEST_TRACER_OUT names, as ravelo's test tracer does:
// "status item shown" once the icon is shown, "event loop running" at the
// loop's first turn; then it idles until killed.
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
}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap picture(22, 22);
    picture.fill(Qt::transparent);
    QPainter(&picture).fillRect(4, 4, 14, 14, Qt::black);
    QSystemTrayIcon icon{QIcon(picture)};
    icon.show();
    trace("status item shown");
    QTimer::singleShot(0, [] { trace("event loop running"); });
    return app.exec();
}
