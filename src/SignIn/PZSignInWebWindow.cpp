#include "SignIn/PZSignInWebWindow.h"

#include "Modules/PZWebEngineGraphics.h"

#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>

PZSignInWebWindow PZSignInWebWindow::create(QSize size)
{
    PZSignInWebWindow made;
    made.window = new QWidget(nullptr, Qt::Window);
    made.window->setAttribute(Qt::WA_DeleteOnClose, false);
    made.window->resize(size);
    auto* layout = new QVBoxLayout(made.window);
    layout->setContentsMargins(0, 0, 0, 0);
    PZWebEngineGraphics::prepare();
    made.view = new QWebEngineView(made.window);
    layout->addWidget(made.view);
    return made;
}
