#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QTextBrowser;

// The help viewer: a contents list with a search box beside the topic being read. The
// help file is a Qt binary resource (rcc --binary) holding HTML topics and topics.txt,
// one "file<TAB>title" line per topic in contents order.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* owner = nullptr);
    ~HelpViewer() override;

    // Opens path unless it is the open file. False (and a page saying so) when it
    // cannot be read as a help file.
    bool openFile(const QString& path);
    bool isFileOpen() const { return !m_topics.isEmpty(); }

    void showContents();
    // A topic by file name ("sighting.html"); the contents when the file has no such topic.
    void showTopicPage(const QString& file);
    void showHelpOnHelp();
    // The search page with keyword in the search box (empty: the box waits for one).
    void showSearch(const QString& keyword);
    // Topics whose title or text holds every word of keyword, best first; file names.
    QStringList search(const QString& keyword) const;
    // The topic shown, as its file name ("sighting.html").
    QString currentTopic() const;

    QLineEdit* txtSearch;
    QListWidget* lstTopics;
    QTextBrowser* txtTopic;
    QLabel* lblList;

private:
    struct Topic {
        QString file;
        QString title;
        QString text;   // plain text, lower case, for the search
    };
    void closeFile();
    void listTopics(const QStringList& files);
    void showTopic(const QString& file);
    void runSearch();

    QString m_path;
    QString m_root;
    QList<Topic> m_topics;
};
