// Every skinned control on the window picture, nested as the pages nest them: a group box in a
// page panel in the form. --screenshot FILE saves the window and quits.
#include "controls/ScaledPicture.h"
#include "controls/TBGButton.h"
#include "controls/TBGCheckBox.h"
#include "controls/TBGComboBox.h"
#include "controls/TBGDrawGrid.h"
#include "controls/TBGEdit.h"
#include "controls/TBGForm.h"
#include "controls/TBGGroupBox.h"
#include "controls/TBGIPEdit.h"
#include "controls/TBGLabel.h"
#include "controls/TBGListBox.h"
#include "controls/TBGMemo.h"
#include "controls/TBGPanel.h"
#include "controls/TBGRadioButton.h"
#include "controls/TBGSource.h"
#include "controls/TBGTabSet.h"
#include "controls/TBGTrackBar.h"

#include <QApplication>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

namespace {

// The size matches the fixed layout below: the bottom bar ends at x 155 + 450 = 605 and y 386 + 55
// = 441.
QPixmap GeneratedPicture()
{
    QPixmap picture(605, 441);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 605, 441);
    gradient.setColorAt(0, QColor(0xdd, 0xe8, 0xf4));
    gradient.setColorAt(1, QColor(0xf7, 0xf1, 0xe3));
    // A new QPixmap starts with undefined pixels, so the gradient has to cover the whole
    // rectangle.
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

QPixmap WindowPicture()
{
    // The macro must expand to a string literal, because QStringLiteral builds its data at compile
    // time.
    const QString path = QStringLiteral(QUILLON_DEMO_BACKGROUND);
    const QPixmap picture = LoadScaledPixmap(path);
    if (!picture.isNull())
        return picture;
    // A null pixmap means the file gave no picture; the drawn gradient takes its place, so the
    // demo can run without the background file.
    return GeneratedPicture();
}

// The parent owns the control, so callers need the pointer only to set it up. Coordinates are
// relative to that parent: the domain edit at x 78, in a group at 8, in the page at 162, starts at
// 248 in the form.
template <class T> T *Place(QWidget *parent, int x, int y, int width, int height)
{
    auto *control = new T(parent);
    control->setGeometry(x, y, width, height);
    return control;
}

// A label left of its control, its text on the control's middle line.
void Caption(QWidget *parent, const QString &text, int x, QWidget *buddy)
{
    auto *label = new TBGLabel(text, parent);
    // The buddy gives the & shortcut in the caption a target: it moves the focus to the control,
    // not to the label.
    label->setBuddy(buddy);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label ends 4 pixels short of its control: from x 10 to a control at 78 it is 78 - 10 - 4
    // = 64 wide. The control must already have its geometry and share the label's parent, or the
    // two would not line up.
    label->setGeometry(x, buddy->y(), buddy->x() - x - 4, buddy->height());
}

// Each control is placed before its caption, because Caption reads the control's position and
// height.
void FillAccountGroup(TBGGroupBox *group)
{
    auto *domain = Place<TBGEdit>(group, 78, 24, 145, 22);
    domain->setText(QStringLiteral("demo.quillon.example"));
    Caption(group, QStringLiteral("&Domain:"), 10, domain);
    auto *address = Place<TBGIPEdit>(group, 78, 52, 145, 21);
    address->SetIPString(QStringLiteral("192.168.1.2"));
    Caption(group, QStringLiteral("&Address:"), 10, address);
    auto *ttl = Place<TBGComboBox>(group, 78, 80, 112, 24);
    ttl->addItems({QStringLiteral("5 minutes"), QStringLiteral("1 hour"), QStringLiteral("1 day")});
    Caption(group, QStringLiteral("&TTL:"), 10, ttl);
}

void FillRecordGrid(TBGDrawGrid *grid)
{
    // Row 0 holds the headings and the records follow. The table is indexed row first, while
    // SetCells takes the column first.
    const QStringList rows[] = {
        {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Data")},
        {QStringLiteral("www"), QStringLiteral("Host"), QStringLiteral("192.168.1.2")},
        {QStringLiteral("ftp"), QStringLiteral("Alias"), QStringLiteral("www")},
        {QStringLiteral("@"), QStringLiteral("Mail"), QStringLiteral("[10] mail")}};
    grid->SetColCount(3);
    // Six rows of 18 pixels need at least 108, more than the grid's height of 88, so there is
    // something to scroll. Only the first four rows get text here.
    grid->SetRowCount(6);
    grid->SetDefaultRowHeight(18);
    for (int col = 0; col < 3; ++col)
        grid->SetColWidth(col, QList<int>{44, 44, 76}[col]);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col)
            grid->SetCells(col, row, rows[row][col]);
    }
    // Row 1 is the first record, just below the headings.
    grid->SetRow(1);
    // The columns take 44 + 44 + 76 = 164 of the grid's 178 pixels, so no sideways scrolling is
    // needed.
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setAccessibleName(QStringLiteral("Records"));
}

// The page area of the picture.
void FillPage(TBGPanel *page)
{
    auto *group = Place<TBGGroupBox>(page, 8, 6, 232, 116);
    group->setTitle(QStringLiteral("Account"));
    FillAccountGroup(group);

    auto *notes = Place<TBGMemo>(page, 8, 132, 232, 70);
    notes->setPlainText(QStringLiteral("Notes are written straight onto the picture; "
                                       "the memo has no face of its own."));
    notes->setAccessibleName(QStringLiteral("Notes"));

    auto *tabs = Place<TBGTabSet>(page, 250, 6, 178, 26);
    for (const char *tab : {"Hosts", "Aliases", "Mail"})
        tabs->addTab(QString::fromLatin1(tab));
    tabs->setAccessibleName(QStringLiteral("Record kinds"));
    // The grid starts at y 34, just below the tabs, which end at 6 + 26 = 32. Choosing a tab is
    // not connected to the grid's contents.
    FillRecordGrid(Place<TBGDrawGrid>(page, 250, 34, 178, 88));

    auto *domains = Place<TBGListBox>(page, 250, 132, 178, 168);
    for (int i = 1; i <= 14; ++i)
        domains->addItem(QStringLiteral("domain%1.example").arg(i));
    // Rows count from zero while the names count from 1, so this selects domain2.example.
    domains->setCurrentRow(1);
    domains->setAccessibleName(QStringLiteral("Domains"));

    // Both radio buttons have the page as their parent; Qt groups auto-exclusive buttons by
    // parent, so moving one into another container would separate them.
    auto *online = Place<TBGRadioButton>(page, 12, 212, 100, 22);
    online->setText(QStringLiteral("&Online"));
    online->setChecked(true);
    Place<TBGRadioButton>(page, 120, 212, 100, 22)->setText(QStringLiteral("O&ffline"));
    auto *redirect = Place<TBGCheckBox>(page, 12, 238, 220, 22);
    redirect->setText(QStringLiteral("&Redirect to a web address"));
    redirect->setChecked(true);
    auto *url = Place<TBGEdit>(page, 12, 266, 228, 22);
    url->setText(QStringLiteral("http://www.example.com/"));
    url->setAccessibleName(QStringLiteral("Web address"));
}

// The side bar of the picture.
void FillSideBar(QWidget *form)
{
    auto *group = Place<TBGGroupBox>(form, 10, 76, 136, 118);
    group->setTitle(QStringLiteral("Heartbeat"));
    auto *speed = Place<TBGTrackBar>(group, 8, 24, 120, 32);
    speed->setRange(0, 10);
    speed->setValue(4);
    speed->setAccessibleName(QStringLiteral("Heartbeat"));
    auto *connect = Place<TBGCheckBox>(group, 8, 62, 124, 22);
    connect->setText(QStringLiteral("&Connect"));
    connect->setChecked(true);
    Place<TBGCheckBox>(group, 8, 86, 124, 22)->setText(QStringLiteral("&Autostart"));
}

// The bottom bar of the picture. A plain container in between: the buttons still find the
// form's picture through it.
void FillBottomBar(QWidget *form)
{
    auto *bar = new QWidget(form);
    bar->setGeometry(155, 386, 450, 55);
    auto *ok = Place<TBGButton>(bar, 200, 15, 75, 25);
    ok->setText(QStringLiteral("OK"));
    ok->setDefault(true);
    // The buttons are 75 wide with gaps of 8: 200 + 75 + 8 = 283, and 283 + 75 + 8 = 366. The last
    // one ends at 441, leaving 9 pixels of the bar.
    Place<TBGButton>(bar, 283, 15, 75, 25)->setText(QStringLiteral("Cancel"));
    Place<TBGButton>(bar, 366, 15, 75, 25)->setText(QStringLiteral("&Apply"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype shotAt = arguments.indexOf(QStringLiteral("--screenshot"));

    // Declared after the application, so it is destroyed before it, as widgets must be. The form
    // takes its child controls with it.
    TBGForm form;
    form.setWindowTitle(QStringLiteral("Skinned controls"));
    auto *source = new TBGSource(&form);
    source->SetBitmap(WindowPicture());
    auto *page = Place<TBGPanel>(&form, 162, 72, 439, 308);
    page->setAccessibleName(QStringLiteral("Page"));
    FillPage(page);
    FillSideBar(&form);
    FillBottomBar(&form);
    form.show();

    // The switch needs a file name after it. With --screenshot as the last of two arguments,
    // shotAt is 1 and 2 < 2 fails, so the demo stays open as usual.
    if (shotAt >= 0 && shotAt + 1 < arguments.size()) {
        // The delay gives the event loop time to lay out and paint the window before it is
        // grabbed. The references the lambda captures stay valid, because main's locals live until
        // exec returns.
        QTimer::singleShot(300, &form, [&] {
            form.grab().save(arguments.at(shotAt + 1));
            app.quit();
        });
    }
    return app.exec();
}
