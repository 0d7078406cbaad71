/*
 * Shows the program's messages and questions through one replaceable Prompter. The free functions
 * choose wording, title, icon and buttons, then call ask() on whatever prompter() returns at that
 * moment. Unless another object is installed, that is a modal QMessageBox, so the call returns
 * only after the user has answered.
 */
#include "prompter.h"

#include "data/errors.h"

#include <QApplication>
#include <QMessageBox>

namespace {

class MessageBoxPrompter : public Prompter {
public:
    PromptAnswer ask(const QString& text, const QString& title, PromptIcon icon,
                     PromptButtons buttons, QWidget* parent) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(title.isEmpty() ? kProgramName : title);
        box.setText(text);
        box.setIcon(toQt(icon));
        if (buttons == PromptButtons::OkCancel) {
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
        } else {
            box.setStandardButtons(QMessageBox::Ok);
        }
        // Escape or the window's close button counts as Cancel in an OK/Cancel box, so confirm()
        // then returns false; with OK as the sole button it counts as OK.
        return box.exec() == QMessageBox::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
    }

    void beep() override { QApplication::beep(); }

private:
    static QMessageBox::Icon toQt(PromptIcon icon)
    {
        switch (icon) {
        case PromptIcon::Information: return QMessageBox::Information;
        case PromptIcon::Question: return QMessageBox::Question;
        case PromptIcon::Critical: return QMessageBox::Critical;
        case PromptIcon::None: break;
        }
        return QMessageBox::NoIcon;
    }
};

// Not owned: whoever installs a prompter must keep it alive until setPrompter() is called again.
Prompter* g_installed = nullptr;

} // namespace

Prompter& prompter()
{
    // Built on the first call, not at program start.
    static MessageBoxPrompter boxes;
    return g_installed ? *g_installed : boxes;
}

void setPrompter(Prompter* p)
{
    g_installed = p;
}

void showInformation(const QString& title, const QString& text, QWidget* parent)
{
    prompter().ask(text, title, PromptIcon::Information, PromptButtons::Ok, parent);
}

bool confirm(const QString& title, const QString& text, PromptIcon icon, QWidget* parent)
{
    return prompter().ask(text, title, icon, PromptButtons::OkCancel, parent) == PromptAnswer::Ok;
}

void showFailure(const std::exception& error, QWidget* parent)
{
    // The dynamic type decides: a SorviError caught as std::exception still shows its own number
    // and text, while another exception, such as std::bad_alloc, has its what() text put in
    // brackets behind the internal error's message.
    const auto* known = dynamic_cast<const SorviError*>(&error);
    const QString text = known ? standardMessage(known->number(), known->text())
                               : standardMessage(ErrInternal, QStringLiteral("%1 (%2)").arg(errorText(ErrInternal),
                                                                                          QString::fromLocal8Bit(error.what())));
    prompter().ask(text, kProgramName, PromptIcon::None, PromptButtons::Ok, parent);
}

QString reportFailureText(const SorviError& error)
{
    return QStringLiteral("Error ") + standardMessage(error.number(), error.text());
}

void showReportFailure(const SorviError& error, QWidget* parent)
{
    prompter().ask(reportFailureText(error), QStringLiteral("Report Error"), PromptIcon::Critical,
                   PromptButtons::Ok, parent);
}
