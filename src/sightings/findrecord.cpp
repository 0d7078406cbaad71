/*
 * Moves the current row of another window's view to a row that meets one condition. Both buttons
 * lead to find(), which asks the callback for the view on each click instead of keeping a pointer,
 * lets condition() turn the controls into a typed condition, and searches the view's own record
 * set. The starting row is bookmarked first and put back when nothing matches. No search position
 * is kept here, so Find Next depends on where the view stands at that moment.
 */
#include "findrecord.h"

#include "common/childwindow.h"
#include "common/placement.h"
#include "common/prompter.h"
#include "data/boundview.h"
#include "data/datetext.h"
#include "data/errors.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kWidthTwips = 5400;
constexpr int kHeightTwips = 1800;

// These entries are also column names: condition() copies the chosen text into the condition.
// Rewording one for display would change the column that is searched.
const QStringList kFields{QStringLiteral("Name"),     QStringLiteral("Date"),
                          QStringLiteral("Site"),     QStringLiteral("District"),
                          QStringLiteral("State"),    QStringLiteral("Country"),
                          QStringLiteral("Note")};

// Pairs the text shown in the operator list with the comparison it stands for.
struct Operator {
    QString entry;
    CompareOp op;
};
// The order matters, because the list box is filled from this table and its index is used to look
// up the comparison. Index 2, for instance, shows ">" and yields CompareOp::Greater.
const QList<Operator> kOperators{{QStringLiteral("="), CompareOp::Equal},
                                 {QStringLiteral("Like"), CompareOp::Like},
                                 {QStringLiteral(">"), CompareOp::Greater},
                                 {QStringLiteral("<"), CompareOp::Less},
                                 {QStringLiteral(">="), CompareOp::GreaterEqual},
                                 {QStringLiteral("<="), CompareOp::LessEqual},
                                 {QStringLiteral("<>"), CompareOp::NotEqual}};

const QString kTitle = QStringLiteral("Find Record");

}  // namespace

FrmFindRecord::FrmFindRecord(std::function<BoundView*()> sightingView, QWidget* parent)
    : QWidget(parent), m_sightingView(std::move(sightingView))
{
    setFixedFrame(this);
    setObjectName(QStringLiteral("frmFindRecord"));
    setWindowTitle(kTitle);
    placeOnFirstShow(this, 0);

    QStringList operators;
    for (const Operator& o : kOperators)
        operators.append(o.entry);
    const std::array<QStringList, 2> entries{kFields, operators};
    for (int i = 0; i < 2; ++i) {
        Combo[i] = new QComboBox(this);
        Combo[i]->setObjectName(QStringLiteral("Combo_") + QString::number(i));
        Combo[i]->setEditable(false);
        Combo[i]->addItems(entries[i]);
        // Adding entries has selected the first one, so the choice is cleared. Until the user
        // picks, condition() asks for a field and an operator instead of searching with a pair
        // nobody chose.
        Combo[i]->setCurrentIndex(-1);
    }
    txtValue = new QLineEdit(this);
    txtValue->setObjectName(QStringLiteral("txtValue"));
    cmdFirst = new QPushButton(QStringLiteral("&First"), this);
    cmdFirst->setObjectName(QStringLiteral("cmdFirst"));
    cmdNext = new QPushButton(QStringLiteral("&Next"), this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));

    // The two buttons alike, as wide as the operator list above First.
    const int buttonWidth = std::max({cmdFirst->sizeHint().width(), cmdNext->sizeHint().width(),
                                      Combo[1]->sizeHint().width()});
    cmdFirst->setFixedWidth(buttonWidth);
    cmdNext->setFixedWidth(buttonWidth);

    auto* grid = new QGridLayout(this);
    const char* const labels[] = {"lblField", "lblOperator", "lblCriteria"};
    // Access keys are those the buttons (F, N) leave free.
    const QStringList captions{QStringLiteral("Fie&ld"), QStringLiteral("&Operator"), QStringLiteral("&Criteria")};
    // In the same order as labels and captions, since one column number indexes all three and ties
    // each caption to its control.
    const std::array<QWidget*, 3> fields{Combo[0], Combo[1], txtValue};
    for (int column = 0; column < 3; ++column) {
        auto* label = new QLabel(captions[column], this);
        label->setObjectName(QLatin1String(labels[column]));
        label->setBuddy(fields[column]);
        grid->addWidget(label, 0, column, Qt::AlignBottom);
    }
    grid->addWidget(Combo[0], 1, 0);
    grid->addWidget(Combo[1], 1, 1);
    grid->addWidget(txtValue, 1, 2);
    grid->addWidget(cmdFirst, 2, 1, Qt::AlignLeft);
    grid->addWidget(cmdNext, 2, 2, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);
    // The window's spare height goes above the captions and below the buttons, so each
    // caption sits right over its box.
    grid->setRowStretch(0, 1);
    grid->setRowStretch(3, 1);

    // Enter finds from the start, as First does; on a focused button it presses that one.
    cmdFirst->setDefault(true);
    // Qt's own default-button handling belongs to QDialog, and this window is a plain QWidget, so
    // the button is handed to DialogButtons as well.
    new DialogButtons(this, cmdFirst);
    connect(cmdFirst, &QPushButton::clicked, this, &FrmFindRecord::findFirst);
    connect(cmdNext, &QPushButton::clicked, this, &FrmFindRecord::findNext);

    setFixedSize(twipsToPixels(kWidthTwips, kHeightTwips));
}

void FrmFindRecord::findFirst() { find(Direction::First); }
void FrmFindRecord::findNext() { find(Direction::Next); }

std::optional<Condition> FrmFindRecord::condition()
{
    const int field = Combo[0]->currentIndex();
    const int op = Combo[1]->currentIndex();
    // Either index is -1 while its list is blank, and the table lookups below need valid
    // positions.
    if (field < 0 || op < 0) {
        showInformation(kTitle, QStringLiteral("Choose a field and an operator first."), this);
        return std::nullopt;
    }
    Condition condition;
    condition.column = kFields.at(field);
    condition.op = kOperators.at(op).op;
    // Only Date is converted, so that it is compared as a date and not as text. For the other
    // columns the text goes in exactly as typed, outer blanks included, and an empty box gives an
    // empty text.
    if (condition.column == QLatin1String("Date")) {
        const auto date = parseDateText(txtValue->text());
        if (!date) {
            showInformation(kTitle, QStringLiteral("Enter a date in the form mm/dd/yy."), this);
            txtValue->setFocus();
            return std::nullopt;
        }
        condition.value = *date;
    } else {
        condition.value = txtValue->text();
    }
    return condition;
}

void FrmFindRecord::find(Direction direction)
{
    // Calling an empty std::function would throw, so an unset callback is treated like a closed
    // sighting window.
    BoundView* view = m_sightingView ? m_sightingView() : nullptr;
    // hasRecordSet() is asked before recordSet() is used below.
    if (!view || !view->hasRecordSet())
        return;
    try {
        RecordSet& rows = view->recordSet();
        // With no rows to search, the click ends before condition() can prompt about the controls.
        if (rows.recordCount() == 0)
            return;
        const std::optional<Condition> wanted = condition();
        if (!wanted)
            return;
        // A view without a current row has no place to return to. NoBookmark records that, and
        // restore then does nothing.
        const Bookmark before = rows.hasCurrent() ? rows.bookmark() : NoBookmark;
        // Captures by reference, so it may be used only inside this block, while rows and before
        // are alive.
        const auto restore = [&] {
            if (before != NoBookmark)
                rows.setBookmark(before);
        };
        if (direction == Direction::First) {
            rows.findFirst(*wanted);
            if (rows.noMatch()) {
                showInformation(QStringLiteral("Find Not Successful"),
                                QStringLiteral("Cannot Find Matching Record."), this);
                restore();
            }
        } else {
            rows.findNext(*wanted);
            if (rows.noMatch()) {
                // Here the earlier row is put back before the message is shown; the First branch
                // does it after its message.
                restore();
                showInformation(kTitle, QStringLiteral("Finished Searching List."), this);
            }
        }
    } catch (const std::exception& e) {
        showFailure(e, this);
    }
}
