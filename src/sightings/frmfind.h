#pragma once

#include <QWidget>

class BoundView;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// "Bird Names": the chooser that writes a bird into the sighting window's current
// sighting. It is loaded once (the name list is read at construction) and from then on
// only hidden and shown, so list, selection and search state last. Each list entry keeps
// its Bird_ID, so a name with blanks at either end or a name two birds share is written
// as the bird the user picked. Extinct birds come last, after a divider that cannot be
// picked, each marked "(extinct)".
class FrmFind : public QWidget {
    Q_OBJECT
public:
    // sightView: the sighting window's view; it must outlive the chooser. A failure while
    // the names are read shows the standard message and leaves the list as far as filled.
    explicit FrmFind(BoundView& sightView, QWidget* parent = nullptr);

    // The window's fixed size: the design's, grown where the desktop's font needs it.
    QSize sizeHint() const override { return minimumSize(); }

    // Shows the chooser (its MDI subwindow when it has one) and makes it active.
    void present();
    // Hides the chooser (its MDI subwindow when it has one).
    void dismiss();
    // Puts the focus into the name list.
    void focusNameList();

public slots:
    void findFirst();
    void findNext();
    // Writes the selected entry's bird into the sight view's current row and hides the
    // chooser. Without a selected entry, or when that bird no longer exists, nothing
    // happens. A failed write shows the standard message; the chooser stays open.
    void useName();
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void loadNames();
    void search(bool fromStart);
    bool birdExists(qlonglong birdId) const;

    QListWidget* lstName;
    QLineEdit* txtName;
    QPushButton* cmdFind;
    QPushButton* cmdNext;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    BoundView& m_sightView;
    QString m_searchWord;
    int m_searchIndex = 0;
};
