// The floor of the popover's search bench: a minimal Qt program with a line
// edit over a list view of --binders names made as the bench's account names
// its binders. A quarter of a second after the last keystroke, as the popover
// waits, the names holding the text are handed to the list. It writes "ready"
// into the file RAVELO_TEST_TRACER_OUT names once shown, then idles until killed.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    int binders = 10000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--binders")
            binders = std::atoi(argv[i + 1]);
    }
    QApplication app(argc, argv);
    const QStringList words{"Plan", "Review", "Design", "Budget", "Launch", "Sales", "Roadmap", "Hiring", "Ops", "Team"};
    QStringList names;
    names.reserve(binders);
    for (int w = 0; w < words.size(); ++w) {
        for (int i = 1; i <= binders / words.size(); ++i)
            names << QStringLiteral("%1 %2").arg(words.at(w)).arg(i);
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor search"));
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* list = new QListView(&window);
    auto* model = new QStringListModel(&window);
    list->setUniformItemSizes(true);
    list->setModel(model);
    layout->addWidget(field);
    layout->addWidget(list, 1);
    QTimer pause;
    pause.setSingleShot(true);
    // As the popover's: the pause as long as it says.
    pause.setTimerType(Qt::PreciseTimer);
    pause.setInterval(250);
    QObject::connect(field, &QLineEdit::textEdited, &pause, qOverload<>(&QTimer::start));
    QObject::connect(&pause, &QTimer::timeout, &window, [&] {
        const QString key = field->text();
        QStringList matches;
        for (const QString& name : std::as_const(names)) {
            if (name.contains(key, Qt::CaseInsensitive))
                matches << name;
        }
        model->setStringList(matches);
    });
    window.setGeometry(100, 100, 420, 640);
    window.show();
    QTimer::singleShot(500, &window, [] {
        QFile out(qEnvironmentVariable("RAVELO_TEST_TRACER_OUT"));
        if (out.open(QIODevice::Append))
            out.write("ready\n");
    });
    return app.exec();
}
