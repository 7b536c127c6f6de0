/*
 * Reads one line from std::cin, with a prompt when standard input is a terminal. For a secret, a
 * scoped guard turns the echo off during the read and puts the saved settings back afterwards.
 * Piped input takes the same path without prompt or guard.
 */
#include "cli/SecretInput.h"

#include "common/QuillonError.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Restores the terminal even when reading fails.
class TEchoOff
{
public:
    TEchoOff()
    {
        // Fails when there are no terminal settings to read; the destructor then leaves everything
        // alone.
        FActive = tcgetattr(STDIN_FILENO, &FSaved) == 0;
        if (!FActive)
            return;
        termios quiet = FSaved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~TEchoOff()
    {
        if (!FActive)
            return;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &FSaved);
        // The user's Enter was not echoed, so the cursor is still on the prompt's line.
        std::fputs("\n", stderr);
    }

private:
    termios FSaved{};
    bool FActive = false;
};

} // namespace

QString ReadInputLine(const QString &prompt, bool secret)
{
    const bool terminal = isatty(STDIN_FILENO) == 1;
    if (terminal) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
    std::string line;
    bool read = false;
    if (terminal && secret) {
        TEchoOff quiet;
        read = bool(std::getline(std::cin, line));
    } else {
        read = bool(std::getline(std::cin, line));
    }
    // An empty line is valid input, and so is a last line without a line end; only a read that
    // gets nothing fails.
    if (!read)
        throw QuillonError(QStringLiteral("No input for \"%1\"").arg(prompt.trimmed()));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}
