#pragma once

#include <QString>
#include <exception>

class QWidget;
class SorviError;

enum class PromptIcon { None, Information, Question, Critical };
enum class PromptButtons { Ok, OkCancel };
enum class PromptAnswer { Ok, Cancel };

// Every message box and beep of the program goes through the current prompter, so tests
// can record and answer them.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual PromptAnswer ask(const QString& text, const QString& title, PromptIcon icon,
                             PromptButtons buttons, QWidget* parent) = 0;
    virtual void beep() = 0;
};

// The current prompter: a QMessageBox one unless setPrompter() installed another.
Prompter& prompter();
// Installs p (not owned); nullptr restores the QMessageBox one.
void setPrompter(Prompter* p);

// The program's name, the title of messages that give none (inline: see kBaseQuery).
inline const QString kProgramName = QStringLiteral("Sorvi");

// Validation and "found nothing" messages: information icon, OK.
void showInformation(const QString& title, const QString& text, QWidget* parent = nullptr);
// A destructive action asks first: OK/Cancel; true for OK.
bool confirm(const QString& title, const QString& text, PromptIcon icon, QWidget* parent = nullptr);
// The standard failure message: " N - text", title "Sorvi", no icon, OK. An exception
// that is no SorviError shows as " 51 - Internal error (what it says)".
void showFailure(const std::exception& error, QWidget* parent = nullptr);
// The life-list windows' failure message: "Error  N - text", "Report Error", critical.
void showReportFailure(const SorviError& error, QWidget* parent = nullptr);
// "Error " + the standard message: the text showReportFailure shows.
QString reportFailureText(const SorviError& error);
