// A native Wayland window in one colour (red green blue as arguments), for a
// test that looks for it in a picture of the screen. Prints "shown" once the
// compositor has shown it and ends when its input closes.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

class ColourWindow : public QRasterWindow {
public:
    explicit ColourWindow(const QColor& colour)
        : m_colour(colour)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(QPoint(0, 0), size()), m_colour);
        if (!m_told) {
            m_told = true;
            std::printf("shown\n");
            std::fflush(stdout);
        }
    }

private:
    QColor m_colour;
    bool m_told = false;
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication app(argc, argv);
    if (argc < 4)
        return 2;
    ColourWindow window(QColor(atoi(argv[1]), atoi(argv[2]), atoi(argv[3])));
    window.setTitle(QStringLiteral("colour"));
    window.resize(600, 400);
    window.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
