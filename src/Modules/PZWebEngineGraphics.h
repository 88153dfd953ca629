#pragma once
// The GL context the web engine shares its pictures through. Linking the
// engine makes one, and so loads the GL driver, as the application object is
// built; deferring puts a placeholder in its place that becomes real only when
// the first web page is made, so a run that never opens a web window never
// pays for GL.
class PZWebEngineGraphics {
public:
    // Before the QApplication is made (it also sets AA_ShareOpenGLContexts,
    // which Qt wants set by then); later it changes nothing.
    static void deferUntilFirstWebPage();
    // Before making a web page or view: makes the placeholder real, on the
    // primary screen. Does nothing when not deferred or already done.
    static void prepare();
    static bool isDeferred();
    // Whether the engine can be loaded in this run: the share context was
    // asked for before the application object (else the engine fails, or
    // crashes, when its library is loaded after it).
    static bool canLoadEngine();
    static bool isPrepared();
};
