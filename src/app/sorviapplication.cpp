#include "sorviapplication.h"

#include "common/prompter.h"
#include "data/errors.h"

namespace {

void report(const std::exception& error)
{
    // While one failure is shown, the same fault repeating (a paint, say) adds no more.
    static bool reporting = false;
    if (reporting)
        return;
    reporting = true;
    showFailure(error, QApplication::activeWindow());
    reporting = false;
}

} // namespace

SorviApplication::SorviApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool SorviApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        report(error);
    } catch (...) {
        report(SorviError(ErrInternal));
    }
    return false;
}
