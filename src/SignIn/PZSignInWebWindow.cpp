#include "SignIn/PZSignInWebWindow.h"

#include "Modules/PZWebEngineGraphics.h"

#include <QQuickWindow>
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
    // Also over the GL the engine asks for when it is linked into a program
    // before its application object; read as the first view is made.
    if (PZWebEngineGraphics::drawsInSoftware() && QQuickWindow::sceneGraphBackend() != QLatin1String("software"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    made.view = new QWebEngineView(made.window);
    layout->addWidget(made.view);
    return made;
}
