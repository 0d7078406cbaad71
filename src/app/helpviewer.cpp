/*
 * Shows a help file, a Qt binary resource, as a list of topics with a search box beside a text
 * browser. openFile() registers the file under kRoot and reads its index into m_topics, from which
 * the contents, the search and the page lookups work. listTopics() fills the list, and showTopic()
 * loads a page and marks its row. Picking a row calls showTopic() in turn, so code that changes
 * the list blocks its signals first.
 */
#include "helpviewer.h"

#include "common/placement.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QResource>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kRoot = QStringLiteral("/sorvihelp");
const QString kHelpOnHelp = QStringLiteral("helponhelp.html");
const QString kSearchPage = QStringLiteral("search.html");

QString readText(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty text, so openFile() finds no topics in an index
    // that is not there.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

HelpViewer::HelpViewer(QWidget* owner)
    : QWidget(owner, Qt::Window),
      txtSearch(new QLineEdit),
      lstTopics(new QListWidget),
      txtTopic(new QTextBrowser),
      lblList(new QLabel(QStringLiteral("&Contents")))
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Sorvi Help"));
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setPlaceholderText(QStringLiteral("Search for words"));
    txtSearch->setClearButtonEnabled(true);
    lstTopics->setObjectName(QStringLiteral("lstTopics"));
    txtTopic->setObjectName(QStringLiteral("txtTopic"));
    txtTopic->setAccessibleName(QStringLiteral("Topic"));
    txtTopic->setOpenExternalLinks(false);
    lblList->setObjectName(QStringLiteral("lblList"));
    lblList->setBuddy(lstTopics);
    // The box shows its purpose only while empty.
    txtSearch->setAccessibleName(QStringLiteral("Search for words"));

    auto* side = new QWidget;
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(txtSearch);
    sideLayout->addWidget(lblList);
    sideLayout->addWidget(lstTopics);
    auto* splitter = new QSplitter;
    splitter->addWidget(side);
    splitter->addWidget(txtTopic);
    splitter->setStretchFactor(1, 3);
    // Wide enough for the longest topic title ("Where your data lives and how to back it up").
    splitter->setSizes({twipsToPixelsX(4600), twipsToPixelsX(7800)});
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(splitter);
    resize(twipsToPixels(12400, 8000));

    // Opened from the keyboard (F1), closed from it too: Esc, or the desktop's Close key.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    connect(new QShortcut(QKeySequence::Close, this), &QShortcut::activated, this, &QWidget::close);

    connect(txtSearch, &QLineEdit::returnPressed, this, &HelpViewer::runSearch);
    // Emptying the box brings the contents back at once; words typed into it are searched only on
    // Enter.
    connect(txtSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.trimmed().isEmpty())
            listTopics({});
    });
    connect(lstTopics, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // The item is null when the list has no current row any more.
        if (item)
            showTopic(item->data(Qt::UserRole).toString());
    });
}

HelpViewer::~HelpViewer()
{
    closeFile();
}

void HelpViewer::closeFile()
{
    // The path and root must be the same pair as at registration, so m_path is cleared only
    // afterwards. An empty m_path means nothing is registered.
    if (!m_path.isEmpty())
        QResource::unregisterResource(m_path, kRoot);
    m_path.clear();
    m_topics.clear();
}

bool HelpViewer::openFile(const QString& path)
{
    // Asking for the open file again costs nothing. After a failure m_path is empty, so the same
    // path is tried afresh.
    if (path == m_path && isFileOpen())
        return true;
    closeFile();
    if (QFileInfo::exists(path) && QResource::registerResource(path, kRoot)) {
        m_path = path;
        const QString index = readText(QStringLiteral(":") + kRoot + QStringLiteral("/topics.txt"));
        for (const QString& line : index.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(QLatin1Char('\t'));
            // An index line is a page's file name, a tab and its title; lines of another shape are
            // skipped.
            if (parts.size() != 2)
                continue;
            QTextDocument doc;
            // The page is reduced to plain text so that a search does not match tags, and lowered
            // in case because search() lowers the keyword.
            doc.setHtml(readText(QStringLiteral(":") + kRoot + QLatin1Char('/') + parts[0]));
            m_topics.append({parts[0].trimmed(), parts[1].trimmed(), doc.toPlainText().toLower()});
        }
    }
    // Covers a missing file, one Qt cannot register, and one whose index gives no topics. The last
    // is already registered, so closeFile() has to undo that.
    if (m_topics.isEmpty()) {
        closeFile();
        txtTopic->setHtml(QStringLiteral("<h2>Help cannot be shown</h2><p>The help file <b>%1</b> "
                                         "is missing or cannot be read.</p>")
                              .arg(path.toHtmlEscaped()));
        lstTopics->clear();
        return false;
    }
    listTopics({});
    return true;
}

void HelpViewer::listTopics(const QStringList& files)
{
    // Empty search box: the whole contents; else the topics found, best first.
    const bool searching = !txtSearch->text().trimmed().isEmpty();
    const QSignalBlocker block(lstTopics);
    lstTopics->clear();
    // Alt+C leads to the list under either caption.
    lblList->setText(searching ? QStringLiteral("Topi&cs found: %1").arg(files.size())
                               : QStringLiteral("&Contents"));
    QStringList shown = files;
    // Without a search the argument is ignored and every topic is listed in index order, which is
    // why callers pass an empty list for the contents.
    if (!searching) {
        shown.clear();
        for (const Topic& t : m_topics)
            shown.append(t.file);
    }
    // The outer loop runs over the wanted files, not over m_topics, so that search results keep
    // their ranking.
    for (const QString& file : shown) {
        for (const Topic& t : m_topics) {
            if (t.file != file)
                continue;
            auto* item = new QListWidgetItem(t.title, lstTopics);
            item->setData(Qt::UserRole, t.file);
        }
    }
}

void HelpViewer::showTopic(const QString& file)
{
    if (!isFileOpen())
        return;
    // Loaded by address, not as text, so that relative links and pictures in the page resolve
    // inside the help file.
    txtTopic->setSource(QUrl(QStringLiteral("qrc:") + kRoot + QLatin1Char('/') + file));
    for (int i = 0; i < lstTopics->count(); ++i) {
        if (lstTopics->item(i)->data(Qt::UserRole).toString() == file) {
            // Without the block, marking the row would call showTopic() again. A page that is not
            // in the list leaves the selection as it was.
            const QSignalBlocker block(lstTopics);
            lstTopics->setCurrentRow(i);
        }
    }
}

QString HelpViewer::currentTopic() const
{
    // For "qrc:/sorvihelp/filter.html" this gives "filter.html". It asks the browser, not the
    // list, so it also holds after a link was followed.
    return QFileInfo(txtTopic->source().path()).fileName();
}

void HelpViewer::showContents()
{
    if (!isFileOpen())
        return;
    txtSearch->clear();
    // clear() refills the list through textChanged only if the box held text; this call covers a
    // box that was already empty.
    listTopics({});
    // openFile() closes a file that yields no topics, so an open one has a first topic.
    showTopic(m_topics.first().file);
}

void HelpViewer::showTopicPage(const QString& file)
{
    if (!isFileOpen())
        return;
    // A page the index does not name would come up as an error in the browser; the first topic is
    // shown instead.
    const bool known = std::any_of(m_topics.cbegin(), m_topics.cend(), [&](const Topic& t) { return t.file == file; });
    txtSearch->clear();
    listTopics({});
    showTopic(known ? file : m_topics.first().file);
}

void HelpViewer::showHelpOnHelp()
{
    if (!isFileOpen())
        return;
    txtSearch->clear();
    listTopics({});
    showTopic(kHelpOnHelp);
}

void HelpViewer::showSearch(const QString& keyword)
{
    if (!isFileOpen())
        return;
    txtSearch->setText(keyword);
    if (keyword.trimmed().isEmpty()) {
        listTopics({});
        showTopic(kSearchPage);
    } else {
        // Setting the text does not send returnPressed, so the search is started by hand.
        runSearch();
    }
    txtSearch->setFocus();
}

QStringList HelpViewer::search(const QString& keyword) const
{
    // Blanks are trimmed and runs of them joined: "  Life   LIST " becomes "life list", with the
    // words "life" and "list".
    const QString phrase = keyword.simplified().toLower();
    const QStringList words = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    // Topics holding every word; those with the whole phrase in the title, then in the
    // text, come first, then the ones that use the words most.
    struct Hit {
        int rank;
        qsizetype uses;
        QString file;
    };
    QList<Hit> hits;
    for (const Topic& t : m_topics) {
        const QString title = t.title.toLower();
        qsizetype uses = 0;
        bool all = true;
        for (const QString& w : words) {
            // Counts parts of words too: "list" is also found in "checklists". One word with no
            // match in text or title rules the topic out.
            const qsizetype n = t.text.count(w) + title.count(w);
            all = all && n > 0;
            uses += n;
        }
        if (!all)
            continue;
        // For "life list", a title holding exactly that gets 0, a text holding it 1, and a topic
        // with the two words apart 2.
        const int rank = title.contains(phrase) ? 0 : t.text.contains(phrase) ? 1 : 2;
        hits.append({rank, uses, t.file});
    }
    // Rank goes before use: rank 0 with 3 uses comes ahead of rank 1 with 40. Equal hits stay in
    // index order because the sort is stable.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.uses > b.uses;
    });
    QStringList found;
    for (const Hit& h : hits)
        found.append(h.file);
    return found;
}

void HelpViewer::runSearch()
{
    const QStringList found = search(txtSearch->text());
    listTopics(found);
    if (found.isEmpty()) {
        // The typed words are escaped, or a "<" in them would be read as markup.
        txtTopic->setHtml(QStringLiteral("<p>No topic holds <b>%1</b>. Try fewer or shorter words.</p>")
                              .arg(txtSearch->text().toHtmlEscaped()));
        return;
    }
    // The list is sorted best first, so this opens the best match.
    showTopic(found.first());
}
