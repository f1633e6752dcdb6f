// SPDX-License-Identifier: MIT
// Windows' standard streams and console (the files' calls are in platform_windows.cpp).
#include "base/platform.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>

#include <windows.h>

namespace inkturn::platform {
namespace {

HANDLE handleOf(int descriptor)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

UINT outputPage = 0, inputPage = 0;

void restoreConsole()
{
    if (outputPage != 0)
        SetConsoleOutputCP(outputPage);
    if (inputPage != 0)
        SetConsoleCP(inputPage);
}

} // namespace

bool openMissingStandardStreams()
{
    // The C library keeps 0 to 2 for the standard streams even in a program started without
    // them (the window): no file opened later takes their numbers.
    return false;
}

bool sameFile(int first, int second)
{
    BY_HANDLE_FILE_INFORMATION one{};
    BY_HANDLE_FILE_INFORMATION other{};
    // Consoles and pipes have no such information: they are not one file here.
    return GetFileInformationByHandle(handleOf(first), &one) &&
           GetFileInformationByHandle(handleOf(second), &other) &&
           one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

bool isTerminal(int descriptor)
{
    DWORD mode = 0;
    return GetConsoleMode(handleOf(descriptor), &mode) != 0;
}

int terminalColumns(int descriptor)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(handleOf(descriptor), &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

QString endOfInputKeys()
{
    return QStringLiteral("Ctrl+Z 再按回车");
}

QString manualPlace()
{
    // No manual pages on Windows: the installer puts the manual in the Start menu.
    return QStringLiteral("开始菜单里的“墨转 使用说明”");
}

void prepareStandardStreams()
{
    for (int descriptor : {0, 1, 2})
        _setmode(descriptor, _O_BINARY);
    if (!isTerminal(1) && !isTerminal(2) && !isTerminal(0))
        return;
    outputPage = GetConsoleOutputCP();
    inputPage = GetConsoleCP();
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    std::atexit(restoreConsole);
    // The progress line is redrawn with an escape sequence where the console takes the mode
    // that reads it (not before Windows 10); elsewhere it is cleared with spaces.
    DWORD mode = 0;
    const HANDLE error = handleOf(2);
    if (GetConsoleMode(error, &mode))
        SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void writeText(int descriptor, const QByteArray &utf8)
{
    std::FILE *const stream = descriptor == 1 ? stdout : stderr;
    const HANDLE handle = handleOf(descriptor);
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode)) {
        std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stream);
        std::fflush(stream);
        return;
    }
    // The C library, unbuffered on standard error, hands a console a character's bytes apart, and
    // a Chinese console reads them in its own code page: the console's own call takes the text
    // whole, as UTF-16.
    std::fflush(stream);
    const QString text = QString::fromUtf8(utf8);
    const auto *next = reinterpret_cast<const wchar_t *>(text.utf16());
    auto left = DWORD(text.size());
    while (left > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(handle, next, left, &written, nullptr) || written == 0)
            return;
        next += written;
        left -= written;
    }
}

bool drawsEscapes(int descriptor)
{
    DWORD mode = 0;
    return GetConsoleMode(handleOf(descriptor), &mode) &&
           (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

} // namespace inkturn::platform
