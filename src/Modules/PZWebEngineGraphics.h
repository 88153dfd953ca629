#pragma once
// How the web engine draws. Linking the engine makes a GL share context, and
// so loads the GL driver, as the application object is built; deferring puts
// a placeholder in its place. The web windows draw in software (the engine
// composes pages into pictures the views paint), so the placeholder stays
// empty and no GL driver (its code and heap, which would stay after the last
// web window) is loaded. Only when the user has asked Qt Quick for another
// back end does the placeholder become a real context.
class PZWebEngineGraphics {
public:
    // Before the QApplication is made (it also sets AA_ShareOpenGLContexts,
    // which Qt wants set by then); later it changes nothing.
    static void deferUntilFirstWebPage();
    // Before making the first web page or view (the engine reads the choice as
    // it starts): Qt's X11 GL integration turned off for software drawing, or
    // for GL the placeholder made real on the primary screen. Once per run.
    // The web-view makers also ask Qt Quick for its software back end (this
    // library does not link Qt Quick).
    static void prepare();
    static bool drawsInSoftware();
    static bool isDeferred();
    // Whether the engine can be loaded in this run: the share context was
    // asked for before the application object (else the engine fails, or
    // crashes, when its library is loaded after it).
    static bool canLoadEngine();
    static bool isPrepared();
    // Whether the shared GL context was made (only outside software drawing).
    static bool hasGLContext();
};
