#pragma once
// main() of the recorder's tests that talk to no service: a private home with
// the sound server's folder in it, an X server with two screens, and then the
// application and the tests that `makeTests` makes in it.
#include <QObject>

#include <functional>
#include <memory>

class RecorderDeskMain {
public:
    static int run(int argc, char** argv, const std::function<std::unique_ptr<QObject>()>& makeTests);
};
