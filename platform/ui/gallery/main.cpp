// The toolkit gallery: a list window over a million generated holdings, to try the grid
// by hand (frozen columns, check boxes, code captions, sort markers, the popup menu,
// shortcuts) and to screenshot it (--screenshot FILE.png saves the painted window and quits).

#include "platform/data/DataSet.h"
#include "platform/data/DisplayFormat.h"
#include "platform/data/Recordset.h"
#include "platform/data/StringList.h"
#include "platform/ui/Action.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/GuiApplication.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Form.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ToolBar.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace plat;

namespace {

// Builds the sample rows from arithmetic on the row number. Values are given in the order of the
// fields, so a new field needs its value at the same position in appendRow. Row 4, for example, is
// not selected (4 % 3 is 1), has market 1 + 0 = 1, quantity 148 * 100 = 14800 and interest 524 /
// 100 = 5.24.
RecordsetPtr makeHoldings(int rows)
{
    auto rs = Recordset::create({
        FieldInfo{QStringLiteral("l_id"), FieldType::Int32},
        FieldInfo{QStringLiteral("c_select"), FieldType::Boolean},
        FieldInfo{QStringLiteral("vc_zqdm"), FieldType::Text},
        FieldInfo{QStringLiteral("vc_zqjc"), FieldType::Text},
        FieldInfo{QStringLiteral("l_sclb"), FieldType::Int32},
        FieldInfo{QStringLiteral("d_ywrq"), FieldType::Date},
        FieldInfo{QStringLiteral("en_quantity"), FieldType::Double},
        FieldInfo{QStringLiteral("en_ybcb"), FieldType::Double},
        FieldInfo{QStringLiteral("c_finish"), FieldType::Text},
        FieldInfo{QStringLiteral("en_yblx"), FieldType::Double},
        FieldInfo{QStringLiteral("en_ybgzzz"), FieldType::Double},
        FieldInfo{QStringLiteral("vc_jsbz"), FieldType::Text},
    });
    const QStringList names = {QStringLiteral("浦发银行"), QStringLiteral("万科Ａ"), QStringLiteral("国债0805"),
                               QStringLiteral("中国石化"), QStringLiteral("招商银行"), QStringLiteral("平安银行")};
    rs->reserve(rows);
    const double day0 = 39532; // 25 March 2008
    // Counting from 1 makes l_id equal to the row's position. The dates cycle through 30 days,
    // from 25 March (i % 30 is 0) to 23 April 2008 (29).
    for (int i = 1; i <= rows; ++i) {
        const int code = 600000 + (i * 7919) % 400000;
        rs->appendRow({Variant(i), Variant(i % 3 == 0), Variant(QString::number(code)), Variant(names.at(i % names.size())),
                       Variant(1 + i % 4), Variant::dateTime(day0 + i % 30), Variant(double((i * 37) % 100000) * 100.0),
                       Variant(double((i * 7717) % 1000000) / 100.0), Variant(QString::number(i % 2)),
                       Variant(double((i * 131) % 50000) / 100.0), Variant(double((i * 53) % 90000) / 100.0 - 450.0),
                       Variant(i % 5 == 0 ? QStringLiteral("美元") : QStringLiteral("人民币"))});
    }
    // Starts the reader at the first row, wherever appending has left the cursor.
    rs->moveFirst();
    return rs;
}

// The demo window. Its constructor creates the actions first, because the tool bar and the menu
// link to them, then the widgets, and attaches the data last. The base class is given
// Application::instance(), so main creates the Application before this window.
struct Gallery : Form {
    explicit Gallery(int rows) : Form(Application::instance())
    {
        setCaption(QStringLiteral("平台控件 — 持仓列表"));
        setFormFont(makeFont(QStringLiteral("宋体"), 12));
        resize(900, 560);

        images = ImageList::createActionImages(this);
        list = new ActionList(this);
        list->setImages(images);
        // Makes an action owned by the list, with the caption doubling as the hint. The image
        // number is a slot of createActionImages, and an empty key sequence means no shortcut.
        auto action = [&](const QString &caption, int image, QKeySequence key) {
            auto *a = new Action(list);
            a->setCaption(caption);
            a->setHint(caption);
            a->setImageIndex(image);
            a->setShortcut(key);
            return a;
        };
        acAdd = action(QStringLiteral("新建"), 2, QKeySequence(Qt::Key_Insert));
        acEdit = action(QStringLiteral("编辑"), 3, QKeySequence());
        acDel = action(QStringLiteral("删除"), 4, QKeySequence(Qt::Key_Delete));
        acRefresh = action(QStringLiteral("刷新"), 11, QKeySequence(Qt::Key_F5));
        acFind = action(QStringLiteral("查找"), 21, QKeySequence(Qt::CTRL | Qt::Key_F));
        acVerify = action(QStringLiteral("复核"), 25, QKeySequence());
        // One handler serves all six actions and tells them apart by the sender, which must be the
        // Action itself for the cast to hold. The status label is created further down; the
        // handler reads the member when it runs, so no action may execute before then.
        for (Action *a : {acAdd, acEdit, acDel, acRefresh, acFind, acVerify})
            a->setOnExecute(Action::Handler([this](QObject *s) { status->setText(QStringLiteral("执行：") + static_cast<Action *>(s)->caption()); }));
        // Editing needs a record, so the action is disabled while the data set is empty.
        acEdit->setOnUpdate(Action::Handler([this](QObject *s) { static_cast<Action *>(s)->setEnabled(data.recordCount() > 0); }));

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *bar = new ToolBar(this);
        bar->setImages(images);
        bar->addButton(QStringLiteral("选择投资组合"), acAdd);
        bar->addSeparator(8);
        bar->addButton(QString(), acEdit);
        bar->addButton(QString(), acDel);
        bar->addButton(QString(), acRefresh);
        bar->addSeparator(8);
        // A button without an action: its image and click handler are set directly, and nothing
        // changes them later.
        auto *transfer = bar->addButton(QStringLiteral("持仓调出"));
        transfer->setImageIndex(10);
        transfer->onClick = [this](QObject *) { status->setText(QStringLiteral("持仓调出")); };
        layout->addWidget(bar);

        auto *panel = new QWidget(this);
        auto *pl = new QHBoxLayout(panel);
        pl->setContentsMargins(16, 4, 16, 4);
        pl->addWidget(new QLabel(QStringLiteral("业务日期："), panel));
        auto *date = new DateTimePicker(panel);
        // The same day number as the first date in makeHoldings, 25 March 2008.
        date->setDateTime(39532);
        date->setFixedWidth(Screen::scaled(105));
        pl->addWidget(date);
        pl->addStretch(1);
        layout->addWidget(panel);

        grid = new DBGridEh(this);
        grid->setGridFont(makeFont(QStringLiteral("宋体"), 12));
        grid->setTitleFont(makeFont(QStringLiteral("宋体"), 12));
        grid->setDefaultRowHeight(Screen::scaled(18));
        grid->setOptionsEh(dghFixed3D | dghHighlightFocus | dghRowHighlight);
        grid->setDefaultTitleButton(true);
        struct Col {
            const char *field;
            const char *title;
            int width;
        };
        // The order matters: the code below picks columns by position (1 the check box, 2 the
        // security code, 4 the market, 8 the processing flag), so inserting a column means
        // adjusting those numbers. Widths are for 96 dots per inch and are scaled in the loop.
        const Col cols[] = {{"l_id", "编号", 60}, {"c_select", "选择", 36}, {"vc_zqdm", "证券代码", 72}, {"vc_zqjc", "证券名称", 90},
                            {"l_sclb", "市场类别", 80}, {"d_ywrq", "业务日期", 90}, {"en_quantity", "持仓数量", 110},
                            {"en_ybcb", "成本", 100}, {"c_finish", "处理标志", 80},
                            {"en_yblx", "应收利息", 90}, {"en_ybgzzz", "公允价值变动", 100}, {"vc_jsbz", "结算币种", 70}};
        for (const Col &c : cols) {
            ColumnEh *col = grid->columns()->add();
            // Field names are plain ASCII, but the titles are Chinese and have to be decoded as
            // UTF-8.
            col->setFieldName(QString::fromLatin1(c.field));
            col->title()->setCaption(QString::fromUtf8(c.title));
            col->title()->setAlignment(Qt::AlignCenter);
            col->setWidth(Screen::scaled(c.width));
        }
        grid->columns()->at(1)->setCheckboxes(true);
        ColumnEh *market = grid->columns()->at(4);
        // Keys and captions correspond by position, so both lists need the same length and order.
        // makeHoldings produces markets 1 to 4: row 5 has 1 + 5 % 4 = 2 and so belongs to the
        // second caption.
        market->keyList()->setCommaText(QStringLiteral("1,2,3,4"));
        market->pickList()->setCommaText(QStringLiteral("上交所,深交所,银行间,场外"));
        ColumnEh *finish = grid->columns()->at(8);
        finish->keyList()->setCommaText(QStringLiteral("0,1"));
        finish->pickList()->setCommaText(QStringLiteral("未调整,已调整"));
        // Sets the marker alone; the rows stay in the order in which they were generated. sortBy
        // goes by the marker, and an Up marker makes it sort descending.
        grid->columns()->at(2)->title()->setSortMarker(SortMarker::Up);
        // Freezes the first three columns: number, check box and security code.
        grid->setFrozenCols(3);
        // What a list window can switch on: totals under the rows, titles that move columns
        // (the check-box column stays where it is).
        grid->setFooterRowCount(1);
        grid->setFooterFont(makeFont(QStringLiteral("宋体"), 12));
        grid->setColumnMoving(true);
        grid->columns()->at(1)->setMovable(false);
        // The target position counts from 0, so 1 is added for the message: a column dropped at
        // position 3 is reported as the fourth.
        grid->onColumnMoved = [this](QObject *, ColumnEh *c, int, int to) {
            status->setText(QStringLiteral("“%1”移到第 %2 列").arg(c->title()->caption()).arg(to + 1));
        };
        layout->addWidget(grid, 1);

        // Even records pale green, the current one light blue: the list windows' colours.
        grid->onGetCellParams = [this](QObject *, ColumnEh *, Font &font, QColor &bg, GridDrawState st) {
            font.setColor(Qt::black);
            // The selected test comes first, so a selected cell on an even record turns blue, not
            // green. These colour values hold blue in the high byte: 0xF6E8DF is red DF, green E8,
            // blue F6.
            if (st & gdSelected)
                bg = colorFromTColor(0xF6E8DF);
            else if (data.recNo() % 2 == 0)
                bg = colorFromTColor(0xF0FFF5);
        };
        grid->onTitleBtnClick = [this](QObject *, int, ColumnEh *c) { sortBy(c); };

        menu = new PopupMenu(this);
        menu->setImages(images);
        // Each item gets two links: the menu as owner, which destroys it, and a place in the tree
        // through add. An item that is only owned would not appear.
        for (Action *a : {acAdd, acEdit, acDel}) {
            auto *item = new MenuItem(menu);
            item->setAction(a);
            menu->items()->add(item);
        }
        // Position 1 is the edit item, the second one added by the loop above.
        menu->items()->item(1)->setDefault(true);
        menu->items()->add(new MenuItem(menu, QStringLiteral("-")));
        for (Action *a : {acRefresh, acFind}) {
            auto *item = new MenuItem(menu);
            item->setAction(a);
            menu->items()->add(item);
        }
        auto *show = new MenuItem(menu, QStringLiteral("显示"));
        menu->items()->add(show);
        // Runs on every opening, before the QMenu is built, so the submenu matches the grid's
        // columns at that moment. The first run creates the items; later runs find them by caption
        // and only refresh the tag and check mark. This relies on the column titles being
        // distinct, since two equal titles would share one item.
        menu->onPopup = [this, show](QObject *) {
            // One checked item per column, as the list frame builds it.
            for (ColumnEh *c : grid->columns()->list()) {
                MenuItem *it = show->find(c->title()->caption());
                if (!it) {
                    it = new MenuItem(menu, c->title()->caption());
                    show->add(it);
                    // The handler looks up the column through the tag at the time of the click
                    // instead of capturing a column pointer, and does nothing if there is no such
                    // column.
                    it->setOnClick(MenuItem::Handler([this](QObject *s) {
                        auto *item = static_cast<MenuItem *>(s);
                        ColumnEh *col = grid->columns()->at(item->tag());
                        if (col)
                            col->setVisible(!col->visible());
                    }));
                }
                // Refreshed each time because the user can move columns, and a tag from an earlier
                // opening could then point to another column.
                it->setTag(c->index());
                it->setChecked(c->visible());
            }
        };
        grid->setPopupMenu(menu);

        status = new QLabel(this);
        status->setContentsMargins(6, 2, 6, 2);
        layout->addWidget(status);

        // The time shown covers generating the rows, binding them to the grid and adding up the
        // totals.
        QElapsedTimer t;
        t.start();
        data.setRecordset(makeHoldings(rows));
        for (const char *f : {"en_quantity", "en_ybcb", "en_yblx", "en_ybgzzz"})
            data.fieldByName(QString::fromLatin1(f))->setDisplayFormat(QStringLiteral(",##0.00"));
        source.setDataSet(&data);
        grid->setDataSource(&source);
        // Has to follow setDataSource: showTotals skips columns that have no field.
        showTotals();
        status->setText(QStringLiteral("%1 条记录，生成 %2 毫秒").arg(data.recordCount()).arg(t.elapsed()));
        // Makes an even record current, so the highlight is seen replacing the green of even rows.
        data.setRecNo(2);
    }

    // The footer's texts: the row count and the amount columns' totals.
    void showTotals()
    {
        grid->columns()->at(0)->footer()->setText(QStringLiteral("共 %1 条").arg(data.recordCount()));
        grid->columns()->at(0)->footer()->setAlignment(Qt::AlignLeft);
        for (ColumnEh *c : grid->columns()->list()) {
            Field *f = c->field();
            // Leaves out columns without a field and those of other types, so row numbers and
            // market codes are not added up.
            if (!f || f->dataType() != DataType::Float)
                continue;
            double sum = 0;
            // Record numbers run from 1 to recordCount inclusive. With four rows the quantities
            // are 3700, 7400, 11100 and 14800, and the footer reads 37,000.00.
            for (int r = 1; r <= data.recordCount(); ++r)
                sum += f->valueAt(r).toDouble();
            c->footer()->setText(formatNumber(Variant(sum), QStringLiteral(",##0.00")));
        }
    }

    // The title's marker is the only memory of the sort direction: Up leads to a descending sort
    // and a Down marker; Down or no marker leads to an ascending sort and Up. Repeated clicks on
    // one title therefore alternate, while a different column starts ascending.
    void sortBy(ColumnEh *c)
    {
        if (!c->field())
            return;
        const bool descending = c->title()->sortMarker() == SortMarker::Up;
        // Stays in force until the function returns, so it covers both the sort and the marker
        // changes.
        WaitCursor wait;
        data.setSort(c->fieldName() + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
        // Clears the marker on every other column, so just the sorted one shows it.
        for (ColumnEh *o : grid->columns()->list())
            o->title()->setSortMarker(o == c ? (descending ? SortMarker::Down : SortMarker::Up) : SortMarker::None);
    }

    // The grid and the source are given the addresses of these two objects, so they are members of
    // the window and not locals of its constructor.
    DataSet data;
    DataSource source;
    ImageList *images;
    ActionList *list;
    Action *acAdd, *acEdit, *acDel, *acRefresh, *acFind, *acVerify;
    DBGridEh *grid;
    PopupMenu *menu;
    QLabel *status;
};

} // namespace

int main(int argc, char **argv)
{
    // Qt accepts this policy only before the application object exists. Floor turns a factor of
    // 1.25 into 1, which leaves such scaling to the windows' own use of Screen::scaled.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    GuiApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("platform-gallery"));
    Application platformApp;
    platformApp.setTitle(QStringLiteral("平台控件"));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption shot(QStringLiteral("screenshot"), QStringLiteral("Save the painted window to FILE and quit."), QStringLiteral("FILE"));
    QCommandLineOption rows(QStringLiteral("rows"), QStringLiteral("Generated rows (default 1000000)."), QStringLiteral("N"), QStringLiteral("1000000"));
    parser.addOption(shot);
    parser.addOption(rows);
    // Ends the program itself for --help or an unknown option, so the window is built only for
    // valid options.
    parser.process(app);

    // toInt gives 0 for text that is not a number, and qMax raises that, like a negative count, to
    // 1: "--rows abc" opens a window with one row.
    auto *window = new Gallery(qMax(1, parser.value(rows).toInt()));
    platformApp.setMainForm(window);
    window->show();

    if (parser.isSet(shot)) {
        const QString file = parser.value(shot);
        // The delay lets the event loop show and lay out the window first. The file name is
        // captured by value because the timer fires after this block has ended.
        QTimer::singleShot(800, window, [window, file] {
            // Scrolled to the right, so the frozen columns show what they do.
            window->grid->horizontalScrollBar()->setValue(window->grid->horizontalScrollBar()->maximum());
            // The popup menu over record 4, as a right click opens it.
            const QRect cell = window->grid->cellRect(GridCoord{5, 4});
            const QPoint at = window->grid->mapToGlobal(cell.center());
            window->menu->popup(at, window->grid);
            // popup returns at once, so a second delay gives the menu time to appear before the
            // picture is taken.
            QTimer::singleShot(300, window, [window, file] {
                // grab paints the window and its child widgets only. The menu is a window of its
                // own, so its picture is drawn on top, with its corner converted from screen to
                // window coordinates.
                QPixmap picture = window->grab();
                if (QMenu *m = window->menu->currentMenu()) {
                    QPainter p(&picture);
                    p.drawPixmap(window->mapFromGlobal(m->mapToGlobal(QPoint(0, 0))), m->grab());
                    p.end();
                    // Closing also deletes the menu, because popup sets WA_DeleteOnClose, so the
                    // pointer must not be used after this.
                    m->close();
                }
                // A script can tell from the exit code whether the picture was written: 0 if it
                // was saved, 1 if not, for instance when the path cannot be written or the file
                // suffix names no supported format.
                QApplication::exit(picture.save(file) ? 0 : 1);
            });
        });
    }
    return app.exec();
}
