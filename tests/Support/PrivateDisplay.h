#pragma once
// For a test's main(), before the application exists: a private home and a
// private X server, both gone with it. Header-only: the support folder is not
// a test of its own.
#include "Support/PrivateHome.h"
#include "Support/SpawnedServer.h"

#include <QTemporaryDir>
#include <cstdio>

class PrivateDisplay {
public:
    // False, with the reason on the error channel, when the X server did not start.
    bool start()
    {
        usePrivateHome(m_home.path());
        QString error;
        if (startTestDisplay(m_display, &error))
            return true;
        fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    QString homePath() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
    SpawnedServer m_display;
};
