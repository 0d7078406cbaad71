#include "startprompter.h"

#include <QCoreApplication>
#include <cstdio>

StartPrompter::StartPrompter()
{
    setPrompter(this);
}

StartPrompter::~StartPrompter()
{
    setPrompter(nullptr);
}

PromptAnswer StartPrompter::ask(const QString& text, const QString& title, PromptIcon, PromptButtons, QWidget*)
{
    if (m_message.isEmpty()) {
        m_message = title + QStringLiteral(": ") + text;
        // A message once the event loop runs (a window that failed to open) ends it too.
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    }
    return PromptAnswer::Cancel;
}

int StartPrompter::fail() const
{
    // One line: the bench reads the child's first line only.
    QString line = m_message;
    line.replace(u'\n', u' ');
    std::printf("failed %s\n", qPrintable(line.simplified()));
    std::fflush(stdout);
    return 1;
}
