#include "Modules/PZWebEngineGraphics.h"

#include "Helpers/Utilities/PZLogTrace.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QScreen>

// Qt's own setter of the global share context; the web engine uses it too.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {
QOpenGLContext* g_placeholder = nullptr;
bool g_prepared = false;
const char kGLIntegrationVariable[] = "QT_XCB_GL_INTEGRATION";

void releasePlaceholder()
{
    if (qt_gl_global_share_context() == g_placeholder)
        qt_gl_set_global_share_context(nullptr);
    delete g_placeholder;
    g_placeholder = nullptr;
}
}  // namespace

void PZWebEngineGraphics::deferUntilFirstWebPage()
{
    // With an application object the start-up hooks have run already, and a
    // share context there is in use.
    if (QCoreApplication::instance() || qt_gl_global_share_context())
        return;
    // What the engine wants set before the application object, along with
    // its context; set later, Qt warns at the first web page.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Not created: the hooks see a share context and make none, and nothing
    // loads the GL driver.
    g_placeholder = new QOpenGLContext;
    qt_gl_set_global_share_context(g_placeholder);
    qAddPostRoutine(releasePlaceholder);
}

void PZWebEngineGraphics::prepare()
{
    if (g_prepared)
        return;
    g_prepared = true;
    if (drawsInSoftware()) {
        // Qt's X11 GL integration, chosen once on its first use: none, so
        // that the engine's look at what GL could do loads no driver. Set
        // only while it is read: programs started from here keep their GL.
        if (qEnvironmentVariableIsEmpty(kGLIntegrationVariable)) {
            qputenv(kGLIntegrationVariable, "none");
            (void)QOpenGLContext::supportsThreadedOpenGL();
            qunsetenv(kGLIntegrationVariable);
        }
        return;
    }
    if (!g_placeholder)
        return;
    // Made before the application object, it knows no screen yet.
    g_placeholder->setScreen(QGuiApplication::primaryScreen());
    g_placeholder->setFormat(QSurfaceFormat::defaultFormat());
    if (!g_placeholder->create())
        PZ_LOG_ERROR("the shared GL context could not be made; the web engine draws without it");
}

bool PZWebEngineGraphics::drawsInSoftware()
{
    // Another Qt Quick back end asked for by the user draws through GL.
    const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
    return backend.isEmpty() || backend == "software";
}

bool PZWebEngineGraphics::canLoadEngine()
{
    return qt_gl_global_share_context() || QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts);
}

bool PZWebEngineGraphics::isDeferred()
{
    return g_placeholder != nullptr;
}

bool PZWebEngineGraphics::isPrepared()
{
    return g_prepared;
}

bool PZWebEngineGraphics::hasGLContext()
{
    return g_placeholder && g_placeholder->isValid();
}
