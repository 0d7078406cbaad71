#pragma once

#include "filterbuilder.h"

#include <QDialog>
#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class ReportObject;

// "Filter Sightings": four condition rows and four sort keys. Constructing it is the
// dialog's opening: sightingQuery goes back to baseQuery and the controls show the
// remembered filter state. Apply builds the view's query, the report's selection and
// sort keys, remembers the controls and accepts; a criteria box on "Date" that holds no
// date refuses Apply and keeps the dialog open. Cancel or closing rejects and builds
// nothing. The report object must outlive the dialog.
class FilterDialog : public QDialog {
    Q_OBJECT
public:
    explicit FilterDialog(ReportObject& sightingReport, QWidget* parent = nullptr);

    std::array<QComboBox*, 4> cmbAnd{};  // cmbAnd[0] is null: row 0 has no join
    std::array<QComboBox*, 4> cmbField{};
    std::array<QComboBox*, 4> cmbOp{};
    std::array<QLineEdit*, 4> TxtVal{};
    std::array<QComboBox*, 4> cmbSort{};
    std::array<QComboBox*, 4> cmbOrder{};
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdReset = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    void apply();
    void resetControls();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildConditions();
    QWidget* buildSortOrder();
    void showRemembered();
    FilterInputs inputs() const;
    void remember(const FilterInputs& in);
    void checkDateEntry(int row);

    ReportObject& m_report;
};
