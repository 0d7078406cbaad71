#pragma once

#include "common/prompter.h"

// The start-up children's prompter: a message (a newer file, a lock held by another Sorvi)
// ends the child with that message, where a message box would wait for a click that never
// comes. It answers Cancel, the answer that changes nothing, and ends the event loop.
class StartPrompter : public Prompter {
public:
    StartPrompter();
    ~StartPrompter() override;

    PromptAnswer ask(const QString& text, const QString& title, PromptIcon icon, PromptButtons buttons,
                     QWidget* parent) override;
    void beep() override {}

    bool hasMessage() const { return !m_message.isEmpty(); }
    // Prints "failed <the first message>" as the child's one line; the exit code.
    int fail() const;

private:
    QString m_message;
};
