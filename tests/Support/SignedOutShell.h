#pragma once
// A signed-out shell on a fresh home folder, launched as at start-up, with
// its sign-in window at hand. Header-only: the support folder is not a test
// of its own.
#include "App/PZAppDelegate.h"
#include "App/PZUserStoryViewController.h"
#include "App/PZUserStoryWindowController.h"
#include "SDK/RiZevadoRED.h"
#include "Support/PrivateHome.h"

#include <memory>

struct SignedOutShell {
    PrivateHome home;
    std::unique_ptr<PZAppDelegate> app;
    SignedOutShell()
    {
        app = std::make_unique<PZAppDelegate>();
        app->applicationWillFinishLaunching();
        app->applicationDidFinishLaunching();
    }
    ~SignedOutShell()
    {
        if (app->binderSDK())
            app->binderSDK()->cleanup();
    }
    SignedOutShell(const SignedOutShell&) = delete;
    SignedOutShell& operator=(const SignedOutShell&) = delete;
    PZUserStoryWindowController* window() const { return app->userStoryWindowController(); }
    PZUserStoryViewController* view() const { return window()->userStoryViewController(); }
    qint32 state() const { return app->binderSDK()->userState(); }
};
