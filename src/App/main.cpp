#include "Platform/UserDefaults.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("WebKitDeveloperExtras"));
    UserDefaults::standardUserDefaults()->synchronize();
    QApplication app(argc, argv);
    return 0;
}
