#pragma once
// An Xvfb of the test's own on a free display, so that no other test's windows
// lie on the screen. Started before the application connects.
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class PrivateXServer {
public:
    explicit PrivateXServer(const std::string& screen, const std::string& extraArguments = {})
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                         "-nolisten", "tcp"};
        size_t start = 0;
        while (start < extraArguments.size()) {
            const size_t end = extraArguments.find(' ', start);
            const std::string word = extraArguments.substr(start, end == std::string::npos ? end : end - start);
            if (!word.empty())
                args.push_back(word);
            start = end == std::string::npos ? extraArguments.size() : end + 1;
        }
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~PrivateXServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Empty when the server did not start.
    const std::string& display() const { return m_display; }
    // The server's process, -1 when none was started.
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};
