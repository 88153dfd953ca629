// A minimal web engine window on one static page (the file given), the floor
// of the web timeline's bench: what a window that shows the same first rows
// and nothing else costs in time and memory on this machine.
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QWebEngineView view;
    view.resize(1000, 700);
    view.setUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    view.show();
    return app.exec();
}
