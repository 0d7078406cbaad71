/*
 * Copies the stored names into a list once, at construction, then lets the user step through the
 * entries that contain a typed word. The list's current row links the parts: a search or a click
 * moves it, and GoTo passes its text to the names window. The index of the last match is kept so
 * that Find Next can go on from there. The controls have to exist before the list is filled.
 */
#include "frmfind2.h"

#include "frmname.h"

#include "common/appstate.h"
#include "common/childwindow.h"
#include "common/fieldentry.h"
#include "common/namedbutton.h"
#include "common/placement.h"
#include "common/prompter.h"
#include "data/errors.h"
#include "data/recordset.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

FrmFind2::FrmFind2(FrmName* names, QWidget* parent) : QDialog(parent), m_names(names)
{
    setObjectName(QStringLiteral("frmFind2"));
    setWindowTitle(QStringLiteral("Find  Bird"));
    // Placed before the dialog would centre itself on its parent.
    placeOnFirstShow(this, 0);
    // CustomizeWindowHint drops the default title bar set, so the hints named here are the whole
    // of it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    buildControls();
    setFixedSize(twipsToPixels(6300, 4800));
    fillList();
    // Typing at opening fills the search box; the list keeps its first entry selected.
    txtName->setFocus(Qt::OtherFocusReason);
}

void FrmFind2::buildControls()
{
    lstName = new QListWidget(this);
    lstName->setObjectName(QStringLiteral("lstName"));
    lstName->setAccessibleName(QStringLiteral("Choose Name"));
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    installFieldEntrySelection(txtName);
    cmdFind = namedButton(QStringLiteral("cmdFind"), QStringLiteral("&Find First"), this);
    cmdNext = namedButton(QStringLiteral("cmdNext"), QStringLiteral("Find &Next"), this);
    cmdOK = namedButton(QStringLiteral("cmdOK"), QStringLiteral("&GoTo"), this);
    cmdCancel = namedButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), this);
    // No match exists yet to continue from; search() enables the button once it has one.
    cmdNext->setEnabled(false);
    // Enter anywhere but on another button, the search box included, is GoTo.
    for (QPushButton* b : {cmdFind, cmdNext, cmdCancel})
        b->setAutoDefault(false);
    cmdOK->setDefault(true);

    auto* chooseFrame = new QGroupBox(QStringLiteral("C&hoose Name"), this);
    auto* chooseLayout = new QVBoxLayout(chooseFrame);
    chooseLayout->addWidget(lstName);

    auto* searchFrame = new QGroupBox(QStringLiteral("&Search for"), this);
    auto* searchLayout = new QVBoxLayout(searchFrame);
    auto* prompt = new QLabel(QStringLiteral("Enter &Partial Name"), searchFrame);
    prompt->setBuddy(txtName);
    searchLayout->addWidget(prompt);
    searchLayout->addWidget(txtName);
    searchLayout->addWidget(cmdFind);
    searchLayout->addWidget(cmdNext);
    searchLayout->addStretch(1);

    auto* frames = new QHBoxLayout;
    frames->addWidget(chooseFrame, 3);
    frames->addWidget(searchFrame, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(frames, 1);
    layout->addLayout(buttons);

    connect(cmdFind, &QPushButton::clicked, this, [this] { search(0); });
    // After a match on row 4 this starts at row 5, so the same entry is not found again.
    connect(cmdNext, &QPushButton::clicked, this, [this] { search(m_searchIndex + 1); });
    connect(cmdOK, &QPushButton::clicked, this, &FrmFind2::goTo);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The press has already made the clicked item current, so goTo() reads the right row.
    connect(lstName, &QListWidget::itemDoubleClicked, this, &FrmFind2::goTo);
}

// Every opening shows the names as they are stored now.
void FrmFind2::fillList()
{
    try {
        // The texts are copied into the list, so the record set is closed as soon as the loop
        // ends.
        auto db = Database::open(appState().paths.databaseFile());
        auto names = db->openRecordSet(QStringLiteral("AllNames"), RecordSetKind::Snapshot);
        const int column = names->columnIndex(QStringLiteral("Name"));
        for (int row = 0; row < names->recordCount(); ++row)
            lstName->addItem(names->valueAt(row, column).toString());
        names->close();
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
    // Also reached after a failure: names added before it stay in the list and can be chosen.
    if (lstName->count() > 0)
        lstName->setCurrentRow(0);
}

// Searches from list position 'from' for the first entry containing the word, letter
// case ignored; Find Next is enabled only after a match.
void FrmFind2::search(int from)
{
    // Both sides are upper-cased: " jay " becomes "JAY", which "Blue Jay" contains as "BLUE JAY".
    // A word of blanks alone counts as missing.
    const QString word = txtName->text().trimmed().toUpper();
    if (word.isEmpty()) {
        showInformation(QStringLiteral("Missing Search Word"),
                        QStringLiteral("Please enter a name to search."), this);
        txtName->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Turned off first, so a search that runs out leaves it off and the old m_searchIndex is not
    // continued from.
    cmdNext->setEnabled(false);
    // A match on the last of 50 entries (row 49) makes Find Next start at 50; the loop is then
    // skipped and the closing message shown.
    for (int row = from; row < lstName->count(); ++row) {
        if (lstName->item(row)->text().toUpper().contains(word)) {
            lstName->setCurrentRow(row);
            lstName->scrollToItem(lstName->item(row));
            m_searchIndex = row;
            cmdNext->setEnabled(true);
            return;
        }
    }
    showInformation(QStringLiteral("Search Complete"),
                    QStringLiteral("Finished searching checklist."), this);
}

// The bird is found again by its text, not by its list position. An empty list has no current
// item, and the dialog then just closes; an error from the move keeps it open for another choice.
void FrmFind2::goTo()
{
    QListWidgetItem* item = lstName->currentItem();
    if (item && m_names) {
        try {
            m_names->moveToName(item->text());
        } catch (const SorviError& e) {
            showFailure(e, this);
            return;
        }
    }
    accept();
}
