#include "windowapplication.h"

#include "sorviapplication.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kNoDisplayStatus = 1;
const char* const kAdvice = "start it in a desktop session (sorvi-report and sorvi-import need none)";

// Qt's own options that choose where the windows go: -platform NAME, -display NAME.
bool namesAPlatform(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-')
            continue;
        arg += arg[1] == '-' ? 2 : 1;
        for (const char* option : {"platform", "display"}) {
            const size_t n = std::strlen(option);
            if (std::strncmp(arg, option, n) == 0 && (arg[n] == '\0' || arg[n] == '='))
                return true;
        }
    }
    return false;
}

bool isSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

[[noreturn]] void noWindows(const char* why)
{
    std::fprintf(stderr, "sorvi: %s; %s.\n", why, kAdvice);
    std::fflush(stderr);
    std::_Exit(kNoDisplayStatus);
}

QtMessageHandler qtHandler = nullptr;

// While the application object is made, a fatal message means no platform could start
// (a display that is set but does not answer): Qt would abort with a core.
void startingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg)
        noWindows("no display answers, so no window can open");
    qtHandler(type, context, message);
}

} // namespace

std::unique_ptr<QCoreApplication> makeWindowApplication(int& argc, char** argv)
{
    if (!namesAPlatform(argc, argv) && !isSet("QT_QPA_PLATFORM") && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"))
        noWindows("there is no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    qtHandler = qInstallMessageHandler(startingHandler);
    auto app = std::make_unique<SorviApplication>(argc, argv);
    qInstallMessageHandler(qtHandler);
    return app;
}
